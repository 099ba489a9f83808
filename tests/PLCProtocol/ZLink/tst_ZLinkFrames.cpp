// The link-list engine through the maker's link devices on a scripted line:
// golden define-list and read-list frames of the three header modes, which
// tags a plan lists, how an answer reaches the tags, and what a damaged,
// foreign or refused answer leaves behind.
#include "CmdMakeInfo.h"
#include "ErrorToString.h"
#include "ModbusTcpZLinkPDU.h"
#include "ProtocolBx300ZLinkTcp.h"
#include "ProtocolCX405ZLinkTcp.h"
#include "ProtocolG3MZLinkTcp.h"
#include "ProtocolG5MZLink.h"
#include "ProtocolG5MZLinkTcp.h"
#include "ProtocolZLinkG1M.h"
#include "ProtocolZLinkTcpBasic.h"
#include "ZLinkCmd.h"
#include "ZLinkPDU.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// An MBAP header for `pdu` of unit 1 and transaction `transaction`.
QByteArray mbap(quint16 transaction, const QByteArray &pdu)
{
    // The length field counts the unit byte as well as the PDU, so a PDU of 9 bytes gives 00 0A.
    // The header takes 7 bytes: the unit is at byte 6 and the function code at byte 7 of a whole
    // frame.
    QByteArray a;
    a.append(char(transaction >> 8)).append(char(transaction));
    a.append('\0').append('\0');
    a.append(char((pdu.size() + 1) >> 8)).append(char(pdu.size() + 1));
    a.append('\1');
    return a + pdu;
}

// High byte first, as the frames carry it: seq(0x1234) gives 12 34.
QByteArray seq(quint16 s)
{
    QByteArray a;
    a.append(char(s >> 8)).append(char(s));
    return a;
}

// The type of the first command decides. A null container and one without commands both count as
// no link container, so callers need no check of their own.
bool isLink(const UDRuntime::CMDContainer *c)
{
    return c && c->cmdCount() > 0 && dynamic_cast<ZLinkCmd *>(c->cmdAt(0));
}

// Ordinary read containers in the same plan are passed over, so the result can be smaller than the
// size of the plan.
int linkContainers(const QVector<UDRuntime::CMDContainer *> &plan)
{
    int n = 0;
    for (const UDRuntime::CMDContainer *c : plan)
        n += isLink(c) ? 1 : 0;
    return n;
}

} // namespace

// A link container holds a define-list command (0x60) first and, for devices that have one, a
// read-list command (0x61) second. Both carry the same sequence number. Tests plan the tags, take
// that number from the planned command and build matching answers with it. A container keeps its
// state between cycles, so several tests handle the same one repeatedly to see whether the list is
// defined again.
class tst_ZLinkFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void listFrames_data();
    void listFrames();
    void sequenceNumbersWrap();
    void planning_data();
    void planning();
    void answerReachesTags();
    void stringAndDoubleWordTags();
    void answerFaults_data();
    void answerFaults();
    void exchangeFaults_data();
    void exchangeFaults();
    void stationChangeDefinesAgain();
    void tcpListsAndTransactions();
    void g3mCountersAndBx300Areas();
    void cxFrames();
    void serialDelays_data();
    void serialDelays();

private:
    // Serves the TCP devices as well. With the default of no resend, one bad or absent answer is
    // enough to fail an exchange, and one queued answer per request is enough to pass it.
    void startSerial(std::unique_ptr<UDRuntime::CommunicationDevice> device, int resend = 0)
    {
        startTest(std::move(device), { { "stationNum", 1 }, { "resendCounts", resend }, { "timeout", 20 } });
    }
    // The plan's one link container, after planning every tag as a cyclic read.
    UDRuntime::CMDContainer *planList()
    {
        // Null means either that planning failed or that the plan holds no list, so callers check
        // the result before using it.
        if (!m_stand.planAll(*m_device, CmdOP_Read))
            return nullptr;
        // qAsConst keeps the loop from detaching the Qt container.
        for (UDRuntime::CMDContainer *c : qAsConst(m_stand.plan)) {
            if (isLink(c))
                return c;
        }
        return nullptr;
    }
    // The cast is unchecked: pass only a container for which isLink() holds, such as one from
    // planList(). The number comes from a running counter, so tests read it here instead of
    // assuming it.
    static quint16 sequenceOf(const UDRuntime::CMDContainer &c)
    {
        return quint16(static_cast<ZLinkCmd *>(c.cmdAt(0))->sequence);
    }
    // The G1M fixture of the answer tests: D0 and bit 3 of D1 (words), M6 and
    // M5 (bits), listed as M5, M6, D1.3, D0.
    UDRuntime::CMDContainer *planG1mList()
    {
        // The order of adding fixes the indexes used by the tests: tags[0] is D0, tags[1] is D1.3,
        // tags[2] is M6 and tags[3] is M5. The list runs the other way, bits before words.
        startSerial(std::make_unique<ProtocolZLinkG1M>(1));
        m_stand.addTag(41, 0, TagType_UInt16, 1);
        // A single bit of a word takes a whole word entry, so the list counts two bits and two
        // words.
        m_stand.addTag(41, 1, TagType_Bit, 1)->bitOffset = 3;
        m_stand.addTag(32, 6, TagType_Bit, 1);
        m_stand.addTag(32, 5, TagType_Bit, 1);
        return planList();
    }
    // The first cycle: the list defined, then read.
    void defineAndRead(UDRuntime::CMDContainer &c, quint16 s)
    {
        // A new list costs two exchanges, so two answers are queued. A failed check in this helper
        // returns from the helper only, and the calling test goes on.
        m_line->queueAnswer(g1mAnswer(0x60, s));
        m_line->queueAnswer(g1mAnswer(0x61, s));
        QVERIFY(m_device->handleCmd(c));
        QCOMPARE(m_line->requests().size(), 2);
        // Requests and recorded errors are dropped so that the caller's checks see just what
        // follows.
        m_line->reset();
        m_manager->clearRecords();
    }
    // The data suits the list of planG1mList(). The bit byte 02 gives M5 = 0 and M6 = 1, the word
    // 0008 sets bit 3 of D1, and 1234 is D0. With station, function, sequence, counts and CRC the
    // answer has 13 bytes. Other counts change the two count bytes but not the data.
    static QByteArray g1mAnswer(quint8 function, quint16 sequence, const QByteArray &counts = hex("02 02"))
    {
        QByteArray pdu;
        pdu.append('\1').append(char(function)).append(seq(sequence)).append(counts);
        pdu.append(hex("02 0008 1234"));
        return withCrc(pdu);
    }
};

void tst_ZLinkFrames::listFrames_data()
{
    // The model picks the device, and headerLength covers function, sequence and both counts: 5
    // bytes with one-byte counts, 7 with two-byte counts. An empty read frame stands for a device
    // that plans no read-list command. The awaited length adds two bytes for the word, one for the
    // bit and the envelope.
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("headerLength");
    QTest::addColumn<QByteArray>("define");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("ackLen");

    // M5 is visited first (tags last to first): the bit list, then D0.
    QTest::newRow("G1M serial, mode 0") << QByteArray("G1M") << 5
                                        << withCrc(hex("01 60 1234 01 01 FC05 0000"))
                                        << withCrc(hex("01 61 1234 01 01")) << 2 + 5 + 1 + 3;
    // The counts take two bytes each here, and the definition is the only command, so its answer
    // has to bring the data too.
    QTest::newRow("G5M serial, mode 2, definition only")
        << QByteArray("G5M") << 7 << withCrc(hex("01 60 1234 0001 0001 FC05 0000")) << QByteArray()
        << 2 + 7 + 1 + 3;
    // The bit entry is the plain address 0005, where the serial models send FC05. Planned frames
    // carry transaction 0.
    QTest::newRow("Modbus TCP areas, mode 1") << QByteArray("TCP") << 7
                                              << mbap(0, hex("60 1234 0001 0001 0005 0000"))
                                              << mbap(0, hex("61 1234 0001 0001")) << 2 + 7 + 1 + 7;
}

void tst_ZLinkFrames::listFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(int, headerLength);
    QFETCH(QByteArray, define);
    QFETCH(QByteArray, read);
    QFETCH(int, ackLen);

    if (model == "G1M")
        startSerial(std::make_unique<ProtocolZLinkG1M>(1));
    else if (model == "G5M")
        startSerial(std::make_unique<ProtocolG5MZLink>(1));
    else
        startSerial(std::make_unique<ProtocolZLinkTcpBasic>(1));
    // Area 41 (G1M, G5M: D) or 36 (Modbus: holding registers) at 0.
    m_stand.addTag(model == "TCP" ? 36 : (model == "G5M" ? 37 : 41), 0, TagType_UInt16, 1);
    // Added second, so it is visited first.
    m_stand.addTag(32, 5, TagType_Bit, 1);
    // The counter is static and shared, so it is set before planning to make the next list take
    // 0x1234, the number in the expected frames.
    ZLinkPDU::setLastSequence(0x1233);
    UDRuntime::CMDContainer *c = planList();
    QVERIFY(c);
    QCOMPARE(m_stand.plan.size(), 1);
    QCOMPARE(c->cmdCount(), read.isEmpty() ? 1 : 2);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), define.toHex(' '));
    // Definition and read are answered with the same data, so both await the same length.
    QCOMPARE(c->cmdAt(0)->ackLen(), ackLen);
    if (!read.isEmpty()) {
        QCOMPARE(frameBytes(c->cmdAt(1)).toHex(' '), read.toHex(' '));
        QCOMPARE(c->cmdAt(1)->ackLen(), ackLen);
    }
    // Seven bytes of MBAP header on TCP, or station and CRC on the serial line. The two entries
    // add four bytes: the G1M definition has 5 + 4 + 3 = 12.
    const int envelope = model == "TCP" ? 7 : 3;
    QCOMPARE(c->cmdAt(0)->sendDataSize(), headerLength + 4 + envelope);
}

void tst_ZLinkFrames::sequenceNumbersWrap()
{
    // Starting just below the end shows the wrap: 65534 is still handed out and 1 follows it, so
    // neither 65535 nor 0 appears.
    ZLinkPDU::setLastSequence(65533);
    QCOMPARE(ZLinkPDU::nextSequence(), quint16(65534));
    QCOMPARE(ZLinkPDU::nextSequence(), quint16(1));
    QCOMPARE(ZLinkPDU::nextSequence(), quint16(2));
}

void tst_ZLinkFrames::planning_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("tags"); // area:address:type:count:cycle[:i], space apart
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("negativeGroup");
    // The three numbers are the link containers, the tags inside them, and all containers,
    // ordinary reads included.
    QTest::addColumn<int>("lists");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("containers");

    // A lone tag gets an ordinary read, as a list would save nothing.
    QTest::newRow("one tag") << QByteArray("G1M") << QByteArray("41:0:4:1:100") << int(CmdOP_Read) << false << 0
                             << 0 << 1;
    // Two tags would be enough for a list, but a one-shot read gets none. Adjacent addresses then
    // share one ordinary container.
    QTest::newRow("one-shot read") << QByteArray("G1M") << QByteArray("41:0:4:1:100 41:1:4:1:100")
                                   << int(CmdOP_OnceRead) << false << 0 << 0 << 1;
    QTest::newRow("negative group") << QByteArray("G1M") << QByteArray("41:0:4:1:100 41:1:4:1:100")
                                    << int(CmdOP_Read) << true << 0 << 0 << 1;
    // Each list serves one cycle time. Cycles 100 and 200 take the two lists with two tags each.
    // The tags of cycle 300 are too far apart to share a read, so they add two containers: 2 + 2 =
    // 4.
    QTest::newRow("three cycles, two lists") << QByteArray("G1M")
                                             << QByteArray("41:0:4:1:100 41:900:4:1:100 41:10:4:1:200 "
                                                           "41:910:4:1:200 41:20:4:1:300 41:920:4:1:300")
                                             << int(CmdOP_Read) << false << 2 << 4 << 4;
    // The indexed tags of cycle 100 get no list, yet their group counts against the limit of two.
    // Cycle 200 gets the one list that is made. Two reads for cycle 100 and one for cycle 300
    // bring the total to four.
    QTest::newRow("failing group uses a list") << QByteArray("G1M")
                                               << QByteArray("41:0:4:1:100:i 41:900:4:1:100:i 41:10:4:1:200 "
                                                             "41:910:4:1:200 41:20:4:1:300")
                                               << int(CmdOP_Read) << false << 1 << 2 << 4;
    // Eight values of four bytes make 32 bytes, which is too much for a list entry, so the array
    // is read by itself and the two words share the list.
    QTest::newRow("double-word array of 32 bytes") << QByteArray("G1M")
                                                   << QByteArray("43:200:6:8:100 41:0:4:1:100 41:900:4:1:100")
                                                   << int(CmdOP_Read) << false << 1 << 2 << 2;
    // Seven values make 28 bytes, which is still accepted: the array and the word share one list.
    QTest::newRow("double-word array of 28 bytes") << QByteArray("G1M")
                                                   << QByteArray("43:200:6:7:100 41:0:4:1:100")
                                                   << int(CmdOP_Read) << false << 1 << 2 << 1;
    // One list is the limit here, and it is made even for a single tag. The tags of the other two
    // cycles are read the ordinary way.
    QTest::newRow("G5M, one list of one frame") << QByteArray("G5M")
                                                << QByteArray("37:0:4:1:100 37:900:4:1:200 32:3:9:1:300")
                                                << int(CmdOP_Read) << false << 1 << 1 << 3;
    // The array of 400 bits gets its own read. The word that remains is listed alone, although a
    // plan of one tag gets no list.
    QTest::newRow("bit array larger than a list") << QByteArray("G1M")
                                                  << QByteArray("34:0:9:400:100 41:0:4:1:100")
                                                  << int(CmdOP_Read) << false << 1 << 1 << 2;
}

void tst_ZLinkFrames::planning()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, tags);
    QFETCH(int, op);
    QFETCH(bool, negativeGroup);
    QFETCH(int, lists);
    QFETCH(int, listed);
    QFETCH(int, containers);

    if (model == "G5M")
        startSerial(std::make_unique<ProtocolG5MZLink>(1));
    else
        startSerial(std::make_unique<ProtocolZLinkG1M>(1));
    for (const QByteArray &spec : tags.split(' ')) {
        const QList<QByteArray> f = spec.split(':');
        UDRuntime::TagNode *tag = m_stand.addTag(f[0].toInt(), f[1].toInt(), TagDataType(f[2].toInt()), f[3].toInt());
        tag->cycleTime = f[4].toInt();
        // The presence of a sixth field counts, not its text.
        if (f.size() > 5)
            tag->indexed = true;
    }
    // The request is filled in by hand because operation and negative group vary by row. The
    // vector must outlive makeCmd(), as the request holds a bare pointer into it.
    std::vector<UDRuntime::TagNode *> list = m_stand.tagList();
    UDRuntime::CmdMakeInfo info;
    info.device = m_device.get();
    info.operationType = CmdOPType(op);
    info.tags = list.data();
    info.tagCount = int(list.size());
    info.negativeGroup = negativeGroup;
    // makeCmd() fills this same plan, so the containers of an earlier one are released first.
    m_stand.releasePlan();
    QVERIFY(m_device->makeCmd(info, m_stand.plan, false));
    QCOMPARE(linkContainers(m_stand.plan), lists);
    int inLists = 0;
    int tagsPlanned = 0;
    for (const UDRuntime::CMDContainer *c : qAsConst(m_stand.plan)) {
        // Summed over all containers, listed or not, to show below that no tag was dropped or
        // planned twice.
        tagsPlanned += c->tagsCount();
        if (isLink(c)) {
            inLists += c->tagsCount();
            QCOMPARE(c->cmdCount(), model == "G5M" ? 1 : 2);
        }
    }
    QCOMPARE(inLists, listed);
    QCOMPARE(tagsPlanned, int(list.size()));
    QCOMPARE(m_stand.plan.size(), containers);
}

void tst_ZLinkFrames::answerReachesTags()
{
    UDRuntime::CMDContainer *c = planG1mList();
    QVERIFY(c);
    const quint16 s = sequenceOf(*c);
    // Two words, the five header bytes, one byte for both bits, then station and CRC: 13 bytes.
    QCOMPARE(c->cmdAt(0)->ackLen(), 4 + 5 + 1 + 3);
    const auto &t = m_stand.tags;
    // Defined, then read: bits packed without gaps, words from the next byte.
    m_line->queueAnswer(g1mAnswer(0x60, s));
    m_line->queueAnswer(g1mAnswer(0x61, s));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 2);
    // Byte 0 of a serial request is the station, byte 1 the function.
    QCOMPARE(quint8(m_line->requests().at(0).at(1)), quint8(0x60));
    QCOMPARE(quint8(m_line->requests().at(1).at(1)), quint8(0x61));
    // The bit byte 02 is read from its lowest bit up: M5 was listed first and gets 0, M6 gets 1.
    QCOMPARE(t[3]->readDataCopy().toHex(), QByteArray("00"));
    QCOMPARE(t[2]->readDataCopy().toHex(), QByteArray("01"));
    // Bit 3 of 0x0008 arrives as a plain 1, not as the word it was taken from.
    QCOMPARE(t[1]->readDataCopy().left(1).toHex(), QByteArray("01"));
    // Words travel high byte first, and the tag holds them low byte first.
    QCOMPARE(t[0]->readDataCopy().toHex(), QByteArray("3412"));
    QCOMPARE(t[0]->readError, UDRuntime::Error());

    // The next cycles send the read-list only.
    m_line->reset();
    m_line->queueAnswer(g1mAnswer(0x61, s));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 1);
    QCOMPARE(m_line->requests().at(0).toHex(' '), withCrc(QByteArray(hex("01 61")) + seq(s) + hex("02 02")).toHex(' '));
}

void tst_ZLinkFrames::stringAndDoubleWordTags()
{
    // A string of four characters (two entries, as the registers hold it,
    // handed over without its last byte) and a G1M counter (one four-byte entry).
    startSerial(std::make_unique<ProtocolZLinkG1M>(1));
    // The counter is added first and so comes last in the list, after both entries of the string.
    m_stand.addTag(43, 201, TagType_UInt32, 1);
    m_stand.addTag(41, 40, TagType_String, 4);
    UDRuntime::CMDContainer *c = planList();
    QVERIFY(c);
    const quint16 s = sequenceOf(*c);
    // Six bytes come before the entries: station, function, sequence and two counts. 0028 and 0029
    // are D40 and D41. F702 stands for counter 201, which is F700 plus twice its distance from
    // 200.
    QCOMPARE(frameBytes(c->cmdAt(0)).mid(6, 6).toHex(' '), hex("0028 0029 F702").toHex(' '));
    // The counter needs one entry but four bytes of data, so the length cannot be had by doubling
    // the number of entries: 5 + 4 + 4 + 3 = 16.
    QCOMPARE(c->cmdAt(0)->ackLen(), 5 + 4 + 4 + 3);
    const QByteArray data = hex("4142 4344 12345678");
    // The counts 00 03 mean no bits and three entries. Without bits there is no bit byte, and the
    // data starts right after the counts.
    m_line->queueAnswer(withCrc(QByteArray(hex("01 60")) + seq(s) + hex("00 03") + data));
    m_line->queueAnswer(withCrc(QByteArray(hex("01 61")) + seq(s) + hex("00 03") + data));
    QVERIFY(m_device->handleCmd(*c));
    // Each register is swapped, so 41 42 43 44 becomes "BADC", and three characters remain without
    // the last byte.
    QCOMPARE(m_stand.tags[1]->readDataCopy().left(3), QByteArray("BAD"));
    // All four bytes are reversed, not each word by itself.
    QCOMPARE(m_stand.tags[0]->readDataCopy().toHex(), QByteArray("78563412"));
}

void tst_ZLinkFrames::answerFaults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("wrong sequence") << QByteArray("sequence");
    QTest::newRow("bit count not the definition's") << QByteArray("bits");
    QTest::newRow("word count not the definition's") << QByteArray("words");
    QTest::newRow("bit count zero") << QByteArray("zero");
}

void tst_ZLinkFrames::answerFaults()
{
    QFETCH(QByteArray, fault);
    UDRuntime::CMDContainer *c = planG1mList();
    QVERIFY(c);
    const quint16 s = sequenceOf(*c);
    // One good cycle comes first, so the list counts as defined and D0 holds a known value that a
    // wrongly accepted answer would change.
    defineAndRead(*c, s);
    const QByteArray before = m_stand.tags[0]->readDataCopy();

    QByteArray answer;
    if (fault == "sequence")
        answer = g1mAnswer(0x61, quint16(s + 1));
    else if (fault == "bits")
        answer = g1mAnswer(0x61, s, hex("03 02"));
    else if (fault == "words")
        answer = g1mAnswer(0x61, s, hex("02 01"));
    else
        answer = g1mAnswer(0x61, s, hex("00 02"));
    // Another word value: untouched tags keep 0x1234.
    answer[9] = '\x77';
    // The CRC is worked out again after the change. The answer is then valid on the line, and only
    // the sequence or the counts can be the ground for turning it down.
    answer = withCrc(answer.left(answer.size() - 2));
    m_line->reset();
    m_line->queueAnswer(answer);
    // The result is not checked: what matters is that the tag keeps its value and that the list is
    // defined again.
    m_device->handleCmd(*c);
    QCOMPARE(m_stand.tags[0]->readDataCopy().toHex(), before.toHex());
    // The list is defined again next cycle.
    m_line->reset();
    m_line->queueAnswer(g1mAnswer(0x60, s));
    m_line->queueAnswer(g1mAnswer(0x61, s));
    QVERIFY(m_device->handleCmd(*c));
    // Two requests, definition and read, show that the earlier definition no longer counts.
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(quint8(m_line->requests().at(0).at(1)), quint8(0x60));
}

void tst_ZLinkFrames::exchangeFaults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<UDRuntime::Error>("error");
    // The exception code 04 becomes the second part of the error.
    QTest::newRow("exception") << QByteArray("exception") << UDRuntime::Error(2, 4);
    QTest::newRow("bad CRC every attempt") << QByteArray("crc") << UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp);
    QTest::newRow("silence") << QByteArray("silence") << UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp);
}

void tst_ZLinkFrames::exchangeFaults()
{
    QFETCH(QByteArray, fault);
    QFETCH(UDRuntime::Error, error);
    UDRuntime::CMDContainer *c = planG1mList();
    QVERIFY(c);
    const quint16 s = sequenceOf(*c);
    defineAndRead(*c, s);
    const QByteArray before = m_stand.tags[0]->readDataCopy();
    if (fault == "exception") {
        // 0xE1 is the read-list function 0x61 with the top bit set, followed by the exception
        // code.
        m_line->queueAnswer(withCrc(hex("01 E1 04")));
    } else if (fault == "crc") {
        // Changing one CRC byte leaves the data intact, so the checksum alone is at fault. One
        // copy is enough, as no resend is allowed. For silence nothing is queued at all.
        QByteArray bad = g1mAnswer(0x61, s);
        bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 0x55);
        m_line->queueAnswer(bad);
    }
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    // An exception is checked on the tag itself. The other two faults are checked in the manager's
    // device errors, and there the tag must keep its old value.
    if (fault == "exception") {
        QCOMPARE(m_stand.tags[0]->readError, error);
    } else {
        QCOMPARE(m_manager->deviceErrors().last(), error);
        QCOMPARE(m_stand.tags[0]->readDataCopy().toHex(), before.toHex());
    }
    // A failed list exchange (a controller may have lost its lists): defined again.
    m_line->reset();
    m_line->queueAnswer(g1mAnswer(0x60, s));
    m_line->queueAnswer(g1mAnswer(0x61, s));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(quint8(m_line->requests().at(0).at(1)), quint8(0x60));
}

void tst_ZLinkFrames::stationChangeDefinesAgain()
{
    UDRuntime::CMDContainer *c = planG1mList();
    QVERIFY(c);
    const quint16 s = sequenceOf(*c);
    defineAndRead(*c, s);
    // The station is changed through the read command, but the definition of the same container
    // has to follow, or the two would address different stations.
    m_device->changeStationNum(c->cmdAt(1), 7);
    QCOMPARE(frameBytes(c->cmdAt(1)).toHex(' '),
             withCrc(QByteArray(hex("07 61")) + seq(s) + hex("02 02")).toHex(' '));
    // The station byte is covered by the CRC, so the definition needs a new checksum along with
    // the new station.
    QCOMPARE(quint8(c->cmdAt(0)->sendDataAt(0)), quint8(7));
    QVERIFY(ProtocolModbusRtu::crcMatches(c->cmdAt(0)->sendData(), c->cmdAt(0)->sendDataSize()));
    // The new station has not been given this list, so the definition is marked to go out again
    // before the next read.
    QVERIFY(static_cast<ZLinkCmd *>(c->cmdAt(0))->updating);
}

void tst_ZLinkFrames::tcpListsAndTransactions()
{
    startSerial(std::make_unique<ProtocolZLinkTcpBasic>(1));
    m_stand.addTag(36, 0, TagType_UInt16, 1);
    m_stand.addTag(36, 40, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planList();
    QVERIFY(c);
    const quint16 s = sequenceOf(*c);
    // Seven bytes of MBAP header and seven of function, sequence and counts: the read names no
    // addresses.
    QCOMPARE(c->cmdAt(1)->sendDataSize(), 14);
    // The tag at 40 was added last and is listed first, so AAAA belongs to tags[1] and BBBB to
    // tags[0].
    const QByteArray define = hex("60") + seq(s) + hex("0000 0002 AAAA BBBB");
    // The first exchanges take transactions 0 and 1 of the device's counter.
    m_line->queueAnswer(mbap(0, define));
    m_line->queueAnswer(mbap(1, hex("61") + seq(s) + hex("0000 0002 AAAA BBBB")));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_stand.tags[1]->readDataCopy().toHex(), QByteArray("aaaa"));
    // A late answer (an older transaction) is not taken.
    m_line->reset();
    // Transaction 2 is due here, so an answer numbered 0 is stale even though unit, function and
    // sequence all fit.
    m_line->queueAnswer(mbap(0, hex("61") + seq(s) + hex("0000 0002 1111 2222")));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_stand.tags[1]->readDataCopy().toHex(), QByteArray("aaaa"));
    // Nor one of another unit.
    m_line->reset();
    // The late answer used up transaction 2 and made the list undefined, so a definition with
    // transaction 3 is due. Byte 6 is the unit, and it is the one thing wrong with this answer.
    QByteArray foreign = mbap(3, define);
    foreign[6] = '\x02';
    m_line->queueAnswer(foreign);
    QVERIFY(!m_device->handleCmd(*c));
    m_line->reset();
    // The failed definition took transaction 3 and no read followed it. A full cycle now uses 4
    // and 5.
    m_line->queueAnswer(mbap(4, define));
    m_line->queueAnswer(mbap(5, hex("61") + seq(s) + hex("0000 0002 1111 2222")));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_stand.tags[0]->readDataCopy().toHex(), QByteArray("2222"));
}

void tst_ZLinkFrames::g3mCountersAndBx300Areas()
{
    startSerial(std::make_unique<ProtocolG3MZLinkTcp>(1));
    m_stand.addTag(43, 210, TagType_UInt32, 1);
    m_stand.addTag(41, 100, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planList();
    QVERIFY(c);
    // This device plans the definition alone, so that one exchange must also deliver the values.
    QCOMPARE(c->cmdCount(), 1);
    const QByteArray sent = frameBytes(c->cmdAt(0));
    QCOMPARE(sent.mid(7, 1).toHex(), QByteArray("60"));
    // The entries start at byte 14. The word at 100 is 0064. Counter 210 takes two entries here,
    // F714 and F715, where the G1M needs one.
    QCOMPARE(sent.mid(14).toHex(' '), hex("0064 F714 F715").toHex(' '));
    const quint16 s = sequenceOf(*c);
    // No bits and three words: the first is the word at 100, the other two belong to the counter.
    const QByteArray answer = hex("60") + seq(s) + hex("0000 0003 0007 5678 1234");
    m_line->queueAnswer(mbap(0, answer));
    m_line->queueAnswer(mbap(1, answer));
    QVERIFY(m_device->handleCmd(*c));
    QVERIFY(m_device->handleCmd(*c));
    // Every poll carries the definition.
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(quint8(m_line->requests().at(1).at(7)), quint8(0x60));
    QCOMPARE(m_stand.tags[1]->readDataCopy().toHex(), QByteArray("0700"));

    // cleanup() runs only after the whole function, so the first device is ended here before the
    // second one starts.
    endTest();
    startSerial(std::make_unique<ProtocolBx300ZLinkTcp>(1));
    // Bit 3 of address 4 is sent as a bit number: 4 * 8 + 3 = 35, or 0023.
    UDRuntime::TagNode *bit = m_stand.addTag(32, 4, TagType_Bit, 1);
    bit->bitOffset = 3;
    m_stand.addTag(34, 7, TagType_UInt16, 1);
    m_stand.addTag(35, 7, TagType_UInt16, 1);
    m_stand.addTag(38, 7, TagType_UInt32, 1);
    c = planList();
    QVERIFY(c);
    // Four tags were added and two are listed: the bit and one of the three at address 7.
    QCOMPARE(c->tagsCount(), 2);
    QCOMPARE(frameBytes(c->cmdAt(0)).mid(14).toHex(' '), hex("0023 0007").toHex(' '));
}

void tst_ZLinkFrames::cxFrames()
{
    startSerial(std::make_unique<ProtocolCX405ZLinkTcp>(1));
    m_stand.addTag(36, 100, TagType_UInt8, 1);
    m_stand.addTag(36, 300, TagType_UInt8, 1);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    // This device is given no lists, so two tags that would share one elsewhere are read
    // separately.
    QCOMPARE(linkContainers(m_stand.plan), 0);
    QCOMPARE(m_stand.plan.size(), 2);
    // The order of the containers is not taken for granted: the one that reads the first tag is
    // picked by its tag.
    UDRuntime::CMDContainer *read = m_stand.plan.at(0)->tagAt(0) == m_stand.tags[0].get() ? m_stand.plan[0]
                                                                                         : m_stand.plan[1];
    const QByteArray frame = frameBytes(read->cmdAt(0));
    // Area 36 is read as bits: byte 100 starts at bit 800 (0320), and one byte is eight bits.
    QCOMPARE(frame.mid(7).toHex(' '), hex("21 0320 0008").toHex(' '));
    // The controller answers in its own code; the check takes it as function 1.
    m_line->queueAnswer(mbap(quint16(ModbusPdu::readBigEndian16(reinterpret_cast<const unsigned char *>(frame.constData()))),
                             hex("21 01 A5")));
    // The answer repeats the transaction number found in the planned frame, since a wrong number
    // would be passed over.
    QVERIFY(m_device->handleCmd(*read));
    QCOMPARE(m_stand.tags[0]->readDataCopy().toHex(), QByteArray("a5"));

    // Two bytes of area 36 are sixteen bits, not two.
    m_stand.releasePlan();
    m_stand.tags.clear();
    m_stand.addTag(36, 300, TagType_UInt8, 2);
    UDRuntime::CMDContainer *two = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(two);
    // Byte 300 starts at bit 2400 (0960), and two bytes make 0010 bits.
    QCOMPARE(frameBytes(two->cmdAt(0)).mid(7).toHex(' '), hex("21 0960 0010").toHex(' '));

    m_stand.releasePlan();
    m_stand.tags.clear();
    // An address from 65536 up does not fit the 16-bit field. The frame carries the remainder, 4,
    // and the function code 50.
    m_stand.addTag(35, 65536 + 4, TagType_UInt16, 2);
    UDRuntime::CMDContainer *w = planWrite(*m_device, *m_stand.tags[0], hex("0100 0200"));
    QVERIFY(w);
    // Two registers, four data bytes, and each register turned from the tag's low byte first to
    // high byte first.
    QCOMPARE(frameBytes(w->cmdAt(0)).mid(7).toHex(' '), hex("50 0004 0002 04 0001 0002").toHex(' '));
}

void tst_ZLinkFrames::serialDelays_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stored");
    // The expected delay follows from the line settings, and without a baud rate there is nothing
    // to derive it from, so it stays 0.
    QTest::newRow("9600 8N1") << 9600 << 24;
    QTest::newRow("no baud rate") << 0 << 0;
}

void tst_ZLinkFrames::serialDelays()
{
    QFETCH(int, baud);
    QFETCH(int, stored);
    // No device is passed: the fixture supplies the line, and the test makes its own device below.
    startTest();
    m_line->setSerial(baud, 1, 0);
    ProtocolZLinkG1M device(1);
    // The line is attached before the delay is set, because a delay of 0 is replaced by one that
    // depends on the line's baud rate.
    device.setPhysicalDevice(m_line.get());
    // setProperty() returns true only for a declared property, so a misspelled or removed name
    // fails here.
    QVERIFY(device.setProperty("responseDelay", 0));
    QCOMPARE(int(device.responseDelay()), stored);
    // The device is local and the line belongs to the fixture, so the two are parted before the
    // device is destroyed.
    device.setPhysicalDevice(nullptr);
}

QTEST_GUILESS_MAIN(tst_ZLinkFrames)
#include "tst_ZLinkFrames.moc"

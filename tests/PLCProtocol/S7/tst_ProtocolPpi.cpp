// The S7-200 and S7-200 SMART PPI devices: golden telegrams, and exchanges
// through the panel's serial port on a socat pseudo-terminal pair with the
// PPI double (tests/support/ppi_test_double.py) at the other end.
#include "CMDContainer.h"
#include "ComPhyDevice.h"
#include "ErrorToString.h"
#include "FrameBytes.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolS7_200.h"
#include "ProtocolS7_200_smart.h"
#include "PtyPair.h"
#include "RecordingDeviceManager.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <QtTest>

#include <memory>

using UDRuntime::Error;
using UDRuntime::TagNode;


// One set of devices, one serial port and one PPI double serve the whole run; a test adds its own
// tags to m_stand, and cleanup() takes them away after each row. An exchange goes the same way
// each time: ask() presets or queries the double with a text line, run() plans the stand's tags
// and handles the containers, and the test compares the tag, the double's memory or the errors.
// Memory in the double and properties on the devices carry over from test to test, so a test that
// depends on either sets it first.
class tst_ProtocolPpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void goldenTelegrams_data();
    void goldenTelegrams();
    void inputsAndOutputsAsWordsAreReadOnly();
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void smartTogglesThePollAfterE5();
    void faults_data();
    void faults();
    void responseDelayIsRaisedTo30();

private:
    // The two smart pointers hold different types, so one branch is cast to the common base and
    // the other then converts by itself.
    ProtocolPpiBase *device(bool smart) const
    {
        return smart ? static_cast<ProtocolPpiBase *>(m_smart.get()) : m_s7200.get();
    }
    // Plans the stand's tags for op and runs every container; false when one failed.
    bool run(ProtocolPpiBase *d, CmdOPType op, const QByteArray &writeData = {}, int writeBit = -1);
    // Sends one line to the double and returns its answer; a preset that was taken is answered
    // with "ok", a query with "ok" and the value.
    QString ask(const QString &line) { return m_double->request(line); }

    // Owned by hand: cleanupTestCase() deletes it after it has been taken out of UnifiedDevices.
    RecordingDeviceManager *m_manager = nullptr;
    std::unique_ptr<PanelRootDir> m_root;
    PtyPair m_pty;
    std::unique_ptr<PeerProcess> m_double;
    std::unique_ptr<ComPhyDevice> m_port;
    std::unique_ptr<ProtocolS7_200> m_s7200;
    std::unique_ptr<ProtocolS7_200_smart> m_smart;
    TagPlanStand m_stand;
};

// The order matters: the manager is installed before any device is built, the pseudo-terminal pair
// runs before its first end is linked as /dev/ttyS1 and its second end is handed to the double,
// and the port opens when both ends are in place.
void tst_ProtocolPpi::initTestCase()
{
    m_manager = new RecordingDeviceManager;
    UD::UnifiedDevices::setUd(m_manager);
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList{ QStringLiteral(PANEL_PPI_DOUBLE), m_pty.second(), QStringLiteral("2") });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));

    m_port = std::make_unique<ComPhyDevice>(1);
    m_port->setProperty("baudRate", 115200);
    m_port->setProperty("parity", QStringLiteral("none"));
    m_port->setProperty("timeout", 150);
    QVERIFY(m_port->open());
    m_s7200 = std::make_unique<ProtocolS7_200>(1);
    m_smart = std::make_unique<ProtocolS7_200_smart>(2);
    // Both devices share one port and one station number, the 2 the double was started with. With
    // resendCounts at 1 a job gets two attempts, which is what the job counts in faults_data()
    // rest on.
    for (ProtocolPpiBase *d : { device(false), device(true) }) {
        d->setPhysicalDevice(m_port.get());
        d->setProperty("stationNum", 2);
        d->setProperty("interval", 2);
        d->setProperty("readCount", 140);
        d->setProperty("writeCount", 140);
        d->setProperty("timeout", 150);
        d->setProperty("resendCounts", 1);
        d->setProperty("responseDelay", 5);
    }
}

// Takes things down in the reverse sense of initTestCase(): the devices hold a plain pointer to
// the port and go before it, the double is told to quit while its line still exists, and the
// manager is uninstalled before it is deleted. m_double is still null if initTestCase() stopped at
// an earlier check.
void tst_ProtocolPpi::cleanupTestCase()
{
    m_s7200.reset();
    m_smart.reset();
    m_port.reset();
    if (m_double)
        m_double->writeLine(QStringLiteral("quit"));
    m_double.reset();
    m_pty.stop();
    m_root.reset();
    UD::UnifiedDevices::setUd(nullptr);
    delete m_manager;
}

// Runs after each data row. The plan goes before the tags, because its containers were made from
// pointers to them.
void tst_ProtocolPpi::cleanup()
{
    m_stand.releasePlan();
    m_stand.tags.clear();
    m_manager->clearRecords();
}

// Hands the tags to makeCmd(), which fills m_stand.plan, then lets the device handle the
// containers in order. The result is false both when planning is refused and when a container
// fails; the device's lastAttemptError() tells more about the latter.
bool tst_ProtocolPpi::run(ProtocolPpiBase *d, CmdOPType op, const QByteArray &writeData, int writeBit)
{
    // info.tags points into this vector, so it has to live until makeCmd() has returned.
    std::vector<TagNode *> list = m_stand.tagList();
    UDRuntime::CmdMakeInfo info;
    info.device = d;
    info.operationType = op;
    info.tags = list.data();
    info.tagCount = int(list.size());
    info.writeData = writeData.isEmpty() ? nullptr : writeData.constData();
    info.writeDataSize = writeData.size();
    info.writeBit = writeBit;
    info.writeCount = 1;
    // A test may call run() twice on the same tags, as responseDelayIsRaisedTo30() does with two
    // devices; the plan of the first call has to go before the second is made.
    m_stand.releasePlan();
    if (!d->makeCmd(info, m_stand.plan, false))
        return false;
    bool all = true;
    for (UDRuntime::CMDContainer *c : qAsConst(m_stand.plan)) {
        // A bit write takes its value from the container's buffer as well as from info, so the
        // bytes are pushed before the container is handled.
        if (op == CmdOP_WriteBit)
            c->push_backBuffTags(writeData.constData(), writeData.size());
        // handleCmd() stands left of the && so that the remaining containers still run after one
        // has failed.
        all = d->handleCmd(*c) && all;
    }
    return all;
}

// The telegram column holds the end of a frame, and length pins the rest. VB100 x 4 is given
// whole: 1B is 27 bytes between the second 68 and the FCS, 33 in all, and the address 00 03 20 is
// 800, the bit address of byte 100. Its answer is 27 bytes plus 4 of data.
void tst_ProtocolPpi::goldenTelegrams_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("telegram");   // whole, or its end
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("answer");
    QTest::newRow("VB100 x 4") << 35 << 100 << int(TagType_UInt8) << 4 << int(CmdOP_Read) << QByteArray()
                               << hex("68 1B 1B 68 02 00 6C 32 01 03 00 00 00 00 0E 00 00 04 01 12 0A 10 02 00 04 00 01 84 00 03 20 91 16")
                               << 33 << 31;
    // Timers are addressed by number, so the address stays 5 and is not multiplied by 8. The
    // answer carries five bytes for each timer: 27 + 3 * 5 = 42.
    QTest::newRow("T5 x 3") << 36 << 5 << int(TagType_UInt16) << 3 << int(CmdOP_Read) << QByteArray()
                            << hex("1F 00 03 00 00 1F 00 00 05 26 16") << 33 << 42;
    // The bit address is 2 * 8 + 3 = 19, or 13 in hex; then come transport size 03, a length of
    // one bit and the value.
    QTest::newRow("M2.3 := 1") << 34 << 2 << int(TagType_Bit) << 1 << int(CmdOP_WriteBit) << hex("01")
                               << hex("83 00 00 13 00 03 00 01 01 8A 16") << 38 << 24;
    // The tag's bytes 34 12 leave as 12 34. Address 50 hex is 10 * 8, and the length 00 10 counts
    // 16 bits.
    QTest::newRow("VW10 := 0x1234") << 41 << 10 << int(TagType_UInt16) << 1 << int(CmdOP_Write) << hex("3412")
                                    << hex("00 00 50 00 04 00 10 12 34 21 16") << 39 << 24;
}

// Plans a single tag and looks at the frame inside the container; nothing is sent, so neither the
// double nor the port takes part.
void tst_ProtocolPpi::goldenTelegrams()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, op);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, telegram);
    QFETCH(int, length);
    QFETCH(int, answer);
    TagNode *t = m_stand.addTag(area, address, TagDataType(type), count);
    // The one bit row is M2.3, hence the fixed 3; -1 marks a tag that is no single bit.
    t->bitOffset = op == CmdOP_WriteBit ? 3 : -1;
    std::vector<TagNode *> list = m_stand.tagList();
    UDRuntime::CmdMakeInfo info;
    info.device = m_s7200.get();
    info.operationType = CmdOPType(op);
    info.tags = list.data();
    info.tagCount = 1;
    info.writeData = data.isEmpty() ? nullptr : data.constData();
    info.writeDataSize = data.size();
    info.writeBit = t->bitOffset;
    info.writeCount = 1;
    QVERIFY(m_s7200->makeCmd(info, m_stand.plan, false));
    QCOMPARE(m_stand.plan.size(), 1);
    const UDRuntime::AbstractCmd *frame = m_stand.plan[0]->cmdAt(0);
    const QByteArray sent = frameBytes(frame);
    QCOMPARE(sent.size(), length);
    QCOMPARE(sent.right(telegram.size()).toHex(' '), telegram.toHex(' '));
    QCOMPARE(frame->ackLen(), answer);
    // The timer row gives just the end of its telegram, so the header is checked here: the four
    // bytes after 32 01 are zero, where the VB100 row has 03 00 00 00.
    if (area == 36)
        QCOMPARE(sent.mid(9, 4), QByteArray(4, '\0'));
}

// Areas 48 to 53 are IW, QW, ID, QD, timer bits and counter bits in reads_data(). Each is planned
// alone, so a plan that succeeds names the area at fault.
void tst_ProtocolPpi::inputsAndOutputsAsWordsAreReadOnly()
{
    for (int area = 48; area <= 53; ++area) {
        m_stand.tags.clear();
        m_stand.addTag(area, 0, area >= 52 ? TagType_Bit : TagType_UInt16, 1);
        QVERIFY2(!m_stand.planAll(*m_s7200, CmdOP_Write, hex("0102")), qPrintable(QString::number(area)));
    }
    m_stand.plan.clear();
    // The poll telegram is built from the station number: 10, station 02, master 00, code 5C, then
    // the sum 02 + 00 + 5C = 5E and the end byte 16.
    m_s7200->changeStationNum(nullptr, 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m_s7200->pollTelegram()), 6).toHex(' '),
             hex("10 02 00 5C 5E 16").toHex(' '));
}

void tst_ProtocolPpi::reads_data()
{
    QTest::addColumn<bool>("smart");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QByteArray>("expected");
    struct Row { const char *name; int area, address, type, count; const char *preset; const char *expected; };
    // Presets are in the PLC's order, high byte first, and expected is what the tag holds, low
    // byte first: 1234 becomes 34 12. For timer and counter bits the preset has one byte per
    // element, packed from bit 0 upwards: 01 00 01 00 00 00 00 01 sets bits 0, 2 and 7, which is
    // 85. The two MW bits lie in different bytes: bit 12 is 10 hex in M30, bit 3 is 08 in M35.
    const Row rows[] = {
        { "I bytes", 32, 0, TagType_UInt8, 1, "set I 0 11", "11" },
        { "Q bytes", 33, 1, TagType_UInt8, 1, "set Q 1 22", "22" },
        { "M bytes", 34, 2, TagType_UInt8, 1, "set M 2 33", "33" },
        { "V bytes", 35, 100, TagType_UInt8, 4, "set V 100 01020304", "01020304" },
        { "timer values", 36, 5, TagType_UInt16, 3, "set T 5 000100020003", "010002000300" },
        { "counter values", 37, 7, TagType_UInt16, 1, "set C 7 1234", "3412" },
        { "SM bytes", 38, 0, TagType_UInt8, 1, "set SM 0 44", "44" },
        { "S bytes", 39, 0, TagType_UInt8, 1, "set S 0 55", "55" },
        { "MW", 40, 10, TagType_UInt16, 1, "set M 10 1234", "3412" },
        { "VW", 41, 20, TagType_UInt16, 1, "set V 20 ABCD", "CDAB" },
        { "SMW", 42, 4, TagType_UInt16, 1, "set SM 4 0102", "0201" },
        { "SW", 43, 4, TagType_UInt16, 1, "set S 4 0304", "0403" },
        { "MD", 44, 12, TagType_UInt32, 1, "set M 12 11223344", "44332211" },
        { "VD", 45, 24, TagType_Float, 1, "set V 24 3FC00000", "0000C03F" },
        { "SMD", 46, 8, TagType_UInt32, 1, "set SM 8 0A0B0C0D", "0D0C0B0A" },
        { "SD", 47, 8, TagType_UInt32, 1, "set S 8 01020304", "04030201" },
        { "IW", 48, 2, TagType_UInt16, 1, "set I 2 1357", "5713" },
        { "QW", 49, 2, TagType_UInt16, 1, "set Q 2 2468", "6824" },
        { "ID", 50, 4, TagType_UInt32, 1, "set I 4 01020304", "04030201" },
        { "QD", 51, 4, TagType_UInt32, 1, "set Q 4 05060708", "08070605" },
        { "timer bits", 52, 0, TagType_Bit, 8, "bits T 0 0100010000000001", "85" },
        { "counter bits", 53, 0, TagType_Bit, 4, "bits C 0 01010001", "0B" },
        { "bit 12 of MW30", 40, 30, TagType_Bit, 1, "set M 30 1000", "01" },
        { "bit 3 of MW34", 40, 34, TagType_Bit, 1, "set M 34 0008", "01" },
    };
    // The model goes in front of the row name, so reads() can still recognise a row by the end of
    // its tag.
    for (const bool smart : { false, true }) {
        for (const Row &r : rows) {
            QTest::addRow("%s %s", smart ? "SMART" : "S7-200", r.name)
                << smart << r.area << r.address << r.type << r.count << QString::fromLatin1(r.preset) << hex(r.expected);
        }
    }
}

void tst_ProtocolPpi::reads()
{
    QFETCH(bool, smart);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QString, preset);
    QFETCH(QByteArray, expected);
    QCOMPARE(ask(preset), QStringLiteral("ok"));
    TagNode *t = m_stand.addTag(area, address, TagDataType(type), count);
    // The table has no column for a bit offset; the two bit rows are found by name, so renaming
    // one there means changing it here too.
    if (QByteArray(QTest::currentDataTag()).endsWith("bit 12 of MW30"))
        t->bitOffset = 12;
    if (QByteArray(QTest::currentDataTag()).endsWith("bit 3 of MW34"))
        t->bitOffset = 3;
    const bool ran = run(device(smart), CmdOP_Read);
    QVERIFY2(ran, qPrintable(QStringLiteral("%1 %2").arg(device(smart)->lastAttemptError().kind).arg(device(smart)->lastAttemptError().code, 0, 16)));
    QCOMPARE(t->readError, Error());
    // Compares as many bytes as the row gives; what the tag may hold beyond them is not looked at.
    QCOMPARE(t->readDataCopy().left(expected.size()).toHex(' '), expected.toHex(' '));
}

// In the bit column -1 means a write of the whole value. Bit 3 of M2 gives 08; bit 9 of VW40 gives
// 0200, so it lands in V40, the high byte of the word.
void tst_ProtocolPpi::writes_data()
{
    QTest::addColumn<bool>("smart");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    for (const bool smart : { false, true }) {
        const char *model = smart ? "SMART" : "S7-200";
        QTest::addRow("%s V bytes", model) << smart << 35 << 200 << int(TagType_UInt8) << 2 << -1 << hex("A1B2")
                                           << "get V 200 2" << "ok a1b2";
        QTest::addRow("%s M2.3", model) << smart << 34 << 2 << int(TagType_Bit) << 1 << 3 << hex("01")
                                        << "get M 2 1" << "ok 08";
        QTest::addRow("%s VW10", model) << smart << 41 << 10 << int(TagType_UInt16) << 1 << -1 << hex("3412")
                                        << "get V 10 2" << "ok 1234";
        QTest::addRow("%s MD20", model) << smart << 44 << 20 << int(TagType_UInt32) << 1 << -1 << hex("44332211")
                                        << "get M 20 4" << "ok 11223344";
        QTest::addRow("%s bit 9 of VW40", model) << smart << 41 << 40 << int(TagType_Bit) << 1 << 9 << hex("01")
                                                 << "get V 40 2" << "ok 0200";
        QTest::addRow("%s timers", model) << smart << 36 << 9 << int(TagType_UInt16) << 2 << -1 << hex("0201 0403")
                                          << "get T 9 2" << "ok 01020304";
        QTest::addRow("%s counters", model) << smart << 37 << 3 << int(TagType_UInt16) << 1 << -1 << hex("3412")
                                            << "get C 3 1" << "ok 1234";
    }
}

void tst_ProtocolPpi::writes()
{
    QFETCH(bool, smart);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, bit);
    QFETCH(QByteArray, data);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // A bit write leaves the neighbouring bits alone, so the targets of the two bit rows start
    // from zero. The "M bytes" row of reads() leaves 33 in M2, and with that the answer would be
    // 3B and not 08.
    QCOMPARE(ask(QStringLiteral("set V 40 0000")), QStringLiteral("ok"));
    QCOMPARE(ask(QStringLiteral("set M 2 00")), QStringLiteral("ok"));
    TagNode *t = m_stand.addTag(area, address, TagDataType(type), count);
    t->bitOffset = bit;
    t->setWriteData(data.constData(), data.size());
    QVERIFY(run(device(smart), bit >= 0 ? CmdOP_WriteBit : CmdOP_Write, data, bit));
    QCOMPARE(t->writeError, Error());
    QCOMPARE(ask(query), expected);
}

// The first seven polls of the job carry 5C and the eighth 7C, which brings the data.
void tst_ProtocolPpi::smartTogglesThePollAfterE5()
{
    const QString before = ask(QStringLiteral("polls"));
    QCOMPARE(ask(QStringLiteral("set V 0 77")), QStringLiteral("ok"));
    QCOMPARE(ask(QStringLiteral("fault e5polls 7")), QStringLiteral("ok"));
    TagNode *t = m_stand.addTag(35, 0, TagType_UInt8, 1);
    QVERIFY(run(device(true), CmdOP_Read));
    QCOMPARE(t->readDataCopy().toHex(), QByteArray("77"));
    // The double lists the polls of the whole run, so the earlier answer is a prefix of the later
    // one and cutting its length leaves the polls of this job.
    const QString polls = ask(QStringLiteral("polls")).mid(before.size()).trimmed();
    QCOMPARE(polls, QStringLiteral("5C 5C 5C 5C 5C 5C 5C 7C"));
    // The toggled code stays in the telegram after the job; its FCS is 02 + 00 + 7C = 7E.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m_smart->pollTelegram()), 6).toHex(' '),
             hex("10 02 00 7C 7E 16").toHex(' '));
}

// Two kinds of trouble show in the jobs column. Where no answer came, the job is sent a second
// time, and one silence is thereby made good. An answer that came but is wrong is not asked for
// again: one job, and {2, 2} on the tag. In "silence 2" both attempts are lost, and tagError is
// empty because the tag is left alone.
void tst_ProtocolPpi::faults_data()
{
    QTest::addColumn<bool>("smart");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("done");
    QTest::addColumn<Error>("tagError");
    QTest::addColumn<Error>("attemptError");
    QTest::addColumn<int>("jobs");
    for (const bool smart : { false, true }) {
        const char *model = smart ? "SMART" : "S7-200";
        QTest::addRow("%s stray bytes before the answer", model)
            << smart << "stray" << true << Error() << Error() << 1;
        QTest::addRow("%s no E5: next attempt", model) << smart << "noack" << true << Error() << Error() << 2;
        QTest::addRow("%s silence after E5 once", model) << smart << "silence" << true << Error() << Error() << 2;
        QTest::addRow("%s silence after E5 always", model)
            << smart << "silence 2" << false << Error() << Error(1, Error::NoAnswer) << 2;
        QTest::addRow("%s bad FCS", model) << smart << "badfcs" << false << Error(2, 2) << Error(2, 2) << 1;
        QTest::addRow("%s error class", model) << smart << "errclass" << false << Error(2, 2) << Error(2, 2) << 1;
        QTest::addRow("%s data length unlike the request", model)
            << smart << "datalen" << false << Error(2, 2) << Error(2, 2) << 1;
    }
}

void tst_ProtocolPpi::faults()
{
    QFETCH(bool, smart);
    QFETCH(QString, fault);
    QFETCH(bool, done);
    QFETCH(Error, tagError);
    QFETCH(Error, attemptError);
    QFETCH(int, jobs);
    QCOMPARE(ask(QStringLiteral("set V 60 0102")), QStringLiteral("ok"));
    // The count runs on over all tests, so the difference is compared; mid(3) cuts off "ok ".
    const int jobsBefore = ask(QStringLiteral("jobs")).mid(3).toInt();
    TagNode *t = m_stand.addTag(41, 60, TagType_UInt16, 1);
    // Known bytes in the tag before the read: V60 would read as 02 01, so EE EE afterwards shows
    // that the tag was not touched.
    const QByteArray stale = hex("EEEE");
    t->setReadData(stale.constData(), stale.size());
    QCOMPARE(ask(QStringLiteral("fault ") + fault), QStringLiteral("ok"));
    QCOMPARE(run(device(smart), CmdOP_Read), done);
    QCOMPARE(ask(QStringLiteral("jobs")).mid(3).toInt() - jobsBefore, jobs);
    QCOMPARE(device(smart)->lastAttemptError(), attemptError);
    if (done) {
        QCOMPARE(t->readDataCopy().toHex(), QByteArray("0201"));
    } else if (tagError.isOk()) {
        // Attempts used up: the connection hears of it, the tag keeps its bytes.
        QCOMPARE(m_manager->deviceErrors().last(), Error(1, Error::RetriesUsedUp));
        QCOMPARE(t->readDataCopy(), stale);
    } else {
        QCOMPARE(t->readError, tagError);
    }
}

// The minimum of 30 belongs to the S7-200: 10 becomes 30 there, in the property as well as in
// responseDelay(), while the SMART keeps its 10. Both are checked after an exchange.
void tst_ProtocolPpi::responseDelayIsRaisedTo30()
{
    m_s7200->setProperty("responseDelay", 10);
    m_stand.addTag(34, 0, TagType_UInt8, 1);
    QVERIFY(run(m_s7200.get(), CmdOP_Read));
    QCOMPARE(m_s7200->propertyValue("responseDelay").toInt(), 30);
    QCOMPARE(m_s7200->responseDelay(), quint16(30));
    m_smart->setProperty("responseDelay", 10);
    QVERIFY(run(m_smart.get(), CmdOP_Read));
    QCOMPARE(m_smart->propertyValue("responseDelay").toInt(), 10);
    // The devices outlive this test, so the value from initTestCase() is put back.
    m_s7200->setProperty("responseDelay", 5);
    m_smart->setProperty("responseDelay", 5);
}

// The class with Q_OBJECT stands in this .cpp, so its moc output is included below, after the
// class is complete.
QTEST_GUILESS_MAIN(tst_ProtocolPpi)
#include "tst_ProtocolPpi.moc"

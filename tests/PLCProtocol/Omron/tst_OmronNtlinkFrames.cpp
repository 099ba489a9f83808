// The Omron NT Link device through its own exchange on a scripted line:
// block frames from the frame table, the port's word list (defined once,
// then read whole), which tags it takes, and what damaged, foreign or
// refused answers leave behind.
#include "ErrorToString.h"
#include "ProtocolOmronNtlink.h"
#include "ZLinkCmd.h"
#include "ZLinkPDU.h"

#include "ProtocolTestFixture.h"

#include <QTemporaryDir>
#include <QtTest>


namespace {

// An answer: response code, 0, length, data, and the 16-bit sum, computed
// here apart from the code under test.
QByteArray ntAnswer(quint8 response, const QByteArray &data = {})
{
    // The length byte counts the data and the two sum bytes, and the sum runs over everything
    // before it, high byte first. ntAnswer(0x43, 12 34) gives 43 00 04 12 34 00 8D, so an answer
    // is five bytes longer than its data.
    QByteArray a;
    a.append(char(response));
    a.append('\0');
    a.append(char(data.size() + 2));
    a.append(data);
    unsigned sum = 0;
    for (const char c : qAsConst(a))
        sum += quint8(c);
    a.append(char(sum >> 8));
    a.append(char(sum));
    return a;
}

} // namespace

// Qt Test runs the private slots in the order declared, calling a test once for each row of its
// _data slot. A test builds its device with start(), plans containers from tags in m_stand, queues
// answers on m_line and then checks the requests sent and the values left in the tags. QObject has
// to stay the first base because moc requires it.
class tst_OmronNtlinkFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Set before the manager is installed, so whatever reads PANEL_ROOT from then on gets the
        // temporary directory, which is deleted together with m_root.
        qputenv("PANEL_ROOT", m_root.path().toLocal8Bit());
        installManager();
    }
    void cleanupTestCase() { removeManager(); }
    // Runs after every row, also after a failed one. A failing QVERIFY or QCOMPARE returns from
    // the test at once, so clearing up at the end of a test body would be skipped.
    void cleanup() { endTest(); }

    void requestFrames_data();
    void requestFrames();
    void blockReadsAndWrites_data();
    void blockReadsAndWrites();
    void answerFaults_data();
    void answerFaults();
    void smallWordTagsShareOneList();
    void listIsDefinedOnceThenOnlyRead();
    void listTakesOnlyItsTags();
    void sequenceNumbersWrap();

private:
    // With resend left at 0 a damaged answer fails the command after a single request, which the
    // tests that count requests rely on. The failure count is reset through a static call, so it
    // is not left to the new device to start from zero.
    void start(int resend = 0)
    {
        ProtocolOmronNtlink::resetFailureCount();
        startTest(std::make_unique<ProtocolOmronNtlink>(1),
                  { { "stationNum", 2 }, { "resendCounts", resend }, { "timeout", 50 } });
    }

    QTemporaryDir m_root;
};

void tst_OmronNtlinkFrames::requestFrames_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    // The length byte 06 covers three address bytes, the byte count 06 (3 words of 2) and the two
    // sum bytes. The expected answer is 3 bytes of header, 6 of data and 2 of sum, which makes 11.
    QTest::newRow("DM 0x20 x 3") << 41 << 0x20 << 3 << int(Read) << QByteArray()
                                 << hex("C3 00 06 01 00 20 06 00 F0") << 11;
    // The bit's state and number travel as separate bytes: 80 sets, 00 clears, and 05 is the bit.
    // The sum is C4 + 07 + 01 + 20 + 80 + 05 = 171, so this row also carries into the high sum
    // byte.
    QTest::newRow("DM 0x20 bit 5 := 1") << 41 << 0x20 << 1 << int(BitWrite) << QByteArray("\x01", 1)
                                        << hex("C4 00 07 01 00 20 80 05 01 71") << 5;
    QTest::newRow("DM 0x20 bit 5 := 0") << 41 << 0x20 << 1 << int(BitWrite) << QByteArray("\x00", 1)
                                        << hex("C4 00 07 01 00 20 00 05 00 F1") << 5;
    // IR words are addressed from C3E8 upwards, so IR 1 becomes C3E9. Values arrive low byte first
    // and go out high byte first: 34 12 is sent as 12 34. A write frame has no count byte; its
    // length 09 is 3 address, 4 data and 2 sum bytes.
    QTest::newRow("IR 1 x 2 := 0x1234 0xABCD") << 36 << 1 << 2 << int(Write) << hex("3412 CDAB")
                                               << hex("C5 00 09 00 C3 E9 12 34 AB CD 04 38") << 5;
    QTest::newRow("timers 7") << 43 << 7 << 1 << int(Read) << QByteArray() << hex("C3 00 06 00 F0 07 02 01 C2")
                              << 7;
}

void tst_OmronNtlinkFrames::requestFrames()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, count);
    QFETCH(int, op);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    start();
    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagType_UInt16, count);
    // The 5 is the bit number that the two bit rows expect as 05 in their frames; the read and
    // word write rows do not show it.
    UDRuntime::CMDContainer *c = planOp(op, tag, 5, value);
    QVERIFY(c);
    expectOneFrame(*c, frame, answerLength);
}

void tst_OmronNtlinkFrames::blockReadsAndWrites_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Bytes are swapped inside each word but the words keep their order, so 56 78 12 34 is stored
    // as 78 56 34 12, which is 0x12345678 on a little-endian machine.
    QTest::newRow("32-bit read, low word first") << int(TagType_UInt32) << int(Read) << QByteArray()
                                                  << ntAnswer(0x43, hex("5678 1234")) << hex("7856 3412");
    // A block read accepts 0x53 as well as 0x43, and the data is taken in the same way.
    QTest::newRow("other read response") << int(TagType_UInt32) << int(Read) << QByteArray()
                                         << ntAnswer(0x53, hex("0001 0002")) << hex("0100 0200");
    QTest::newRow("write") << int(TagType_UInt32) << int(Write) << hex("78563412") << ntAnswer(0x45) << QByteArray();
}

void tst_OmronNtlinkFrames::blockReadsAndWrites()
{
    QFETCH(int, type);
    QFETCH(int, op);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    start();
    UDRuntime::TagNode *tag = m_stand.addTag(41, 0x20, TagDataType(type), 1);
    if (op == Read) {
        UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
        QVERIFY(c);
        expectRead(*m_device, *c, answer, *tag, data);
    } else {
        UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, value);
        QVERIFY(c);
        expectWritten(*m_device, *c, answer, *tag);
        // The data of a write starts at byte 6, after the code, the two length bytes and the three
        // address bytes. The low word 5678 has to go out first, matching the read.
        QCOMPARE(m_line->requests().first().mid(6, 4).toHex(' '), hex("5678 1234").toHex(' '));
    }
}

void tst_OmronNtlinkFrames::answerFaults_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");

    // Good is 43 00 04 12 34 00 8D. Each damaged read below departs from it in one respect, for
    // example a last byte of 8C in badSum.
    const QByteArray good = ntAnswer(0x43, hex("1234"));
    QByteArray badSum = good;
    badSum[badSum.size() - 1] = char(badSum.at(badSum.size() - 1) ^ 1);
    QByteArray longLength = good;
    longLength[1] = 1;
    const UDRuntime::Error damaged(2, 16);
    QTest::newRow("bad sum") << int(Read) << badSum << damaged;
    QTest::newRow("length past one byte") << int(Read) << longLength << damaged;
    // This answer and the next two carry a correct sum, so they have to be turned down for their
    // response code or their word count.
    QTest::newRow("another request's answer") << int(Read) << ntAnswer(0x41, hex("1234")) << damaged;
    QTest::newRow("unknown response") << int(Read) << ntAnswer(0x7F, hex("1234")) << damaged;
    QTest::newRow("more words than asked") << int(Read) << ntAnswer(0x43, hex("1234 5678")) << damaged;
    QTest::newRow("short") << int(Read) << good.left(4) << damaged;
    QTest::newRow("silence") << int(Read) << QByteArray() << UDRuntime::Error(1, UDRuntime::Error::NoAnswer);
    // The refusal is a well-formed frame, C7 + 02 = C9, and its response code becomes the detail
    // of the error instead of the general 16.
    QTest::newRow("write refused") << int(Write) << hex("C7 00 02 00 C9") << UDRuntime::Error(2, 0xC7);
}

void tst_OmronNtlinkFrames::answerFaults()
{
    QFETCH(int, op);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    // Retried once, then failed with the last error; a value read before stays.
    start(1);
    UDRuntime::TagNode *tag = m_stand.addTag(41, 0, TagType_UInt16, 1);
    const QByteArray before = hex("a1a2");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = op == Read ? m_stand.planOne(*m_device, CmdOP_Read)
                                            : planWrite(*m_device, *tag, hex("0100"));
    QVERIFY(c);
    // One resend means two requests, so the same answer is queued for both; otherwise the second
    // try would meet silence and the last error would differ.
    m_line->queueAnswer(answer);
    m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 2);
    // The device reports what the last answer was, while the tag of a failed write gets
    // RetriesUsedUp, so the two are compared with different errors for the write row.
    QCOMPARE(m_manager->deviceErrors().last(), error);
    // A failed one-shot write is stamped as used up, whatever the answer.
    const UDRuntime::Error tagError = op == Read ? error : UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp);
    QCOMPARE(op == Read ? UDRuntime::Error(tag->readError) : UDRuntime::Error(tag->writeError), tagError);
    QCOMPARE(tag->readDataCopy(), before);
}

void tst_OmronNtlinkFrames::smallWordTagsShareOneList()
{
    start();
    UDRuntime::TagNode *a = m_stand.addTag(41, 0x20, TagType_UInt16, 1);
    UDRuntime::TagNode *b = m_stand.addTag(36, 3, TagType_Int16, 1);
    UDRuntime::TagNode *bit = m_stand.addTag(41, 0x21, TagType_Bit, 1);
    // The offset must be in place before planning and reading: it picks bit 3 out of the word read
    // from DM 0x21.
    bit->bitOffset = 3;
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), 1);
    UDRuntime::CMDContainer *c = m_stand.plan.first();
    QCOMPARE(c->cmdCount(), 2);
    QCOMPARE(c->cmdAt(0)->cmdType(), int(ZLinkCmd::LinkCmdType));
    // Listed from the last tag: DM 0x21, IR 3, DM 0x20.
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '),
             hex("C0 00 0B 01 00 21 00 C3 EB 01 00 20 02 BC").toHex(' '));
    QCOMPARE(c->cmdAt(0)->ackLen(), 5);
    QCOMPARE(frameBytes(c->cmdAt(1)).toHex(' '), hex("C1 00 02 00 C3").toHex(' '));
    QCOMPARE(c->cmdAt(1)->ackLen(), 11);

    m_line->queueAnswer(ntAnswer(0x40));
    // Words come back in list order, last tag first: 0008 has bit 3 set and gives the bit tag 01,
    // FFFE goes to b and 1234 to a.
    m_line->queueAnswer(ntAnswer(0x41, hex("0008 FFFE 1234")));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(bit->readDataCopy().left(1), hex("01"));
    QCOMPARE(b->readDataCopy(), hex("FEFF"));
    QCOMPARE(a->readDataCopy(), hex("3412"));
    QCOMPARE(a->readError, UDRuntime::Error());
}

void tst_OmronNtlinkFrames::listIsDefinedOnceThenOnlyRead()
{
    start();
    m_stand.addTag(41, 0, TagType_UInt16, 1);
    // Being the last tag added, t heads the list and takes the first word of each answer, here
    // 0001 and later 0003.
    UDRuntime::TagNode *t = m_stand.addTag(41, 5, TagType_UInt16, 1);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), 1);
    UDRuntime::CMDContainer *c = m_stand.plan.first();
    m_line->queueAnswer(ntAnswer(0x40));
    m_line->queueAnswer(ntAnswer(0x41, hex("0001 0002")));
    QVERIFY(m_device->handleCmd(*c));
    m_line->queueAnswer(ntAnswer(0x41, hex("0003 0004")));
    QVERIFY(m_device->handleCmd(*c));
    // The first cycle sends C0 and C1, the second only C1, which makes three requests.
    QCOMPARE(m_line->requests().size(), 3);
    QCOMPARE(quint8(m_line->requests().at(2).at(0)), quint8(0xC1));
    QCOMPARE(t->readDataCopy(), hex("0300"));

    // A damaged list answer: the list is defined again next cycle.
    m_line->queueAnswer(ntAnswer(0x41, hex("0005")));
    QVERIFY(!m_device->handleCmd(*c));
    m_line->queueAnswer(ntAnswer(0x40));
    m_line->queueAnswer(ntAnswer(0x41, hex("0005 0006")));
    QVERIFY(m_device->handleCmd(*c));
    // Request 3 was the read whose answer held one word for two tags. Request 4 is therefore the
    // new definition, and request 5 reads the list again.
    QCOMPARE(quint8(m_line->requests().at(4).at(0)), quint8(0xC0));
    QCOMPARE(t->readDataCopy(), hex("0500"));

    // While the port reads its list, a second planning makes none.
    QVector<UDRuntime::CMDContainer *> second;
    const std::vector<UDRuntime::TagNode *> tags = m_stand.tagList();
    UDRuntime::CmdMakeInfo info;
    info.device = m_device.get();
    info.operationType = CmdOP_Read;
    info.tags = const_cast<UDRuntime::TagNode **>(tags.data());
    info.tagCount = int(tags.size());
    // The tags must still be planned, only as commands of type 0. These containers lie outside
    // m_stand.plan, so the test hands them back to the manager itself.
    QVERIFY(m_device->makeCmd(info, second, false));
    QVERIFY(!second.isEmpty());
    for (UDRuntime::CMDContainer *s : qAsConst(second))
        QCOMPARE(s->cmdAt(0)->cmdType(), 0);
    m_manager->releaseContainers(second);
}

void tst_OmronNtlinkFrames::listTakesOnlyItsTags()
{
    start();
    m_stand.addTag(41, 0, TagType_UInt32, 1);
    UDRuntime::TagNode *indexed = m_stand.addTag(41, 2, TagType_UInt16, 1);
    indexed->indexed = true;
    // 130 one-word tags: 126 fit the list.
    for (int i = 0; i < 130; ++i)
        m_stand.addTag(42, 10 + 2 * i, TagType_UInt16, 1);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    int listed = 0;
    int blockTags = 0;
    for (UDRuntime::CMDContainer *c : qAsConst(m_stand.plan)) {
        if (c->cmdAt(0)->cmdType() == int(ZLinkCmd::LinkCmdType)) {
            listed += c->tagsCount();
            QCOMPARE(c->cmdAt(1)->ackLen(), 5 + 2 * c->tagsCount());
        } else {
            blockTags += c->tagsCount();
            for (int i = 0; i < c->cmdCount(); ++i)
                QVERIFY(c->cmdAt(i)->ackLen() <= 5 + 2 * ProtocolOmronNtlink::MaxWords);
        }
    }
    QCOMPARE(listed, 126);
    // The 32-bit tag, the indexed tag and the 130 - 126 = 4 tags left over are read in blocks.
    QCOMPARE(blockTags, 6);
}

void tst_OmronNtlinkFrames::sequenceNumbersWrap()
{
    // After 65534 the counter goes back to 1, so neither 65535 nor 0 is handed out.
    ZLinkPDU::setLastSequence(65533);
    QCOMPARE(int(ZLinkPDU::nextSequence()), 65534);
    QCOMPARE(int(ZLinkPDU::nextSequence()), 1);
    QCOMPARE(int(ZLinkPDU::nextSequence()), 2);
}

// No GUI application is created, so the test needs no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_OmronNtlinkFrames)
#include "tst_OmronNtlinkFrames.moc"

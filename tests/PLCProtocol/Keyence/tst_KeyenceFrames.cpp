// The Keyence KV devices (serial and TCP) through the real engine on a
// scripted line: request texts from the command tables, answers taken only
// when they carry exactly the values asked, the MBS/MBR contact exchange,
// and what refused, damaged or short answers leave behind.
#include "ErrorToString.h"
#include "ProtocolKeyence.h"
#include "ProtocolKeyenceTcp.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// Any model other than "tcp" gives the serial device, an empty one included. The caller owns the
// result.
std::unique_ptr<UDRuntime::CommunicationDevice> makeKeyence(const QByteArray &model)
{
    if (model == "tcp")
        return std::make_unique<ProtocolKeyenceTcp>(1);
    return std::make_unique<ProtocolKeyence>(1);
}

// 16 x words contacts "0"/"1" separated by spaces, CR LF; `on` lists the set ones.
QByteArray contactReply(int words, std::initializer_list<int> on)
{
    // contactReply(2, { 0, 2, 17, 19 }) gives 32 digits with 31 spaces between them and two line
    // end characters, 65 in all. Numbers in `on` outside the range have no effect.
    QByteArray r;
    for (int i = 0; i < 16 * words; ++i) {
        if (i)
            r += ' ';
        r += std::find(on.begin(), on.end(), i) != on.end() ? '1' : '0';
    }
    return r + "\r\n";
}

} // namespace

// There is no init slot: each test calls start() itself, because the model and the number of
// resends differ between tests. cleanup() then ends what start() began.
class tst_KeyenceFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void requestFrames_data();
    void requestFrames();
    void refusedAtPlanning();
    void framesFitTheReceiveBuffer_data();
    void framesFitTheReceiveBuffer();
    void reads_data();
    void reads();
    void contactsAreRegisteredThenRead();
    void writeAnswers_data();
    void writeAnswers();
    void answerFaults_data();
    void answerFaults();

private:
    // The defaults suit tests that need one attempt on the serial device. answerFaults passes
    // resend 2 to get three attempts.
    void start(const QByteArray &model = "serial", int resend = 0)
    {
        startTest(makeKeyence(model), { { "stationNum", 1 }, { "resendCounts", resend }, { "timeout", 50 } });
    }
};

void tst_KeyenceFrames::requestFrames_data()
{
    // These columns come first, so each row must begin with model, area, address, type and count
    // before the columns added here.
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    const QByteArray none;
    // The answer length follows from the text: a 16-bit value has five digits, values are
    // separated by one space and CR LF ends the line. Three values need 3 * 5 + 2 + 2 = 19
    // characters, one needs 7.
    QTest::newRow("DM 100 x 3") << QByteArray("serial") << 37 << 100 << word << 3 << int(Read) << none
                                << QByteArray("RDS DM0100.U 0003\r") << 19;
    // MR is addressed by channel, and the frame names the channel's first contact: channel 12
    // followed by contact 00 gives 01200.
    QTest::newRow("MR channel 12") << QByteArray("serial") << 32 << 12 << word << 1 << int(Read) << none
                                   << QByteArray("RDS MR01200.U 0001\r") << 7;
    // 2000 with 00 behind it needs six digits, so the five-digit field has to widen instead of
    // cutting the number.
    QTest::newRow("MR channel 2000, six digits") << QByteArray("serial") << 32 << 2000 << word << 1 << int(Read)
                                                 << none << QByteArray("RDS MR200000.U 0001\r") << 7;
    QTest::newRow("LR read five digits") << QByteArray("serial") << 33 << 1 << word << 1 << int(Read) << none
                                         << QByteArray("RDS LR00100.U 0001\r") << 7;
    QTest::newRow("R read, no code") << QByteArray("serial") << 35 << 3 << word << 1 << int(Read) << none
                                     << QByteArray("RDS 00300.U 0001\r") << 7;
    // The same channel 3 is written with four digits here but read with five in the row above. The
    // value bytes 07 00 are low byte first, hence 00007. A write is answered by OK and CR LF, 4
    // characters.
    QTest::newRow("R write, four digits") << QByteArray("serial") << 35 << 3 << word << 1 << int(Write)
                                          << hex("0700") << QByteArray("WRS 0300.U 0001 00007\r") << 4;
    QTest::newRow("FM 123456 reads six digits") << QByteArray("serial") << 43 << 123456 << word << 1 << int(Read)
                                                << none << QByteArray("RDS FM123456.U 0001\r") << 7;
    // W addresses are printed in hexadecimal, values in decimal: bytes 39 30 are 0x3039 = 12345.
    QTest::newRow("W 0x1A2 x 2 write") << QByteArray("serial") << 39 << 0x1A2 << word << 2 << int(Write)
                                       << hex("3930 FFFF") << QByteArray("WRS W01A2.U 0002 12345 65535\r") << 4;
    // A single bit is written by choosing the command, RS for 0 and ST for 1, so the frame carries
    // neither count nor value.
    QTest::newRow("B 0x10 := 0") << QByteArray("serial") << 36 << 0x10 << bit << 1 << int(Write) << hex("00")
                                 << QByteArray("RS B0010\r") << 4;
    QTest::newRow("B 0x10 := 1") << QByteArray("serial") << 36 << 0x10 << bit << 1 << int(Write) << hex("01")
                                 << QByteArray("ST B0010\r") << 4;
    QTest::newRow("T 5 := 0 resets") << QByteArray("serial") << 46 << 5 << bit << 1 << int(Write) << hex("00")
                                     << QByteArray("RS T0005\r") << 4;
    // 32-bit values have ten digits, so two need 2 * 10 + 1 + 2 = 23 characters.
    QTest::newRow("TS 7 x 2") << QByteArray("tcp") << 47 << 7 << dword << 2 << int(Read) << none
                              << QByteArray("RDS TS0007.D 0002\r") << 23;
    // The bytes 78 56 34 12 are 0x12345678 = 305419896, padded to ten digits. The count has three
    // digits in this write but four in the read above, so the two can't share one format.
    QTest::newRow("TS 7 write") << QByteArray("tcp") << 47 << 7 << dword << 1 << int(Write) << hex("78563412")
                                << QByteArray("WRS TS0007.D 001 0305419896\r") << 4;
    QTest::newRow("TRM 3") << QByteArray("serial") << 52 << 3 << dword << 1 << int(Read) << none
                           << QByteArray("RDS AT3.D 0001\r") << 12;
    QTest::newRow("Z 5") << QByteArray("serial") << 53 << 5 << dword << 1 << int(Read) << none
                         << QByteArray("RDS Z05.D 0001\r") << 12;
    // The count field is only two digits wide for this area.
    QTest::newRow("Z 5 write") << QByteArray("serial") << 53 << 5 << dword << 1 << int(Write) << hex("01000000")
                               << QByteArray("WRS Z05.D 01 0000000001\r") << 4;
    // MWS lists every device by name instead of giving a start and a count, so the frame grows
    // with the number of values.
    QTest::newRow("CTH 1 x 2") << QByteArray("serial") << 54 << 1 << dword << 2 << int(Read) << none
                               << QByteArray("MWS CTH1 CTH2\r") << 23;
    QTest::newRow("CTZ 2 write") << QByteArray("serial") << 55 << 2 << dword << 1 << int(Write) << hex("02000000")
                                 << QByteArray("WRS CTZ2 001 0000000002\r") << 4;
}

void tst_KeyenceFrames::requestFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(int, op);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = planOp(op, tag, 3, value);
    QVERIFY(c);
    // Each row has to fit one command, as only the first one is compared.
    QCOMPARE(c->cmdCount(), 1);
    QCOMPARE(frameBytes(c->cmdAt(0)), frame);
    QCOMPARE(c->cmdAt(0)->ackLen(), answerLength);
}

void tst_KeyenceFrames::refusedAtPlanning()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(56, 0, TagType_UInt16, 1);
    // Area 56 must be turned down even for a read.
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    // The timer read-outs are read only: no empty request goes out.
    tag->area = 52;
    tag->dataType = TagType_UInt32;
    QVERIFY(!planWrite(*m_device, *tag, hex("01000000")));
    QVERIFY(m_line->requests().isEmpty());
}

void tst_KeyenceFrames::framesFitTheReceiveBuffer_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perFrame");

    // n words need 6n + 1 characters, five digits each plus separators and line end, so a full
    // frame of 300 is answered with 1801. For ten-digit values it is 11n + 1, or 1651 for 150.
    QTest::newRow("1000 DM words") << 37 << int(TagType_UInt16) << 1000 << 300;
    QTest::newRow("400 TS values") << 47 << int(TagType_UInt32) << 400 << 150;
    // The limit of 512 counts contacts, not words of 16. Each takes a digit and a separator, so
    // the reply to 512 of them has 2 * 512 + 1 = 1025 characters.
    QTest::newRow("2000 T contacts") << 46 << int(TagType_Bit) << 2000 << 512;
}

void tst_KeyenceFrames::framesFitTheReceiveBuffer()
{
    QFETCH(int, area);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, perFrame);

    start();
    // Raised to the largest count of the rows, so that the split comes from the device's own frame
    // limits and not from this setting. 1000 words then need at least four commands.
    m_device->setProperty("readCount", 2000);
    m_stand.addTag(area, 0, TagDataType(type), count);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    int asked = 0;
    for (int i = 0; i < c->cmdCount(); ++i) {
        QVERIFY(c->cmdAt(i)->count <= quint32(perFrame));
        QVERIFY(c->cmdAt(i)->ackLen() <= UDRuntime::BlockFrameDevice::AnswerBufferSize);
        asked += int(c->cmdAt(i)->count);
    }
    // More than the count is allowed, since contacts are asked in whole groups of 16:
    // contactsAreRegisteredThenRead gets 32 for a tag of 20. Less would leave part of the tag
    // unread.
    QVERIFY(asked >= count);
}

void tst_KeyenceFrames::reads_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Decimal text becomes binary with the low byte first: 345 is 0x0159, stored as 59 01. 65535
    // is the largest value a word can hold.
    QTest::newRow("DM words") << QByteArray("serial") << 37 << 100 << int(TagType_UInt16) << 3
                              << QByteArray("00012 00345 65535\r\n") << hex("0c00 5901 ffff");
    // 4294967295 is 0xffffffff, which does not fit a signed 32-bit integer, so the conversion has
    // to work unsigned.
    QTest::newRow("TS double words") << QByteArray("tcp") << 47 << 7 << int(TagType_UInt32) << 2
                                     << QByteArray("0305419896 4294967295\r\n") << hex("78563412 ffffffff");
}

void tst_KeyenceFrames::reads()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    expectRead(*m_device, *c, answer, *tag, data);
}

void tst_KeyenceFrames::contactsAreRegisteredThenRead()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(46, 0, TagType_Bit, 20);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    // The exchange is planned as one command although it takes two requests; MBR is sent while the
    // command is handled.
    QCOMPARE(c->cmdCount(), 1);
    const QByteArray mbs = frameBytes(c->cmdAt(0));
    QVERIFY(mbs.startsWith("MBS T0000 T0001 "));
    QVERIFY(mbs.endsWith(" T0031\r"));
    // 20 contacts are rounded up to two groups of 16, and one space stands before each of the 32
    // names.
    QCOMPARE(mbs.count(' '), 32);
    m_line->queueAnswer("OK\r\n");
    m_line->queueAnswer(contactReply(2, { 0, 2, 17, 19 }));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(m_line->requests().at(1), QByteArray("MBR\r"));
    QCOMPARE(tag->readError, UDRuntime::Error());
    // Contacts 0 and 2 make the first word 0x0005. Contacts 17 and 19 are bits 1 and 3 of the
    // second, 0x000a. Both are stored low byte first.
    QCOMPARE(tag->readDataCopy().left(4).toHex(), hex("05000a00").toHex());
}

void tst_KeyenceFrames::writeAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("tagError");

    QTest::newRow("OK") << QByteArray("OK\r\n") << UDRuntime::Error();
    QTest::newRow("E1 refused") << QByteArray("E1\r\n") << UDRuntime::Error(2, 21);
    QTest::newRow("anything else") << QByteArray("OX\r\n") << UDRuntime::Error(2, 3);
    // Without the line feed only three of the four expected characters arrive, so the write must
    // not count as done.
    QTest::newRow("OK cut short") << QByteArray("OK\r") << UDRuntime::Error(2, 3);
}

void tst_KeyenceFrames::writeAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, tagError);

    start();
    UDRuntime::TagNode *tag = m_stand.addTag(37, 5, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("0100"));
    QVERIFY(c);
    m_line->queueAnswer(answer);
    // handleCmd returns true just for the row whose error is ok; a refusal, a wrong text and a
    // short one all give false.
    QCOMPARE(m_device->handleCmd(*c), tagError.isOk());
    m_device->handleCmd(*c);
}

void tst_KeyenceFrames::answerFaults_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("tagError");

    const UDRuntime::Error damaged(2, 3);
    QTest::newRow("E1") << 37 << 3 << QByteArray("E1\r\n") << UDRuntime::Error(2, 21);
    // Two values take 13 characters where three need 19. The values that did arrive must not be
    // stored either.
    QTest::newRow("one value short") << 37 << 3 << QByteArray("00012 00345\r\n") << damaged;
    QTest::newRow("one value long") << 37 << 1 << QByteArray("00012 00345\r\n") << damaged;
    // From here to the comma row the length is right, 13 characters for two values, so only a
    // check of each character can find the fault.
    QTest::newRow("letter in a value") << 37 << 2 << QByteArray("00012 0A345\r\n") << damaged;
    // '/' is the character just before '0', so a check that only looks for characters above '9'
    // would let it pass.
    QTest::newRow("character below a digit in a value") << 37 << 2 << QByteArray("00012 00/45\r\n") << damaged;
    QTest::newRow("comma for a space") << 37 << 2 << QByteArray("00012,00345\r\n") << damaged;
    // Five digits can hold up to 99999, so the length is right and the range has to be checked as
    // well.
    QTest::newRow("value above 16 bits") << 37 << 1 << QByteArray("65536\r\n") << damaged;
    // Two spaces stand where CR LF belongs, which keeps the length at the expected 7.
    QTest::newRow("no line end") << 37 << 1 << QByteArray("00012  ") << damaged;
    QTest::newRow("contacts: registration refused") << 46 << 16 << QByteArray("E0\r\n") << UDRuntime::Error(2, 21);
    QTest::newRow("contacts: registration garbled") << 46 << 16 << QByteArray("OX\r\n") << damaged;
}

void tst_KeyenceFrames::answerFaults()
{
    QFETCH(int, area);
    QFETCH(int, count);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, tagError);

    start("serial", 2);
    // Area 46 holds contacts and takes the MBS path, so its tag has to be a bit tag; the other
    // rows read words.
    UDRuntime::TagNode *tag = m_stand.addTag(area, 0, area == 46 ? TagType_Bit : TagType_UInt16, count);
    const QByteArray before = tag->readDataCopy();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // One answer for each attempt: the first try and two resends.
    for (int i = 0; i < 3; ++i)
        m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    // Every attempt is used: three requests, no MBR after a failed registration.
    QCOMPARE(m_line->requests().size(), 3);
    // The device and the tag report different things: the device ends with the general error (1,
    // 0x10004), while the tag keeps the reason found in the answer.
    QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, 0x10004));
    QCOMPARE(tag->readError, tagError);
    QCOMPARE(tag->readDataCopy(), before);
}

QTEST_GUILESS_MAIN(tst_KeyenceFrames)
#include "tst_KeyenceFrames.moc"

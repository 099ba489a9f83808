// The Omron FINS devices (serial Host Link frames, TCP, UDP) and the Host
// Link C-mode device through the real engine on a scripted line: requests
// from the frame tables, answers decoded into the tags, the FINS/TCP node
// handshake, and what refused, damaged or foreign answers leave behind.
#include "ErrorToString.h"
#include "FinsCodec.h"
#include "ProtocolOmronFINS.h"
#include "ProtocolOmronFINSTcp.h"
#include "ProtocolOmronFINSUdp.h"
#include "ProtocolOmronHostlink.h"

#include "ProtocolTestFixture.h"

#include <QtTest>


namespace {

// text, its FCS (exclusive-or of every character) in upper-case hex, "*", CR.
QByteArray withFcs(const QByteArray &text)
{
    // Worked through on the text @05RD12340010: the exclusive-or of its 13 characters is 0x56, so
    // the frame ends in 56 and the asterisk. The number comes out in lower case and without a
    // leading zero, hence the padding to two digits and the upper case.
    quint8 x = 0;
    for (const char c : text)
        x ^= quint8(c);
    return text + QByteArray::number(x, 16).rightJustified(2, '0').toUpper() + "*\r";
}

// A serial FINS answer of unit 01 to `command` with `end` and the data text.
QByteArray serialAnswer(const QByteArray &command, const QByteArray &end, const QByteArray &data = {},
                        const QByteArray &unit = "01")
{
    // Without data this makes 39 characters: 7 up to FA00, 20 for the ten header bytes, 4 each for
    // command and end code, 2 for the FCS and 2 for the ending. The answer lengths expected for
    // serial frames build on that number, with 4 more for each word of a block read.
    return withFcs("@" + unit + "FA00" + "C0000200000000000000" + command + end + data);
}

// The FINS part of an answer: response header with `sid`, command, end code, data.
QByteArray finsAnswer(quint8 sid, const char *command, const char *end, const QByteArray &data = {})
{
    // These are 14 bytes before the data, and sid sits at offset 9. The device refuses an answer
    // whose sid is not the one in its request, so a test that needs an accepted answer passes the
    // number the device is due to send.
    return hex("C0 00 02 00 00 00 00 01 00") + QByteArray(1, char(sid)) + hex(command) + hex(end) + data;
}

QByteArray tcpFrame(quint32 command, const QByteArray &body, quint32 error = 0)
{
    // Builds the 16-byte header in front of the body. The length field counts what follows it,
    // which is the command, the error code and the body, hence the 8: an 18-byte FINS request
    // gives 26. The shifts put the highest byte first.
    QByteArray f("FINS");
    const quint32 fields[] = { quint32(body.size() + 8), command, error };
    for (const quint32 v : fields)
        for (int s = 24; s >= 0; s -= 8)
            f.append(char(v >> s));
    return f + body;
}

// The node-address answer: client node `node`, server node 1.
QByteArray nodeAnswer(quint8 node, quint32 command = 1, quint32 error = 0)
{
    // The body is two 4-byte numbers, the client's node and the server's, so the node lands in the
    // last byte of the first. Other values for command and error make the refusals in
    // handshakeRefusals_data().
    return tcpFrame(command, QByteArray(3, '\0') + char(node) + hex("00 00 00 01"), error);
}

std::unique_ptr<UDRuntime::CommunicationDevice> makeOmronDevice(const QByteArray &model)
{
    if (model == "serial")
        return std::make_unique<ProtocolOmronFINS>(1);
    if (model == "tcp")
        return std::make_unique<ProtocolOmronFINSTcp>(1);
    if (model == "udp")
        return std::make_unique<ProtocolOmronFINSUdp>(1);
    return std::make_unique<ProtocolOmronHostlink>(1);
}

} // namespace

// The fixture is used without a fixed device type, as the model changes from row to row. There is
// no init() slot: a test calls start() itself before it uses m_device or m_stand, and cleanup()
// ends what it started.
class tst_OmronFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void requestFrames_data();
    void requestFrames();
    void areasWithoutFrames();
    void framesFitTheReceiveBuffer_data();
    void framesFitTheReceiveBuffer();
    void reads_data();
    void reads();
    void answerFaults_data();
    void answerFaults();
    void tcpHandshakeGivesTheNodeAndSidMovesOn();
    void failedContainerRepeatsTheHandshake();
    void handshakeRefusals_data();
    void handshakeRefusals();
    void multiItemReadsHoldThirtyItems();
    void multiItemReadScattersAndTakesAnAppend();
    void hostLinkFlushesOnlyAfterAFailedExchange();
    void textWordsDecodeEveryValueAndNoOtherCharacter();

private:
    void start(const QByteArray &model, int station = 1, int resend = 0)
    {
        // The station is the unit number seen in the Host Link frames, where 5 gives @05. The
        // resend value counts repeats after the first attempt, so 0 means a single try and 2 means
        // three.
        startTest(makeOmronDevice(model), { { "stationNum", station },
                                       { "resendCounts", resend },
                                       { "timeout", 50 },
                                       { "IP_Address", QStringLiteral("192.168.250.1") } });
    }
};

void tst_OmronFrames::requestFrames_data()
{
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    const int word = TagType_UInt16;
    const int bit = TagType_Bit;
    const QByteArray none;
    const QByteArray on("\x01", 1);
    // After the ten-byte FINS header come command 0101, area code 82, word 0064 (100), bit 00 and
    // count 0002. Two words come back as 8 digits on top of the 39 fixed characters: 47.
    QTest::newRow("serial DM 100 x 2") << QByteArray("serial") << 35 << 100 << word << 2 << int(Read) << none
                                       << QByteArray("@01FA08000020000000000FC00010182006400000273*\r") << 47;
    // A bit write keeps the word address and puts the bit number after it: 000A is word 10, 03 the
    // bit, 0001 the count and 01 the new state.
    QTest::newRow("serial CIO 10.3 := 1") << QByteArray("serial") << 32 << 10 << word << 1 << int(BitWrite) << on
                                          << QByteArray("@01FA08000020000000000FC00010230000A030001010B*\r") << 39;
    QTest::newRow("serial mode") << QByteArray("serial") << 48 << 0 << word << 1 << int(Write) << hex("0200")
                                 << withFcs("@01FA08000020000000000FC000401FFFF0200") << 39;
    QTest::newRow("serial DM write") << QByteArray("serial") << 35 << 7 << word << 1 << int(Write) << hex("3412")
                                     << withFcs("@01FA08000020000000000FC000102820007000001" "1234") << 39;
    // Flags are asked for in blocks of 16 from a multiple of 16, so flags 3 to 6 become a read of
    // 0010 (16) from 0. Each flag answers as one byte, two digits in the serial frame: 39 + 32 =
    // 71.
    QTest::newRow("serial timer flags") << QByteArray("serial") << 40 << 3 << bit << 4 << int(Read) << none
                                        << withFcs("@01FA08000020000000000FC00010109000000" "0010") << 71;
    QTest::newRow("UDP DM 100 x 2") << QByteArray("udp") << 35 << 100 << word << 2 << int(Read) << none
                                    << hex("80 00 02 00 01 00 00 01 00 00 01 01 82 00 64 00 00 02") << 18;
    QTest::newRow("UDP counter PV") << QByteArray("udp") << 38 << 2 << word << 1 << int(Read) << none
                                    << hex("80 00 02 00 01 00 00 01 00 00 01 01 89 80 02 00 00 01") << 16;
    QTest::newRow("UDP EM bank 0") << QByteArray("udp") << 62 << 1 << word << 1 << int(Read) << none
                                   << hex("80 00 02 00 01 00 00 01 00 00 01 01 A0 00 01 00 00 01") << 16;
    // The flag is set by command 2301 instead of the memory write 0102. Counter numbers start at
    // 0x8000, so counter 5 appears as 8005.
    QTest::newRow("UDP counter flag forced on") << QByteArray("udp") << 39 << 5 << bit << 1 << int(Write) << on
                                                << hex("80 00 02 00 01 00 00 01 00 00 23 01 00 01 00 01 09 80 05 00")
                                                << 14;
    QTest::newRow("UDP HR bit") << QByteArray("udp") << 34 << 2 << word << 1 << int(BitWrite) << on
                                << hex("80 00 02 00 01 00 00 01 00 00 01 02 32 00 02 03 00 01 01") << 14;
    QTest::newRow("TCP DM 100 x 2") << QByteArray("tcp") << 35 << 100 << word << 2 << int(Read) << none
                                    << tcpFrame(2, hex("80 00 02 00 01 00 00 01 00 00 01 01 82 00 64 00 00 02")) << 34;
    // A 32-bit value is sent low word first: 0x12345678 becomes 5678 and 1234. The answer carries
    // no data, so it is the 16-byte TCP header plus 14 bytes, 30.
    QTest::newRow("TCP DM write") << QByteArray("tcp") << 35 << 0 << int(TagType_UInt32) << 1 << int(Write)
                                  << hex("78563412")
                                  << tcpFrame(2, hex("80 00 02 00 01 00 00 01 00 00 01 02 82 00 00 00 00 02 56 78 12 34"))
                                  << 30;
    // Host Link C-mode writes address and count as four decimal digits, 1234 and 0010. Its answer
    // has 7 characters up to the end code, 4 per word and 4 of FCS and ending: 7 + 40 + 4 = 51.
    QTest::newRow("Host Link DM 1234 x 10") << QByteArray("hostlink") << 41 << 1234 << word << 10 << int(Read) << none
                                            << QByteArray("@05RD1234001056*\r") << 51;
    QTest::newRow("Host Link HR write") << QByteArray("hostlink") << 37 << 3 << word << 2 << int(Write)
                                        << hex("3412 CDAB") << withFcs("@05WH00031234ABCD") << 11;
}

void tst_OmronFrames::requestFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(int, op);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    start(model, model == "hostlink" ? 5 : 1);
    UDRuntime::TagNode *tag = addRowTag();
    // The 3 is the bit number that the two BitWrite rows expect in their frames.
    UDRuntime::CMDContainer *c = planOp(op, tag, 3, value);
    QVERIFY(c);
    expectOneFrame(*c, frame, answerLength);
}

// An area the device has no frame for is turned down at planning: no container comes back, so
// there is nothing to hand to handleCmd().
void tst_OmronFrames::areasWithoutFrames()
{
    start("udp");
    UDRuntime::TagNode *tag = m_stand.addTag(75, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    QVERIFY(!planWrite(*m_device, *tag, hex("0100")));
    // The operating mode is written only.
    tag->area = 48;
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    start("hostlink");
    m_stand.addTag(42, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
}

void tst_OmronFrames::framesFitTheReceiveBuffer_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("words");

    // Answered in one frame, these reads would take 39 + 4000 = 4039 characters, 30 - 0 + 2000 =
    // 2030 bytes and 11 + 2400 = 2411 characters; the test requires each of them to be split.
    QTest::newRow("serial 1000 DM words") << QByteArray("serial") << 35 << 1000;
    QTest::newRow("TCP 1000 DM words") << QByteArray("tcp") << 35 << 1000;
    QTest::newRow("Host Link 600 DM words") << QByteArray("hostlink") << 41 << 600;
}

void tst_OmronFrames::framesFitTheReceiveBuffer()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(int, words);

    start(model);
    // Raised to the whole block, so the splitting seen below does not come from the configured
    // read limit.
    m_device->setProperty("readCount", words);
    m_stand.addTag(area, 0, TagType_UInt16, words);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(c->cmdCount() > 1);
    int asked = 0;
    for (int i = 0; i < c->cmdCount(); ++i) {
        QVERIFY(c->cmdAt(i)->ackLen() <= UDRuntime::BlockFrameDevice::AnswerBufferSize);
        asked += c->cmdAt(i)->count;
    }
    // The partial counts have to add up to the block, or words would be missing or read twice.
    QCOMPARE(asked, words);
}

void tst_OmronFrames::reads_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    const int word = TagType_UInt16;
    QTest::newRow("serial words") << QByteArray("serial") << 35 << 100 << word << 2
                                  << serialAnswer("0101", "0000", "12345678") << hex("3412 7856");
    // The answer holds 16 flags of two digits. The first four, 01 00 01 01, give bits 0, 2 and 3,
    // which is 0d; the two set at the end lie outside the tag and must not show up.
    QTest::newRow("serial flags") << QByteArray("serial") << 40 << 0 << int(TagType_Bit) << 4
                                  << serialAnswer("0101", "0000", "01000101" + QByteArray(20, '0') + "0101") << hex("0d");
    // End code 0040 counts as success: that bit is a flag carried along with the code, and the
    // data ABCD is taken as usual.
    QTest::newRow("serial flag bits of the end code") << QByteArray("serial") << 35 << 0 << word << 1
                                                      << serialAnswer("0101", "0040", "ABCD") << hex("CDAB");
    QTest::newRow("UDP words") << QByteArray("udp") << 35 << 100 << word << 2
                               << finsAnswer(0, "01 01", "00 00", hex("12 34 56 78")) << hex("3412 7856");
    QTest::newRow("UDP relay error flag") << QByteArray("udp") << 36 << 0 << word << 1
                                          << finsAnswer(0, "01 01", "80 00", hex("00 01")) << hex("0100");
    QTest::newRow("TCP flags") << QByteArray("tcp") << 39 << 0 << int(TagType_Bit) << 3
                               << tcpFrame(2, finsAnswer(0, "01 01", "00 00", hex("01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 01"))) << hex("05");
    QTest::newRow("Host Link words") << QByteArray("hostlink") << 41 << 0 << word << 2
                                     << withFcs("@05RD00BEEF0102") << hex("EFBE 0201");
}

void tst_OmronFrames::reads()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    start(model, model == "hostlink" ? 5 : 1);
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    // The TCP device asks for its node before the first FINS frame, so that answer has to be first
    // in the queue.
    if (model == "tcp")
        m_line->queueAnswer(nodeAnswer(1));
    m_line->queueAnswer(answer);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().left(data.size()).toHex(' '), data.toHex(' '));
}

void tst_OmronFrames::answerFaults_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("requests");
    QTest::addColumn<UDRuntime::Error>("deviceError");
    QTest::addColumn<UDRuntime::Error>("tagError");

    const UDRuntime::Error usedUp(1, 0x10004);
    QByteArray badFcs = serialAnswer("0101", "0000", "1234");
    // The last two characters are the asterisk and the carriage return, so size - 3 is the second
    // FCS digit. Replacing it with 0, or with 1 if it is 0 already, makes sure it is wrong.
    badFcs[badFcs.size() - 3] = badFcs.at(badFcs.size() - 3) == '0' ? '1' : '0';
    QByteArray badSum = withFcs("@05RD001234");
    badSum[badSum.size() - 3] = badSum.at(badSum.size() - 3) == '0' ? '1' : '0';
    // End codes fall into two groups. A listed one is tried again: three requests go out, the
    // connection reports used-up attempts and the tag keeps the code. An unlisted one ends the
    // command after a single request, and both errors carry the code itself.
    QTest::newRow("serial listed end code") << QByteArray("serial") << serialAnswer("0101", "1103") << 3 << usedUp
                                            << UDRuntime::Error(2, 0x1103);
    QTest::newRow("serial unlisted end code") << QByteArray("serial") << serialAnswer("0101", "0F0F") << 1
                                              << UDRuntime::Error(2, 0x0F0F) << UDRuntime::Error(2, 0x0F0F);
    QTest::newRow("serial bad FCS") << QByteArray("serial") << badFcs << 3 << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("serial wrong unit") << QByteArray("serial") << serialAnswer("0101", "0000", "1234", "02") << 3
                                       << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("serial wrong command") << QByteArray("serial") << serialAnswer("0102", "0000", "1234") << 3
                                          << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("serial short data") << QByteArray("serial") << serialAnswer("0101", "0000", "12") << 3 << usedUp
                                       << UDRuntime::Error(2, 17);
    QTest::newRow("UDP listed end code") << QByteArray("udp") << finsAnswer(0, "01 01", "11 03") << 3 << usedUp
                                         << UDRuntime::Error(2, 0x1103);
    QTest::newRow("UDP wrong SID") << QByteArray("udp") << finsAnswer(7, "01 01", "00 00", hex("1234")) << 3
                                   << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("UDP wrong command") << QByteArray("udp") << finsAnswer(0, "01 02", "00 00", hex("1234")) << 3
                                       << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("UDP long data") << QByteArray("udp") << finsAnswer(0, "01 01", "00 00", hex("1234 5678")) << 3
                                   << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("TCP wrong SID") << QByteArray("tcp")
                                   << tcpFrame(2, finsAnswer(9, "01 01", "00 00", hex("1234"))) << 3 << usedUp
                                   << UDRuntime::Error(2, 17);
    // The whole frame is 16 + 16 = 32 bytes and its length field says 24. Cutting it to 30 leaves
    // the field promising two bytes that did not come.
    QTest::newRow("TCP length past the bytes") << QByteArray("tcp")
                                               << tcpFrame(2, finsAnswer(0, "01 01", "00 00", hex("1234"))).left(30)
                                               << 3 << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("Host Link refusal") << QByteArray("hostlink") << withFcs("@05RD15") << 3 << usedUp
                                       << UDRuntime::Error(2, 2);
    QTest::newRow("Host Link bad FCS") << QByteArray("hostlink") << badSum << 3 << usedUp << UDRuntime::Error(2, 3);
    QTest::newRow("Host Link wrong unit") << QByteArray("hostlink") << withFcs("@06RD001234") << 3 << usedUp
                                          << UDRuntime::Error(2, 3);
    // Data must be upper-case hex digits, whatever the FCS says.
    QTest::newRow("Host Link lower-case data") << QByteArray("hostlink") << withFcs("@05RD00beef") << 3 << usedUp
                                               << UDRuntime::Error(2, 3);
    // In ASCII, G follows F and the colon in the serial row below follows 9, so both sit right at
    // the edge of the accepted ranges.
    QTest::newRow("Host Link no digit in the data") << QByteArray("hostlink") << withFcs("@05RD0012G4") << 3
                                                    << usedUp << UDRuntime::Error(2, 3);
    QTest::newRow("serial no digit in the data") << QByteArray("serial") << serialAnswer("0101", "0000", "12:4")
                                                 << 3 << usedUp << UDRuntime::Error(2, 17);
}

void tst_OmronFrames::answerFaults()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(int, requests);
    QFETCH(UDRuntime::Error, deviceError);
    QFETCH(UDRuntime::Error, tagError);

    start(model, model == "hostlink" ? 5 : 1, 2);
    UDRuntime::TagNode *tag = m_stand.addTag(model == "hostlink" ? 41 : 35, 0, TagType_UInt16, 1);
    const QByteArray before = hex("a1a2");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    if (model == "tcp")
        m_line->queueAnswer(nodeAnswer(1));
    for (int i = 0; i < 3; ++i)
        m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    // The extra TCP request is the node handshake. Just one is allowed for, so repeats within a
    // container do not go through it again.
    QCOMPARE(m_line->requests().size(), requests + (model == "tcp" ? 1 : 0));
    QCOMPARE(m_manager->deviceErrors().last(), deviceError);
    QCOMPARE(tag->readError, tagError);
    QCOMPARE(tag->readDataCopy(), before);
}

void tst_OmronFrames::tcpHandshakeGivesTheNodeAndSidMovesOn()
{
    start("tcp", 1);
    m_stand.addTag(35, 100, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(nodeAnswer(0x22));
    m_line->queueAnswer(tcpFrame(2, finsAnswer(0, "01 01", "00 00", hex("0001"))));
    // The second answer has SID 1, since an accepted exchange moves the number on; with 0 it would
    // be refused as in the rows with a wrong SID.
    m_line->queueAnswer(tcpFrame(2, finsAnswer(1, "01 01", "00 00", hex("0002"))));
    QVERIFY(m_device->handleCmd(*c));
    QVERIFY(m_device->handleCmd(*c));
    const QList<QByteArray> &sent = m_line->requests();
    QCOMPARE(sent.size(), 3);
    // The handshake request is a TCP header and a 4-byte node of zero, which asks the controller
    // to assign one. Length 0C is 8 + 4.
    QCOMPARE(sent.at(0).toHex(' '), (QByteArray("FINS") + hex("0000000C 00000000 00000000 00000000")).toHex(' '));
    // DA1 the controller's node, SA1 the assigned node, SID 0 and then 1.
    QCOMPARE(sent.at(1).mid(16, 10).toHex(' '), hex("80 00 02 00 01 00 00 22 00 00").toHex(' '));
    // mid(16, 10) skips the TCP header and takes the ten-byte FINS header; byte 7 is the assigned
    // node 0x22 and byte 9 the SID.
    QCOMPARE(sent.at(2).mid(16, 10).toHex(' '), hex("80 00 02 00 01 00 00 22 00 01").toHex(' '));
    QCOMPARE(int(m_device->stationNum()), 0x22);
}

void tst_OmronFrames::failedContainerRepeatsTheHandshake()
{
    start("tcp", 1);
    m_stand.addTag(35, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(nodeAnswer(3));
    // With no resends this end code fails the container, and that sends the next run back to the
    // handshake, where it may get another node.
    m_line->queueAnswer(tcpFrame(2, finsAnswer(0, "01 01", "11 03")));
    QVERIFY(!m_device->handleCmd(*c));
    m_line->queueAnswer(nodeAnswer(4));
    m_line->queueAnswer(tcpFrame(2, finsAnswer(0, "01 01", "00 00", hex("0102"))));
    QVERIFY(m_device->handleCmd(*c));
    const QList<QByteArray> &sent = m_line->requests();
    QCOMPARE(sent.size(), 4);
    QVERIFY(sent.at(2).startsWith(QByteArray("FINS") + hex("0000000C 00000000")));
    // Offset 23 is 16 bytes of TCP header plus 7, the source node, which must be the newly
    // assigned 4.
    QCOMPARE(quint8(sent.at(3).at(23)), quint8(4));
}

void tst_OmronFrames::handshakeRefusals_data()
{
    QTest::addColumn<QByteArray>("answer");

    // Each row spoils one thing in a node answer: the error code, the command, which has to be 1,
    // the body length of 8, or the leading FINS.
    QTest::newRow("error code") << nodeAnswer(3, 1, 0x21);
    QTest::newRow("command 2") << nodeAnswer(3, 2);
    QTest::newRow("short") << tcpFrame(1, hex("00 00 00 03"));
    QTest::newRow("not FINS") << QByteArray("SNIF") + nodeAnswer(3).mid(4);
}

void tst_OmronFrames::handshakeRefusals()
{
    QFETCH(QByteArray, answer);

    start("tcp", 1);
    m_stand.addTag(35, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    // Only the handshake went out; the read must not follow without a node, and the configured
    // station stays as it was.
    QCOMPARE(m_line->requests().size(), 1);
    QCOMPARE(int(m_device->stationNum()), 1);
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    QVERIFY(!static_cast<ProtocolOmronFINSTcp *>(m_device.get())->isConnected());
}

void tst_OmronFrames::multiItemReadsHoldThirtyItems()
{
    start("serial");
    for (int i = 0; i < 31; ++i)
        m_stand.addTag(35, 10 * i, TagType_UInt16, 1);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), 2);
    const QByteArray first = frameBytes(m_stand.plan.at(0)->cmdAt(0));
    const QByteArray second = frameBytes(m_stand.plan.at(1)->cmdAt(0));
    QVERIFY(first.startsWith("@01FA08000020000000000FC000104" "82000000" "82000A00"));
    // 34 characters are fixed: 6 before the header, 20 of header, 4 of command 0104 and 4 of FCS
    // and ending. Each item adds 8 for its area code, word and bit. In the answer an item takes 6,
    // the area code and the word's four digits.
    QCOMPARE(first.size(), 34 + 8 * 30);
    QCOMPARE(m_stand.plan.at(0)->cmdAt(0)->ackLen(), 39 + 6 * 30);
    QCOMPARE(second, withFcs("@01FA08000020000000000FC000104" "82012C00"));
    QCOMPARE(m_stand.plan.at(1)->cmdAt(0)->ackLen(), 39 + 6);
}

void tst_OmronFrames::multiItemReadScattersAndTakesAnAppend()
{
    start("serial");
    UDRuntime::TagNode *word = m_stand.addTag(35, 5, TagType_UInt16, 1);
    UDRuntime::TagNode *bit = m_stand.addTag(35, 5, TagType_Bit, 1);
    bit->bitOffset = 3;
    UDRuntime::TagNode *pair = m_stand.addTag(32, 7, TagType_UInt32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Three items serve three tags: the word and its bit 3 share the item for DM 5, while the
    // 32-bit pair needs one for each of words 7 and 8.
    QCOMPARE(frameBytes(c->cmdAt(0)), withFcs("@01FA08000020000000000FC000104" "82000500" "B0000700" "B0000800"));

    // An append request made meanwhile joins the frame after this answer.
    UDRuntime::TagNode *late = m_stand.addTag(34, 9, TagType_UInt16, 1);
    UDRuntime::CmdMakeInfo append;
    append.device = m_device.get();
    append.operationType = CmdOPType(ProtocolOmronFINS::AppendRequest);
    append.tags = &late;
    append.tagCount = 1;
    QVector<UDRuntime::CMDContainer *> none;
    // The request is only noted: makeCmd() returns false and adds no container, and the tag joins
    // the running one later.
    QVERIFY(!m_device->makeCmd(append, none, false));
    QVERIFY(none.isEmpty());

    // This still answers the frame with three items. 0008 has bit 3 set, so the bit tag reads 1;
    // 5678 and then 1234 is the pair 0x12345678 with its low word first.
    m_line->queueAnswer(serialAnswer("0104", "0000", "820008" "B05678" "B01234"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(word->readDataCopy().toHex(' '), QByteArray("08 00"));
    QCOMPARE(bit->readDataCopy().left(1).toHex(), QByteArray("01"));
    QCOMPARE(pair->readDataCopy().toHex(' '), QByteArray("78 56 34 12"));
    QCOMPARE(c->appendedTag, late);
    // The frame has changed once the answer is in: it has four items now, with B2000900 for the
    // appended tag behind the others.
    QCOMPARE(c->cmdAt(0)->ackLen(), 39 + 6 * 4);
    QVERIFY(frameBytes(c->cmdAt(0)).contains("B0000800" "B2000900"));

    m_line->queueAnswer(serialAnswer("0104", "0000", "820000" "B00000" "B00000" "B2BEEF"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(late->readError, UDRuntime::Error());
    QCOMPARE(late->readDataCopy().toHex(' '), QByteArray("ef be"));
}

QTEST_GUILESS_MAIN(tst_OmronFrames)
// Good answers are taken whole, so the line is flushed only on a new line and
// before the request after a refusal or a time-out, where a late or broken
// answer may still come in.
void tst_OmronFrames::hostLinkFlushesOnlyAfterAFailedExchange()
{
    start("hostlink", 5, 1);
    UDRuntime::TagNode *tag = m_stand.addTag(41, 0, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    const QByteArray good = withFcs("@05RD00BEEF0102");
    for (const QByteArray &answer : { good, good, withFcs("@05RD15"), good, QByteArray(), QByteArray(), good })
        m_line->queueAnswer(answer);
    QVERIFY(m_device->handleCmd(*c));
    QVERIFY(m_device->handleCmd(*c));
    QVERIFY(m_device->handleCmd(*c)); // refused, then answered on the retry
    QVERIFY(!m_device->handleCmd(*c)); // no answer to either attempt
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 7);
    // Each number counts the requests sent before a flush: 0 for the new line, 3 after the refusal
    // of the third request, 5 and 6 after the two time-outs. Requests 1, 2 and 4, counted from 0,
    // follow good answers and go out without one.
    QCOMPARE(m_line->flushes(), QList<int>({ 0, 3, 5, 6 }));
    QCOMPARE(tag->readDataCopy(), hex("EFBE 0201"));
    // Every request went out as the first one did.
    for (const QByteArray &request : m_line->requests())
        QCOMPARE(request, m_line->requests().first());
}

// The text answers' words, four hex digits each, are decoded eight
// characters at a time: every value of each word of a pair and of an odd last
// word comes out, decoded in place as the devices do, and every character
// that is no upper-case hex digit is refused wherever it stands.
void tst_OmronFrames::textWordsDecodeEveryValueAndNoOtherCharacter()
{
    const QByteArray head = "@05RD00";
    for (int v = 0; v <= 0xFFFF; ++v) {
        // The complement and v * 7 + 3 modulo 65536 also take every value once over the loop, 7
        // being odd, so each of the three places sees all 65536 words.
        const unsigned words[3] = { unsigned(v), unsigned(v) ^ 0xFFFFu, unsigned(v * 7 + 3) & 0xFFFFu };
        QByteArray text = head;
        QByteArray expected;
        for (const unsigned w : words) {
            text += QByteArray::number(w, 16).toUpper().rightJustified(4, '0');
            expected += char(w & 0xFF);
            expected += char(w >> 8);
        }
        auto *bytes = reinterpret_cast<unsigned char *>(text.data());
        // The six result bytes go over the seven characters of the head, in the same buffer that
        // the digits are read from.
        if (!FinsCodec::hexWords(bytes + head.size(), 3, bytes))
            QFAIL(qPrintable(QStringLiteral("refused %1").arg(v, 4, 16)));
        if (text.left(6) != expected)
            QFAIL(qPrintable(QStringLiteral("%1 read as %2").arg(v, 4, 16).arg(QString::fromLatin1(text.left(6).toHex(' ')))));
    }
    const QByteArray good = "0123456789AB";
    const QByteArray digits = "0123456789ABCDEF";
    // The 240 characters that are no digit are each tried at all 12 places, which covers both the
    // first eight characters and the last four.
    for (int c = 0; c < 256; ++c) {
        if (digits.contains(char(c)))
            continue;
        for (int at = 0; at < good.size(); ++at) {
            QByteArray text = good;
            text[at] = char(c);
            unsigned char out[6];
            if (FinsCodec::hexWords(reinterpret_cast<const unsigned char *>(text.constData()), 3, out))
                QFAIL(qPrintable(QStringLiteral("character %1 at %2 taken").arg(c).arg(at)));
        }
    }
}

#include "tst_OmronFrames.moc"

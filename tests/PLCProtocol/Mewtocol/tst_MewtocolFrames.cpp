// The Mewtocol devices (serial and TCP) through the real engine on a
// scripted line: request frames from the command table with their BCC,
// answers taken only whole, with their BCC, station and command, error
// answers coded by their number.
#include "ErrorToString.h"
#include "ProtocolPanasonic.h"
#include "ProtocolPanasonicEthernet.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// text, its BCC (exclusive-or of every character) in upper-case hex, CR.
QByteArray withBcc(const QByteArray &text)
{
    // For "%01#RDD0010000109" the characters combine to 5C. The padding matters for small results:
    // "%01!42" gives 3, which must be sent as "03".
    quint8 x = 0;
    for (const char c : text)
        x ^= quint8(c);
    return text + QByteArray::number(x, 16).rightJustified(2, '0').toUpper() + "\r";
}

} // namespace

// The private fixture base lends the scripted line, the planner and the device. Tests with a _data
// partner run once per row, each with a fresh start() and the endTest() of cleanup().
class tst_MewtocolFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void requestFrames_data();
    void requestFrames();
    void areasWithoutFrames();
    void framesFitTheReceiveBuffer();
    void reads_data();
    void reads();
    void contactBitIsOneCommand();
    void answerFaults_data();
    void answerFaults();

private:
    // Both devices get the same settings, so a row differs only in the class it runs on. Station 1
    // is the "01" in the frames and in the sound answers.
    void start(const QByteArray &model = "serial", int resend = 0)
    {
        if (model == "tcp")
            startTest(std::make_unique<ProtocolPanasonicEthernet>(1),
                      { { "stationNum", 1 }, { "resendCounts", resend }, { "timeout", 50 } });
        else
            startTest(std::make_unique<ProtocolPanasonic>(1),
                      { { "stationNum", 1 }, { "resendCounts", resend }, { "timeout", 50 } });
    }
};

void tst_MewtocolFrames::requestFrames_data()
{
    // The shared columns are model, area, address, type and count; `op` then picks the kind of
    // command and `value` stays empty for reads.
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    const int word = TagType_UInt16;
    const QByteArray none;
    // Start and end address are both sent, the end included: 100 + 10 - 1 = 109. The answer has 6
    // characters of head, 10 words of 4, two of BCC and the CR, hence 49.
    QTest::newRow("DT 100..109") << QByteArray("serial") << 29 << 100 << word << 10 << int(Read) << none
                                 << QByteArray("%01#RDD0010000109" "5C" "\r") << 49;
    // The contact is the word in three digits plus the bit as one: word 012 and bit 3 give "0123",
    // and the final 1 sets it. The answer carries no data, so it is 6 + 3 = 9 characters.
    QTest::newRow("R 012 bit 3 set") << QByteArray("serial") << 22 << 12 << word << 1 << int(BitWrite)
                                     << hex("01") << QByteArray("%01#WCSR01231" "23" "\r") << 9;
    QTest::newRow("SV 5 read") << QByteArray("serial") << 27 << 5 << word << 1 << int(Read) << none
                               << withBcc("%01#RS00050005") << 13;
    // Contacts are read in whole words: 20 bits from 0 need words 0 and 1, so the answer is 6 + 8
    // + 3 = 17 characters.
    QTest::newRow("T contacts 0..31") << QByteArray("tcp") << 25 << 0 << int(TagType_Bit) << 20 << int(Read)
                                      << none << withBcc("%01#RCCT00000001") << 17;
    // The tag's bytes are written out in their stored order, low byte first, with no swap as in
    // the text frames of some other protocols.
    QTest::newRow("DT 7 write x 2") << QByteArray("tcp") << 29 << 7 << word << 2 << int(Write) << hex("3412 cdab")
                                    << withBcc("%01#WDD0000700008" "3412CDAB") << 9;
    QTest::newRow("Y words write") << QByteArray("serial") << 32 << 3 << word << 1 << int(Write) << hex("0100")
                                   << withBcc("%01#WCCY00030003" "0100") << 9;
    // A bit address is split by 16: 35 is word 2, bit 3, so "0023", and the final 0 resets the
    // contact.
    QTest::newRow("L contact 35 reset") << QByteArray("serial") << 23 << 35 << int(TagType_Bit) << 1 << int(Write)
                                        << hex("00") << withBcc("%01#WCSL00230") << 9;
}

void tst_MewtocolFrames::requestFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(int, op);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    // The 3 is the bit number the BitWrite row needs; it is the "3" in that row's contact "0123".
    UDRuntime::CMDContainer *c = planOp(op, tag, 3, value);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    QCOMPARE(frameBytes(c->cmdAt(0)), frame);
    QCOMPARE(c->cmdAt(0)->ackLen(), answerLength);
}

// An area or address that has no command must give no plan at all, a null container, rather than a
// frame the controller cannot answer.
void tst_MewtocolFrames::areasWithoutFrames()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(36, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    QVERIFY(!planWrite(*m_device, *tag, hex("0100")));
    // The same tag is moved to another area and address, so the next plan sees only this case. The
    // last check confirms that none of the attempts reached the line.
    tag->area = 30;
    tag->address = 8448;
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    QVERIFY(m_line->requests().isEmpty());
}

void tst_MewtocolFrames::framesFitTheReceiveBuffer()
{
    start();
    // The limit is raised above the 1200 words of the tag, so the split has to come from the
    // buffer size. In one piece the answer would be 9 + 1200 x 4 = 4809 characters.
    m_device->setProperty("readCount", 2000);
    m_stand.addTag(29, 0, TagType_UInt16, 1200);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(c->cmdCount() >= 3);
    for (int i = 0; i < c->cmdCount(); ++i)
        QVERIFY(c->cmdAt(i)->ackLen() <= UDRuntime::BlockFrameDevice::AnswerBufferSize);
}

void tst_MewtocolFrames::reads_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Each pair of digits is one byte, taken in the order received, so "3412CDAB" lands in the tag
    // as 34 12 CD AB.
    QTest::newRow("DT words") << QByteArray("serial") << 29 << 100 << int(TagType_UInt16) << 2
                              << withBcc("%01$RD3412CDAB") << hex("3412 cdab");
    QTest::newRow("TCP R words") << QByteArray("tcp") << 33 << 0 << int(TagType_UInt16) << 1
                                 << withBcc("%01$RC0580") << hex("0580");
}

void tst_MewtocolFrames::reads()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    expectRead(*m_device, *c, answer, *tag, data);
}

// Setting one bit of a word tag must not become a read, a change and a write back, since that
// could undo a change the controller made to another bit in between.
void tst_MewtocolFrames::contactBitIsOneCommand()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(22, 12, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planBitWrite(*m_device, tag, 3, hex("01"));
    QVERIFY(c);
    m_line->queueAnswer(withBcc("%01$WC"));
    QVERIFY(m_device->handleCmd(*c));
    // The word is never read: the one request is the set command.
    QCOMPARE(m_line->requests(), QList<QByteArray>() << QByteArray("%01#WCSR01231" "23" "\r"));
    // A default Error stands for no error, so the write also has to end cleanly on the tag.
    QCOMPARE(tag->writeError, UDRuntime::Error());
}

void tst_MewtocolFrames::answerFaults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("tagError");

    const UDRuntime::Error damaged(2, 3);
    QByteArray badBcc = withBcc("%01$RD3412");
    // The last BCC digit is replaced by one that surely differs. For this text the BCC is 12, so
    // it becomes 10.
    badBcc[badBcc.size() - 2] = badBcc.at(badBcc.size() - 2) == '0' ? '1' : '0';
    // The two digits of the error are read as hex: 42 becomes 66. This is the one row where the
    // tag learns the controller's own number.
    QTest::newRow("error 42") << withBcc("%01!42") << UDRuntime::Error(2, 66);
    QTest::newRow("bad BCC") << badBcc << damaged;
    // This row and the ones down to "not hex" carry a correct BCC, so each can only be refused by
    // the check it is named after.
    QTest::newRow("short") << withBcc("%01$RD34") << damaged;
    QTest::newRow("long") << withBcc("%01$RD34120000") << damaged;
    QTest::newRow("other station") << withBcc("%02$RD3412") << damaged;
    QTest::newRow("other command") << withBcc("%01$WD3412") << damaged;
    QTest::newRow("not hex") << withBcc("%01$RD34G2") << damaged;
    // The head of six with BCC and CR needs at least nine characters; this one ends in a CR but
    // has no room for the BCC.
    QTest::newRow("eight characters") << QByteArray("%01$RD\r\r") << damaged;
}

void tst_MewtocolFrames::answerFaults()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, tagError);

    // Two resends make three attempts in all. An answer is queued for each, so that every attempt
    // meets the same fault and not silence.
    start("serial", 2);
    UDRuntime::TagNode *tag = m_stand.addTag(29, 0, TagType_UInt16, 1);
    const QByteArray before = hex("a1a2");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    for (int i = 0; i < 3; ++i)
        m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 3);
    // The connection and the tag report different things: the device error is the same in every
    // row, while the tag keeps the cause given by the row.
    QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, 0x10004));
    QCOMPARE(tag->readError, tagError);
    QCOMPARE(tag->readDataCopy(), before);
}

QTEST_GUILESS_MAIN(tst_MewtocolFrames)
#include "tst_MewtocolFrames.moc"

// The FATEK, AI bus, Master-K and FA-M3 devices through the real engine on a
// scripted line: request frames from the command tables, answers taken only
// whole and with their sums, stations and "OK", refusals coded as the
// protocols give them, tags untouched by anything refused.
#include "ErrorToString.h"
#include "ProtocolAIBus.h"
#include "ProtocolFATEK.h"
#include "ProtocolLGMasterKDirect.h"
#include "ProtocolYOKOGAWA_FAM3.h"
#include "ProtocolYOKOGAWA_FAM3_Tcp.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// Single chars, so putting one before a QByteArray concatenates, while adding two of them directly
// would be integer arithmetic. The frame expressions below therefore keep a QByteArray next to the
// leading byte.
const char STX = 0x02;
const char ETX = 0x03;
const char EOT = 0x04;
const char ACK = 0x06;
const char NAK = 0x15;

// Keeps the low byte and prints it as two upper-case digits, so the wrap at 256 of a checksum
// happens here and not in sum(): 538 is 0x21A and gives "1A", while 5 gives "05".
QByteArray hex2(int v)
{
    return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// Returns the unwrapped total. The cast to quint8 keeps bytes from 0x80 up positive on platforms
// where char is signed; without it they would lower the sum.
int sum(const QByteArray &b)
{
    int s = 0;
    for (const char c : b)
        s += quint8(c);
    return s;
}

// STX, text, the byte sum from STX on, ETX.
QByteArray fatek(const QByteArray &text)
{
    // STX belongs to the sum. For "01423Y0005" the bytes add to 538 with STX and end in "1A";
    // without its 2 they would end in "18".
    const QByteArray head = STX + text;
    return head + hex2(sum(head)) + ETX;
}

// A Master-K answer: ACK (or NAK), the command letter, text, the sum of all before it, EOT.
QByteArray masterK(char letter, const QByteArray &text, char first = ACK)
{
    // The answer is summed from its first byte, ACK or NAK, whereas the Master-K requests in the
    // tables leave STX out of their sum. The one-byte QByteArray is needed because first + letter
    // would add two chars as numbers.
    const QByteArray head = QByteArray(1, first) + letter + text;
    return head + hex2(sum(head)) + EOT;
}

// An AI bus answer: PV, SV, MV, alarm, parameter and the check value with station 1.
QByteArray aiAnswer(quint16 pv, quint16 sv, quint8 mv, quint8 alarm, quint16 parameter, int damage = 0)
{
    // Four 16-bit words and a check word, low byte first, 10 bytes in all. MV and alarm share the
    // third word, alarm in the high byte. For (1234, 500, 7, 2, 9) the check is 1234 + 500 + 519 +
    // 9 + 1 = 2263, sent as D7 08; a nonzero damage shifts the check and leaves the values intact.
    QByteArray a;
    for (const quint16 w : { pv, sv, quint16(mv | alarm << 8), parameter })
        a += char(w & 0xFF), a += char(w >> 8);
    const quint16 check = quint16(pv + sv + (mv | alarm << 8) + parameter + 1 + damage);
    return a + char(check & 0xFF) + char(check >> 8);
}

// Picks the device from a row's "model" text. A name that matches none of the tests ends up as the
// serial FA-M3 device, so a misspelt model in a table is not reported here but runs against the
// wrong protocol.
std::unique_ptr<UDRuntime::CommunicationDevice> makeDevice(const QByteArray &model)
{
    if (model == "fatek")
        return std::make_unique<ProtocolFATEK>(1);
    if (model == "aibus")
        return std::make_unique<ProtocolAIBus>(1);
    if (model == "masterk")
        return std::make_unique<ProtocolLGMasterKDirect>(1);
    if (model == "fam3tcp")
        return std::make_unique<ProtocolYOKOGAWA_FAM3_Tcp>(1);
    return std::make_unique<ProtocolYOKOGAWA_FAM3>(1);
}

} // namespace

// Qt Test pairs each slot with its _data function and runs it once per row. A row starts a device,
// adds a tag, plans a command container and then either inspects the planned frames or queues
// scripted answers and lets the device handle the container. QObject has to stay the first base
// class, as moc requires.
class tst_SmallSerialFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    // Runs after every row, even when a QVERIFY has left the test function early, so each start()
    // is matched by an endTest().
    void cleanup() { endTest(); }

    void requestFrames_data();
    void requestFrames();
    void refusedAtPlanning_data();
    void refusedAtPlanning();
    void framesStayWithinTheirFields_data();
    void framesStayWithinTheirFields();
    void reads_data();
    void reads();
    void writeAnswers_data();
    void writeAnswers();
    void readFaults_data();
    void readFaults();
    void masterKByteOrders_data();
    void masterKByteOrders();

private:
    // Has to come first in a test, since tags and plans are made against the device it installs.
    // Station 1 matches the "01" in the expected frames and the 1 in aiAnswer's check. Resending
    // is off unless a test asks for it, and the timeout is short so that unanswered exchanges end
    // quickly.
    void start(const QByteArray &model, int resend = 0)
    {
        startTest(makeDevice(model), { { "stationNum", 1 }, { "resendCounts", resend }, { "timeout", 50 } });
    }
};

// Rows give model, area, address, type and count, then the columns added here. Word values are
// listed as the tag's bytes, low byte first, so a frame with the digits high first shows them
// turned round: 34 12 goes out as "1234" to FATEK. Master-K keeps the tag's order and sends
// "3412".
void tst_SmallSerialFrames::requestFrames_data()
{
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    // Held as int because a row value must have exactly its column's type; streaming the enum
    // constants directly would fail Qt Test's type check.
    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    const QByteArray none;
    // The sum "64" is written out instead of computed, which also pins the fatek() helper: the
    // bytes add to 612, or 0x264. The answer length is STX, five header digits, two words of four
    // digits, two sum digits and ETX, 17 in all.
    QTest::newRow("FATEK D100 x 2") << QByteArray("fatek") << 29 << 100 << word << 2 << int(Read) << none
                                    << QByteArray(STX + QByteArray("014602D00100" "64") + ETX) << 17;
    // Bits are read packed in 16-bit words, so 20 of them need two words: the count is "02" and
    // the answer is as long as that for two registers.
    QTest::newRow("FATEK 20 X bits") << QByteArray("fatek") << 20 << 0 << bit << 20 << int(Read) << none
                                     << fatek("014602WX0000") << 17;
    QTest::newRow("FATEK Y5 set") << QByteArray("fatek") << 21 << 5 << bit << 1 << int(Write) << hex("01")
                                  << QByteArray(STX + QByteArray("01423Y0005" "1A") + ETX) << 9;
    // A 32-bit register counts as one item, "01", and carries eight digits, high byte first.
    QTest::newRow("FATEK DRT10 := 0x00012345") << QByteArray("fatek") << 30 << 10 << dword << 1 << int(Write)
                                               << hex("45230100") << fatek("014701DRT0010" "00012345") << 9;
    QTest::newRow("FATEK R5 := 0x1234") << QByteArray("fatek") << 28 << 5 << word << 1 << int(Write) << hex("3412")
                                        << fatek("014701R00005" "1234") << 9;
    // The last word is a check: command byte, value and station added up. Here 0x52 + 0 + 1 =
    // 0x53; in the write below 0x43 + 300 + 1 = 368, or 0x170, sent as 70 01.
    QTest::newRow("AI bus SV") << QByteArray("aibus") << 34 << 0 << word << 1 << int(Read) << none
                               << hex("81 81 52 00 00 00 53 00") << 10;
    QTest::newRow("AI bus parameter 0 := 300") << QByteArray("aibus") << 32 << 0 << word << 1 << int(Write)
                                               << hex("2C01") << hex("81 81 43 00 2C 01 70 01") << 10;
    // The length field counts bytes, so two words ask for "0004". The answer is ACK, the letter,
    // eight digits, two sum digits and EOT, 13 bytes. Area 39 puts 0x12 in the frame as "1200",
    // while area 32 below puts 1 there as "015C", so the area moves the address.
    QTest::newRow("Master-K area 39 at 0x12") << QByteArray("masterk") << 39 << 0x12 << word << 2 << int(Read)
                                              << none << QByteArray(STX + QByteArray("rM12000004" "46") + ETX) << 13;
    QTest::newRow("Master-K write") << QByteArray("masterk") << 32 << 1 << word << 1 << int(Write) << hex("3412")
                                    << QByteArray(STX + QByteArray("wM015C0002" "3412") + hex2(sum("wM015C00023412"))
                                                  + ETX) << 5;
    // The bit number comes from the 3 that requestFrames() passes to planOp, and shows up in the
    // frame as the mask digit 8, which is 1 << 3.
    QTest::newRow("Master-K bit 3 set") << QByteArray("masterk") << 39 << 0x12 << word << 1 << int(BitWrite)
                                        << hex("01")
                                        << QByteArray(STX + QByteArray("oM1200000800") + hex2(sum("oM1200000800"))
                                                      + ETX) << 5;
    // These frames carry no sum. The answer is STX, "0101OK", four digits a word and ETX: 8 + 3 *
    // 4 = 20, and a bare 8 for a write.
    QTest::newRow("FA-M3 D100 x 3") << QByteArray("fam3") << 37 << 100 << word << 3 << int(Read) << none
                                    << QByteArray(STX + QByteArray("01011WRDD00100,03") + ETX) << 20;
    // Hex digits are expected in lower case here, unlike FATEK and Master-K; the comparison is
    // byte for byte, so the case counts.
    QTest::newRow("FA-M3 D1 x 2 write") << QByteArray("fam3") << 37 << 1 << word << 2 << int(Write)
                                        << hex("cdab 3412") << QByteArray(STX + QByteArray("01011WWRD00001,02,abcd1234")
                                                                          + ETX) << 8;
    // A single Y point is read as a whole word starting at 300, hence one word and four digits in
    // the answer. The zero byte is appended as a char because a QByteArray built from a literal
    // stops at the first NUL.
    QTest::newRow("FA-M3 Y 305 reads from 300") << QByteArray("fam3") << 32 << 305 << bit << 1 << int(Read) << none
                                                << QByteArray(STX + QByteArray("01011WRDY00300,01") + '\0' + ETX)
                                                << 12;
    // Points are written one digit each and with a three-digit count, in contrast to the two-digit
    // count of the word commands.
    QTest::newRow("FA-M3 M bits write") << QByteArray("fam3") << 35 << 17 << bit << 1 << int(Write) << hex("01")
                                        << QByteArray(STX + QByteArray("01011BWRM00017,001,1") + ETX) << 8;
    // Over TCP the STX and ETX give way to CR LF and the header is shorter: "11OK", twelve digits
    // and the line end make 18 bytes.
    QTest::newRow("FA-M3 TCP D100 x 3") << QByteArray("fam3tcp") << 37 << 100 << word << 3 << int(Read) << none
                                        << QByteArray("01WRDD00100,03\r\n") << 18;
}

void tst_SmallSerialFrames::requestFrames()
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
    QCOMPARE(c->cmdCount(), 1);
    // Compared as spaced hex so that a mismatch prints readably, control bytes included.
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), frame.toHex(' '));
    QCOMPARE(c->cmdAt(0)->ackLen(), answerLength);
}

// Each row is a request the device must turn down before a frame exists: an area it lacks, an
// address outside its area, or a write to a value that can only be read.
void tst_SmallSerialFrames::refusedAtPlanning_data()
{
    addTagColumns();
    QTest::addColumn<int>("op");

    const int word = TagType_UInt16;
    QTest::newRow("FATEK area 35") << QByteArray("fatek") << 35 << 0 << word << 1 << int(Read);
    QTest::newRow("FATEK DRC below its start") << QByteArray("fatek") << 31 << 10 << int(TagType_UInt32) << 1
                                               << int(Read);
    QTest::newRow("AI bus PV write") << QByteArray("aibus") << 33 << 0 << word << 1 << int(Write);
    QTest::newRow("Master-K empty area 40") << QByteArray("masterk") << 40 << 0 << word << 1 << int(Read);
    QTest::newRow("Master-K past the area") << QByteArray("masterk") << 32 << 255 << word << 1 << int(Read);
    QTest::newRow("FA-M3 area 42") << QByteArray("fam3") << 42 << 1 << word << 1 << int(Read);
}

void tst_SmallSerialFrames::refusedAtPlanning()
{
    QFETCH(QByteArray, model);
    QFETCH(int, op);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    // Refusal means planOp gives back no container. The next check makes sure that nothing reached
    // the line either.
    QVERIFY(!planOp(op, tag, -1, hex("0100")));
    QVERIFY(m_line->requests().isEmpty());
}

void tst_SmallSerialFrames::framesStayWithinTheirFields_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perFrame");

    // Every count exceeds its perFrame limit, so a split is forced: 200 registers at 64 a frame
    // need at least four frames. The FA-M3 word limit of 99 is the largest number its two-digit
    // count can hold.
    QTest::newRow("FATEK 200 registers") << QByteArray("fatek") << 29 << int(TagType_UInt16) << int(Read) << 200 << 64;
    QTest::newRow("FA-M3 300 D words") << QByteArray("fam3") << 37 << int(TagType_UInt16) << int(Read) << 300 << 99;
    QTest::newRow("FA-M3 600 M points written") << QByteArray("fam3") << 35 << int(TagType_Bit) << int(Write) << 600
                                                << 255;
    QTest::newRow("Master-K 255 words") << QByteArray("masterk") << 39 << int(TagType_UInt16) << int(Read) << 1000
                                        << 500;
}

void tst_SmallSerialFrames::framesStayWithinTheirFields()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(int, type);
    QFETCH(int, op);
    QFETCH(int, count);
    QFETCH(int, perFrame);

    start(model);
    // Raised above every count in the table so that the configured limits do not cause the split;
    // what remains is the limit of the frame format itself.
    m_device->setProperty("readCount", 2000);
    m_device->setProperty("writeCount", 2000);
    UDRuntime::TagNode *tag = m_stand.addTag(area, 1, TagDataType(type), count);
    // The write buffer holds one bit per item, 75 bytes for 600 points. That fits bit tags, the
    // type of the table's single write row; a word row would need two bytes per item.
    UDRuntime::CMDContainer *c = op == Read ? m_stand.planOne(*m_device, CmdOP_Read)
                                            : planWrite(*m_device, *tag, QByteArray((count + 7) / 8, '\x55'));
    QVERIFY(c);
    // Without this a plan of one frame could pass the loop below without showing any split.
    QVERIFY(c->cmdCount() > 1);
    for (int i = 0; i < c->cmdCount(); ++i) {
        QVERIFY2(c->cmdAt(i)->count <= quint32(perFrame), qPrintable(QString::number(c->cmdAt(i)->count)));
        QVERIFY(c->cmdAt(i)->ackLen() <= UDRuntime::BlockFrameDevice::AnswerBufferSize);
    }
}

void tst_SmallSerialFrames::reads_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    const int word = TagType_UInt16;
    // FATEK and FA-M3 send a word high byte first and the tag stores it low byte first, so "1234"
    // becomes 34 12. Master-K digits already come in the tag's order and are not turned.
    QTest::newRow("FATEK D100 x 2") << QByteArray("fatek") << 29 << 100 << word << 2 << fatek("01460" "1234ABCD")
                                    << hex("3412 cdab");
    QTest::newRow("FATEK DRT 32-bit") << QByteArray("fatek") << 30 << 0 << int(TagType_UInt32) << 1
                                      << fatek("01460" "00012345") << hex("45230100");
    // The next five rows share one answer whose fields all differ, so a device that took the wrong
    // field for an area would fail: 1234 is D2 04, 500 is F4 01, then 7, 2 and 9.
    QTest::newRow("AI bus PV") << QByteArray("aibus") << 33 << 0 << word << 1 << aiAnswer(1234, 500, 7, 2, 9)
                               << hex("d204");
    QTest::newRow("AI bus SV") << QByteArray("aibus") << 34 << 0 << word << 1 << aiAnswer(1234, 500, 7, 2, 9)
                               << hex("f401");
    QTest::newRow("AI bus MV") << QByteArray("aibus") << 35 << 0 << word << 1 << aiAnswer(1234, 500, 7, 2, 9)
                               << hex("0700");
    QTest::newRow("AI bus alarm") << QByteArray("aibus") << 36 << 0 << word << 1 << aiAnswer(1234, 500, 7, 2, 9)
                                  << hex("0200");
    QTest::newRow("AI bus parameter") << QByteArray("aibus") << 32 << 5 << word << 1 << aiAnswer(1234, 500, 7, 2, 9)
                                      << hex("0900");
    QTest::newRow("Master-K 4 bytes") << QByteArray("masterk") << 39 << 0x12 << word << 2
                                      << masterK('r', "3412CDAB") << hex("3412 cdab");
    QTest::newRow("FA-M3 D words") << QByteArray("fam3") << 37 << 100 << word << 2
                                   << QByteArray(STX + QByteArray("0101OK1234abcd") + ETX) << hex("3412 cdab");
    // The lower-case "ok" is deliberate input: the answer must be accepted in either case.
    QTest::newRow("FA-M3 TCP D words") << QByteArray("fam3tcp") << 37 << 100 << word << 1
                                       << QByteArray("11ok00FF\r\n") << hex("ff00");
}

void tst_SmallSerialFrames::reads()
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

void tst_SmallSerialFrames::writeAnswers_data()
{
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("tagError");

    const int word = TagType_UInt16;
    const UDRuntime::Error ok;
    // The fifth digit of a FATEK answer is its status: 0 is success, and the 1 in the next row is
    // a refusal although its sum is right.
    QTest::newRow("FATEK written") << QByteArray("fatek") << 29 << 0 << word << 1 << int(Write) << fatek("01470") << ok;
    QTest::newRow("FATEK error flag") << QByteArray("fatek") << 29 << 0 << word << 1 << int(Write) << fatek("01471")
                                      << UDRuntime::Error(2, -1);
    QTest::newRow("FATEK other station") << QByteArray("fatek") << 29 << 0 << word << 1 << int(Write)
                                         << fatek("02470") << UDRuntime::Error(2, -1);
    QTest::newRow("AI bus written") << QByteArray("aibus") << 32 << 0 << word << 1 << int(Write)
                                    << aiAnswer(1, 2, 3, 4, 1) << ok;
    // The final argument makes the check one too high, 1033 for 1032, with the values left as they
    // were.
    QTest::newRow("AI bus bad check") << QByteArray("aibus") << 32 << 0 << word << 1 << int(Write)
                                      << aiAnswer(1, 2, 3, 4, 1, 1) << UDRuntime::Error(2, -1);
    QTest::newRow("Master-K written") << QByteArray("masterk") << 39 << 0 << word << 1 << int(Write)
                                      << masterK('w', "") << ok;
    // The sum is computed over the NAK too and is therefore correct, so the refusal has to come
    // from the first byte.
    QTest::newRow("Master-K NAK") << QByteArray("masterk") << 39 << 0 << word << 1 << int(Write)
                                  << masterK('w', "", NAK) << UDRuntime::Error(2, -1);
    QTest::newRow("Master-K bit set") << QByteArray("masterk") << 39 << 0 << word << 1 << int(BitWrite)
                                      << masterK('o', "") << ok;
    QTest::newRow("FA-M3 written") << QByteArray("fam3") << 37 << 1 << word << 1 << int(Write)
                                   << QByteArray(STX + QByteArray("0101OK") + ETX) << ok;
    QTest::newRow("FA-M3 no OK") << QByteArray("fam3") << 37 << 1 << word << 1 << int(Write)
                                 << QByteArray(STX + QByteArray("0101ER") + ETX) << UDRuntime::Error(2, -4);
    // FA-M3 answers report -4 both for a missing "OK" and for a foreign station, where FATEK gives
    // -1.
    QTest::newRow("FA-M3 other station") << QByteArray("fam3") << 37 << 1 << word << 1 << int(Write)
                                         << QByteArray(STX + QByteArray("0201OK") + ETX) << UDRuntime::Error(2, -4);
}

void tst_SmallSerialFrames::writeAnswers()
{
    QFETCH(QByteArray, model);
    QFETCH(int, op);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, tagError);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    // The 3 is the bit number, used by the BitWrite rows. A bit needs one byte of value and a word
    // two, 2C 01 being 300.
    UDRuntime::CMDContainer *c = planOp(op, tag, 3, op == BitWrite ? hex("01") : hex("2c01"));
    QVERIFY(c);
    m_line->queueAnswer(answer);
    m_device->handleCmd(*c);
    // One exchange whatever the answer: refusals are not retried, a bit is one frame.
    QCOMPARE(m_line->requests().size(), 1);
    QCOMPARE(QString::fromLatin1(QTest::toString(tag->writeError)), QString::fromLatin1(QTest::toString(tagError)));
}

void tst_SmallSerialFrames::readFaults_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("tagError");

    const int word = TagType_UInt16;
    // FATEK and Master-K tell the two apart: -1 when the answer has the wrong form or is a
    // refusal, -4 when only the sum is wrong. The FA-M3 rows spell out their -4 because those
    // frames have no sum.
    const UDRuntime::Error malformed(2, -1);
    const UDRuntime::Error badSum(2, -4);
    QByteArray fatekBadSum = fatek("01460" "1234");
    // Changes the low digit of the sum, just before ETX. Choosing '1' if it is '0' and '0'
    // otherwise guarantees a different digit: "C7" becomes "C0".
    fatekBadSum[fatekBadSum.size() - 2] = fatekBadSum.at(fatekBadSum.size() - 2) == '0' ? '1' : '0';
    QByteArray masterKBadSum = masterK('r', "3412");
    masterKBadSum[masterKBadSum.size() - 2] = masterKBadSum.at(masterKBadSum.size() - 2) == '0' ? '1' : '0';
    QTest::newRow("FATEK error flag") << QByteArray("fatek") << 29 << 0 << word << 1 << fatek("01461" "1234")
                                      << malformed;
    QTest::newRow("FATEK bad sum") << QByteArray("fatek") << 29 << 0 << word << 1 << fatekBadSum << badSum;
    // One word answers a request for two. The frame is well formed with a correct sum, so its
    // length alone gives it away.
    QTest::newRow("FATEK short") << QByteArray("fatek") << 29 << 0 << word << 2 << fatek("01460" "1234") << malformed;
    QTest::newRow("FATEK other command") << QByteArray("fatek") << 29 << 0 << word << 1 << fatek("01470" "1234")
                                         << malformed;
    // Drops the last of the ten bytes, the high half of the check word.
    QTest::newRow("AI bus short") << QByteArray("aibus") << 33 << 0 << word << 1 << aiAnswer(1, 2, 3, 4, 5).left(9)
                                  << malformed;
    QTest::newRow("Master-K NAK") << QByteArray("masterk") << 39 << 0 << word << 1 << masterK('r', "3412", NAK)
                                  << malformed;
    QTest::newRow("Master-K bad sum") << QByteArray("masterk") << 39 << 0 << word << 1 << masterKBadSum << badSum;
    QTest::newRow("Master-K short") << QByteArray("masterk") << 39 << 0 << word << 2 << masterK('r', "3412")
                                    << malformed;
    QTest::newRow("FA-M3 no OK") << QByteArray("fam3") << 37 << 1 << word << 1
                                 << QByteArray(STX + QByteArray("0101ER01") + ETX) << UDRuntime::Error(2, -4);
    QTest::newRow("FA-M3 short") << QByteArray("fam3") << 37 << 1 << word << 2
                                 << QByteArray(STX + QByteArray("0101OK1234") + ETX) << UDRuntime::Error(2, -4);
    // Length, station and "OK" are all right; the G among the digits is the sole fault.
    QTest::newRow("FA-M3 TCP not hex") << QByteArray("fam3tcp") << 37 << 1 << word << 1
                                       << QByteArray("11OK12G4\r\n") << UDRuntime::Error(2, -4);
}

void tst_SmallSerialFrames::readFaults()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, tagError);

    start(model, 2);
    UDRuntime::TagNode *tag = addRowTag();
    // Taken before the exchange, so the last check can show that a refused answer left no partial
    // data in the tag.
    const QByteArray before = tag->readDataCopy();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Two resends allow three attempts at most, so three copies make sure a retry meets the same
    // bad answer and not a silent line, which could end in another error.
    for (int i = 0; i < 3; ++i)
        m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(tag->readError, tagError);
    QCOMPARE(tag->readDataCopy(), before);
}

void tst_SmallSerialFrames::masterKByteOrders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("byteOrder");
    QTest::addColumn<int>("wordsPerFrame");
    QTest::addColumn<QByteArray>("value");   // the tag's bytes
    QTest::addColumn<QByteArray>("held");    // the controller's bytes as the frames carry them

    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    // Order 0 leaves the bytes alone, 1 swaps the two bytes of each word and 2 swaps the two words
    // of a 32-bit value: 78 56 34 12 becomes 56 78 12 34 or 34 12 78 56.
    QTest::newRow("word as held") << word << 1 << 0 << 0 << hex("3412") << QByteArray("3412");
    QTest::newRow("word, bytes swapped") << word << 1 << 1 << 0 << hex("3412") << QByteArray("1234");
    QTest::newRow("dword as held") << dword << 1 << 0 << 0 << hex("78563412") << QByteArray("78563412");
    QTest::newRow("dword, bytes swapped") << dword << 1 << 1 << 0 << hex("78563412") << QByteArray("56781234");
    QTest::newRow("dword, words swapped") << dword << 1 << 2 << 0 << hex("78563412") << QByteArray("34127856");
    QTest::newRow("float 1.5, words swapped") << int(TagType_Float) << 1 << 2 << 0 << hex("0000c03f")
                                              << QByteArray("C03F0000");
    QTest::newRow("two dwords, words swapped") << dword << 2 << 2 << 0 << hex("78563412 44332211")
                                               << QByteArray("3412785622114433");
    // Here a 32-bit value arrives in two frames, so its words can only be swapped once both are
    // in. In the next row the cut after three words falls inside the second value.
    QTest::newRow("dword, words swapped, a word a frame") << dword << 1 << 2 << 1 << hex("78563412")
                                                          << QByteArray("34127856");
    QTest::newRow("two dwords, words swapped, 3 words a frame") << dword << 2 << 2 << 3 << hex("78563412 44332211")
                                                                << QByteArray("3412785622114433");
}

// A tag reads the value the controller holds in the tag's byte order, once
// reordered, and writing that value back sends the bytes the controller held.
void tst_SmallSerialFrames::masterKByteOrders()
{
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, byteOrder);
    QFETCH(int, wordsPerFrame);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, held);

    start("masterk");
    // Zero keeps the device's own limit. The property set here is for reads; the write frames are
    // cut by their own rule.
    if (wordsPerFrame > 0)
        m_device->setProperty("readCount", wordsPerFrame);
    UDRuntime::TagNode *tag = m_stand.addTag(39, 0x12, TagDataType(type), count);
    tag->byteOrder = byteOrder;
    UDRuntime::CMDContainer *read = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(read);
    // Counted in hex digits, four to a word. With three words a frame a chunk is 12 digits, and
    // the 16 held digits make two answers; the rounded-up division below expects the same number
    // of frames.
    const int chunk = 4 * (wordsPerFrame > 0 ? wordsPerFrame : 500);
    for (int at = 0; at < held.size(); at += chunk)
        m_line->queueAnswer(masterK('r', held.mid(at, chunk)));
    QVERIFY(m_device->handleCmd(*read));
    QCOMPARE(read->cmdCount(), (held.size() + chunk - 1) / chunk);
    QCOMPARE(tag->readError, UDRuntime::Error());
    // Only the first value.size() bytes are compared, so a longer tag buffer does not matter.
    QCOMPARE(tag->readDataCopy().left(value.size()).toHex(' '), value.toHex(' '));

    // Write frames are cut at whole 4-byte groups, so each frame reorders its
    // own bytes and together they carry exactly what the controller held.
    UDRuntime::CMDContainer *write = planWrite(*m_device, *tag, value);
    QVERIFY(write);
    QByteArray sent;
    for (int i = 0; i < write->cmdCount(); ++i) {
        const QByteArray frame = frameBytes(write->cmdAt(i));
        // Strips STX in front and two sum digits plus ETX behind. The sum is then rebuilt from
        // this text alone, since Master-K requests leave STX out.
        const QByteArray text = frame.mid(1, frame.size() - 4);
        QCOMPARE(frame, QByteArray(STX + text + hex2(sum(text)) + ETX));
        // Ten characters of header come before the data, and eight digits are four bytes. The last
        // frame is exempt, as a single word has just four digits.
        QVERIFY2(i + 1 == write->cmdCount() || (text.size() - 10) % 8 == 0, text.constData());
        sent += text.mid(10);
    }
    QCOMPARE(frameBytes(write->cmdAt(0)).mid(1, 6), QByteArray("wM1200"));
    // Joined across the frames, the written digits must equal those the read answers supplied,
    // which shows that writing undoes the reordering done by reading.
    QCOMPARE(sent, held);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(tst_SmallSerialFrames)
#include "tst_SmallSerialFrames.moc"

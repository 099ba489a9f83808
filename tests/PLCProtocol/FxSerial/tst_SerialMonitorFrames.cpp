// The serial devices of the monitor-protocol family (G1M, G2M, G3M, FX1N,
// FX2N, FX3U) and the FX5U's 4C frames through the real engine on a scripted
// line: requests written out from the frame tables, answers decoded into the
// tags, and what line damage, refusals and silence leave behind.
#include "ErrorToString.h"
#include "ProtocolFX1N.h"
#include "ProtocolFX2N.h"
#include "ProtocolFX3U.h"
#include "ProtocolFX5U.h"
#include "ProtocolMonitorG1M.h"
#include "ProtocolMonitorG2M.h"
#include "ProtocolMonitorG3M.h"

#include "ProtocolTestFixture.h"

#include <QtTest>


namespace {

// A char added to a string literal is pointer arithmetic in C++, so the rows below wrap the
// literal in QByteArray before they join one of these characters to it.
const char STX = '\x02';
const char ETX = '\x03';
const char ENQ = '\x05';
const char ACK = '\x06';
const char NAK = '\x15';

// The sum runs modulo 256 and is written as two upper-case hex digits. For "70305" and ETX the
// bytes add up to 0x102, the carry is dropped and the result is "02"; without the justification it
// would be the single digit "2".
QByteArray sumOf(const QByteArray &text)
{
    quint8 s = 0;
    for (const char c : text)
        s = quint8(s + quint8(c));
    return QByteArray::number(s, 16).rightJustified(2, '0').toUpper();
}

// STX, text, ETX and the sum of text and ETX.
QByteArray framed(const QByteArray &text)
{
    // STX stays outside the sum. A frame around n data bytes comes to 2n + 4 characters in an
    // answer, which is where the answer lengths in the rows below come from.
    return STX + text + ETX + sumOf(text + ETX);
}

// The FX5U's request: ENQ, text, sum.
QByteArray enquiry(const QByteArray &text)
{
    // There is no ETX here, neither in the frame nor in the sum, and ENQ itself is not summed.
    return ENQ + text + sumOf(text);
}

// The FX5U's read answer: STX, the echo, data, ETX, sum.
QByteArray fx5uData(const QByteArray &data, const QByteArray &station = "00")
{
    // The ten characters before the data repeat the start of the request, so an answer is 14
    // characters plus the data: ten words give 40 + 14 = 54. The default station "00" matches the
    // stationNum 0 that start() sets; another value makes a well-formed answer from a foreign
    // station.
    const QByteArray text = "F9" + station + "00FF00" + data + ETX;
    return STX + text + sumOf(text);
}

// Maps the model column of the data tables to a device. Names are compared exactly, and one that
// matches none of the branches yields the FX5U.
std::unique_ptr<UDRuntime::CommunicationDevice> makeSerialDevice(const QByteArray &model)
{
    if (model == "g1m")
        return std::make_unique<ProtocolMonitorG1M>(1);
    if (model == "g2m")
        return std::make_unique<ProtocolMonitorG2M>(1);
    if (model == "g3m")
        return std::make_unique<ProtocolMonitorG3M>(1);
    if (model == "fx1n")
        return std::make_unique<ProtocolFX1N>(1);
    if (model == "fx2n")
        return std::make_unique<ProtocolFX2N>(1);
    if (model == "fx3u")
        return std::make_unique<ProtocolFX3U>(1);
    return std::make_unique<ProtocolFX5U>(1);
}

} // namespace

// Each test starts a device on the fixture's scripted line, adds tags to m_stand and lets the
// device plan a container of commands. The frame tests stop there and compare the planned bytes;
// the others queue answers on m_line, run handleCmd() and look at the tags, the requests sent and
// the errors the manager collected. The device has to be started before anything is planned, and
// answers have to be queued before handleCmd().
class tst_SerialMonitorFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    // The manager is installed once for the whole run, while devices and tags are set up anew by
    // each test.
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    // QtTest calls this after every data row, also when a QVERIFY has left the test early, so one
    // row's device and tags do not reach the next.
    void cleanup() { endTest(); }

    void readFrames_data();
    void readFrames();
    void writeFrames_data();
    void writeFrames();
    void shortWriteDataIsPadded();
    void framesFitTheCountField_data();
    void framesFitTheCountField();
    void inputsOfTheGSeriesAreNotWritten();
    void reads_data();
    void reads();
    void severalBitsGoOutOneByOne_data();
    void severalBitsGoOutOneByOne();
    void refusedAnswers_data();
    void refusedAnswers();
    void silenceSendsEnq();
    void longBitWritesArePlanned_data();
    void longBitWritesArePlanned();
    void fx5uWriteNeedsAckAndItsEcho_data();
    void fx5uWriteNeedsAckAndItsEcho();

private:
    // With the default of no resends a request gets a single attempt, so a bad answer shows at
    // once. Tests of the retry behaviour pass their own count, and the short timeout keeps the
    // silent cases quick.
    void start(const QByteArray &model, int resend = 0)
    {
        startTest(makeSerialDevice(model), { { "stationNum", 0 }, { "resendCounts", resend }, { "timeout", 50 } });
    }
};

void tst_SerialMonitorFrames::readFrames_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    const int word = TagType_UInt16;
    const int bit = TagType_Bit;
    // Word addresses become byte offsets: word 10 is 20 bytes, or 0x14, on top of 0x4000, giving
    // "4014". The count is in bytes, so three words ask for "06". The answer carries 12 digits and
    // 4 framing characters, 16 in all.
    QTest::newRow("G3M words") << QByteArray("g3m") << 41 << 10 << word << 3
                               << QByteArray(STX + QByteArray("E00401406") + ETX + "D7") << 16;
    // Bits are fetched in whole 16-bit words: 20 bits need two words, so the count is 4 bytes and
    // not 3. The next row sits exactly on the boundary, where 16 bits still take only 2 bytes.
    QTest::newRow("G1M 20 bits") << QByteArray("g1m") << 34 << 0 << bit << 20 << framed("E00028004") << 12;
    QTest::newRow("G1M 16 bits") << QByteArray("g1m") << 34 << 0 << bit << 16 << framed("E00028002") << 8;
    QTest::newRow("G3M area 46 variant") << QByteArray("g3m") << 46 << 5 << word << 1 << framed("E06000A02") << 8;
    // The FX1N uses a shorter form here: "0", the address 0x1000 + 2 * 10 and the byte count 08.
    // Its outputs in the next row go out with the "E06" form instead, so one device has to choose
    // between two forms by area.
    QTest::newRow("FX1N words") << QByteArray("fx1n") << 40 << 10 << word << 4
                                << QByteArray(STX + QByteArray("0101408") + ETX + "61") << 20;
    QTest::newRow("FX1N outputs") << QByteArray("fx1n") << 32 << 0 << bit << 16 << framed("E0600A002") << 8;
    QTest::newRow("FX1N 20 bits") << QByteArray("fx1n") << 34 << 0 << bit << 20 << framed("0028004") << 12;
    QTest::newRow("FX2N words") << QByteArray("fx2n") << 40 << 0 << word << 2 << framed("E00400004") << 12;
    QTest::newRow("FX3U area 45") << QByteArray("fx3u") << 45 << 2 << word << 1 << framed("E06000402") << 8;
    QTest::newRow("FX3U area 47 any address") << QByteArray("fx3u") << 47 << 9 << word << 1
                                              << framed("E000F6C02") << 8;
    // The device number is decimal and the number of points is hex: D100 is "000100", ten words
    // are "000A". Each word returns as four digits.
    QTest::newRow("FX5U D100 x 10") << QByteArray("fx5u") << 49 << 100 << word << 10
                                    << enquiry("F90000FF0004010000D*000100000A") << 54;
    // Address 16 is written in octal as "000020". The five bits fit one 16-point unit, so the
    // count is 1 and the answer has the length of a single word.
    QTest::newRow("FX5U inputs in octal") << QByteArray("fx5u") << 33 << 16 << bit << 5
                                          << enquiry("F90000FF0004010000X*0000200001") << 18;
    QTest::newRow("FX5U hex device") << QByteArray("fx5u") << 52 << 0x1F << word << 1
                                     << enquiry("F90000FF0004010000W*00001F0001") << 18;
    // Double words use another command, with the counts ahead of the device name: "00" words and
    // "01" double words. The answer is 14 characters plus 8 digits.
    QTest::newRow("FX5U double word") << QByteArray("fx5u") << 55 << 2 << int(TagType_UInt32) << 1
                                      << enquiry("F90000FF00040300000001LN000002") << 22;
}

void tst_SerialMonitorFrames::readFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    // Nothing is sent here: the request and the expected answer length are both fixed once the
    // read is planned.
    start(model);
    addRowTag();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Every row is small enough for one command, so a second one would mean the planning had split
    // the request needlessly.
    QCOMPARE(c->cmdCount(), 1);
    QCOMPARE(frameBytes(c->cmdAt(0)), frame);
    QCOMPARE(c->cmdAt(0)->ackLen(), answerLength);
}

void tst_SerialMonitorFrames::writeFrames_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    // QtTest checks each value streamed into a row against the type of its column, so the enum
    // values are turned into int first.
    const int word = TagType_UInt16;
    const int bit = TagType_Bit;
    const QByteArray on("\x01", 1);
    // The explicit length is needed: without it the zero byte would end the string and the value
    // would be empty.
    const QByteArray off("\x00", 1);
    // In bit requests the address goes out low byte first: 0x0D23, which is 0x0C00 + 0x123, is
    // sent as "230D". Word requests keep the high byte first, as in "4002" below. "E7" switches a
    // bit on and "E8" switches it off.
    QTest::newRow("G2M bit on") << QByteArray("g2m") << 32 << 0x123 << bit << on
                                << QByteArray(STX + QByteArray("E7230D") + ETX + "58") << 1;
    QTest::newRow("G3M bit off") << QByteArray("g3m") << 34 << 1 << bit << off << framed("E80167") << 1;
    // The data digits keep the byte order of the tag's memory, so the bytes 34 12 are sent as
    // "3412". The monitor family confirms a write with a lone ACK, hence the answer length of 1.
    QTest::newRow("G1M word") << QByteArray("g1m") << 41 << 1 << word << hex("3412") << framed("E104002023412") << 1;
    // The FX1N has single digits for the same two actions, "7" for on and "8" for off, again with
    // the low address byte first: 0x0503 becomes "0305".
    QTest::newRow("FX1N force on") << QByteArray("fx1n") << 32 << 3 << bit << on
                                   << QByteArray(STX + QByteArray("70305") + ETX + "02") << 1;
    QTest::newRow("FX1N force off") << QByteArray("fx1n") << 34 << 2 << bit << off << framed("80200") << 1;
    QTest::newRow("FX1N word") << QByteArray("fx1n") << 40 << 0 << word << hex("3412") << framed("11000023412") << 1;
    QTest::newRow("FX3U area 45 variant") << QByteArray("fx3u") << 45 << 0 << word << hex("0100")
                                          << framed("E160000020100") << 1;
    QTest::newRow("FX2N input bit") << QByteArray("fx2n") << 33 << 1 << bit << on << framed("E70112") << 1;
    // Address 8 is octal "000010", followed by one point and a single digit for its state. The
    // answer is ACK and the ten-character echo, 11 bytes without a sum.
    QTest::newRow("FX5U input bit") << QByteArray("fx5u") << 33 << 8 << bit << on
                                    << QByteArray(ENQ + QByteArray("F90000FF0014010001X*00001000011") + "47") << 11;
    // The FX5U wants the high byte first, so the bytes 34 12 of the tag go out as "1234". The
    // double word below is turned round as a whole, from 78 56 34 12 to "12345678".
    QTest::newRow("FX5U D100") << QByteArray("fx5u") << 49 << 100 << word << hex("3412")
                               << enquiry("F90000FF0014010000D*00010000011234") << 11;
    QTest::newRow("FX5U double word") << QByteArray("fx5u") << 55 << 0 << int(TagType_UInt32) << hex("78563412")
                                      << enquiry("F90000FF00140200000001LN00000012345678") << 11;
}

void tst_SerialMonitorFrames::writeFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    start(model);
    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, value);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    QCOMPARE(frameBytes(c->cmdAt(0)), frame);
    QCOMPARE(c->cmdAt(0)->ackLen(), answerLength);
}

// Packs the planned two-word write again with only three bytes. The count field must stay at 4, so
// the missing byte is filled with zero; a frame with fewer digits than its count announces would
// be malformed.
void tst_SerialMonitorFrames::shortWriteDataIsPadded()
{
    start("g3m");
    UDRuntime::TagNode *tag = m_stand.addTag(41, 0, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("AABBCCDD"));
    QVERIFY(c);
    // packCmd() is called through BlockFrameDevice, so the cast holds only for models derived from
    // that class, as the G3M is here.
    auto *device = static_cast<UDRuntime::BlockFrameDevice *>(m_device.get());
    const QByteArray three = hex("AABBCC");
    QVERIFY(device->packCmd(c->cmdAt(0), three.constData(), three.size(), false));
    QVERIFY(frameBytes(c->cmdAt(0)).startsWith(STX + QByteArray("E10400004AABBCC00") + ETX));
}

void tst_SerialMonitorFrames::framesFitTheCountField_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frames");

    // The default readCount of 140 words would ask for 280 bytes in a one-byte field.
    QTest::newRow("G3M 140 words") << QByteArray("g3m") << 41 << int(TagType_UInt16) << 140 << 2;
    // 200 words are 400 bytes, more than the 255 that two hex digits can express, so the read
    // takes two frames.
    QTest::newRow("FX1N 200 words") << QByteArray("fx1n") << 40 << int(TagType_UInt16) << 200 << 2;
    QTest::newRow("G1M 2240 bits") << QByteArray("g1m") << 35 << int(TagType_Bit) << 2240 << 2;
    // The FX5U counts bits in units of 16 points: 2240 bits are 140 units and fit one frame, while
    // the G1M needs 280 bytes and therefore two.
    QTest::newRow("FX5U 2240 bits") << QByteArray("fx5u") << 34 << int(TagType_Bit) << 2240 << 1;
    // A limit of 255 points alone would allow two frames. Pieces of at most 140 words give the
    // three expected here: 140, 140 and 20.
    QTest::newRow("FX5U 300 words") << QByteArray("fx5u") << 49 << int(TagType_UInt16) << 300 << 3;
}

void tst_SerialMonitorFrames::framesFitTheCountField()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, frames);

    start(model);
    m_stand.addTag(area, 0, TagDataType(type), count);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), frames);
    int asked = 0;
    for (int i = 0; i < c->cmdCount(); ++i) {
        // The FX5U field starts at 27: ENQ, 10 characters of header, 8 of command, 2 of device
        // name and 6 of device number come before it. In the other frames the two digits stand
        // just ahead of ETX and the sum, five characters from the end.
        const QByteArray frame = frameBytes(c->cmdAt(i));
        // The count field: 2 hex digits of bytes, or 4 of FX5U points (at most 255).
        const int field = model == "fx5u" ? frame.mid(27, 4).toInt(nullptr, 16) : frame.mid(frame.size() - 5, 2)
                                                                                       .toInt(nullptr, 16);
        // toInt() returns 0 for text that is no number, so the lower bound also catches a field
        // read from the wrong place.
        QVERIFY2(field > 0 && field <= 255, frame.constData());
        asked += field;
    }
    // The fields of all frames together must cover the tag exactly. The divisions leave no
    // remainder because the bit counts in the rows are multiples of 16: 2240 bits are 140 units or
    // 280 bytes.
    const int expected = model == "fx5u" ? (type == TagType_Bit ? count / 16 : count)
                                          : (type == TagType_Bit ? count / 8 : 2 * count);
    QCOMPARE(asked, expected);
}

// Area 33 has no write request on the G1M, so the planning itself has to fail and return no
// container. The FX2N and the FX5U do write this area, as the rows of writeFrames_data() show.
void tst_SerialMonitorFrames::inputsOfTheGSeriesAreNotWritten()
{
    start("g1m");
    UDRuntime::TagNode *tag = m_stand.addTag(33, 0, TagType_Bit, 1);
    QVERIFY(!planWrite(*m_device, *tag, QByteArray("\x01", 1)));
}

void tst_SerialMonitorFrames::reads_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("G3M words") << QByteArray("g3m") << 41 << 0 << int(TagType_UInt16) << 2 << framed("34127856")
                               << hex("3412 7856");
    // The first byte is 0x08, in which only bit 3 is set, and bit 3 is the one the tag asks for.
    QTest::newRow("FX1N bit") << QByteArray("fx1n") << 34 << 3 << int(TagType_Bit) << 1 << framed("0800")
                              << hex("01");
    QTest::newRow("FX3U double word") << QByteArray("fx3u") << 43 << 200 << int(TagType_UInt32) << 1
                                      << framed("78563412") << hex("78563412");
    // Each word arrives high byte first and is swapped on its own, so "12345678" becomes 34 12 78
    // 56. The same digits read as a double word, in the last row, become 78 56 34 12.
    QTest::newRow("FX5U words") << QByteArray("fx5u") << 49 << 0 << int(TagType_UInt16) << 2
                                << fx5uData("12345678") << hex("3412 7856");
    // The read starts at the 16-point boundary below the tag, so bit 17 is bit 1 of the word at
    // 16, and 0x0002 has exactly that bit set.
    QTest::newRow("FX5U bit of a word") << QByteArray("fx5u") << 34 << 17 << int(TagType_Bit) << 1
                                        << fx5uData("0002") << hex("01");
    QTest::newRow("FX5U double word") << QByteArray("fx5u") << 55 << 0 << int(TagType_UInt32) << 1
                                      << fx5uData("12345678") << hex("78563412");
}

void tst_SerialMonitorFrames::reads()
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

void tst_SerialMonitorFrames::severalBitsGoOutOneByOne_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QByteArray>("second");

    // The second request is the one for bit 1, the only bit of the value that is off, so it shows
    // both the address moving on and the "off" form.
    QTest::newRow("G3M") << QByteArray("g3m") << QByteArray(1, ACK) << framed("E80167");
    QTest::newRow("FX1N") << QByteArray("fx1n") << QByteArray(1, ACK) << framed("80100");
    QTest::newRow("FX5U") << QByteArray("fx5u") << QByteArray(ACK + QByteArray("F90000FF00"))
                          << enquiry("F90000FF0014010001M*00000100010");
}

void tst_SerialMonitorFrames::severalBitsGoOutOneByOne()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, ack);
    QFETCH(QByteArray, second);

    start(model);
    UDRuntime::TagNode *tag = m_stand.addTag(34, 0, TagType_Bit, 3);
    // 0x05 is binary 101: bits 0 and 2 are switched on and bit 1 off.
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("05"));
    QVERIFY(c);
    // Each bit is a request with its own confirmation, so three answers are needed although the
    // container is handled once.
    for (int i = 0; i < 3; ++i)
        m_line->queueAnswer(ack);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 3);
    QCOMPARE(m_line->requests().at(1), second);
    QCOMPARE(tag->writeError, UDRuntime::Error());
}

void tst_SerialMonitorFrames::refusedAnswers_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("requests");
    QTest::addColumn<UDRuntime::Error>("deviceError");
    QTest::addColumn<UDRuntime::Error>("tagError");

    // The device reports this error when its attempts are used up, while the tag keeps the reason
    // the last answer was rejected for.
    const UDRuntime::Error usedUp(1, 0x10004);
    QByteArray badSum = framed("3412");
    // Replaces the last digit of the sum by a different one that is still valid hex: "CD" becomes
    // "C0". Only the comparison of the sums can fail then, not the reading of the digits.
    badSum[badSum.size() - 1] = badSum.at(badSum.size() - 1) == '0' ? '1' : '0';
    // A NAK is a definite reply, so it is not retried: one request, and the same error on the
    // device and the tag. The damaged answers below cost all three attempts.
    QTest::newRow("NAK") << QByteArray("g3m") << QByteArray(1, NAK) << 1 << UDRuntime::Error(2, 21)
                         << UDRuntime::Error(2, 21);
    QTest::newRow("bad sum") << QByteArray("g3m") << badSum << 3 << usedUp << UDRuntime::Error(2, 16);
    // The sum is worked out with the "X" in place of ETX, so it is correct, and the error has to
    // come from the missing ETX.
    QTest::newRow("no ETX") << QByteArray("fx1n") << QByteArray(STX + QByteArray("3412X") + sumOf("3412X")) << 3
                            << usedUp << UDRuntime::Error(2, 17);
    // The frame and its sum are intact; the answer is rejected only because its data digits are
    // not upper case.
    QTest::newRow("lower-case hex") << QByteArray("fx2n") << framed("ab12") << 3 << usedUp << UDRuntime::Error(2, 17);
    QTest::newRow("FX5U wrong station") << QByteArray("fx5u") << fx5uData("1234", "01") << 3 << usedUp
                                        << UDRuntime::Error(2, 17);
    QTest::newRow("FX5U short") << QByteArray("fx5u") << QByteArray(STX + QByteArray("F900")) << 3 << usedUp
                                << UDRuntime::Error(2, 17);
    QTest::newRow("FX5U NAK") << QByteArray("fx5u") << QByteArray(NAK + QByteArray("F90000FF007140")) << 1
                              << UDRuntime::Error(2, 21) << UDRuntime::Error(2, 21);
}

void tst_SerialMonitorFrames::refusedAnswers()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(int, requests);
    QFETCH(UDRuntime::Error, deviceError);
    QFETCH(UDRuntime::Error, tagError);

    // Two resends make three attempts, which is the number of requests the retried rows expect.
    start(model, 2);
    UDRuntime::TagNode *tag = m_stand.addTag(model == "g3m" ? 41 : (model == "fx5u" ? 49 : 40), 0, TagType_UInt16, 1);
    // Gives the tag a known value that is neither zero nor part of an answer, so any byte written
    // by a rejected answer would be seen.
    const QByteArray before = hex("a1a2");
    tag->setReadData(before.constData(), before.size());
    // A cyclic read: its tags keep the device's own error.
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // One answer per possible attempt; after a NAK the other two stay unused.
    for (int i = 0; i < 3; ++i)
        m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), requests);
    QCOMPARE(m_manager->deviceErrors().last(), deviceError);
    QCOMPARE(tag->readError, tagError);
    QCOMPARE(tag->readDataCopy(), before);
}

// With nothing queued, both attempts run into the timeout, and each is followed by a lone ENQ
// before the engine goes on. One resend therefore gives four transmissions, not two.
void tst_SerialMonitorFrames::silenceSendsEnq()
{
    start("g3m", 1);
    m_stand.addTag(41, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    QVERIFY(!m_device->handleCmd(*c));
    const QByteArray request = frameBytes(c->cmdAt(0));
    QCOMPARE(m_line->requests(), (QList<QByteArray>{ request, QByteArray(1, ENQ), request, QByteArray(1, ENQ) }));
    QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, 0x10004));
}

void tst_SerialMonitorFrames::longBitWritesArePlanned_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("requestSize");

    // The size of a single bit request, frame characters included: STX, 6 characters, ETX and sum
    // are 10 for the G3M, one less for the FX1N. The FX5U has ENQ, 31 characters and the sum, 34.
    QTest::newRow("G3M") << QByteArray("g3m") << 10;
    QTest::newRow("FX1N") << QByteArray("fx1n") << 9;
    QTest::newRow("FX5U") << QByteArray("fx5u") << 34;
}

void tst_SerialMonitorFrames::longBitWritesArePlanned()
{
    QFETCH(QByteArray, model);
    QFETCH(int, requestSize);

    // 3000 bits: more than one frame of the engine, every bit a request of its own.
    start(model);
    UDRuntime::TagNode *tag = m_stand.addTag(34, 0, TagType_Bit, 3000);
    // 375 bytes hold exactly 3000 bits, and 0x55 makes them alternate between on and off, so both
    // request forms occur.
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, QByteArray(375, '\x55'));
    QVERIFY(c);
    int bytes = 0;
    // How the requests are spread over the commands is left open; only the total counts. For the
    // G3M that is 30000 bytes, so a bit lost or sent twice at a split would change it.
    for (int i = 0; i < c->cmdCount(); ++i)
        bytes += c->cmdAt(i)->sendDataSize();
    QCOMPARE(bytes, 3000 * requestSize);
}

void tst_SerialMonitorFrames::fx5uWriteNeedsAckAndItsEcho_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("written");

    // The three rows after this one each break one condition: the station in the echo, the leading
    // ACK, and the length of 11 bytes.
    QTest::newRow("ACK with the echo") << QByteArray(ACK + QByteArray("F90000FF00")) << true;
    QTest::newRow("another station") << QByteArray(ACK + QByteArray("F90100FF00")) << false;
    QTest::newRow("not ACK") << QByteArray(STX + QByteArray("F90000FF00")) << false;
    QTest::newRow("short") << QByteArray(ACK + QByteArray("F900")) << false;
}

void tst_SerialMonitorFrames::fx5uWriteNeedsAckAndItsEcho()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, written);

    start("fx5u");
    UDRuntime::TagNode *tag = m_stand.addTag(49, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("3412"));
    QVERIFY(c);
    m_line->queueAnswer(answer);
    // The return value and the tag's error must agree: a rejected confirmation has to leave an
    // error on the tag as well.
    QCOMPARE(m_device->handleCmd(*c), written);
    QCOMPARE(tag->writeError == UDRuntime::Error(), written);
}

// Runs the tests under a QCoreApplication, without a GUI. The moc include below is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SerialMonitorFrames)
#include "tst_SerialMonitorFrames.moc"

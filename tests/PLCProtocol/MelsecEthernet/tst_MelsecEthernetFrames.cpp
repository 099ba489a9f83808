// The MELSEC-Q/L and FX5U Ethernet devices through the real engine on a
// scripted link: requests against frames written out from the 3E layout,
// answers into the tags, and refusals, damaged answers and silence as the
// errors the connection sees.
#include "ErrorToString.h"
#include "ProtocolFX5UTcpASCII.h"
#include "ProtocolFX5UTcpBinary.h"
#include "ProtocolMelSecAscll.h"
#include "ProtocolMelSecTcp.h"

#include "ProtocolTestFixture.h"

#include <QtTest>


namespace {

// Maps the model name of a data row to its device. Names are compared exactly and the last return
// takes whatever is left, so "fx5u-binary" is not checked and a name misspelt in a row would also
// be tested as the FX5U binary device.
std::unique_ptr<UDRuntime::CommunicationDevice> makeEthernetDevice(const QByteArray &model)
{
    if (model == "melsec")
        return std::make_unique<ProtocolMelSecTcp>(1);
    if (model == "melsec-ascii")
        return std::make_unique<ProtocolMelSecAscll>(1);
    if (model == "fx5u-ascii")
        return std::make_unique<ProtocolFX5UTcpASCII>(1);
    return std::make_unique<ProtocolFX5UTcpBinary>(1);
}

// Decides how frames are compared: the ASCII models send readable text, the others raw bytes that
// the rows write as hex text.
bool isText(const QByteArray &model)
{
    return model.endsWith("ascii");
}

// A binary 3E answer from PC 255 with `data` behind end code 0.
QByteArray binaryAnswer(const char *data)
{
    // The length field counts the two end code bytes as well as the data and goes low byte first.
    // For "3412 7856" it is 4 + 2 = 6, sent as 06 00.
    const QByteArray bytes = hex(data);
    const int length = bytes.size() + 2;
    return hex("D0 00 00 FF FF 03 00") + char(length & 0xFF) + char(length >> 8) + hex("00 00") + bytes;
}

// The text form of the same answer. Here the length counts characters, the four of the end code
// included, as four upper-case hex digits: "12345678" gives 8 + 4 = 12, so "000C". A row for a
// refusal passes its own `end` and usually no data, which gives "0004".
QByteArray textAnswer(const QByteArray &data, const QByteArray &end = "0000")
{
    return "D00000FF03FF00" + QByteArray::number(data.size() + 4, 16).rightJustified(4, '0').toUpper() + end + data;
}

// A link that hands an answer out a few bytes a read, as TCP may.
class PieceLine : public ScriptedLine
{
public:
    // Capping the size asked for is enough to split an answer; the rest stays with ScriptedLine
    // for the next read.
    int read(void *buffer, int size) override { return ScriptedLine::read(buffer, std::min(size, 5)); }
};

} // namespace

// QtTest runs a test once per row of the _data function with the same name, so the two must agree
// on column names and types. QObject has to stay the first base for moc. The fixture is a private
// base that supplies m_device, m_line, m_stand and m_manager.
class tst_MelsecEthernetFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    // QtTest calls this after every row, also when a failed check has left the test early, so each
    // startTest() is matched by an endTest().
    void cleanup() { endTest(); }

    void readFrames_data();
    void readFrames();
    void writeFrames_data();
    void writeFrames();
    void reads_data();
    void reads();
    void refusedAnswers_data();
    void refusedAnswers();
    void splitAnswerIsTaken();

private:
    // With no resends by default, a single bad answer or silence settles the outcome, and the
    // short time-out keeps the silent row quick.
    void start(const QByteArray &model, int resend = 0)
    {
        startTest(makeEthernetDevice(model), { { "stationNum", 0 }, { "resendCounts", resend }, { "timeout", 50 } });
    }
};

void tst_MelsecEthernetFrames::readFrames_data()
{
    // These columns come first, so each row starts with model, area, address, type and count, in
    // that order; addRowTag() later builds the tag from them.
    addTagColumns();
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerLength");

    const int word = TagType_UInt16;
    const int bit = TagType_Bit;
    // Length 0C 00 counts what follows it: timer 2, command 2, subcommand 2, address 3, device
    // code 1 and count 2, together 12 bytes. The answer is 11 bytes up to the end code plus 10
    // words of 2, hence 31.
    QTest::newRow("MELSEC binary D100 x 10") << QByteArray("melsec") << 47 << 100 << word << 10
        << QByteArray("50 00 00 FF FF 03 00 0C 00 28 00 01 04 00 00 64 00 00 A8 0A 00") << 31;
    // The same request in characters: the length is 0018, 24 characters, and the D address is
    // written in decimal. The count is expected in lower case, "000a". The answer is 22 characters
    // of head plus 10 words of 4, hence 62.
    QTest::newRow("MELSEC ASCII D100 x 10") << QByteArray("melsec-ascii") << 47 << 100 << word << 10
        << QByteArray("500000FF03FF000018002804010000D*000100000a") << 62;
    // Bits are fetched in word units, so 20 bits need 2 words and the answer is 11 + 4 = 15 bytes.
    QTest::newRow("MELSEC M0 x 20 bits in words") << QByteArray("melsec") << 34 << 0 << bit << 20
        << QByteArray("50 00 00 FF FF 03 00 0C 00 28 00 01 04 00 00 00 00 00 90 02 00") << 15;
    // X numbers go out in octal: 16 becomes "000020". Five bits fit one word, so the answer is 22
    // + 4 = 26 characters. The insert supplies one zero of the head, which then reads 5000, 00,
    // 00, 03FF, 00.
    QTest::newRow("FX5U ASCII X16 x 5 in octal") << QByteArray("fx5u-ascii") << 33 << 16 << bit << 5
        << QByteArray("500000003FF000018001004010000X*0000200001").insert(6, "0") << 26;
    // The word read starts at a multiple of 16: 35 lies in the word from M32, as its bit 3.
    QTest::newRow("FX5U ASCII M35 in the word at M32") << QByteArray("fx5u-ascii") << 34 << 35 << bit << 1
        << QByteArray("50000000" "03FF000018001004010000M*0000320001") << 26;
    // The 32-bit LZ goes through command 0403, whose "00" and "01" ask for no words and one double
    // word. The value adds 8 characters to the head of 22.
    QTest::newRow("FX5U ASCII LZ random read") << QByteArray("fx5u-ascii") << 59 << 1 << int(TagType_UInt32) << 1
        << QByteArray("50000000" "03FF0000180010040300000001LZ000001") << 30;
    QTest::newRow("FX5U binary D100 x 10") << QByteArray("fx5u-binary") << 49 << 100 << word << 10
        << QByteArray("50 00 00 FF FF 03 00 0C 00 10 00 01 04 00 00 64 00 00 A8 0A 00") << 31;
    // Unlike the MELSEC device, this one reads in bit units (subcommand 01 00). The 3 bits are
    // asked for as 16 points, and at two points a byte the answer is 11 + 8 = 19 bytes.
    QTest::newRow("FX5U binary bits") << QByteArray("fx5u-binary") << 34 << 0 << bit << 3
        << QByteArray("50 00 00 FF FF 03 00 0C 00 10 00 01 04 01 00 00 00 00 90 10 00") << 19;
    QTest::newRow("FX5U binary LN") << QByteArray("fx5u-binary") << 55 << 2 << int(TagType_UInt32) << 1
        << QByteArray("50 00 00 FF FF 03 00 0C 00 10 00 03 04 00 00 00 01 02 00 00 56") << 15;
}

void tst_MelsecEthernetFrames::readFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, frame);
    QFETCH(int, answerLength);

    start(model);
    addRowTag();
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    // Binary frames are compared as spaced hex, so a failure prints readable bytes.
    if (isText(model))
        QCOMPARE(frameBytes(c->cmdAt(0)), frame);
    else
        QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex(frame).toHex(' '));
    QCOMPARE(c->cmdAt(0)->ackLen(), answerLength);
}

void tst_MelsecEthernetFrames::writeFrames_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");

    const int word = TagType_UInt16;
    // Four data bytes raise the length from 12 to 16 (10 00); the tag's bytes go out unchanged,
    // low byte first.
    QTest::newRow("MELSEC binary D100") << QByteArray("melsec") << 47 << 100 << word << 2 << hex("3412 7856")
        << QByteArray("50 00 00 FF FF 03 00 10 00 28 00 01 14 00 00 64 00 00 A8 02 00 34 12 78 56");
    // In text a word is written high digit first, so the tag bytes 34 12 become "1234".
    QTest::newRow("MELSEC ASCII R5") << QByteArray("melsec-ascii") << 50 << 5 << word << 1 << hex("3412")
        << QByteArray("500000FF03FF00001C002814010000R*0000050001" "1234");
    // A bit write packs two points a byte, the first in the high half. Value 05 is 1, 0, 1 for M8
    // to M10, which gives 10 and then 10, with the last half unused.
    QTest::newRow("MELSEC binary three bits") << QByteArray("melsec") << 34 << 8 << int(TagType_Bit) << 3 << hex("05")
        << QByteArray("50 00 00 FF FF 03 00 0E 00 28 00 01 14 01 00 08 00 00 90 03 00 10 10");
    QTest::newRow("FX5U ASCII D100") << QByteArray("fx5u-ascii") << 49 << 100 << word << 1 << hex("3412")
        << QByteArray("500000" "0003FF00001C001014010000D*0001000001" "1234");
    // A lone bit still fills a pair, "10", so the length is 24 + 2 = 26, or 001A.
    QTest::newRow("FX5U ASCII bit") << QByteArray("fx5u-ascii") << 34 << 3 << int(TagType_Bit) << 1 << hex("01")
        << QByteArray("500000" "0003FF00001A001014010001M*000003000110");
    // All eight digits are turned as one number, not word by word: 78 56 34 12 is sent as
    // "12345678".
    QTest::newRow("FX5U ASCII LZ") << QByteArray("fx5u-ascii") << 59 << 0 << int(TagType_UInt32) << 1
        << hex("78563412") << QByteArray("500000" "0003FF000020001014020000" "0001LZ000000" "12345678");
    QTest::newRow("FX5U binary bit") << QByteArray("fx5u-binary") << 34 << 3 << int(TagType_Bit) << 1 << hex("01")
        << QByteArray("50 00 00 FF FF 03 00 0D 00 10 00 01 14 01 00 03 00 00 90 01 00 10");
    QTest::newRow("FX5U binary D100") << QByteArray("fx5u-binary") << 49 << 100 << word << 1 << hex("3412")
        << QByteArray("50 00 00 FF FF 03 00 0E 00 10 00 01 14 00 00 64 00 00 A8 01 00 34 12");
}

void tst_MelsecEthernetFrames::writeFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);

    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, value);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    if (isText(model))
        QCOMPARE(frameBytes(c->cmdAt(0)), frame);
    else
        QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex(frame).toHex(' '));
}

void tst_MelsecEthernetFrames::reads_data()
{
    addTagColumns();
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("MELSEC binary words") << QByteArray("melsec") << 47 << 0 << int(TagType_UInt16) << 2
                                         << binaryAnswer("3412 7856") << hex("3412 7856");
    QTest::newRow("MELSEC ASCII words") << QByteArray("melsec-ascii") << 47 << 0 << int(TagType_UInt16) << 2
                                        << textAnswer("12345678") << hex("3412 7856");
    // M17 is bit 1 of the word that starts at M16. The word 02 00 has that bit set, so the tag
    // gets 01.
    QTest::newRow("MELSEC bit of a word") << QByteArray("melsec") << 34 << 17 << int(TagType_Bit) << 1
                                          << binaryAnswer("0200") << hex("01");
    QTest::newRow("FX5U ASCII M35") << QByteArray("fx5u-ascii") << 34 << 35 << int(TagType_Bit) << 1
                                    << textAnswer("0008") << hex("01");
    QTest::newRow("FX5U ASCII LN") << QByteArray("fx5u-ascii") << 55 << 0 << int(TagType_UInt32) << 1
                                   << textAnswer("12345678") << hex("78563412");
    // The points come back as 1, 0, 1, 0, so bits 0 and 2 make 05. The other six bytes only fill
    // the 16 points the device asked for.
    QTest::newRow("FX5U binary bits") << QByteArray("fx5u-binary") << 34 << 0 << int(TagType_Bit) << 3
                                      << binaryAnswer("10 10 00 00 00 00 00 00") << hex("05");
}

void tst_MelsecEthernetFrames::reads()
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

void tst_MelsecEthernetFrames::refusedAnswers_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");

    // The length 0B 00 covers the end code and nine bytes of error details. The MELSEC devices
    // pass the end code itself on as the error number, C051 from the bytes 51 C0.
    QTest::newRow("MELSEC end code") << QByteArray("melsec")
        << hex("D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00") << UDRuntime::Error(2, 0xC051);
    QTest::newRow("MELSEC ASCII end code") << QByteArray("melsec-ascii")
        << QByteArray("D00000FF03FF000016C05100FF03FF0004010000") << UDRuntime::Error(2, 0xC051);
    QTest::newRow("MELSEC unparsable") << QByteArray("melsec") << hex("D0 00 00 FF") << UDRuntime::Error(2, 21);
    // Well formed apart from its third byte, 01 where the request had 00, so only the check of the
    // route can refuse it.
    QTest::newRow("MELSEC other route") << QByteArray("melsec")
        << hex("D0 00 01 FF FF 03 00 04 00 00 00 34 12") << UDRuntime::Error(2, 21);
    // Length and end code agree with the single data byte; what fails is that the tag's word needs
    // two.
    QTest::newRow("MELSEC fewer words") << QByteArray("melsec") << binaryAnswer("34") << UDRuntime::Error(2, 21);
    QTest::newRow("MELSEC silence") << QByteArray("melsec") << QByteArray() << UDRuntime::Error(1, 0x10003);
    // The FX5U devices give fixed numbers instead of the end code, and C05F is told apart from
    // other codes: 22 here against 16 for C051.
    QTest::newRow("FX5U ASCII C05F") << QByteArray("fx5u-ascii") << textAnswer("", "C05F") << UDRuntime::Error(1, 22);
    QTest::newRow("FX5U ASCII end code") << QByteArray("fx5u-ascii") << textAnswer("", "C051")
                                         << UDRuntime::Error(2, 16);
    // Announces 00FF characters while only eight follow the length field.
    QTest::newRow("FX5U ASCII bad length") << QByteArray("fx5u-ascii")
        << QByteArray("D00000FF03FF0000FF00001234") << UDRuntime::Error(2, 17);
    QTest::newRow("FX5U ASCII short") << QByteArray("fx5u-ascii") << QByteArray("D00000FF03FF00") << UDRuntime::Error(2, 21);
    QTest::newRow("FX5U binary end code") << QByteArray("fx5u-binary")
        << hex("D0 00 00 FF FF 03 00 02 00 51 C0") << UDRuntime::Error(2, 16);
    // A length of 0 does not even cover the two-byte end code, so the data would come to -2 bytes.
    QTest::newRow("FX5U binary negative length") << QByteArray("fx5u-binary")
        << hex("D0 00 00 FF FF 03 00 00 00 00 00") << UDRuntime::Error(2, 17);
}

void tst_MelsecEthernetFrames::refusedAnswers()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    start(model);
    // Areas 47 and 49 are the D registers of the MELSEC and FX5U devices, as the frame rows show.
    UDRuntime::TagNode *tag = m_stand.addTag(model.startsWith("melsec") ? 47 : 49, 0, TagType_UInt16, 1);
    // A known old value is put in first, so that a refused answer which still touched the tag
    // would show.
    const QByteArray before = hex("a1a2");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    expectRefused(*m_device, *c, answer, error, *tag, before);
}

// The answer is 11 + 8 = 19 bytes, so at five a read it takes at least four reads. A device that
// judged the first piece alone would refuse it.
void tst_MelsecEthernetFrames::splitAnswerIsTaken()
{
    start("melsec");
    PieceLine line;
    m_device->setPhysicalDevice(&line);
    UDRuntime::TagNode *tag = m_stand.addTag(47, 0, TagType_UInt16, 4);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    line.queueAnswer(binaryAnswer("0100 0200 0300 0400"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readDataCopy(), hex("0100 0200 0300 0400"));
    // `line` is a local while the device lives on until endTest(), so the device gets the
    // fixture's own link back first.
    m_device->setPhysicalDevice(m_line.get());
}

// Runs the tests without a GUI. The moc include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_MelsecEthernetFrames)
#include "tst_MelsecEthernetFrames.moc"

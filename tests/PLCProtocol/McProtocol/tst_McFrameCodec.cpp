// The MC protocol codec: requests of every frame type and coding against
// frames written out from the controller's frame layout, and answers parsed
// (or refused) byte by byte.
#include "McFrameCodec.h"

#include <QtTest>

namespace {

QByteArray hexBytes(const char *text)
{
    // fromHex() skips characters that are not hex digits, so a mistyped digit in a row shortens
    // the frame instead of raising an error here.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

McParams params(int frameType, int coding, int series = 1)
{
    McParams p;
    p.frameType = frameType;
    p.coding = coding;
    p.series = series;
    return p;
}

QByteArray built(const McFrameCodec &codec, int length)
{
    // A result below 1 is a refusal code and not a length. Returned as text, it shows up in the
    // failed comparison, and no buffer of a negative size is made.
    if (length < 1)
        return QByteArray::number(length);
    QByteArray out(length, '\0');
    codec.copyFrame(reinterpret_cast<uint8_t *>(out.data()), length);
    return out;
}

// The rows store these as int, which a test column takes without registering a type.
enum Build { Read, BitWrite, WordWrite };

} // namespace

// The codec is called directly, with no device or line. Its serial number is shared by all codecs,
// so a test that depends on it has to seed it first.
class tst_McFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void refusedRequests_data();
    void refusedRequests();
    void serialWraps();
    void answers_data();
    void answers();
    void answersOfOtherFrames_data();
    void answersOfOtherFrames();
};

void tst_McFrameCodec::requests_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<int>("coding");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("points");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");

    const int bin = McParams::Binary;
    const int asc = McParams::Ascii;
    const QByteArray words = hexBytes("3412 7856");
    const QByteArray bits = hexBytes("01 00 01");

    // The length 0C counts all that follows it: timer 2, command 2, subcommand 2, device number 3,
    // device code 1 and points 2, which makes 12. Numbers go low byte first.
    QTest::newRow("3E binary D100 x 10") << 3 << bin << 1 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << hexBytes("50 00 00 FF FF 03 00 0C 00 28 00 01 04 00 00 64 00 00 A8 0A 00");
    // The same request in text has the length 0x18, 24 characters. The device name comes before
    // its number, numbers go high digit first, and D100 is written in decimal as 000100 while the
    // point count is in hex, 000a.
    QTest::newRow("3E ASCII D100 x 10") << 3 << asc << 1 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << QByteArray("500000FF03FF000018002804010000D*000100000a");
    // X is numbered in hex, so 0x1A0 is written 0001a0 and not as decimal 416.
    QTest::newRow("3E ASCII hex device") << 3 << asc << 1 << int(Read) << QByteArray("X") << 0x1A0 << 1 << QByteArray()
        << QByteArray("500000FF03FF000018002804010000X*0001a00001");
    // For a word write the points argument counts bytes: 4 bytes become 2 words in the frame. The
    // length grows by the data, 12 + 4 = 16 (0x10).
    QTest::newRow("3E binary word write") << 3 << bin << 1 << int(WordWrite) << QByteArray("D") << 100 << 4 << words
        << hexBytes("50 00 00 FF FF 03 00 10 00 28 00 01 14 00 00 64 00 00 A8 02 00 34 12 78 56");
    // Text sends each word high digit first, so the bytes 34 12 turn into "1234". Eight more
    // characters give the length 24 + 8 = 32, 0x20.
    QTest::newRow("3E ASCII word write") << 3 << asc << 1 << int(WordWrite) << QByteArray("D") << 100 << 4 << words
        << QByteArray("500000FF03FF000020002814010000D*00010000021234" "5678");
    // An odd byte count ends with a word whose high byte is 0.
    QTest::newRow("3E binary odd bytes") << 3 << bin << 1 << int(WordWrite) << QByteArray("R") << 0 << 3 << words
        << hexBytes("50 00 00 FF FF 03 00 10 00 28 00 01 14 00 00 00 00 00 AF 02 00 34 12 78 00");
    // The input has one byte for each bit, while the frame packs two points in a byte, the first
    // in the high half: 1, 0, 1 becomes 10 10. The unused last half is 0 and the count stays 3.
    QTest::newRow("3E binary bit write") << 3 << bin << 1 << int(BitWrite) << QByteArray("M") << 0 << 3 << bits
        << hexBytes("50 00 00 FF FF 03 00 0E 00 28 00 01 14 01 00 00 00 00 90 03 00 10 10");
    // Each point is one character here, and three points are filled up with a "0" to four, which
    // gives the length 24 + 4 = 28, 0x1C.
    QTest::newRow("3E ASCII bit write") << 3 << asc << 1 << int(BitWrite) << QByteArray("M") << 0 << 3 << bits
        << QByteArray("500000FF03FF00001C002814010001M*00000000031010");
    // The serial 0x1234 follows the subheader, low byte first, and then two zero bytes. The part
    // from the network number on is the same as in a 3E frame.
    QTest::newRow("4E binary") << 4 << bin << 1 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << hexBytes("54 00 34 12 00 00 00 FF FF 03 00 0C 00 28 00 01 04 00 00 64 00 00 A8 0A 00");
    QTest::newRow("4E ASCII") << 4 << asc << 1 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << QByteArray("540012340000" "00FF03FF00001800280401" "0000D*000100000a");
    // Series 2 uses another subcommand and wider fields: four bytes for the device number and two
    // for its code. That adds 2 to the length, 0x0E.
    QTest::newRow("series 2 binary") << 3 << bin << 2 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << hexBytes("50 00 00 FF FF 03 00 0E 00 28 00 01 04 02 00 64 00 00 00 A8 00 0A 00");
    // The name is filled up with "*" to four characters and the number has eight digits, so the
    // length is 24 + 4 = 28, 0x1C.
    QTest::newRow("series 2 ASCII") << 3 << asc << 2 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << QByteArray("500000FF03FF00001C002804010002D***00000100000a");
    // A 1E frame has no length field. The first byte selects the operation, and the device number
    // takes four bytes ahead of the two-byte device code.
    QTest::newRow("1E binary D100 x 10") << 1 << bin << 1 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << hexBytes("01 FF 28 00 64 00 00 00 20 44 0A 00");
    // Reading R takes a different first byte than reading D, 17 instead of 01.
    QTest::newRow("1E binary R read") << 1 << bin << 1 << int(Read) << QByteArray("R") << 5 << 1 << QByteArray()
        << hexBytes("17 FF 28 00 05 00 00 00 20 52 01 00");
    // Unlike the 3E text, the device number is in hex even for D: 100 is written 00000064.
    QTest::newRow("1E ASCII D100 x 10") << 1 << asc << 1 << int(Read) << QByteArray("D") << 100 << 10 << QByteArray()
        << QByteArray("01FF0028" "4420" "00000064" "0a00");
    // Two bytes make one word, so the second word in the buffer stays out of the frame.
    QTest::newRow("1E binary word write") << 1 << bin << 1 << int(WordWrite) << QByteArray("D") << 0 << 2 << words
        << hexBytes("03 FF 28 00 00 00 00 00 20 44 01 00 34 12");
    QTest::newRow("1E binary bit write") << 1 << bin << 1 << int(BitWrite) << QByteArray("M") << 8 << 3 << bits
        << hexBytes("02 FF 28 00 08 00 00 00 20 4D 03 00 10 10");
}

void tst_McFrameCodec::requests()
{
    QFETCH(int, frameType);
    QFETCH(int, coding);
    QFETCH(int, series);
    QFETCH(int, build);
    QFETCH(QByteArray, device);
    QFETCH(int, start);
    QFETCH(int, points);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);

    // The next serial handed out is one above the seed, so the 4E rows can expect 0x1234 whatever
    // ran before.
    McFrameCodec::seedSerial(0x1233);
    McFrameCodec codec(params(frameType, coding, series));
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    int length = 0;
    switch (build) {
    case Read: length = codec.buildRead(device.constData(), uint32_t(start), points); break;
    case BitWrite: length = codec.buildBitWrite(device.constData(), uint32_t(start), points, bytes); break;
    default: length = codec.buildWordWrite(device.constData(), uint32_t(start), points, bytes); break;
    }
    // ASCII frames are readable as they are; binary ones are compared as spaced hex so that a
    // mismatch can be located in the log.
    if (coding == McParams::Ascii)
        QCOMPARE(built(codec, length), frame);
    else
        QCOMPARE(built(codec, length).toHex(' '), frame.toHex(' '));
    // The codec's own idea of the length is checked apart from the value the build call returned.
    QCOMPARE(codec.frameLength(), frame.size());
}

void tst_McFrameCodec::refusedRequests_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("result");

    QTest::newRow("unknown device") << 3 << int(Read) << QByteArray("Q") << 0 << 1 << int(McFrameCodec::UnknownDevice);
    // D exists, but holds words, so this is told apart from an unknown name.
    QTest::newRow("bit write to D") << 3 << int(BitWrite) << QByteArray("D") << 0 << 1 << int(McFrameCodec::NotBitDevice);
    // ZR is looked up among the 1E devices, where it is not found.
    QTest::newRow("not a 1E device") << 1 << int(Read) << QByteArray("ZR") << 0 << 1 << int(McFrameCodec::UnknownDevice);
    QTest::newRow("no points") << 3 << int(Read) << QByteArray("D") << 0 << 0 << int(McFrameCodec::TooLarge);
    QTest::newRow("1E over 256 points") << 1 << int(Read) << QByteArray("D") << 0 << 257 << int(McFrameCodec::TooLarge);
    // As text, 8000 bytes would need 16000 characters of data alone.
    QTest::newRow("beyond the frame") << 3 << int(WordWrite) << QByteArray("D") << 0 << 8000 << int(McFrameCodec::TooLarge);
    // The decimal device number of a 3E text frame has six digits, so 999999 is the last that
    // fits.
    QTest::newRow("seven decimal digits") << 3 << int(Read) << QByteArray("D") << 1000000 << 1 << int(McFrameCodec::TooLarge);
}

void tst_McFrameCodec::refusedRequests()
{
    QFETCH(int, frameType);
    QFETCH(int, build);
    QFETCH(QByteArray, device);
    QFETCH(int, start);
    QFETCH(int, points);
    QFETCH(int, result);

    McFrameCodec codec(params(frameType, McParams::Ascii));
    // A good request is built first, so each refusal is tested on a codec that already holds a
    // frame, and its length must not be returned in place of the code.
    QVERIFY(codec.buildRead("D", 1, 1) > 0);
    // The buffer is as long as the largest row asks for, so a codec that copied before checking
    // would still read within it.
    const QByteArray data(8000, '\1');
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    int length = 0;
    switch (build) {
    case Read: length = codec.buildRead(device.constData(), uint32_t(start), points); break;
    case BitWrite: length = codec.buildBitWrite(device.constData(), uint32_t(start), points, bytes); break;
    default: length = codec.buildWordWrite(device.constData(), uint32_t(start), points, bytes); break;
    }
    QCOMPARE(length, result);
}

void tst_McFrameCodec::serialWraps()
{
    // The seed itself is not handed out again: 65534 is followed by 65535, and then the 16-bit
    // counter starts over at 0.
    McFrameCodec::seedSerial(65534);
    QCOMPARE(McFrameCodec::nextSerial(), quint16(65535));
    QCOMPARE(McFrameCodec::nextSerial(), quint16(0));
}

void tst_McFrameCodec::answers_data()
{
    QTest::addColumn<int>("coding");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QByteArray>("data");

    const int bin = McParams::Binary;
    const int asc = McParams::Ascii;
    // The length 06 covers the end code, 2 bytes, and the data, 4 bytes. In a write answer, as in
    // the next row, it is 2 and there is no data.
    QTest::newRow("binary words") << bin << hexBytes("D0 00 00 FF FF 03 00 06 00 00 00 34 12 78 56") << true << 0
                                  << hexBytes("3412 7856");
    QTest::newRow("binary write") << bin << hexBytes("D0 00 00 FF FF 03 00 02 00 00 00") << true << 0 << QByteArray();
    // Text words arrive high digit first and are turned round, so both codings yield the same
    // bytes for the same registers.
    QTest::newRow("ASCII words") << asc << QByteArray("D00000FF03FF00000C000012345678") << true << 0
                                 << hexBytes("3412 7856");
    QTest::newRow("ASCII lower case") << asc << QByteArray("d00000ff03ff00000c0000abcdef01") << true << 0
                                      << hexBytes("cdab 01ef");
    // An answer that reports an error still parses. The length 0B is the end code 2, the station
    // fields 5, the command 2 and the subcommand 2; these are error details, so the data has to be
    // empty.
    QTest::newRow("binary end code") << bin
        << hexBytes("D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00") << true << 0xC051 << QByteArray();
    QTest::newRow("ASCII end code") << asc << QByteArray("D00000FF03FF000016C05100FF03FF0004010000") << true
                                    << 0xC051 << QByteArray();
    // The length promises 8 bytes after it, but only 4 are there. Going by the field alone would
    // read past the buffer.
    QTest::newRow("binary length beyond") << bin << hexBytes("D0 00 00 FF FF 03 00 08 00 00 00 34 12") << false << 0
                                          << QByteArray();
    // A length of 1 cannot hold the two-byte end code; taking 2 from it would give a negative data
    // size.
    QTest::newRow("binary length below end code") << bin << hexBytes("D0 00 00 FF FF 03 00 01 00 00") << false << 0
                                                  << QByteArray();
    // D4 opens a 4E answer, and this codec is set to 3E.
    QTest::newRow("wrong subheader") << bin << hexBytes("D4 00 00 FF FF 03 00 02 00 00 00") << false << 0
                                     << QByteArray();
    QTest::newRow("ASCII not hex") << asc << QByteArray("D00000FF03FF00000C0000123G5678") << false << 0
                                   << QByteArray();
    QTest::newRow("ASCII odd data") << asc << QByteArray("D00000FF03FF00000B000012345") << false << 0 << QByteArray();
    QTest::newRow("ASCII truncated header") << asc << QByteArray("D00000FF03") << false << 0 << QByteArray();
    QTest::newRow("empty") << bin << QByteArray() << false << 0 << QByteArray();
}

void tst_McFrameCodec::answers()
{
    QFETCH(int, coding);
    QFETCH(QByteArray, answer);
    QFETCH(bool, parses);
    QFETCH(int, endCode);
    QFETCH(QByteArray, data);

    McFrameCodec codec(params(McParams::Frame3E, coding));
    // The buffer holds exactly the answer: any read beyond it is caught by the sanitizer.
    std::vector<uint8_t> buffer(answer.begin(), answer.end());
    McAnswer parsed;
    // The buffer is handed over writable because the parser changes it. For the "empty" row its
    // size is 0 and its pointer may be null.
    QCOMPARE(codec.parseAnswer(buffer.data(), int(buffer.size()), parsed), parses);
    if (!parses)
        return;
    QCOMPARE(parsed.endCode, endCode);
    QCOMPARE(parsed.dataSize, data.size());
    // The decoded data is read from the start of the buffer: the parser moves it there, over the
    // header, so the raw answer is gone after the call.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), parsed.dataSize).toHex(' '), data.toHex(' '));
    // Both end code rows carry the failed command 0401 in their details, and it has to come out
    // the same from either coding.
    if (endCode != 0)
        QCOMPARE(parsed.errorCommand, quint16(0x0401));
}

void tst_McFrameCodec::answersOfOtherFrames_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<int>("coding");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QByteArray>("data");

    // The answer parses although this codec has built no request.
    QTest::newRow("4E binary") << 4 << int(McParams::Binary)
        << hexBytes("D4 00 34 12 00 00 00 FF FF 03 00 04 00 00 00 AA BB") << true << hexBytes("AABB");
    QTest::newRow("4E ASCII") << 4 << int(McParams::Ascii) << QByteArray("D40012340000" "00FF03FF000008" "0000AABB")
                              << true << hexBytes("BBAA");
    // With no length field in a 1E answer, the data is whatever follows the two leading bytes, 81
    // and the end code.
    QTest::newRow("1E binary") << 1 << int(McParams::Binary) << hexBytes("81 00 34 12") << true << hexBytes("3412");
    QTest::newRow("1E ASCII") << 1 << int(McParams::Ascii) << QByteArray("81001234") << true << hexBytes("3412");
    // The byte after the end code 5B is error detail, so it must not show up as data.
    QTest::newRow("1E end code") << 1 << int(McParams::Binary) << hexBytes("81 5B 10") << true << QByteArray();
    // The first byte is not the 81 that the other 1E rows begin with, so the rest is not looked at
    // as an answer.
    QTest::newRow("1E bad response") << 1 << int(McParams::Binary) << hexBytes("20 00 34 12") << false << QByteArray();
    QTest::newRow("1E one byte") << 1 << int(McParams::Binary) << hexBytes("81") << false << QByteArray();
}

void tst_McFrameCodec::answersOfOtherFrames()
{
    QFETCH(int, frameType);
    QFETCH(int, coding);
    QFETCH(QByteArray, answer);
    QFETCH(bool, parses);
    QFETCH(QByteArray, data);

    McFrameCodec codec(params(frameType, coding));
    std::vector<uint8_t> buffer(answer.begin(), answer.end());
    McAnswer parsed;
    QCOMPARE(codec.parseAnswer(buffer.data(), int(buffer.size()), parsed), parses);
    // As for 3E, the data is taken from the start of the buffer that was passed in.
    if (parses)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), parsed.dataSize).toHex(), data.toHex());
}

QTEST_GUILESS_MAIN(tst_McFrameCodec)
#include "tst_McFrameCodec.moc"

// The LG XBC loader-port and SOHO serial devices through the real engine on
// a scripted line: golden frames, answers taken and refused, stray bytes.
#include "ProtocolLGXbcCpuDirect.h"
#include "ProtocolSOHO.h"
#include "SohoFrames.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// An LG XBC frame: STX, the text, its byte sum as two hex digits, ETX.
QByteArray xbc(const QByteArray &text)
{
    // The sum is kept in eight bits and wraps: the text "raC8000004" adds up to 0x272, so its
    // frame carries "72". STX and ETX are not part of it.
    quint8 sum = 0;
    for (const char c : text)
        sum = quint8(sum + quint8(c));
    // A sum below 0x10 has a single digit, hence the zero padding. QByteArray::number writes hex
    // letters in lower case, hence toUpper.
    return "\x02" + text + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\x03";
}

// An XBC answer: ACK, the text, ETX.
QByteArray xbcAnswer(const QByteArray &text)
{
    // An answer carries no sum, unlike a request, so a row can spoil it only by its first byte,
    // letter, digits, length or ETX.
    return "\x06" + text + "\x03";
}

// The SOHO CRC, computed here bit by bit: polynomial 0x8821, initial 0.
quint16 sohoCrc(const QByteArray &bytes)
{
    // Worked example: for the single byte 0x01 the seven leading zero bits leave the register at
    // 0, and the last bit differs from its top bit, so the result is 0x8821.
    quint16 crc = 0;
    for (const char c : bytes) {
        for (int b = 7; b >= 0; --b) {
            // The register's top bit has to be compared before the shift, because the cast back to
            // 16 bits drops it. Data bits enter from the highest down.
            const bool top = ((crc >> 15) & 1) != ((quint8(c) >> b) & 1);
            crc = quint16(crc << 1);
            if (top)
                crc ^= 0x8821;
        }
    }
    return crc;
}

QByteArray doubled(const QByteArray &bytes)
{
    // 10 11 becomes 10 10 11. The repeat lets a receiver tell a 0x10 inside the data from the one
    // that opens the 10 02 and 10 03 marks.
    QByteArray out;
    for (const char c : bytes) {
        out.append(c);
        if (c == 0x10)
            out.append(c);
    }
    return out;
}

// A SOHO frame around `head` (not doubled) and `body` (doubled on the wire).
QByteArray soho(const QByteArray &head, const QByteArray &body, bool doubleHead = false)
{
    // The CRC is taken over the plain bytes, before doubling and without the marks. Computing it
    // over the wire bytes would change it for any body that holds 0x10.
    const quint16 crc = sohoCrc(head + body);
    // The CRC follows the closing mark with its high byte first, and is not doubled even if one of
    // its bytes is 0x10.
    return hex("10 02") + (doubleHead ? doubled(head) : head) + doubled(body) + hex("10 03") + char(crc >> 8)
        + char(crc & 0xFF);
}

} // namespace

// Qt Test runs each private slot as a test and fills its rows from the slot of the same name
// ending in _data. The manager is installed once for the whole run, while cleanup() ends the
// device test after every row, so each row has to start its own device. QObject stays the first
// base because moc requires it.
class tst_LgXbcSohoFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void xbcFrames_data();
    void xbcFrames();
    void xbcReadAnswers_data();
    void xbcReadAnswers();
    void xbcWrites();
    void xbcRefusedUnsent();
    void sohoFrames();
    void sohoAnswers_data();
    void sohoAnswers();
    void sohoWrites_data();
    void sohoWrites();

private:
    void startXbc()
    {
        // No resends are configured, so one bad answer settles the command, and the short timeout
        // keeps the "silence" row quick.
        startTest(std::make_unique<ProtocolLGXbcCpuDirect>(1), { { "resendCounts", 0 }, { "timeout", 20 } });
    }
    void startSoho()
    {
        startTest(std::make_unique<ProtocolSOHO>(1), { { "resendCounts", 0 }, { "timeout", 20 } });
    }
};

void tst_LgXbcSohoFrames::xbcFrames_data()
{
    // The tag columns come first, so each row begins with the model (empty here, as the test has
    // one device), area, start, type and count, followed by the columns added below.
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("ackLen");
    // The address is in bytes, low byte first: word 100 is byte 200, 0xC8, sent as C80000. Then
    // comes the byte count, 04. The answer is 12 bytes long: ACK, letter, eight digits, one more
    // character and ETX.
    QTest::newRow("DW 100 x 2") << QByteArray() << 38 << 100 << int(TagType_UInt16) << 2 << int(Read) << -1
                                << QByteArray() << xbc("raC8000004") << 12;
    // A bit is set with an OR mask: word 10 is byte 20 (0x14), and bit 3 is 0x0008, sent low byte
    // first as 0800.
    QTest::newRow("MW 10 bit 3 set") << QByteArray() << 33 << 10 << int(TagType_UInt16) << 1 << int(BitWrite) << 3
                                     << hex("01") << xbc("oi1400000800") << 5;
    // Clearing uses another letter and the inverted mask: 0xFFF7, sent as F7FF, leaves the other
    // 15 bits alone.
    QTest::newRow("MW 10 bit 3 reset") << QByteArray() << 33 << 10 << int(TagType_UInt16) << 1 << int(BitWrite)
                                       << 3 << hex("00") << xbc("ni140000F7FF") << 5;
    // The start counts words even for a 32-bit tag: 1 gives byte 2, not 4. The value goes out in
    // the tag's own byte order.
    QTest::newRow("DW 1 write") << QByteArray() << 38 << 1 << int(TagType_UInt32) << 1 << int(Write) << -1
                                << hex("78563412") << xbc("wa0200000478563412") << 5;
    QTest::newRow("ZRW letter") << QByteArray() << 45 << 0 << int(TagType_UInt16) << 1 << int(Read) << -1
                                << QByteArray() << xbc("r{00000002") << 8;
    // With no area letter the address follows the command at once. Here the number itself is
    // doubled: 32 gives byte 64, 0x40.
    QTest::newRow("SX without letter") << QByteArray() << 48 << 32 << int(TagType_Bit) << 1 << int(Read) << -1
                                       << QByteArray() << xbc("r40000002") << 8;
    // Bit 35 lies in word 2, so the read starts at byte 4 and fetches the whole word, 2 bytes.
    QTest::newRow("TX 35 read by word") << QByteArray() << 49 << 35 << int(TagType_Bit) << 1 << int(Read) << -1
                                        << QByteArray() << xbc("rl04000002") << 8;
    // Bit 35 is bit 3 of word 2, so a plain write of this bit tag also becomes an OR with mask
    // 0x0008 at byte 4.
    QTest::newRow("CX 35 set") << QByteArray() << 50 << 35 << int(TagType_Bit) << 1 << int(Write) << -1
                               << hex("01") << xbc("om0400000800") << 5;
}

void tst_LgXbcSohoFrames::xbcFrames()
{
    QFETCH(int, op);
    QFETCH(int, bit);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, request);
    QFETCH(int, ackLen);
    startXbc();
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = planOp(op, tag, bit, value);
    QVERIFY(c);
    expectOneFrame(*c, request, ackLen);
    if (op == Read)
        return;
    // The confirmation repeats the command letter, which is the byte after STX in the request, so
    // one line serves the w, o and n commands.
    m_line->queueAnswer(xbcAnswer(request.mid(1, 1) + "00"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 1);   // no read before a bit write
}

void tst_LgXbcSohoFrames::xbcReadAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<UDRuntime::Error>("error");
    const QByteArray good = xbcAnswer("r341278560");
    QTest::newRow("good") << good << true << UDRuntime::Error();
    QTest::newRow("stray bytes first") << "\x00\x15x" + good << true << UDRuntime::Error();
    QTest::newRow("NAK first") << QByteArray("\x15r3412785603") << false << UDRuntime::Error(2, 2);
    // One digit is missing, so the answer has 11 bytes where 12 are expected.
    QTest::newRow("short") << xbcAnswer("r34127850") << false << UDRuntime::Error(2, 2);
    // The length is right here, but the last byte is "0" where ETX belongs.
    QTest::newRow("no ETX") << good.left(11) + "0" << false << UDRuntime::Error(2, 2);
    QTest::newRow("not hex") << xbcAnswer("r3412785G0") << false << UDRuntime::Error(2, 2);
    QTest::newRow("write letter") << xbcAnswer("w341278560") << false << UDRuntime::Error(2, 2);
    QTest::newRow("silence") << QByteArray() << false << UDRuntime::Error(1, 0x10004);
}

void tst_LgXbcSohoFrames::xbcReadAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    QFETCH(UDRuntime::Error, error);
    startXbc();
    UDRuntime::TagNode *tag = m_stand.addTag(38, 100, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    if (taken) {
        // Digits reach the tag in the order received, so "3412" is stored as 34 12, the word
        // 0x1234.
        expectRead(*m_device, *c, answer, *tag, hex("3412 7856"));
        return;
    }
    // After a refusal the tag must still hold zeros, so no part of a bad answer may reach it.
    expectRefused(*m_device, *c, answer, error, *tag, hex("0000 0000"));
}

void tst_LgXbcSohoFrames::xbcWrites()
{
    startXbc();
    UDRuntime::TagNode *tag = m_stand.addTag(33, 4, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("3412"));
    QVERIFY(c);
    expectOneFrame(*c, xbc("wi080000023412"), 5);
    expectWritten(*m_device, *c, xbcAnswer("w00"), *tag);
    // A write answer of another command or length is not a confirmation.
    for (const QByteArray &bad : { xbcAnswer("r00"), xbcAnswer("w000"), QByteArray("\x15w00\x03") }) {
        m_line->reset();
        m_line->queueAnswer(bad);
        QVERIFY2(!m_device->handleCmd(*c), bad.toHex().constData());
    }
}

void tst_LgXbcSohoFrames::xbcRefusedUnsent()
{
    startXbc();
    // "SX" has no letter to write with; area 51 holds nothing; MW ends at 2048.
    UDRuntime::TagNode *sx = m_stand.addTag(48, 0, TagType_Bit, 1);
    QVERIFY(!planWrite(*m_device, *sx, hex("01")));
    // planOne() plans what the stand holds, so the earlier tag has to go or it would be planned
    // together with the new one.
    m_stand.tags.clear();
    m_stand.addTag(51, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    m_stand.tags.clear();
    m_stand.addTag(33, 2048, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    // Checked once at the end, this covers all three refusals above.
    QVERIFY(m_line->requests().isEmpty());
    QCOMPARE(static_cast<ProtocolLGXbcCpuDirect *>(m_device.get())->legacyType(), 65);
    QCOMPARE(m_device->protocolId(), -1);
}

void tst_LgXbcSohoFrames::sohoFrames()
{
    startSoho();
    m_stand.addTag(32, 0x1010, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The address bytes 0x10 go out twice; the CRC covers them once.
    const QByteArray plain = hex("80 24 02 31 1010 1011");
    const quint16 crc = sohoCrc(plain);
    // The expected 18 bytes count the answer before doubling: 2 for the opening mark, 4 of head, 8
    // of body, 2 for the closing mark and 2 of CRC.
    expectOneFrame(*c, hex("10 02 80 24 02 31 1010 1010 1010 11 10 03") + char(crc >> 8) + char(crc & 0xFF), 18);
    // This ties the driver's CRC routine to the bitwise one above, so the two cannot drift apart
    // unnoticed.
    QCOMPARE(SohoFrames::crc(reinterpret_cast<const unsigned char *>(plain.constData()), plain.size()), crc);

    // 63 words take two frames: at most 62 a frame.
    m_stand.releasePlan();
    m_stand.tags.clear();
    m_stand.addTag(32, 0, TagType_UInt16, 63);
    c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 2);
    QCOMPARE(int(c->cmdAt(0)->count), 62);

    QCOMPARE(static_cast<ProtocolSOHO *>(m_device.get())->legacyType(), 69);
    QCOMPARE(m_device->protocolId(), -1);
    m_stand.releasePlan();
    m_stand.tags.clear();
    m_stand.addTag(34, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
}

void tst_LgXbcSohoFrames::sohoAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<UDRuntime::Error>("error");
    const QByteArray head = hex("80 24 20 31");
    // Each word comes back behind its own address: 1010 holds 0x1234 and 1011 holds 0x1056. The
    // four 0x10 bytes are doubled, so this answer takes 22 bytes on the wire instead of 18.
    const QByteArray body = hex("1010 1234 1011 1056");
    const QByteArray good = soho(head, body);
    QTest::newRow("good, doubled DLE") << good << true << UDRuntime::Error();
    QTest::newRow("stray bytes first") << hex("00 10 55") + good << true << UDRuntime::Error();
    QByteArray badCrc = good;
    // Flipping the lowest bit of the last byte spoils only the CRC; the rest of the frame stays
    // valid.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QTest::newRow("bad CRC") << badCrc << false << UDRuntime::Error(2, 0x10003);
    // This row and the next carry a correct CRC, so they are refused for their content: a missing
    // second word, then a second word labelled 1012 instead of 1011.
    QTest::newRow("one word") << soho(head, hex("1010 1234")) << false << UDRuntime::Error(2, 0x10003);
    QTest::newRow("other address") << soho(head, hex("1010 1234 1012 1056")) << false << UDRuntime::Error(2, 0x10003);
    QTest::newRow("silence") << QByteArray() << false << UDRuntime::Error(1, 0x10004);
}

void tst_LgXbcSohoFrames::sohoAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    QFETCH(UDRuntime::Error, error);
    startSoho();
    UDRuntime::TagNode *tag = m_stand.addTag(32, 0x1010, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    if (taken) {
        // Words arrive high byte first and are stored low byte first, so 0x1056 becomes 56 10.
        expectRead(*m_device, *c, answer, *tag, hex("3412 5610"));
        return;
    }
    expectRefused(*m_device, *c, answer, error, *tag, hex("0000 0000"));
}

void tst_LgXbcSohoFrames::sohoWrites_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");
    QTest::newRow("good") << soho(hex("40 24 20 31"), hex("01")) << UDRuntime::Error();
    // Only the third head byte differs from the good answer, 21 instead of 20, and it gives an
    // error code of its own, apart from that of a bad CRC.
    QTest::newRow("status") << soho(hex("40 24 21 31"), hex("01")) << UDRuntime::Error(2, 0x10002);
    QByteArray badCrc = soho(hex("40 24 20 31"), hex("01"));
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QTest::newRow("bad CRC") << badCrc << UDRuntime::Error(2, 0x10003);
}

void tst_LgXbcSohoFrames::sohoWrites()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);
    startSoho();
    UDRuntime::TagNode *tag = m_stand.addTag(32, 5, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("3412"));
    QVERIFY(c);
    // The body is address 5 and the value, both high byte first. The head holds no 0x10, so
    // doubling it changes nothing here. The confirmation has 11 bytes, as its body is a single
    // byte.
    expectOneFrame(*c, soho(hex("40 24 01 31"), hex("0005 1234"), true), 11);
    m_line->queueAnswer(answer);
    QCOMPARE(m_device->handleCmd(*c), error.isOk());
    // value(0) yields a default Error when nothing was recorded, which is just what the "good" row
    // expects.
    QCOMPARE(m_manager->deviceErrors().value(0), error);
    QCOMPARE(tag->writeError.load().isOk(), error.isOk());
}

QTEST_GUILESS_MAIN(tst_LgXbcSohoFrames)
#include "tst_LgXbcSohoFrames.moc"

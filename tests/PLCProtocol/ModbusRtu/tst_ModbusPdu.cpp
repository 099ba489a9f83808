/*
 * Checks how ModbusPdu builds Modbus requests and reads answers, with no station, CRC or serial
 * line around them. One path leads from a memory area and block through setBlock, which picks the
 * function and quantity, to encode, which writes the bytes and notes how long the answer will be.
 * The other leads from a request and its answer through decodeAnswer, which compares the two and
 * gives data in host order or an error code. setBlock has to come before encode, while the decode
 * tests fill in function and kind by hand.
 */
#include "FrameBytes.h"
#include "ModbusPdu.h"

#include <QtTest>

namespace {

// Nothing is copied, so the pointer is good only while the array lives and stays unchanged. The
// callers here pass named locals.
const unsigned char *bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. The column names and types there have to match the QFETCH lines
// of the test.
class tst_ModbusPdu : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void noFunctionForArea_data();
    void noFunctionForArea();
    void quantityBeyondSixteenBits();
    void refusesRequestsThatCannotBeFramed_data();
    void refusesRequestsThatCannotBeFramed();
    void kindOfFunction();
    void decodeAnswer_data();
    void decodeAnswer();
    void decodeInPlaceBehindHeader();
};

// unitSize is the number of bytes per counted unit, with 0 for bits. answerLength counts function,
// byte count and data: 37 bits give 2 + 5 = 7, ten registers give 2 + 20 = 22.
void tst_ModbusPdu::encode_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("unitSize");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<int>("answerLength");

    const QByteArray none;
    QTest::newRow("coils read") << 32 << 16 << 16 << 0 << false << none << hex("01 0010 0010") << 4;
    QTest::newRow("inputs read") << 33 << 0x13 << 37 << 0 << false << none << hex("02 0013 0025") << 7;
    QTest::newRow("input registers") << 35 << 100 << 10 << 2 << false << none << hex("04 0064 000A") << 22;
    QTest::newRow("holding registers") << 36 << 0x6B << 3 << 2 << false << none << hex("03 006B 0003") << 8;
    QTest::newRow("reversed registers") << 37 << 0 << 2 << 2 << false << none << hex("03 0000 0002") << 6;
    QTest::newRow("single-write registers read") << 38 << 5 << 1 << 2 << false << none << hex("03 0005 0001") << 4;
    // Three units of four bytes fill six registers, so the quantity on the wire is 6 and the
    // answer has 2 + 12 = 14 bytes.
    QTest::newRow("dword unit doubles quantity") << 36 << 0 << 3 << 4 << false << none << hex("03 0000 0006") << 14;
    QTest::newRow("single coil read") << 40 << 21 << 1 << 0 << false << none << hex("01 0015 0001") << 3;
    QTest::newRow("single input read") << 41 << 21 << 1 << 0 << false << none << hex("02 0015 0001") << 3;

    // One coil is written with function 5, where FF00 is on and 0000 is off. The rows after this
    // one settle what counts as on: a nonzero byte in first or second place does, while zero bytes
    // or no data mean off.
    QTest::newRow("coil on") << 32 << 7 << 1 << 0 << true << hex("01") << hex("05 0007 FF00") << 5;
    QTest::newRow("coil on by second byte") << 32 << 7 << 1 << 0 << true << hex("0001") << hex("05 0007 FF00") << 5;
    QTest::newRow("coil off") << 32 << 7 << 1 << 0 << true << hex("0000") << hex("05 0007 0000") << 5;
    QTest::newRow("coil without data") << 32 << 7 << 1 << 0 << true << none << hex("05 0007 0000") << 5;
    QTest::newRow("single coil area") << 40 << 3 << 1 << 0 << true << hex("01") << hex("05 0003 FF00") << 5;
    // From two coils on, area 32 changes to function 0F. A byte count follows the quantity and the
    // packed bits go out as they are; ten coils need two bytes, two coils one.
    QTest::newRow("coils") << 32 << 0x13 << 10 << 0 << true << hex("CD01") << hex("0F 0013 000A 02 CD01") << 5;
    QTest::newRow("two coils") << 32 << 0 << 2 << 0 << true << hex("03") << hex("0F 0000 0002 01 03") << 5;
    QTest::newRow("registers") << 36 << 1 << 2 << 2 << true << hex("3412 7856")
                               << hex("10 0001 0002 04 1234 5678") << 5;
    // Quantity and byte count still describe the whole block, and the register without data goes
    // out as 0000.
    QTest::newRow("short data zero-filled") << 36 << 1 << 2 << 2 << true << hex("3412")
                                            << hex("10 0001 0002 04 1234 0000") << 5;
    // Area 37 reverses four bytes at a time, 78563412 to 12345678. Three registers leave two bytes
    // over, which are swapped on their own, BBAA to AABB.
    QTest::newRow("reversed quads") << 37 << 0 << 3 << 2 << true << hex("78563412 BBAA")
                                    << hex("10 0000 0003 06 12345678 AABB") << 5;
    QTest::newRow("single register") << 38 << 5 << 1 << 2 << true << hex("3412") << hex("06 0005 1234") << 5;
    // A lone byte is the low half of the register, so the high half becomes 00.
    QTest::newRow("single register one byte") << 38 << 5 << 1 << 2 << true << hex("34") << hex("06 0005 0034") << 5;
}

void tst_ModbusPdu::encode()
{
    QFETCH(int, area);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, unitSize);
    QFETCH(bool, write);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, pdu);
    QFETCH(int, answerLength);

    ModbusPdu p;
    QVERIFY(p.setBlock(static_cast<quint8>(area), static_cast<quint16>(start), count, unitSize, write));
    // Area 37 uses the same functions as area 36. This flag alone makes the byte order differ.
    QCOMPARE(p.swapQuads, area == 37);
    QCOMPARE(p.pduLength(), pdu.size());
    unsigned char out[ModbusPdu::MaxPduLength] = {};
    // An empty array is turned into a null pointer with size 0, so the read rows and "coil without
    // data" also show that encode accepts null.
    QCOMPARE(p.encode(out, data.isEmpty() ? nullptr : data.constData(), data.size()), pdu.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), pdu.size()).toHex(' '), pdu.toHex(' '));
    QCOMPARE(p.answerLength, answerLength);
}

// Inputs and input registers are read-only in Modbus, so 33, 35 and 41 are refused for writes
// though they can be read. Areas 34 and 39 have no function even inside the range 32 to 41.
void tst_ModbusPdu::noFunctionForArea_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("write");
    QTest::newRow("34 read") << 34 << false;
    QTest::newRow("34 write") << 34 << true;
    QTest::newRow("39 read") << 39 << false;
    QTest::newRow("inputs write") << 33 << true;
    QTest::newRow("input registers write") << 35 << true;
    QTest::newRow("single input write") << 41 << true;
    QTest::newRow("below the table") << 31 << false;
    QTest::newRow("above the table") << 42 << false;
}

void tst_ModbusPdu::noFunctionForArea()
{
    QFETCH(int, area);
    QFETCH(bool, write);
    ModbusPdu p;
    // After a refusal kind is KindNone, and encode on the same object gives -1 instead of a frame.
    QVERIFY(!p.setBlock(static_cast<quint8>(area), 0, 1, 2, write));
    QCOMPARE(p.kind, int(ModbusPdu::KindNone));
    unsigned char out[ModbusPdu::MaxPduLength];
    QCOMPARE(p.encode(out, nullptr, 0), -1);
}

void tst_ModbusPdu::quantityBeyondSixteenBits()
{
    ModbusPdu p;
    // The quantity field has 16 bits. 40000 units of four bytes are 80000 registers, which cut to
    // 16 bits would silently ask for 14464. 32767 units make 65534 registers and still fit.
    QVERIFY(!p.setBlock(36, 0, 40000, 4, false));
    QVERIFY(!p.setBlock(36, 0, -1, 2, false));
    QVERIFY(p.setBlock(36, 0, 32767, 4, false));
    QCOMPARE(int(p.quantity), 65534);
}

void tst_ModbusPdu::refusesRequestsThatCannotBeFramed_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("unitSize");
    QTest::addColumn<bool>("write");
    QTest::newRow("read of nothing") << 36 << 0 << 2 << false;
    QTest::newRow("bit read of nothing") << 32 << 0 << 0 << false;
    QTest::newRow("write of nothing") << 36 << 0 << 2 << true;
    // A Modbus PDU has at most 253 bytes, and a multiple write spends six on function, start,
    // quantity and byte count. 124 registers need 6 + 248 = 254.
    QTest::newRow("124 registers in one write") << 36 << 124 << 2 << true;
    // The 1977th coil opens a 248th data byte, which again makes 254 bytes. 1976 coils would fill
    // 247 bytes and come to 253.
    QTest::newRow("1977 coils in one write") << 32 << 1977 << 0 << true;
}

void tst_ModbusPdu::refusesRequestsThatCannotBeFramed()
{
    QFETCH(int, area);
    QFETCH(int, count);
    QFETCH(int, unitSize);
    QFETCH(bool, write);
    ModbusPdu p;
    // setBlock accepts all these blocks. Empty and oversized requests are caught by encode, so a
    // caller has to check both results.
    QVERIFY(p.setBlock(static_cast<quint8>(area), 0, count, unitSize, write));
    // Both buffers hold more than the largest block here needs, so the refusal comes from the
    // quantity and not from a lack of space or data.
    QByteArray out(512, '\0');
    const QByteArray data(512, '\x11');
    QCOMPARE(p.encode(reinterpret_cast<unsigned char *>(out.data()), data.constData(), data.size()), -1);
    QCOMPARE(p.answerLength, 0);
}

void tst_ModbusPdu::kindOfFunction()
{
    QCOMPARE(ModbusPdu::kindOfFunction(1), int(ModbusPdu::KindReadBits));
    QCOMPARE(ModbusPdu::kindOfFunction(2), int(ModbusPdu::KindReadBits));
    QCOMPARE(ModbusPdu::kindOfFunction(3), int(ModbusPdu::KindReadRegisters));
    QCOMPARE(ModbusPdu::kindOfFunction(4), int(ModbusPdu::KindReadRegisters));
    QCOMPARE(ModbusPdu::kindOfFunction(5), int(ModbusPdu::KindWriteSingleCoil));
    QCOMPARE(ModbusPdu::kindOfFunction(6), int(ModbusPdu::KindWriteSingleRegister));
    QCOMPARE(ModbusPdu::kindOfFunction(15), int(ModbusPdu::KindWriteMultipleCoils));
    QCOMPARE(ModbusPdu::kindOfFunction(16), int(ModbusPdu::KindWriteMultipleRegisters));
    // An exception answer carries the function with its top bit set, so 0x83 must not pass for the
    // register read 3.
    QCOMPARE(ModbusPdu::kindOfFunction(0x83), int(ModbusPdu::KindNone));
    QCOMPARE(ModbusPdu::kindOfFunction(7), int(ModbusPdu::KindNone));
}

// code is the number of data bytes after a good read, 0 after a write and the negated exception
// code after an exception. The test presets 99, so 99 in a row means that decodeAnswer left the
// value alone. A write echo that does not match gives false together with 0.
void tst_ModbusPdu::decodeAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("swapQuads");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");

    const QByteArray readRegs = hex("03 006B 0002");
    QTest::newRow("registers to host order") << readRegs << hex("03 04 1234 5678") << false << 0x6B << true << 4
                                             << hex("3412 7856");
    // The same answer as above: without the flag each register is swapped alone, with it all four
    // bytes are reversed as one group.
    QTest::newRow("reversed quads") << readRegs << hex("03 04 1234 5678") << true << 0x6B << true << 4
                                    << hex("7856 3412");
    QTest::newRow("bits as they are") << hex("01 0010 0010") << hex("01 02 CD01") << false << 16 << true << 2
                                      << hex("CD01");
    // A single bit is widened to the 16-bit word it belongs to, so it sits where a word-aligned
    // read would put it. Address 21 is bit 5 of its word, 0x0020, stored low byte first as 20 00.
    // The length is 2 although one byte came.
    QTest::newRow("one bit on widened") << hex("01 0015 0001") << hex("01 01 01") << false << 21 << true << 2
                                        << hex("2000");
    QTest::newRow("one bit off widened") << hex("01 0015 0001") << hex("01 01 00") << false << 21 << true << 2
                                         << hex("0000");
    // Only the lowest bit of the answer byte counts. FF still gives one set bit, number 15, which
    // is 0x8000 and stored as 00 80.
    QTest::newRow("one bit at 15") << hex("02 000F 0001") << hex("02 01 FF") << false << 15 << true << 2
                                   << hex("0080");
    QTest::newRow("exception 2") << readRegs << hex("83 02") << false << 0 << false << -2 << QByteArray();
    QTest::newRow("exception 4 of a write") << hex("10 0000 0001 02 0000") << hex("90 04") << false << 0 << false
                                            << -4 << QByteArray();
    QTest::newRow("byte count beyond the frame") << readRegs << hex("03 06 1234 5678") << false << 0 << false << 99
                                                 << QByteArray();
    QTest::newRow("byte count short of the frame") << readRegs << hex("03 02 1234 5678") << false << 0 << false
                                                   << 99 << QByteArray();
    // Byte count and frame length agree here, but the request asked for two registers. Without a
    // look at the request this answer would pass.
    QTest::newRow("fewer registers than asked") << readRegs << hex("03 02 1234") << false << 0 << false << 99
                                                << QByteArray();
    QTest::newRow("more registers than asked") << readRegs << hex("03 06 1234 5678 9ABC") << false << 0 << false
                                               << 99 << QByteArray();
    QTest::newRow("foreign function") << readRegs << hex("04 04 1234 5678") << false << 0 << false << 99
                                      << QByteArray();
    QTest::newRow("one byte") << readRegs << hex("03") << false << 0 << false << 99 << QByteArray();
    QTest::newRow("empty") << readRegs << QByteArray() << false << 0 << false << 99 << QByteArray();
    QTest::newRow("single write echo") << hex("06 0005 1234") << hex("06 0005 1234") << false << 0 << true << 0
                                       << QByteArray();
    QTest::newRow("single write wrong echo") << hex("06 0005 1234") << hex("06 0005 1235") << false << 0 << false
                                             << 0 << QByteArray();
    QTest::newRow("coil echo") << hex("05 0007 FF00") << hex("05 0007 FF00") << false << 0 << true << 0
                               << QByteArray();
    QTest::newRow("coil echo cut") << hex("05 0007 FF00") << hex("05 0007 FF") << false << 0 << false << 0
                                   << QByteArray();
    // Functions 0F and 10 echo only function, start and quantity, so the byte count and data of
    // the request take no part in the comparison.
    QTest::newRow("multiple write echo") << hex("10 0001 0002 04 1234 5678") << hex("10 0001 0002") << false << 0
                                         << true << 0 << QByteArray();
    QTest::newRow("multiple write other quantity") << hex("10 0001 0002 04 1234 5678") << hex("10 0001 0003")
                                                   << false << 0 << false << 0 << QByteArray();
    QTest::newRow("coils write echo") << hex("0F 0013 000A 02 CD01") << hex("0F 0013 000A") << false << 0 << true
                                      << 0 << QByteArray();
}

void tst_ModbusPdu::decodeAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(bool, swapQuads);
    QFETCH(int, start);
    QFETCH(bool, ok);
    QFETCH(int, code);
    QFETCH(QByteArray, data);

    ModbusPdu p;
    // These fields are normally set by setBlock. kind is derived from function so that the two
    // agree.
    p.function = static_cast<quint8>(request.at(0));
    p.kind = ModbusPdu::kindOfFunction(p.function);
    p.swapQuads = swapQuads;
    p.start = static_cast<quint16>(start);

    // The answer sits in a buffer just as long as it is, so that any read
    // past its end is caught by the address sanitizer.
    QScopedArrayPointer<unsigned char> exact(new unsigned char[qMax(answer.size(), 1)]);
    // For an empty answer nothing is copied, and the one allocated byte stays unset; the length 0
    // tells decodeAnswer not to read it.
    memcpy(exact.data(), answer.constData(), static_cast<size_t>(answer.size()));
    unsigned char dest[16] = {};
    int c = 99;
    QCOMPARE(p.decodeAnswer(bytes(request), exact.data(), answer.size(), dest, &c), ok);
    QCOMPARE(c, code);
    if (ok)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(dest), data.size()).toHex(' '), data.toHex(' '));
}

void tst_ModbusPdu::decodeInPlaceBehindHeader()
{
    // Devices decode into the answer buffer itself, which the data overlaps.
    const QByteArray request = hex("03 0000 0004");
    // The data starts at byte 3 and its decoded form at byte 0. The last output byte of a group of
    // four lands on the first input byte of the same group, so the decoder must not overwrite
    // input it still needs.
    QByteArray buffer = hex("01 03 08 1122 3344 5566 7788");
    unsigned char *frame = reinterpret_cast<unsigned char *>(buffer.data());
    ModbusPdu p;
    p.function = 3;
    p.kind = ModbusPdu::KindReadRegisters;
    p.swapQuads = true;
    int code = buffer.size();
    // frame + 1 steps over the station byte, and the length drops by one with it: ten bytes, two
    // of header and eight of data.
    QVERIFY(p.decodeAnswer(bytes(request), frame + 1, buffer.size() - 1, frame, &code));
    QCOMPARE(code, 8);
    QCOMPARE(buffer.left(8).toHex(' '), hex("4433 2211 8877 6655").toHex(' '));
}

// These tests run without an application object. The moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(tst_ModbusPdu)
#include "tst_ModbusPdu.moc"

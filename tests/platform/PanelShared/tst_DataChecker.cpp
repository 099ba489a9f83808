/*
 * Pins the frame checks to fixed byte strings: the Modbus CRC-16, computed in one go or in pieces,
 * its result for empty and null input, and the plain byte sum.
 */
#include "DataChecker.h"

#include <QtTest>

class tst_DataChecker : public QObject
{
    Q_OBJECT

private slots:
    void crc16_data();
    void crc16();
    void crc16Continues();
    void crc16OfNothing();
    void sum();
};

void tst_DataChecker::crc16_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    QTest::newRow("check string") << QByteArray("123456789") << 0x4B37;
    // read 10 holding registers: the frame ends C5 CD on the wire (low byte first)
    QTest::newRow("read request") << QByteArray::fromHex("01030000000A") << 0xCDC5;
    QTest::newRow("answer") << QByteArray::fromHex("010402FFFF") << 0x80B8;
    QTest::newRow("station 17") << QByteArray::fromHex("1103006B0003") << 0x8776;
    // The start value 0xFFFF makes a zero byte count; with a start of 0 the result would be 0.
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0x40BF;
}

void tst_DataChecker::crc16()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    QCOMPARE(DataChecker::crc16(data.constData(), uint(data.size())), crc);
}

void tst_DataChecker::crc16Continues()
{
    const QByteArray frame = QByteArray::fromHex("01030000000A");
    // The value returned for the first 2 bytes is the start value for the other 4, so the pieces
    // must give the CRC of the whole.
    const quint16 first = DataChecker::crc16Update(0xFFFF, frame.constData(), 2);
    QCOMPARE(int(DataChecker::crc16Update(first, frame.constData() + 2, 4)), 0xCDC5);
    // a frame followed by its CRC (low byte first) checks to zero
    const QByteArray whole = frame + QByteArray::fromHex("C5CD");
    QCOMPARE(DataChecker::crc16(whole.constData(), uint(whole.size())), 0);
}

void tst_DataChecker::crc16OfNothing()
{
    QCOMPARE(DataChecker::crc16("", 0), 0xFFFF);
    // The null pointer must win over the length of 10: the start value comes back.
    QCOMPARE(DataChecker::crc16(nullptr, 10), 0xFFFF);
}

void tst_DataChecker::sum()
{
    const QByteArray data = QByteArray::fromHex("01FF80");
    // 1 + 255 + 128 = 384 = 0x180: bytes count as unsigned, and the sum is not cut to 8 bits.
    QCOMPARE(DataChecker::sum(data.constData(), uint(data.size())), 0x180);
    QCOMPARE(DataChecker::sum(nullptr, 3), 0);
}

QTEST_APPLESS_MAIN(tst_DataChecker)
#include "tst_DataChecker.moc"

/*
 * Checks the eight-byte version record: how it is built from a stored number, how it goes back to
 * one, and how two records compare. The rows fix the layout: byte 1 holds the fourth number, byte
 * 2 the third, the minor number starts in the high half of byte 3 and runs on into byte 4, and
 * byte 5 holds the major. The last test checks the list of known versions for its size, order and
 * bytes.
 */
#include "ShortVersionInfo.h"

#include <QVariant>
#include <QtTest>

// Lets a test table keep the type in a column and QFETCH take it out again.
Q_DECLARE_METATYPE(ShortVersionInfo)

namespace {

QByteArray hexOf(const ShortVersionInfo &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.bytes), 8).toHex(' ');
}

ShortVersionInfo withBytes(ShortVersionInfo v, int index, quint8 value)
{
    v.bytes[index] = value;
    return v;
}

} // namespace

class tst_ShortVersionInfo : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void ordering_data();
    void ordering();
    void constantList();
};

void tst_ShortVersionInfo::conversions_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("backTo64");

    QTest::newRow("1.4.0.76") << QVariant(quint64(0x010040004C05)) << QByteArray("05 4c 00 40 00 01 00 00")
                              << quint64(0x010040004C05);
    QTest::newRow("upper 16 bits dropped")
        << QVariant(quint64(0xABCD010040004C05)) << QByteArray("05 4c 00 40 00 01 00 00") << quint64(0x010040004C05);
    // 0x908 is minor 9 and third number 8, so 8 lands in byte 2 and 9 in the high half of byte 3
    // as 0x90. In the next row minor 0x1A is split: A gives 0xA0 in byte 3 and 1 goes to byte 4.
    QTest::newRow("old integer 0x908") << QVariant(0x908) << QByteArray("05 00 08 90 00 00 00 00")
                                       << quint64(0x90080005);
    QTest::newRow("old integer, minor above 15") << QVariant(0x1A03) << QByteArray("05 00 03 a0 01 00 00 00")
                                                 << quint64(0x01A0030005);
}

void tst_ShortVersionInfo::conversions()
{
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, backTo64);
    const ShortVersionInfo v = ShortVersionInfo::fromVariant(stored);
    QCOMPARE(hexOf(v), bytes);
    QCOMPARE(v.toULongLong(), backTo64);
    QCOMPARE(hexOf(ShortVersionInfo::fromULongLong(v.toULongLong())), bytes);
}

void tst_ShortVersionInfo::ordering_data()
{
    QTest::addColumn<ShortVersionInfo>("a");
    QTest::addColumn<ShortVersionInfo>("b");
    QTest::addColumn<int>("order");   // sign of a compared with b

    QTest::newRow("old 0x908 above 0.9.0.9") << ShortVersionInfo::fromOldVersion(0x908) << VERSION_0_9_0_9 << 1;
    QTest::newRow("old 0x908 equals 0.9.8.0")
        << ShortVersionInfo::fromOldVersion(0x908) << ShortVersionInfo::make(0, 9, 8, 0) << 0;
    QTest::newRow("major decides") << VERSION_1_0_0_0 << VERSION_0_9_0_9 << 1;
    QTest::newRow("0.8.8.11 and itself") << VERSION_0_8_8_11 << VERSION_0_8_8_11 << 0;
    QTest::newRow("0.8.8.12 above 0.8.8.11") << ShortVersionInfo::make(0, 8, 8, 12) << VERSION_0_8_8_11 << 1;
    QTest::newRow("0.8.9.0 above 0.8.8.36") << VERSION_0_8_9_0 << VERSION_0_8_8_36 << 1;
    QTest::newRow("byte 0 ignored") << withBytes(VERSION_1_4_0_76, 0, 9) << VERSION_1_4_0_76 << 0;
    QTest::newRow("bytes 6 and 7 ignored") << withBytes(withBytes(VERSION_0_9_0_2, 6, 1), 7, 0xFF) << VERSION_0_9_0_2
                                           << 0;
}

void tst_ShortVersionInfo::ordering()
{
    QFETCH(ShortVersionInfo, a);
    QFETCH(ShortVersionInfo, b);
    QFETCH(int, order);
    QCOMPARE(a >= b, order >= 0);
    QCOMPARE(a <= b, order <= 0);
    QCOMPARE(a == b, order == 0);
    QCOMPARE(b >= a, order <= 0);
}

void tst_ShortVersionInfo::constantList()
{
    QCOMPARE(kProjectVersionConstantCount, 41);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(hexOf(projectVersionConstants[i]), QByteArray("05 4c 00 40 00 01 00 00"));
    // Starts at 4, so entries 3 to 40 must rise strictly. Entries 0 to 2 are equal, and the step
    // from 2 to 3 is not compared.
    for (int i = 4; i < kProjectVersionConstantCount; ++i)
        QVERIFY2(projectVersionConstants[i - 1] < projectVersionConstants[i], qPrintable(QString::number(i)));
    QCOMPARE(hexOf(VERSION_0_9_0_2), QByteArray("05 02 00 90 00 00 00 00"));
    QCOMPARE(hexOf(VERSION_1_2_0_14), QByteArray("05 0e 00 20 00 01 00 00"));
    QCOMPARE(hexOf(VERSION_0_8_7_3), QByteArray("05 03 07 80 00 00 00 00"));
}

QTEST_APPLESS_MAIN(tst_ShortVersionInfo)
#include "tst_ShortVersionInfo.moc"

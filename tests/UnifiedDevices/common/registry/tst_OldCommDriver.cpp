/*
 * Checks the translation between old driver numbers and driver names in both directions, and the
 * separate question whether a name belongs to the old family. Qt Test runs each _data slot first
 * to fill a table, then runs the slot of the same name once per row.
 */
#include "OldCommDriver.h"

#include <QtTest>

class tst_OldCommDriver : public QObject
{
    Q_OBJECT

private slots:
    void numberToName_data();
    void numberToName();
    void nameToNumber_data();
    void nameToNumber();
    void oldFamily_data();
    void oldFamily();
};

void tst_OldCommDriver::numberToName_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("first") << 1 << QByteArray("MODBUS");
    QTest::newRow("backslash") << 36 << QByteArray("Mitsubishi MelSec-Q\\L(Binary)");
    // 39 and 60 lie inside the range 1 to 84 but have no driver. They give an empty name, just
    // like the numbers outside the range.
    QTest::newRow("gap 39") << 39 << QByteArray();
    QTest::newRow("gap 60") << 60 << QByteArray();
    QTest::newRow("fins udp") << 61 << QByteArray("Omron FINS UDP");
    QTest::newRow("cx400") << 66 << QByteArray("CX400TagsAccess");
    QTest::newRow("last") << 84 << QByteArray("Yaskawa MP3000-Extension");
    QTest::newRow("beyond") << 85 << QByteArray();
    QTest::newRow("zero") << 0 << QByteArray();
    QTest::newRow("negative") << -1 << QByteArray();
}

void tst_OldCommDriver::numberToName()
{
    QFETCH(int, number);
    QFETCH(QByteArray, name);
    QCOMPARE(UD::oldCommType2DriverName(number), name);
}

void tst_OldCommDriver::nameToNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("modbus tcp") << QStringLiteral("MODBUS TCP/IP") << 4;
    QTest::newRow("ascii backslash") << QStringLiteral("Mitsubishi MelSec-Q\\L(ASCII)") << 37;
    QTest::newRow("cx400") << QStringLiteral("CX400TagsAccess") << 66;
    QTest::newRow("omron tags") << QStringLiteral("OmronTagsAccess") << 83;
    // The family check accepts this name as old, yet it has no number. A result of 0 therefore
    // means "no number", not "not an old driver".
    QTest::newRow("old without number") << QStringLiteral("Mitsubishi FX") << 0;
    QTest::newRow("case differs") << QStringLiteral("modbus") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void tst_OldCommDriver::nameToNumber()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    UD::oldCommType2DriverName(39); // a number without driver must not make "" findable
    QCOMPARE(UD::DriverName2oldCommType(name), number);
}

void tst_OldCommDriver::oldFamily_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("old");
    QTest::newRow("modbus") << QByteArray("MODBUS") << true;
    QTest::newRow("s7 smart") << QByteArray("SIEMENS_S7_200_SMART") << true;
    QTest::newRow("mp3000") << QByteArray("Yaskawa MP3000-Extension") << true;
    QTest::newRow("mitsubishi fx") << QByteArray("Mitsubishi FX") << true;
    QTest::newRow("le/lm") << QByteArray("LE/LM PLC") << true;
    // CX400TagsAccess has number 66 and OmronTagsAccess has 83, but neither counts as old. Having
    // a number does not decide the family, so the two checks cannot replace each other.
    QTest::newRow("cx400") << QByteArray("CX400TagsAccess") << false;
    QTest::newRow("omron tags") << QByteArray("OmronTagsAccess") << false;
    QTest::newRow("case differs") << QByteArray("modbus") << false;
    QTest::newRow("unknown") << QByteArray("Acme") << false;
}

void tst_OldCommDriver::oldFamily()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, old);
    QCOMPARE(UD::isOldCommDriver(name.constData()), old);
    // A null name must be answered with false; this is repeated for each row.
    QVERIFY(!UD::isOldCommDriver(nullptr));
}

QTEST_GUILESS_MAIN(tst_OldCommDriver)
#include "tst_OldCommDriver.moc"

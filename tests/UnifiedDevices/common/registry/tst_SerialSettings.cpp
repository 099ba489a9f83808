/*
 * Checks the conversion between a device's serial properties and a UART record in both directions.
 * deviceToRecord changes one property of a SerialDevice and reads the record, while recordToDevice
 * writes a record to the device and reads it back. Both directions are all or nothing: when a
 * value cannot be converted the call returns false and the target keeps what it had. The _data
 * slots supply the rows for the slots they are named after.
 */
#include "SerialSettings.h"
#include "UDDevice.h"

#include <QtTest>

using Cfg = UartDriver::tagConfigInfo;

// Lets a QVariant hold the record, which addColumn and QFETCH need. It has to stand at global
// scope, ahead of the first use.
Q_DECLARE_METATYPE(Cfg)

namespace {

// A serial transport as the runtime declares it.
class SerialDevice : public UDRuntime::UDDevice
{
public:
    SerialDevice()
    {
        addProperty("timeout", 100);
        addProperty("baudRate", 9600);
        addProperty("parity", QStringLiteral("none"));
        addProperty("dataBits", 8);
        addProperty("stopBits", 1);
        addProperty("flowControl", QStringLiteral("off"));
        addProperty("mode", QStringLiteral("RS232"));
    }
};

Cfg makeCfg(int timeout, int baud, int parity, int dataBits, int stopBits, int flow, int mode)
{
    Cfg c;
    c.timeout = timeout;
    c.baudRate = baud;
    c.parity = parity;
    c.dataBits = dataBits;
    c.stopBits = stopBits;
    c.flowControl = flow;
    c.mode = mode;
    return c;
}

// Compares the seven fields one by one; a field left out here would go unchecked in the tests that
// compare records.
bool sameCfg(const Cfg &a, const Cfg &b)
{
    return a.timeout == b.timeout && a.baudRate == b.baudRate && a.parity == b.parity && a.dataBits == b.dataBits
            && a.stopBits == b.stopBits && a.flowControl == b.flowControl && a.mode == b.mode;
}

// Prints the fields in the order of makeCfg's parameters, so a failure message can be compared
// with the expected row directly.
QString describe(const Cfg &c)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(c.timeout).arg(c.baudRate).arg(c.parity).arg(c.dataBits)
            .arg(c.stopBits).arg(c.flowControl).arg(c.mode);
}

// No row below expects a converted field to be -1, so a field that still holds -1 was not written.
const Cfg kUntouched = makeCfg(-1, -1, -1, -1, -1, -1, -1);

} // namespace

class tst_SerialSettings : public QObject
{
    Q_OBJECT

private slots:
    void deviceToRecord_data();
    void deviceToRecord();
    void undeclaredPropertyKeepsField();
    void otherPropertyNameIsIgnored();
    void recordToDevice_data();
    void recordToDevice();
    void recordWithoutTextIsRefused();
};

void tst_SerialSettings::deviceToRecord_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Cfg>("expected");

    // This is what SerialDevice's own values convert to. The numbers carry over, but the texts
    // become codes and one stop bit becomes 0, while two stop bits stay 2.
    const Cfg base = makeCfg(100, 9600, 0, 8, 0, 0, 0);
    // Copies the base record and applies one change, so a row names only the field that differs
    // from the defaults.
    auto with = [&base](auto change) { Cfg c = base; change(c); return c; };
    QTest::newRow("defaults") << QByteArray("timeout") << QVariant(100) << true << base;
    QTest::newRow("parity odd") << QByteArray("parity") << QVariant("odd") << true << with([](Cfg &c) { c.parity = 1; });
    // Upper and lower case do not matter: "odd" and "Even" here and "EVEN" further down are all
    // accepted.
    QTest::newRow("parity Even") << QByteArray("parity") << QVariant("Even") << true << with([](Cfg &c) { c.parity = 2; });
    // A refused value must leave the whole record at -1. The device's timeout and baud rate are
    // valid, so they would show up here if fields were stored before all were checked.
    QTest::newRow("parity Mark") << QByteArray("parity") << QVariant("Mark") << false << kUntouched;
    QTest::newRow("parity empty") << QByteArray("parity") << QVariant("") << false << kUntouched;
    QTest::newRow("stop bits 2") << QByteArray("stopBits") << QVariant(2) << true << with([](Cfg &c) { c.stopBits = 2; });
    // Numbers given as text are converted, so "2" works like 2; "fast" as a baud rate is refused.
    QTest::newRow("stop bits text 2") << QByteArray("stopBits") << QVariant("2") << true << with([](Cfg &c) { c.stopBits = 2; });
    QTest::newRow("stop bits 3") << QByteArray("stopBits") << QVariant(3) << false << kUntouched;
    QTest::newRow("flow hardware") << QByteArray("flowControl") << QVariant("hardware") << true << with([](Cfg &c) { c.flowControl = 1; });
    QTest::newRow("flow XonXoff") << QByteArray("flowControl") << QVariant("XonXoff") << true << with([](Cfg &c) { c.flowControl = 2; });
    QTest::newRow("flow rts") << QByteArray("flowControl") << QVariant("rts") << false << kUntouched;
    QTest::newRow("mode rs485") << QByteArray("mode") << QVariant("rs485") << true << with([](Cfg &c) { c.mode = 1; });
    QTest::newRow("mode RS422") << QByteArray("mode") << QVariant("RS422") << true << with([](Cfg &c) { c.mode = 2; });
    QTest::newRow("mode USB") << QByteArray("mode") << QVariant("USB") << false << kUntouched;
    QTest::newRow("baud text") << QByteArray("baudRate") << QVariant("115200") << true << with([](Cfg &c) { c.baudRate = 115200; });
    QTest::newRow("baud word") << QByteArray("baudRate") << QVariant("fast") << false << kUntouched;
    QTest::newRow("data bits 7") << QByteArray("dataBits") << QVariant(7) << true << with([](Cfg &c) { c.dataBits = 7; });
}

void tst_SerialSettings::deviceToRecord()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(Cfg, expected);

    SerialDevice dev;
    // The device itself takes values such as "Mark"; they are refused only in the conversion that
    // follows.
    QVERIFY(dev.setProperty(property.constData(), value));
    Cfg cfg = kUntouched;
    QCOMPARE(UDRuntime::devToUartCfg(&dev, cfg), accepted);
    QVERIFY2(sameCfg(cfg, expected), qPrintable(describe(cfg)));

    // One property at a time: the same conversion, the rest of the record untouched.
    Cfg single = kUntouched;
    QCOMPARE(UDRuntime::propertyToUartCfg(property, value, single), accepted);
    if (!accepted)
        QVERIFY(sameCfg(single, kUntouched));
}

void tst_SerialSettings::undeclaredPropertyKeepsField()
{
    UDRuntime::UDDevice dev;
    dev.addProperty("parity", QStringLiteral("EVEN"));
    // The device declares parity only. EVEN turns the third field from 0 into 2, while 1, 2 and 4
    // must stay because their properties do not exist.
    Cfg cfg = makeCfg(1, 2, 0, 4, 0, 0, 0);
    QVERIFY(UDRuntime::devToUartCfg(&dev, cfg));
    QVERIFY(sameCfg(cfg, makeCfg(1, 2, 2, 4, 0, 0, 0)));
    QVERIFY(!UDRuntime::devToUartCfg(nullptr, cfg));
}

void tst_SerialSettings::otherPropertyNameIsIgnored()
{
    Cfg cfg = kUntouched;
    // A name that is no serial setting counts as success and changes nothing, so false is left to
    // mean a bad value.
    QVERIFY(UDRuntime::propertyToUartCfg("stationNum", 5, cfg));
    QVERIFY(sameCfg(cfg, kUntouched));
}

void tst_SerialSettings::recordToDevice_data()
{
    QTest::addColumn<Cfg>("cfg");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<QString>("flow");
    // Stop bits are coded differently on the two sides: 0 in the record is 1 on the device, and 2
    // is 2 on both.
    QTest::newRow("plain") << makeCfg(100, 9600, 0, 8, 0, 0, 0) << "None" << 1 << "Off";
    QTest::newRow("odd hardware") << makeCfg(50, 19200, 1, 7, 2, 1, 1) << "Odd" << 2 << "Hardware";
    QTest::newRow("even xonxoff") << makeCfg(1000, 115200, 2, 8, 2, 2, 2) << "Even" << 2 << "XonXoff";
}

void tst_SerialSettings::recordToDevice()
{
    QFETCH(Cfg, cfg);
    QFETCH(QString, parity);
    QFETCH(int, stopBits);
    QFETCH(QString, flow);

    SerialDevice dev;
    dev.setProperty("mode", QStringLiteral("rs485"));
    QVERIFY(UDRuntime::setUartCfgToDev(&dev, cfg));
    QCOMPARE(dev.propertyValue("parity").toString(), parity);
    QCOMPARE(dev.propertyValue("stopBits").toInt(), stopBits);
    QCOMPARE(dev.propertyValue("flowControl").toString(), flow);
    QCOMPARE(dev.propertyValue("baudRate").toInt(), cfg.baudRate);
    // The port keeps its wiring whatever line mode the record carries.
    QCOMPARE(dev.propertyValue("mode").toString(), QStringLiteral("RS485"));

    Cfg back = kUntouched;
    QVERIFY(UDRuntime::devToUartCfg(&dev, back));
    Cfg expected = cfg;
    // The records carry modes 0, 1 and 2, but the port stays at RS485, so reading back gives 1 for
    // each of them.
    expected.mode = 1;
    QVERIFY2(sameCfg(back, expected), qPrintable(describe(back)));
}

void tst_SerialSettings::recordWithoutTextIsRefused()
{
    SerialDevice dev;
    // Parity 5 and flow control 3 have no text. The baud rate 4800 is valid, so a write made
    // before the refusal would replace the 9600 checked below.
    QVERIFY(!UDRuntime::setUartCfgToDev(&dev, makeCfg(100, 4800, 5, 8, 0, 0, 0)));
    QVERIFY(!UDRuntime::setUartCfgToDev(&dev, makeCfg(100, 4800, 0, 8, 0, 3, 0)));
    QCOMPARE(dev.propertyValue("baudRate").toInt(), 9600); // nothing written
    QVERIFY(!UDRuntime::setUartCfgToDev(nullptr, makeCfg(100, 4800, 0, 8, 0, 0, 0)));
}

QTEST_GUILESS_MAIN(tst_SerialSettings)
#include "tst_SerialSettings.moc"

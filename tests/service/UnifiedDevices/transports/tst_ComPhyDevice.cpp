/*
 * Checks the serial transport ComPhyDevice on a simulated line that joins ports 1 and 2. A fresh
 * line is started before each test and dropped after it, so a test may break its line. Properties
 * set on the device are gathered into a configuration block and reach the UART driver when the
 * device is opened. A plain UartDriver on port 2 plays the other end. Results keep three cases
 * apart: a byte count, 0 for a timeout and a negative value for a lost line.
 */
#include "ComPhyDevice.h"
#include "ComPhysicalFactory.h"
#include "ReadUpTo.h"
#include "SerialLinePair.h"
#include "UartDriver.h"

#include <QtCore/QtEndian>
#include <QtTest>

#include <memory>

namespace {

// The error that a failed open leaves in lastError, whatever the reason for the failure.
const UDRuntime::Error kOpenFailed(1, 0x10001);

// Builds the expected "cfg" value: seven 32-bit fields, little-endian on any host, 28 bytes in
// all. The baud rate, for example, is field 1 at offset 4, where 9600 (0x2580) is stored as 80 25
// 00 00.
QByteArray cfgBytes(qint32 timeout, qint32 baud, qint32 parity, qint32 dataBits, qint32 stopBits,
                    qint32 flow, qint32 mode)
{
    const qint32 fields[7] = { timeout, baud, parity, dataBits, stopBits, flow, mode };
    QByteArray bytes(28, '\0');
    for (int i = 0; i < 7; ++i)
        qToLittleEndian<qint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

} // namespace

class tst_ComPhyDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void factory();
    void defaults();
    void openAppliesProperties();
    void exchangeOverTheLine();
    void missingPortFails();
    void unsupportedBaudFails();
    void vanishedLineIsAnError();
    void noProbeNoExchange();
    void multiScreenModeWithoutMasterFails();

private:
    std::unique_ptr<SerialLinePair> m_line;
};

void tst_ComPhyDevice::init()
{
    m_line = std::make_unique<SerialLinePair>();
    // When this fails QtTest skips the test function, so no test runs without a line.
    QVERIFY2(m_line->start(), qPrintable(m_line->errorString()));
}

void tst_ComPhyDevice::cleanup()
{
    m_line.reset();
}

// The port number is handed to a device when it is created, so setPort() has to come before
// create(). The caller owns the created device.
void tst_ComPhyDevice::factory()
{
    ComPhysicalFactory named(2);
    QCOMPARE(named.shortName(), QByteArray("COM2"));
    QCOMPARE(named.fullKey(), QByteArray("PhysicalDeviceFactory.Velantra.COM2"));
    QCOMPARE(named.type(), QByteArray("SerialPort"));
    std::unique_ptr<UDRuntime::PhysicalDevice> device(named.create());
    auto *com = dynamic_cast<ComPhyDevice *>(device.get());
    // Proves the type once; the second device can then use a static_cast.
    QVERIFY(com);
    QCOMPARE(com->port(), 2);
    QCOMPARE(com->shortName(), QByteArray("COM2"));

    ComPhysicalFactory unnamed;
    QCOMPARE(unnamed.port(), 0);
    unnamed.setPort(3);
    std::unique_ptr<UDRuntime::PhysicalDevice> third(unnamed.create());
    QCOMPARE(static_cast<ComPhyDevice *>(third.get())->port(), 3);
}

void tst_ComPhyDevice::defaults()
{
    ComPhyDevice device(1);
    QCOMPARE(device.propertyValue("timeout").toInt(), 200);
    QCOMPARE(device.propertyValue("baudRate").toInt(), 9600);
    QCOMPARE(device.propertyValue("parity").toString(), QStringLiteral("none"));
    QCOMPARE(device.propertyValue("dataBits").toInt(), 8);
    QCOMPARE(device.propertyValue("stopBits").toInt(), 1);
    QCOMPARE(device.propertyValue("flowControl").toString(), QStringLiteral("off"));
    QCOMPARE(device.propertyValue("mode").toString(), QStringLiteral("RS232"));
    QCOMPARE(device.propertyValue("interval").toInt(), 10);
    QCOMPARE(device.propertyValue("remote_ip").toString(), QStringLiteral("192.168.0.100"));
    QCOMPARE(device.propertyValue("protocol_id").toInt(), -1);
    // Compared as hex so that a mismatch prints readable bytes. The block is already filled from
    // the defaults before any open.
    QCOMPARE(device.propertyValue("cfg").toByteArray().toHex(), cfgBytes(200, 9600, 0, 8, 0, 0, 0).toHex());
    QCOMPARE(QByteArray(device.uartDriver().portName()), QByteArray("/dev/ttyS1"));
}

// Text properties turn into numbers in the block: "even" becomes 2 and "rs485", accepted in lower
// case, becomes 1. The same parity must arrive in the UART driver.
void tst_ComPhyDevice::openAppliesProperties()
{
    ComPhyDevice device(1);
    device.setProperty("baudRate", 19200);
    device.setProperty("parity", QStringLiteral("even"));
    device.setProperty("stopBits", 2);
    device.setProperty("mode", QStringLiteral("rs485"));
    device.setProperty("timeout", 150);
    QVERIFY(device.open());
    QVERIFY(device.lastError.isOk());
    QVERIFY(device.isOpen());
    QCOMPARE(device.propertyValue("cfg").toByteArray().toHex(), cfgBytes(150, 19200, 2, 8, 2, 0, 1).toHex());
    QCOMPARE(device.uartDriver().configInfo().parity, 2);
}

void tst_ComPhyDevice::exchangeOverTheLine()
{
    ComPhyDevice device(1);
    QVERIFY(device.open());
    UartDriver plc(UartDriver::getPortName(2));
    QVERIFY(plc.open());

    // The bytes have the form of Modbus RTU frames, but the transport does not interpret them: the
    // request asks for ten registers, the answer carries one, and both pass unchanged.
    const QByteArray request = QByteArray::fromHex("01030000000AC5CD");
    device.flush(3);
    QCOMPARE(device.write(request.constData(), request.size()), request.size());
    // A serial line may deliver a frame in pieces, so the bytes are collected up to the expected
    // length.
    QCOMPARE(readUpTo(plc, request.size()), request);

    const QByteArray answer = QByteArray::fromHex("010302002AF85F");
    QCOMPARE(plc.write(answer.constData(), answer.size()), answer.size());
    QCOMPARE(readUpTo(device, answer.size()), answer);

    // Cut to 30 ms because the next read is meant to run out; silence gives 0 and no error.
    device.setTimeout(1, 30);
    char buffer[8];
    QCOMPARE(device.read(buffer, int(sizeof buffer)), 0);
    device.close();
    QVERIFY(!device.isOpen());
}

// The simulated line offers only ports 1 and 2, so port 3 cannot be opened.
void tst_ComPhyDevice::missingPortFails()
{
    ComPhyDevice device(3);
    QVERIFY(!device.open());
    QCOMPARE(device.lastError, kOpenFailed);
    QVERIFY(!device.isOpen());
}

// A failed open leaves the device usable: with a supported rate the same object opens and its
// lastError is cleared.
void tst_ComPhyDevice::unsupportedBaudFails()
{
    ComPhyDevice device(1);
    device.setProperty("baudRate", 12345);
    QVERIFY(!device.open());
    QCOMPARE(device.lastError, kOpenFailed);
    device.setProperty("baudRate", 9600);
    QVERIFY(device.open());
    QVERIFY(device.lastError.isOk());
}

void tst_ComPhyDevice::vanishedLineIsAnError()
{
    ComPhyDevice device(1);
    QVERIFY(device.open());
    device.setTimeout(1, 2000);
    m_line->pty().stop();
    char buffer[8];
    int n = 0;
    // Allows for reads that return 0 before the loss is noticed. The first nonzero result ends the
    // loop, and it must be negative.
    for (int i = 0; i < 3 && n == 0; ++i)
        n = device.read(buffer, int(sizeof buffer));
    QVERIFY(n < 0);
}

void tst_ComPhyDevice::noProbeNoExchange()
{
    ComPhyDevice device(1);
    QVERIFY(device.open());
    char answer[8];
    int length = 0;
    // Although the port is open, the combined exchange yields 0 here; write() and read() are the
    // way to exchange data.
    QCOMPARE(device.writeAndRead("x", 1, answer, &length, 100), 0);
}

void tst_ComPhyDevice::multiScreenModeWithoutMasterFails()
{
    // Port 1 exists and opens in the other tests, so it is the multi-screen flag that makes this
    // open fail.
    ComPhyDevice device(1);
    device.setProperty("multiscreenFlag", 1);
    QVERIFY(!device.open());
    QCOMPARE(device.lastError, kOpenFailed);
    QVERIFY(!device.isOpen());
    QCOMPARE(device.multiScreenWrite("x", 1, 1), -1); // no link
}

QTEST_GUILESS_MAIN(tst_ComPhyDevice)
#include "tst_ComPhyDevice.moc"

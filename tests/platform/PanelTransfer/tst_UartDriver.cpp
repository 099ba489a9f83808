/*
 * Runs UartDriver against a linked pair of serial ports, where bytes written at port 1 are read at
 * port 2 and the other way round. The pair is started before each test or data row and dropped
 * after it, so no leftover bytes reach the next one. Tests set a driver up with config() where the
 * settings matter, then open it and compare what read() and write() return. A read gives a byte
 * count, 0 when the timeout passes with no data, and a negative value when the port is closed or
 * the line is gone.
 */
#include "ReadUpTo.h"
#include "SerialLinePair.h"
#include "UartDriver.h"

#include <QtTest>

namespace {

// Fixes the timeout at 100 for every caller; configIsKeptAndReadBack() relies on that number when
// it checks timeout().
UartDriver::tagConfigInfo makeConfig(int baud, int parity, int dataBits, int stopBits, int flow, int mode)
{
    UartDriver::tagConfigInfo cfg;
    cfg.timeout = 100;
    cfg.baudRate = baud;
    cfg.parity = parity;
    cfg.dataBits = dataBits;
    cfg.stopBits = stopBits;
    cfg.flowControl = flow;
    cfg.mode = mode;
    return cfg;
}

} // namespace

class tst_UartDriver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exchangeBothWays_data();
    void exchangeBothWays();
    void readTimesOutEmpty();
    void byteAtATime();
    void flushDropsWhatWasReadAhead();
    void configIsKeptAndReadBack();
    void unsupportedSettingsRefused();
    void missingPortFailsToOpen();
    void vanishedLineIsAnError();
    void closedPortRefusesTraffic();
    void portNames();

private:
    std::unique_ptr<SerialLinePair> m_line;
};

void tst_UartDriver::init()
{
    m_line = std::make_unique<SerialLinePair>();
    // A failure here makes Qt Test skip the test function, so no test runs without a working line.
    QVERIFY2(m_line->start(), qPrintable(m_line->errorString()));
}

void tst_UartDriver::cleanup()
{
    m_line.reset();
}

void tst_UartDriver::exchangeBothWays_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("mode");

    // The row names give the codes: parity 0 is none, 1 odd, 2 even; stopBits 0 is one and 2 is
    // two; mode 0 is RS-232, 1 RS-485, 2 RS-422; flow 2 is XON/XOFF.
    QTest::newRow("9600 8N1 RS-232") << 9600 << 0 << 8 << 0 << 0 << 0;
    QTest::newRow("19200 8E1 RS-485") << 19200 << 2 << 8 << 0 << 0 << 1;
    QTest::newRow("115200 7O2 RS-422") << 115200 << 1 << 7 << 2 << 0 << 2;
    QTest::newRow("38400 XON/XOFF") << 38400 << 0 << 8 << 0 << 2 << 0;
}

void tst_UartDriver::exchangeBothWays()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(int, flow);
    QFETCH(int, mode);

    UartDriver a(UartDriver::getPortName(1));
    UartDriver b(UartDriver::getPortName(2));
    const UartDriver::tagConfigInfo cfg = makeConfig(baud, parity, dataBits, stopBits, flow, mode);
    // Both ends take the same settings before they open, so each port starts with them.
    QVERIFY(a.config(&cfg));
    QVERIFY(b.config(&cfg));
    QVERIFY(a.open());
    QVERIFY(b.open());

    // Five binary bytes and 200 letters make 205. Three of the five are zero, so the length has to
    // come from size(), as a C string would end at the third byte.
    const QByteArray request = QByteArray::fromHex("0103000000") + QByteArray(200, 'r');
    QCOMPARE(a.write(request.constData(), request.size()), request.size());
    QCOMPARE(readUpTo(b, request.size()), request);

    const QByteArray answer("answer");
    QCOMPARE(b.write(answer.constData(), answer.size()), answer.size());
    QCOMPARE(readUpTo(a, answer.size()), answer);
}

void tst_UartDriver::readTimesOutEmpty()
{
    UartDriver a(UartDriver::getPortName(1));
    QVERIFY(a.open());
    a.setTimeout(30);
    char buffer[8];
    // Nothing is sent from the other end, so the read runs out its time and returns 0, not the -1
    // of a closed port.
    QCOMPARE(a.read(buffer, int(sizeof buffer)), 0);
    // setTimeout() has to write through to the stored configuration, not only to the open port.
    QCOMPARE(a.configInfo().timeout, 30);
}

void tst_UartDriver::byteAtATime()
{
    UartDriver a(UartDriver::getPortName(1));
    UartDriver b(UartDriver::getPortName(2));
    QVERIFY(a.open());
    QVERIFY(b.open());
    QByteArray frame;
    // 7 shares no factor with 256, so the first 256 bytes take every byte value once, control
    // characters included: i = 39 gives 273, which wraps to 17, the XON character. A port that
    // treated any value specially would spoil the frame.
    for (int i = 0; i < 600; ++i)
        frame.append(char(i * 7));
    QCOMPARE(a.write(frame.constData(), frame.size()), frame.size());
    QByteArray got;
    char c;
    // The size is tested first, so the loop ends at 600 bytes without a further read; the read
    // after it then proves that nothing extra arrived.
    while (got.size() < frame.size() && b.read(&c, 1) == 1)
        got.append(c);
    QCOMPARE(got, frame);
    QCOMPARE(b.read(&c, 1), 0);
}

void tst_UartDriver::flushDropsWhatWasReadAhead()
{
    UartDriver a(UartDriver::getPortName(1));
    UartDriver b(UartDriver::getPortName(2));
    QVERIFY(a.open());
    QVERIFY(b.open());
    b.setTimeout(50);
    QCOMPARE(a.write("stale answer", 12), 12);
    char c;
    // Takes the "s" and leaves eleven bytes of the stale answer, some of which the driver may
    // already hold in memory. The flush has to drop them there as well as in the port.
    QCOMPARE(b.read(&c, 1), 1);
    b.flush(BaseDriver::FlushInput);
    QCOMPARE(b.read(&c, 1), 0);
    QCOMPARE(a.write("new", 3), 3);
    // Exactly "new" shows that the flush left no stale byte in front and did not stop later input.
    QCOMPARE(readUpTo(b, 3), QByteArray("new"));
}

void tst_UartDriver::configIsKeptAndReadBack()
{
    UartDriver a(UartDriver::getPortName(1));
    const UartDriver::tagConfigInfo cfg = makeConfig(57600, 2, 8, 2, 0, 1);
    QVERIFY(a.config(&cfg));
    QVERIFY(a.open());
    const UartDriver::tagConfigInfo &back = a.configInfo();
    QCOMPARE(back.baudRate, 57600);
    QCOMPARE(back.parity, 2);
    QCOMPARE(back.stopBits, 2);
    QCOMPARE(back.mode, 1);
    QCOMPARE(a.timeout(), 100);
    // reconfiguring an open port applies at once
    const UartDriver::tagConfigInfo other = makeConfig(9600, 0, 8, 0, 0, 0);
    QVERIFY(a.config(&other));
    QVERIFY(a.isOpen());
    QCOMPARE(a.configInfo().baudRate, 9600);
}

void tst_UartDriver::unsupportedSettingsRefused()
{
    UartDriver a(UartDriver::getPortName(1));
    const UartDriver::tagConfigInfo badBaud = makeConfig(12345, 0, 8, 0, 0, 0);
    QVERIFY(!a.config(&badBaud));
    // A refused configuration also keeps the port from opening; open() does not fall back to
    // defaults.
    QVERIFY(!a.open());
    const UartDriver::tagConfigInfo badBits = makeConfig(9600, 0, 9, 0, 0, 0);
    QVERIFY(!a.config(&badBits));
    // A null configuration is refused by the return value, and the port stays unopenable
    // afterwards.
    QVERIFY(!a.config(nullptr));
    QVERIFY(!a.open());
}

void tst_UartDriver::missingPortFailsToOpen()
{
    UartDriver a(UartDriver::getPortName(3));
    QVERIFY(!a.open());
    QVERIFY(!a.isOpen());
    // a plain file is no serial port
    QVERIFY(m_line->root().makeDir(QStringLiteral("/dev")));
    // The file is made below the line's own root, at the place where port 3 is looked up, so
    // open() now finds something there and must still fail.
    QFile plain(m_line->root().filePath(QStringLiteral("/dev/ttyS3")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(!a.open());
}

void tst_UartDriver::vanishedLineIsAnError()
{
    UartDriver a(UartDriver::getPortName(1));
    a.setTimeout(2000);
    QVERIFY(a.open());
    m_line->pty().stop();
    char buffer[8];
    int n = 0;
    // A read of 0 only means no data yet, so up to three reads are allowed for the loss to show;
    // the first nonzero result ends the loop.
    for (int i = 0; i < 3 && n == 0; ++i)
        n = a.read(buffer, int(sizeof buffer));
    QVERIFY(n < 0);
}

void tst_UartDriver::closedPortRefusesTraffic()
{
    UartDriver a(UartDriver::getPortName(1));
    char buffer[4] = {};
    QCOMPARE(a.read(buffer, 4), -1);
    QCOMPARE(a.write(buffer, 4), -1);
    // Flushing a closed port returns nothing to check; the test only needs it to come back.
    a.flush(BaseDriver::FlushBoth);
    QVERIFY(a.open());
    a.close();
    QCOMPARE(a.read(buffer, 4), -1);
    QVERIFY(a.reopen());
}

void tst_UartDriver::portNames()
{
    QCOMPARE(QByteArray(UartDriver::getPortName(1)), QByteArray("/dev/ttyS1"));
    QCOMPARE(QByteArray(UartDriver::getPortName(3)), QByteArray("/dev/ttyS3"));
    // Port 0 is the PC-tool link.
    QCOMPARE(QByteArray(UartDriver::getPortName(0)), QByteArray("/dev/ttyS0"));
    // Numbers past 3 have no port. A null pointer and an empty string both compare equal to the
    // empty QByteArray, so either result passes.
    QCOMPARE(QByteArray(UartDriver::getPortName(4)), QByteArray());
}

QTEST_GUILESS_MAIN(tst_UartDriver)
#include "tst_UartDriver.moc"

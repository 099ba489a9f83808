/*
 * Checks the network transport NetPhyDevice against real sockets on the loopback address. Address,
 * port, timeout and device type are set as properties first and take effect in open(), which
 * chooses TCP or UDP. The test holds the other end itself, through a QTcpServer or a QUdpSocket on
 * a port picked by the system, and compares the bytes in both directions. Reads give a byte count,
 * 0 on timeout and a negative value when the connection is gone; the same device can then be
 * opened again.
 */
#include "NetGlobal.h"
#include "NetPhyDevice.h"
#include "NetPhysicalFactory.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const UDRuntime::Error kOpenFailed(1, 0x10001);

// Returns null if nobody connects within three seconds. The server is the Qt parent of the socket,
// so the returned pointer must be destroyed before the server; the tests ensure this by declaring
// the server first.
std::unique_ptr<QTcpSocket> acceptPeer(QTcpServer &server)
{
    if (!server.waitForNewConnection(3000))
        return nullptr;
    return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
}

// TCP keeps no frame borders, so pieces are joined until the expected length is reached or two
// seconds pass without data. A short or overlong result is returned as it is and fails the
// caller's compare.
QByteArray readFromPeer(QTcpSocket &peer, int expected)
{
    QByteArray got;
    while (got.size() < expected && peer.waitForReadyRead(2000))
        got += peer.readAll();
    return got;
}

// Must be called before open(), which is when the properties take effect.
void aimAt(NetPhyDevice &device, quint16 port, int timeout)
{
    device.setProperty("ip", QStringLiteral("127.0.0.1"));
    device.setProperty("port", port);
    device.setProperty("timeout", timeout);
}

} // namespace

class tst_NetPhyDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factory();
    void defaults();
    void tcpTimeouts_data();
    void tcpTimeouts();
    void tcpExchange();
    void peerVanishes();
    void refusedOpenSetsError();
    void badPortProperty();
    void udpDevice();
    void multiScreenFrame();
    void multiScreenModeWithoutMasterFails();
};

void tst_NetPhyDevice::initTestCase()
{
    // Runs once before the other slots, so the network setup is done before any device exists.
    NetGlobal::init();
}

void tst_NetPhyDevice::factory()
{
    NetPhysicalFactory factory;
    QCOMPARE(factory.shortName(), QByteArray("Ethernet"));
    QCOMPARE(factory.fullKey(), QByteArray("PhysicalDeviceFactory.Velantra.Ethernet"));
    QCOMPARE(factory.type(), QByteArray("Ethernet"));
    std::unique_ptr<UDRuntime::PhysicalDevice> device(factory.create());
    QVERIFY(dynamic_cast<NetPhyDevice *>(device.get()));
}

void tst_NetPhyDevice::defaults()
{
    NetPhyDevice device;
    QCOMPARE(device.propertyValue("ip").toString(), QStringLiteral("192.168.0.100"));
    QCOMPARE(device.propertyValue("port").toInt(), 502);
    QCOMPARE(device.propertyValue("timeout").toInt(), 0);
    QCOMPARE(device.propertyValue("DevType").toInt(), 0);
    QCOMPARE(device.propertyValue("multiscreenFlag").toInt(), 0);
    QCOMPARE(device.propertyValue("remote_port").toInt(), 502);
    QCOMPARE(device.propertyValue("multiscreen_master").toInt(), 0);
    QCOMPARE(device.propertyValue("protocol_id").toInt(), -1);
    QVERIFY(device.lastError.isOk());
    QVERIFY(!device.isOpen());
}

// For TCP a timeout from 1 to 3000 is used as given; 0, a negative value or anything larger
// becomes 3000.
void tst_NetPhyDevice::tcpTimeouts_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("readTimeout");
    QTest::newRow("0") << 0 << 3000;
    QTest::newRow("5000") << 5000 << 3000;
    QTest::newRow("800") << 800 << 800;
    QTest::newRow("3000") << 3000 << 3000;
    QTest::newRow("negative") << -5 << 3000;
}

void tst_NetPhyDevice::tcpTimeouts()
{
    QFETCH(int, timeout);
    QFETCH(int, readTimeout);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetPhyDevice device;
    aimAt(device, server.serverPort(), timeout);
    // The server never accepts here. The system completes the connection from the listen queue,
    // which is enough for open().
    QVERIFY(device.open());
    QCOMPARE(device.netDriver().protocol(), NetGlobal::TCP);
    // The connect timeout stays at 3000 for each row, even where the read timeout is 800.
    QCOMPARE(device.netDriver().connectTimeout(), 3000);
    QCOMPARE(device.netDriver().timeout(), readTimeout);
}

void tst_NetPhyDevice::tcpExchange()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetPhyDevice device;
    aimAt(device, server.serverPort(), 500);
    QVERIFY(device.open());
    QVERIFY(device.lastError.isOk());
    QVERIFY(device.isOpen());
    std::unique_ptr<QTcpSocket> peer = acceptPeer(server);
    QVERIFY(peer);

    const QByteArray request = QByteArray::fromHex("000100000006010300000002");
    QCOMPARE(device.write(request.constData(), request.size()), request.size());
    QCOMPARE(readFromPeer(*peer, request.size()), request);

    // A Modbus TCP answer: its length field says 7, and with the six bytes up to the end of that
    // field this makes the 13 bytes expected below.
    peer->write(QByteArray::fromHex("00010000000701030400010002"));
    QVERIFY(peer->waitForBytesWritten(2000));
    char answer[64];
    QCOMPARE(device.read(answer, int(sizeof answer)), 13);

    device.setTimeout(1, 20);
    QCOMPARE(device.read(answer, int(sizeof answer)), 0);
    device.flush(3);
    // No length pointer is passed; the combined exchange yields 0 here even on an open connection.
    QCOMPARE(device.writeAndRead(request.constData(), request.size(), answer, nullptr, 100), 0);
    device.close();
    QVERIFY(!device.isOpen());
}

void tst_NetPhyDevice::peerVanishes()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetPhyDevice device;
    aimAt(device, server.serverPort(), 2000);
    QVERIFY(device.open());
    std::unique_ptr<QTcpSocket> peer = acceptPeer(server);
    QVERIFY(peer);
    // abort() drops the connection at once instead of closing it in an orderly way.
    peer->abort();
    char answer[16];
    // Unlike a timeout, a lost peer gives a negative result, and the device closes itself so that
    // the next open() starts afresh.
    QVERIFY(device.read(answer, int(sizeof answer)) < 0);
    QVERIFY(!device.isOpen());
    QVERIFY(device.open()); // the polling side opens again
    // A second connection arriving at the server proves that the device really connected again.
    QVERIFY(acceptPeer(server));
}

void tst_NetPhyDevice::refusedOpenSetsError()
{
    quint16 port = 0;
    {
        // Finds a free port by binding it. The probe closes at the end of the block, so nobody
        // listens on that port and the first open is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    NetPhyDevice device;
    aimAt(device, port, 100);
    QVERIFY(!device.open());
    QCOMPARE(device.lastError, kOpenFailed);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    QVERIFY(device.open());
    QVERIFY(device.lastError.isOk());
}

// Each open has one bad value. The text "plc" is no number, and 70000 is above 65535 and must be
// refused, not cut down to 4464. The port is then made valid again so that the last failure comes
// from the address alone.
void tst_NetPhyDevice::badPortProperty()
{
    NetPhyDevice device;
    device.setProperty("ip", QStringLiteral("127.0.0.1"));
    device.setProperty("port", QStringLiteral("plc"));
    QVERIFY(!device.open());
    QCOMPARE(device.lastError, kOpenFailed);
    device.setProperty("port", 70000);
    QVERIFY(!device.open());
    device.setProperty("port", 502);
    device.setProperty("ip", QStringLiteral("not an address"));
    QVERIFY(!device.open());
}

// DevType 3 selects UDP, whereas the default 0 gives TCP. Here the connect and the read timeout
// both follow the property, without the fixed 3000 for connecting.
void tst_NetPhyDevice::udpDevice()
{
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    NetPhyDevice device;
    aimAt(device, peer.localPort(), 250);
    device.setProperty("DevType", 3);
    QVERIFY(device.open());
    QCOMPARE(device.netDriver().protocol(), NetGlobal::UDP);
    QCOMPARE(device.netDriver().connectTimeout(), 250);
    QCOMPARE(device.netDriver().timeout(), 250);

    QCOMPARE(device.write("ping", 4), 4);
    QVERIFY(peer.waitForReadyRead(2000));
    char datagram[16];
    QHostAddress from;
    quint16 fromPort = 0;
    // The device sends from a port the system picked, so the peer learns it from the datagram and
    // answers there.
    QCOMPARE(peer.readDatagram(datagram, sizeof datagram, &from, &fromPort), qint64(4));
    peer.writeDatagram("pong", from, fromPort);
    char answer[16];
    QCOMPARE(device.read(answer, int(sizeof answer)), 4);
    QCOMPARE(QByteArray(answer, 4), QByteArray("pong"));
}

// A multi-screen frame is the data followed by one extra byte taken from the last argument. That
// byte is sent but not counted in the result: 6 is returned while 7 bytes arrive.
void tst_NetPhyDevice::multiScreenFrame()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetPhyDevice device;
    aimAt(device, server.serverPort(), 500);
    QVERIFY(device.open());
    std::unique_ptr<QTcpSocket> peer = acceptPeer(server);
    QVERIFY(peer);

    const QByteArray frame = QByteArray::fromHex("0103000A0002");
    QCOMPARE(device.multiScreenWrite(frame.constData(), frame.size(), 9), frame.size());
    QCOMPARE(readFromPeer(*peer, frame.size() + 1), frame + QByteArray(1, char(9)));

    // Data and extra byte together may fill 2048 bytes. So 2047 bytes of data are accepted, while
    // 2048 are refused with -1.
    const QByteArray tooLong(2048, 'x');
    QCOMPARE(device.multiScreenWrite(tooLong.constData(), tooLong.size(), 1), -1);
    const QByteArray longest(2047, 'y');
    QCOMPARE(device.multiScreenWrite(longest.constData(), longest.size(), 1), 2047);

    peer->write("ack");
    QVERIFY(peer->waitForBytesWritten(2000));
    char answer[2048];
    QCOMPARE(device.selectRead(answer, int(sizeof answer)), 3);
    QCOMPARE(device.selectRead(answer, int(sizeof answer)), 0); // waits at most 100 ms
}

void tst_NetPhyDevice::multiScreenModeWithoutMasterFails()
{
    NetPhyDevice device;
    // multiscreen_master stays at its default 0, so there is no master to work with and open()
    // must fail with the usual error.
    device.setProperty("multiscreenFlag", 1);
    QVERIFY(!device.open());
    QCOMPARE(device.lastError, kOpenFailed);
}

// The sockets need a QCoreApplication but no window system.
QTEST_GUILESS_MAIN(tst_NetPhyDevice)
#include "tst_NetPhyDevice.moc"

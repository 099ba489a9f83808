/*
 * Runs a NetClientDriver against Qt sockets on loopback, with the test itself as the device at the
 * other end. Where a connection is wanted, a case listens on a port the system picks, configures
 * and opens the driver, and then takes the accepted socket to send, stay silent or vanish. Counts,
 * waiting times and the open state show how the driver tells data, a timeout and a lost peer
 * apart. Both ends live in one thread, so the peer's data moves in its waitFor calls. The UDP case
 * uses plain datagram sockets instead.
 */
#include "NetClientDriver.h"
#include "ReadUpTo.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const char kLoopback[] = "127.0.0.1";

// A port on loopback that nobody listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The number has to be read before close(), because serverPort() gives 0 once the server no
    // longer listens.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The TCP cases run twice: with the driver's own waits, and with blocking
// calls (a read that waits inside the receive call).
void addWaitModes()
{
    // The column name is what QFETCH looks up in each case that uses these rows, so the two have
    // to change together.
    QTest::addColumn<bool>("blockingCalls");
    QTest::newRow("waits") << false;
    QTest::newRow("blocking calls") << true;
}

} // namespace

class tst_NetClientDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tcpExchange_data() { addWaitModes(); }
    void tcpExchange();
    void tcpReadTimesOutEmpty_data() { addWaitModes(); }
    void tcpReadTimesOutEmpty();
    void tcpPeerVanishes_data() { addWaitModes(); }
    void tcpPeerVanishes();
    void tcpRefused();
    void badAddressRefused_data();
    void badAddressRefused();
    void udpExchange();
    void flushDropsLateAnswers_data() { addWaitModes(); }
    void flushDropsLateAnswers();

private:
    std::unique_ptr<QTcpSocket> acceptPeer(QTcpServer &server);
};

void tst_NetClientDriver::initTestCase()
{
    // A failure here makes Qt Test skip the cases, as they all need the network layer to be up.
    QVERIFY(NetGlobal::init());
}

// Waits up to 3 s and returns null if nobody came. The socket is also a child of the server, so
// the pointer has to go before the server does; callers get this by declaring it after the server.
std::unique_ptr<QTcpSocket> tst_NetClientDriver::acceptPeer(QTcpServer &server)
{
    if (!server.waitForNewConnection(3000))
        return nullptr;
    return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
}

void tst_NetClientDriver::tcpExchange()
{
    QFETCH(bool, blockingCalls);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetClientDriver client;
    client.config(server.serverPort(), kLoopback, 3000, 500, NetGlobal::TCP);
    client.setBlockingCalls(blockingCalls);
    QCOMPARE(client.timeout(), 500);
    QCOMPARE(client.connectTimeout(), 3000);
    QVERIFY(client.open());
    std::unique_ptr<QTcpSocket> peer = acceptPeer(server);
    QVERIFY(peer);

    const QByteArray request = QByteArray::fromHex("000100000006010300000002");
    QCOMPARE(client.write(request.constData(), request.size()), request.size());
    // TCP may hand over the 12 bytes in pieces, so they are gathered until the size is reached or
    // 2 s pass without data.
    QByteArray got;
    while (got.size() < request.size() && peer->waitForReadyRead(2000))
        got += peer->readAll();
    QCOMPARE(got, request);

    const QByteArray answer(5000, 'a'); // more than one read's buffer
    peer->write(answer);
    QVERIFY(peer->waitForBytesWritten(2000));
    QCOMPARE(readUpTo(client, answer.size()), answer);

    peer->write("xyz");
    QVERIFY(peer->waitForBytesWritten(2000));
    char buffer[2];
    QCOMPARE(client.selectRead(buffer, 2, 2000), 2); // never more than asked
    // Of the three bytes sent, two went to the read above. This one returns the one byte left
    // without waiting for a second to fill the buffer.
    QCOMPARE(client.selectRead(buffer, 2, 2000), 1);

    // An answer in pieces: each read takes what has come.
    QCOMPARE(client.write(request.constData(), request.size()), request.size());
    peer->write("ab");
    QVERIFY(peer->waitForBytesWritten(2000));
    char four[4];
    QCOMPARE(client.selectRead(four, 4, 2000), 2);
    peer->write("cd");
    QVERIFY(peer->waitForBytesWritten(2000));
    // The second piece goes behind the first two bytes, and the request shrinks by the same two,
    // so the pieces join to "abcd".
    QCOMPARE(client.selectRead(four + 2, 2, 2000), 2);
    QCOMPARE(QByteArray(four, 4), QByteArray("abcd"));
}

void tst_NetClientDriver::tcpReadTimesOutEmpty()
{
    QFETCH(bool, blockingCalls);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetClientDriver client;
    client.config(server.serverPort(), kLoopback, 3000, 50, NetGlobal::TCP);
    client.setBlockingCalls(blockingCalls);
    // No one accepts this connection. The system completes it from the listen queue, which is
    // enough for open() and for a peer that stays silent.
    QVERIFY(client.open());
    char buffer[16];
    QCOMPARE(client.selectRead(buffer, int(sizeof buffer), 20), 0);
    // After a shorter wait, a read waits its own whole time, not the last one.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(client.read(buffer, int(sizeof buffer)), 0);
    // The limit is 5 ms under the configured 50 ms to allow for coarse timers, yet well above the
    // 20 ms of the read before it.
    QVERIFY(clock.elapsed() >= 45);
    QCOMPARE(client.selectRead(buffer, int(sizeof buffer), 0), 0);   // just a look
    // The same after a look and a request.
    QCOMPARE(client.write("x", 1), 1);
    clock.restart();
    QCOMPARE(client.read(buffer, int(sizeof buffer)), 0);
    QVERIFY(clock.elapsed() >= 45);
    // A timeout is 0 and leaves the driver open; tcpPeerVanishes() shows the negative result of a
    // lost connection.
    QVERIFY(client.isOpen());
}

void tst_NetClientDriver::tcpPeerVanishes()
{
    QFETCH(bool, blockingCalls);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetClientDriver client;
    client.config(server.serverPort(), kLoopback, 3000, 5000, NetGlobal::TCP);
    client.setBlockingCalls(blockingCalls);
    QVERIFY(client.open());
    std::unique_ptr<QTcpSocket> peer = acceptPeer(server);
    QVERIFY(peer);
    // abort() drops the connection at once. The read timeout of 5 s is long, so that the negative
    // result below comes from the loss and not from waiting.
    peer->abort();
    peer.reset();

    char buffer[16];
    QVERIFY(client.read(buffer, int(sizeof buffer)) < 0);
    QVERIFY(!client.isOpen());
    QCOMPARE(client.write("x", 1), -1);
    // the polling side reopens
    QVERIFY(client.open());
    // A second accepted connection shows that open() really connected again, with the
    // configuration given before the loss.
    QVERIFY(acceptPeer(server));
}

void tst_NetClientDriver::tcpRefused()
{
    NetClientDriver client;
    client.config(closedPort(), kLoopback, 1000, 100, NetGlobal::TCP);
    QVERIFY(!client.open());
    QVERIFY(!client.isOpen());
    char buffer[4];
    QCOMPARE(client.read(buffer, 4), -1);
}

void tst_NetClientDriver::badAddressRefused_data()
{
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<int>("port");
    QTest::newRow("not an address") << QByteArray("plc.local") << 502;
    QTest::newRow("empty") << QByteArray() << 502;
    QTest::newRow("octet too big") << QByteArray("192.168.0.300") << 502;
    QTest::newRow("port 0") << QByteArray("127.0.0.1") << 0;
}

void tst_NetClientDriver::badAddressRefused()
{
    QFETCH(QByteArray, ip);
    QFETCH(int, port);
    NetClientDriver client;
    // The "empty" row holds a default-made QByteArray, which is null, so that row passes a null
    // pointer as the address.
    client.config(quint16(port), ip.isNull() ? nullptr : ip.constData(), 100, 100, NetGlobal::TCP);
    QVERIFY(!client.open());
}

void tst_NetClientDriver::udpExchange()
{
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    NetClientDriver client;
    client.config(peer.localPort(), kLoopback, 200, -1, NetGlobal::UDP);
    // With -1 as the read timeout, the driver takes the 200 ms given for connecting.
    QCOMPARE(client.timeout(), 200);
    QVERIFY(client.open());

    const QByteArray request("request");
    QCOMPARE(client.write(request.constData(), request.size()), request.size());
    QVERIFY(peer.waitForReadyRead(2000));
    QByteArray datagram(int(peer.pendingDatagramSize()), '\0');
    QHostAddress from;
    quint16 fromPort = 0;
    // The driver's own port is known only from the sender of this datagram; both sockets below
    // need it to reach the driver.
    peer.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
    QCOMPARE(datagram, request);

    // a stranger's datagram is not taken for the answer
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // The stranger sends first, so a driver that took whatever came first would return "noise".
    stranger.writeDatagram("noise", from, fromPort);
    peer.writeDatagram("answer", from, fromPort);
    char buffer[64];
    const int n = client.read(buffer, int(sizeof buffer));
    // QByteArray takes a negative size to mean a zero-terminated text, so qMax keeps an error
    // result from reading the unset buffer.
    QCOMPARE(QByteArray(buffer, qMax(n, 0)), QByteArray("answer"));
    QCOMPARE(client.read(buffer, int(sizeof buffer)), 0);
}

void tst_NetClientDriver::flushDropsLateAnswers()
{
    QFETCH(bool, blockingCalls);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    NetClientDriver client;
    client.config(server.serverPort(), kLoopback, 3000, 100, NetGlobal::TCP);
    client.setBlockingCalls(blockingCalls);
    QVERIFY(client.open());
    std::unique_ptr<QTcpSocket> peer = acceptPeer(server);
    QVERIFY(peer);
    peer->write("late");
    QVERIFY(peer->waitForBytesWritten(2000));
    char buffer[8];
    // The four bytes must have arrived before the flush. Otherwise it would find nothing, and they
    // would turn up in the read afterwards.
    QTRY_COMPARE(client.bytesAvailable(), 4);
    client.flush(BaseDriver::FlushBoth);
    QCOMPARE(client.bytesAvailable(), 0);
    QCOMPARE(client.read(buffer, int(sizeof buffer)), 0);
    QVERIFY(client.isOpen());
}

QTEST_GUILESS_MAIN(tst_NetClientDriver)
#include "tst_NetClientDriver.moc"

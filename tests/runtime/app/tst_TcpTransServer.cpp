/*
 * Runs the debug-log server inside the test process and reads its stream with Python clients over
 * loopback. init() sets the listen address and starts a fresh server on a port the system picks,
 * and cleanup() releases it, so no queue or client carries over to the next test. Messages go in
 * through appendLog() and come back through StreamClient, which turns a line of the client's
 * output into a JSON object with the packet's length, type, size, first bytes and arrival time.
 */
#include "HMIMetaInfo.h"
#include "PeerProcess.h"
#include "RuntimeLogs.h"
#include "TcpTransServer.h"
#include "TestTimeScale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

const int WaitMs = scaledMs(10000);

// A Python client of the stream (tests/support/debuglog_client.py).
class StreamClient
{
public:
    bool connectTo(const QString &host, quint16 port)
    {
        m_peer = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                               QStringList{ QStringLiteral(PANEL_DEBUGLOG_CLIENT), host,
                                                            QString::number(port) });
        return m_peer->start(QString()) && m_peer->readLine(WaitMs) == QLatin1String("ready");
    }
    // The refusal line of a client that could not connect.
    QString refusal(const QString &host, quint16 port)
    {
        m_peer = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                               QStringList{ QStringLiteral(PANEL_DEBUGLOG_CLIENT), host,
                                                            QString::number(port) });
        return m_peer->start(QString()) ? m_peer->readLine(WaitMs) : QString();
    }
    // The next packet; an empty object on time-out, {"closed": ms} at the end.
    QJsonObject next(int timeoutMs = WaitMs)
    {
        const QString line = m_peer->readLine(timeoutMs);
        // A line such as "closed 1200" becomes {"closed": 1200}. It has no "type", so
        // nextMessage() hands it on rather than skipping it as a heartbeat.
        if (line.startsWith(QLatin1String("closed")))
            return QJsonObject{ { "closed", line.section(' ', 1).toInt() } };
        return line.isNull() ? QJsonObject() : QJsonDocument::fromJson(line.toUtf8()).object();
    }
    // The next packet that is not a heartbeat.
    QJsonObject nextMessage(int timeoutMs = WaitMs)
    {
        // timeoutMs limits a single read, not the whole call: after a heartbeat the wait starts
        // afresh. A packet without a type reads as 0 here and is returned.
        for (;;) {
            const QJsonObject packet = next(timeoutMs);
            if (packet.isEmpty() || packet.value("type").toInt() != TcpTransServer::kHeartbeatType)
                return packet;
        }
    }
    void quit() { m_peer->writeLine(QStringLiteral("quit")); m_peer->stop(); }

private:
    std::unique_ptr<PeerProcess> m_peer;
};

// A numbered text of exactly size bytes: six digits and a space, filled up with x or cut short.
// textOf(3, 20) is "000003 " and 13 x, textOf(1, 1) is "0". Reading the number back with left(6)
// needs a size of at least 6.
QByteArray textOf(int n, int size)
{
    QByteArray text = QByteArray::number(n).rightJustified(6, '0') + ' ';
    return text.leftJustified(size, 'x', true);
}

} // namespace

// The debug-log server in this process: Python clients on loopback read its
// packets.
class tst_TcpTransServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void heartbeatAtOnceAndEveryTwoSeconds();
    void packetSizes_data();
    void packetSizes();
    void queuedWithoutAClient();
    void queueKeepsTheNewestFourMegabytes();
    void twoClientsSameOrderOneLeaves();
    void loopbackUnlessAnotherAddress();
    void teardownClosesTheClients();
    void messageHandlerStreamsTheWholeText();

private:
    TcpTransServer *server() const { return TcpTransServer::existing(); }
};

void tst_TcpTransServer::initTestCase()
{
    // Port 0 lets the system choose a free port, so parallel runs don't collide. It has to be set
    // before init() creates the first server; tests ask listenPort() for the real number.
    qputenv("PANEL_TCPLOG_PORT", "0");
}

void tst_TcpTransServer::init()
{
    // Comes before instance(), which starts the server on this address. It also undoes the AnyIPv4
    // that loopbackUnlessAnotherAddress() leaves behind.
    TcpTransServer::setListenAddress(QHostAddress(QHostAddress::LocalHost));
    QVERIFY(TcpTransServer::instance()->isRunning());
    QVERIFY(server()->listenPort() != 0);
}

void tst_TcpTransServer::cleanup()
{
    TcpTransServer::release();
}

void tst_TcpTransServer::heartbeatAtOnceAndEveryTwoSeconds()
{
    StreamClient client;
    QVERIFY(client.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    QList<int> at;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject beat = client.next();
        // The length field counts four bytes beyond the text: a heartbeat without text has length
        // 4 and size 0.
        QCOMPARE(beat.value("length").toInt(), 4);
        QCOMPARE(beat.value("type").toInt(), 101);
        QCOMPARE(beat.value("size").toInt(), 0);
        at << beat.value("at").toInt();
    }
    QVERIFY2(at.at(0) < 500, qPrintable(QString::number(at.at(0))));
    for (int i = 1; i < at.size(); ++i) {
        const int gap = at.at(i) - at.at(i - 1);
        // The period is 2000 ms. 1900 allows for a coarse timer firing 5 % early; the upper limit
        // is 2400 ms at a time scale of 1 and grows with it.
        QVERIFY2(gap >= 1900 && gap <= 2000 + 400 * testTimeScale(), qPrintable(QString::number(gap)));
    }
}

void tst_TcpTransServer::packetSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    QTest::newRow("4096 bytes") << 4096 << true;
    QTest::newRow("one byte") << 1 << true;
    QTest::newRow("4097 bytes") << 4097 << false;
    QTest::newRow("empty") << 0 << false;
}

void tst_TcpTransServer::packetSizes()
{
    QFETCH(int, size);
    QFETCH(bool, sent);
    StreamClient client;
    QVERIFY(client.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    const QByteArray text = textOf(1, size);
    QCOMPARE(server()->appendLog(2, text.constData(), size), sent);
    // A marker behind the message under test. If that one was refused, the marker must be the next
    // message, which proves the refusal left nothing in the stream without waiting for a time-out.
    QVERIFY(server()->appendLog(0, "after", 5));
    const QJsonObject packet = client.nextMessage();
    if (sent) {
        QCOMPARE(packet.value("length").toInt(), size + 4);
        QCOMPARE(packet.value("type").toInt(), 2);
        QCOMPARE(packet.value("size").toInt(), size);
        QCOMPARE(packet.value("head").toString().toLatin1(), text.left(64));
        QCOMPARE(client.nextMessage().value("head").toString(), QStringLiteral("after"));
    } else {
        QCOMPARE(packet.value("head").toString(), QStringLiteral("after"));
    }
}

// Messages wait for a client, then go out in order, one per 20 ms tick.
void tst_TcpTransServer::queuedWithoutAClient()
{
    constexpr int Count = 40;
    for (int n = 0; n < Count; ++n) {
        const QByteArray text = textOf(n, 20);
        QVERIFY(server()->appendLog(0, text.constData(), text.size()));
    }
    // Time for about 15 ticks of 20 ms; the count afterwards shows that ticks without a client
    // take nothing from the queue.
    QTest::qWait(300);
    QCOMPARE(server()->queuedPackets(), Count);
    StreamClient client;
    QVERIFY(client.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    // Arrival times in ms. With a 20 ms tick the bound below is 39 x 20 x 95 / 100 - 20 = 721 ms.
    QList<int> at;
    for (int n = 0; n < Count; ++n) {
        const QJsonObject packet = client.nextMessage();
        QCOMPARE(packet.value("head").toString().left(6).toInt(), n);
        at << packet.value("at").toInt();
    }
    // 40 packets at one a tick take 39 ticks at least; a coarse timer may
    // fire a tick up to 5 % early.
    QVERIFY2(at.last() - at.first() >= 39 * TcpTransServer::kTickMs * 95 / 100 - 20,
             qPrintable(QStringLiteral("%1 ms").arg(at.last() - at.first())));
}

void tst_TcpTransServer::queueKeepsTheNewestFourMegabytes()
{
    constexpr int Count = 1100;   // 1100 x 4100 bytes: past 4 MB
    for (int n = 0; n < Count; ++n) {
        const QByteArray text = textOf(n, TcpTransServer::kMaxText);
        QVERIFY(server()->appendLog(0, text.constData(), text.size()));
    }
    // Whole packets that fit the limit, a packet being the text and its 4 extra bytes; the
    // division drops the remainder. The oldest texts make room, so the first one left is number
    // Count - kept.
    const int kept = int(TcpTransServer::kMaxQueueBytes / (TcpTransServer::kMaxText + 4));
    QCOMPARE(server()->queuedPackets(), kept);
    StreamClient client;
    QVERIFY(client.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    QCOMPARE(client.nextMessage().value("head").toString().left(6).toInt(), Count - kept);
}

void tst_TcpTransServer::twoClientsSameOrderOneLeaves()
{
    StreamClient first;
    StreamClient second;
    QVERIFY(first.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    QVERIFY(second.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    // "ready" shows just the client's side of the connection. A message sent before the server has
    // taken both in could go to one client alone.
    QTest::qWait(200);   // both accepted
    for (int n = 0; n < 10; ++n) {
        const QByteArray text = textOf(n, 30);
        QVERIFY(server()->appendLog(n % 4, text.constData(), text.size()));
    }
    for (StreamClient *client : { &first, &second }) {
        for (int n = 0; n < 10; ++n) {
            const QJsonObject packet = client->nextMessage();
            QCOMPARE(packet.value("head").toString().left(6).toInt(), n);
            QCOMPARE(packet.value("type").toInt(), n % 4);
        }
    }
    first.quit();
    QTest::qWait(300);
    QVERIFY(server()->appendLog(0, "still", 5));
    QCOMPARE(second.nextMessage().value("head").toString(), QStringLiteral("still"));
}

void tst_TcpTransServer::loopbackUnlessAnotherAddress()
{
    StreamClient refused;
    QVERIFY(refused.refusal(QStringLiteral("127.0.0.2"), server()->listenPort()).startsWith(QLatin1String("refused")));
    TcpTransServer::release();
    // A new address needs a new server, hence release, set, create. That server has a port of its
    // own, so listenPort() is read again below.
    TcpTransServer::setListenAddress(QHostAddress(QHostAddress::AnyIPv4));   // "tcpLogAddress" 0.0.0.0
    QVERIFY(TcpTransServer::instance()->isRunning());
    StreamClient accepted;
    QVERIFY(accepted.connectTo(QStringLiteral("127.0.0.2"), server()->listenPort()));
    QCOMPARE(accepted.next().value("type").toInt(), 101);
}

void tst_TcpTransServer::teardownClosesTheClients()
{
    StreamClient client;
    QVERIFY(client.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    // The first heartbeat proves that the server has accepted the client, so release() really has
    // a connection to close.
    QCOMPARE(client.next().value("type").toInt(), 101);
    QElapsedTimer teardown;
    teardown.start();
    TcpTransServer::release();
    QVERIFY2(teardown.elapsed() < 1000, qPrintable(QString::number(teardown.elapsed())));
    QVERIFY(client.nextMessage(1000).contains("closed"));
}

// With "tcpLog" on, the message handler hands each message to the server
// whole, typed by its kind.
void tst_TcpTransServer::messageHandlerStreamsTheWholeText()
{
    StreamClient client;
    QVERIFY(client.connectTo(QStringLiteral("127.0.0.1"), server()->listenPort()));
    HMIMetaInfo::setTcpLog(true);
    // Returns the handler in place before. It is put back ahead of the checks, so a failing one
    // can't leave the server's handler installed.
    const QtMessageHandler previous = RuntimeLogs::installMessageHandler(2, 7);
    qDebug("streamed debug line");
    qWarning("streamed warning");
    qInstallMessageHandler(previous);
    HMIMetaInfo::setTcpLog(false);
    const QJsonObject debug = client.nextMessage();
    QCOMPARE(debug.value("head").toString(), QStringLiteral("streamed debug line"));
    // The type follows Qt's own message kinds: QtDebugMsg is 0, QtWarningMsg is 1.
    QCOMPARE(debug.value("type").toInt(), 0);
    const QJsonObject warning = client.nextMessage();
    QCOMPARE(warning.value("head").toString(), QStringLiteral("streamed warning"));
    QCOMPARE(warning.value("type").toInt(), 1);
}

QTEST_GUILESS_MAIN(tst_TcpTransServer)
#include "tst_TcpTransServer.moc"

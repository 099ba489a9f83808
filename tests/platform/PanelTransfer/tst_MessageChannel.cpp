/*
 * Tests the message channel between the supervisor's TcpServer and the runtime's TcpClient, which
 * here meet on a local socket path. A message is a name and a payload in one frame with its length
 * in front. The codec cases hand bytes straight to the decoder; the others send frames through a
 * socket in a temporary directory made anew for each row. Both ends often live in this one thread,
 * so the waits run the event loop until a count or state is reached. Where a peer has to
 * misbehave, a plain QLocalServer or QLocalSocket takes the place of one end.
 */
#include "MessageFrameCodec.h"
#include "PanelChannel.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "TcpServer.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// An upper bound, not a delay: the QTRY macros return as soon as their condition holds, so a
// larger value slows down only failing runs.
constexpr int WaitMs = 5000;

// Builds the length prefix alone, four bytes big-endian (8 is 00 00 00 08), so a test can announce
// a length without a body or at odds with it.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// QDataStream writes a length before the name and before the payload, so `trailing` belongs to
// neither field, yet lies inside the frame when the caller counts it in the header.
QByteArray body(const QString &name, const QByteArray &payload, const QByteArray &trailing = QByteArray())
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << name << payload;
    return bytes + trailing;
}

using Message = QPair<QString, QByteArray>;

// Drains the codec, as one chunk can complete several frames. The result that ended the loop is
// left in *last: NeedMore when the input so far was good, Error once it is broken.
QList<Message> decodeAll(MessageFrameCodec &codec, MessageFrameCodec::Result *last)
{
    QList<Message> messages;
    QString name;
    QByteArray payload;
    while ((*last = codec.next(&name, &payload)) == MessageFrameCodec::Message)
        messages.append({ name, payload });
    return messages;
}

// Collects what a server end receives.
struct Received
{
    QList<Message> messages;
    void connectTo(TcpServer &server)
    {
        QObject::connect(&server, &TcpServer::received,
                         [this](const QString &name, const QByteArray &payload) { messages.append({ name, payload }); });
    }
};

} // namespace

class tst_MessageChannel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void decoding_data();
    void decoding();
    void oversizeMessageIsNotEncoded();
    void messagesBothWaysInOrder();
    void sentWhileDownWaitBoundedAndInOrder();
    void serverSendsFromOtherThreadsInOrder();
    void clientSendsFromOtherThreadsInOrder();
    void connectedOnEveryConnection();
    void badFrameClosesLinkUntilReconnection();
    void oversizedFrameDropsRuntimeAtServer();
    void socketIsOwnerOnlyAndPathBounded();
    void onlyTheStartedRuntimeIsTaken();

private:
    QString socketPath() const { return m_dir->filePath(QStringLiteral("panel-channel")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest runs this before each row. With a new directory, no socket file of an earlier test is in
// the way.
void tst_MessageChannel::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_MessageChannel::decoding_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("error");

    const QByteArray hide = MessageFrameCodec::encode("hide_dlgLoader", QByteArray());
    const QByteArray saver = MessageFrameCodec::encode("screenSaver", QByteArray(300, 'x'));
    QList<QByteArray> bytewise;
    for (char c : hide + saver)
        bytewise.append(QByteArray(1, c));
    QTest::newRow("two frames in one chunk") << QList<QByteArray>{ hide + saver } << 2 << false;
    QTest::newRow("byte by byte") << bytewise << 2 << false;
    // Only three of the four length bytes are there, so the decoder must wait and not judge a
    // partial length.
    QTest::newRow("header only, waiting") << QList<QByteArray>{ hide.left(3) } << 0 << false;
    // The good frame in front is still delivered, hence one message. The length after it, one
    // above the limit, is refused by itself, without waiting for a body.
    QTest::newRow("over 16 MiB") << QList<QByteArray>{ hide + header(MessageFrameCodec::kMaxFrameBytes + 1) } << 1
                                 << true;
    // The two fields take 11 bytes (4 + 2 for the name in UTF-16, 4 + 1 for the payload) while the
    // header says 13; the two left over make the frame an error.
    QTest::newRow("trailing bytes in the body")
        << QList<QByteArray>{ header(quint32(body("a", "b", "zz").size())) + body("a", "b", "zz") } << 0 << true;
    // The name claims 0x1000, or 4096, bytes with four left in the body.
    QTest::newRow("name longer than the body")
        << QList<QByteArray>{ header(8) + QByteArray::fromHex("0000100000000000") } << 0 << true;
    // The claimed three bytes would fit into the four that follow, but UTF-16 text comes in units
    // of two bytes.
    QTest::newRow("odd text length") << QList<QByteArray>{ header(8) + QByteArray::fromHex("0000000341000000") }
                                     << 0 << true;
}

void tst_MessageChannel::decoding()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, messages);
    QFETCH(bool, error);
    MessageFrameCodec codec;
    QList<Message> got;
    MessageFrameCodec::Result last = MessageFrameCodec::NeedMore;
    for (const QByteArray &chunk : chunks) {
        codec.append(chunk);
        got += decodeAll(codec, &last);
    }
    QCOMPARE(got.size(), messages);
    QCOMPARE(last == MessageFrameCodec::Error, error);
    if (messages == 2) {
        QCOMPARE(got.at(0), Message("hide_dlgLoader", QByteArray()));
        QCOMPARE(got.at(1), Message("screenSaver", QByteArray(300, 'x')));
    }
    if (error) {
        QVERIFY(!codec.errorString().isEmpty());
        codec.append(MessageFrameCodec::encode("after", QByteArray()));
        QString name;
        QByteArray payload;
        QCOMPARE(codec.next(&name, &payload), MessageFrameCodec::Error);   // the link is out of step for good
    }
}

void tst_MessageChannel::oversizeMessageIsNotEncoded()
{
    // The limit covers more than the payload: "big" adds 14 bytes of name and lengths to a payload
    // already at the limit, while "fits" adds 16 to one that is 64 below it.
    QVERIFY(MessageFrameCodec::encode("big", QByteArray(int(MessageFrameCodec::kMaxFrameBytes), '\0')).isEmpty());
    QVERIFY(!MessageFrameCodec::encode("fits", QByteArray(int(MessageFrameCodec::kMaxFrameBytes) - 64, '\0')).isEmpty());
}

void tst_MessageChannel::messagesBothWaysInOrder()
{
    TcpServer server;
    QVERIFY2(server.listen(socketPath()), qPrintable(server.errorString()));
    Received atServer;
    atServer.connectTo(server);
    TcpClient client(socketPath());
    QSignalSpy connected(&client, &TcpClient::connected);
    QSignalSpy received(&client, &TcpClient::received);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WaitMs);
    // The two ends learn of the connection separately, and the server's sends further down are
    // expected to succeed, so its side is awaited too.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasClient(), WaitMs);

    for (int i = 0; i < 50; ++i)
        client.sendMessage(QStringLiteral("m%1").arg(i), QByteArray::number(i));
    QTRY_COMPARE_WITH_TIMEOUT(atServer.messages.size(), 50, WaitMs);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(atServer.messages.at(i), Message(QStringLiteral("m%1").arg(i), QByteArray::number(i)));

    QVERIFY(server.sendMessage("ScreenListChange", QByteArray()));
    // The size is passed because the payload starts with a zero byte, where a plain C string would
    // end.
    QVERIFY(server.sendMessage("VolumeChange", QByteArray("\x00\x05", 2)));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, WaitMs);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("ScreenListChange"));
    QCOMPARE(received.at(1).at(1).toByteArray(), QByteArray("\x00\x05", 2));
}

void tst_MessageChannel::serverSendsFromOtherThreadsInOrder()
{
    TcpServer server;
    QVERIFY2(server.listen(socketPath()), qPrintable(server.errorString()));
    TcpClient client(socketPath());
    QSignalSpy received(&client, &TcpClient::received);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasClient(), WaitMs);

    // Device threads of the supervisor send while the GUI thread sends too.
    constexpr int PerThread = 200;
    QList<QThread *> threads;
    for (const char *prefix : { "a", "b" }) {
        threads << QThread::create([&server, prefix] {
            for (int i = 0; i < PerThread; ++i)
                server.sendMessage(QString::fromLatin1(prefix), QByteArray::number(i));
        });
        threads.last()->start();
    }
    for (int i = 0; i < PerThread; ++i)
        QVERIFY(server.sendMessage(QStringLiteral("g"), QByteArray::number(i)));
    for (QThread *thread : threads) {
        // This thread runs no event loop inside wait(), so the test also requires that
        // sendMessage() can return in a worker without one.
        QVERIFY(thread->wait(WaitMs));
        delete thread;
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 3 * PerThread, WaitMs);
    // Messages of different senders may interleave; only the order within one sender is fixed.
    // Each name has a counter starting at 0 and must bring its next number, so a loss, a repeat or
    // a swap fails.
    QMap<QString, int> next;
    for (const QList<QVariant> &message : qAsConst(received)) {
        const QString name = message.at(0).toString();
        QCOMPARE(message.at(1).toByteArray().toInt(), next[name]++);
    }
    QCOMPARE(next.size(), 3);
}

// Script and worker threads of the runtime send while its GUI thread does:
// each thread's messages arrive whole and in its order.
void tst_MessageChannel::clientSendsFromOtherThreadsInOrder()
{
    TcpServer server;
    QVERIFY2(server.listen(socketPath()), qPrintable(server.errorString()));
    Received atServer;
    atServer.connectTo(server);
    TcpClient client(socketPath());
    // A client that is down keeps at most kMaxPending messages, so sending starts only once both
    // ends are connected.
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected() && server.hasClient(), WaitMs);

    constexpr int PerThread = 200;
    QList<QThread *> threads;
    for (const char *prefix : { "a", "b" }) {
        threads << QThread::create([&client, prefix] {
            for (int i = 0; i < PerThread; ++i)
                client.sendMessage(QString::fromLatin1(prefix), QByteArray::number(i));
        });
        threads.last()->start();
    }
    for (int i = 0; i < PerThread; ++i)
        client.sendMessage(QStringLiteral("g"), QByteArray::number(i));
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(WaitMs));
        delete thread;
    }
    QTRY_COMPARE_WITH_TIMEOUT(atServer.messages.size(), 3 * PerThread, WaitMs);
    QMap<QString, int> next;
    for (const Message &message : qAsConst(atServer.messages))
        QCOMPARE(message.second.toInt(), next[message.first]++);
    QCOMPARE(next.size(), 3);
}

void tst_MessageChannel::sentWhileDownWaitBoundedAndInOrder()
{
    TcpClient client(socketPath());
    // This is 44 more than the queue holds. The oldest are given up, m0 to m43, which is why m44
    // is the first to arrive below.
    const int sent = TcpClient::kMaxPending + 44;
    for (int i = 0; i < sent; ++i)
        client.sendMessage(QStringLiteral("m%1").arg(i), QByteArray());
    QCOMPARE(client.pendingCount(), TcpClient::kMaxPending);

    TcpServer server;
    Received atServer;
    atServer.connectTo(server);
    QVERIFY(server.listen(socketPath()));
    // The client tries again every second.
    QTRY_COMPARE_WITH_TIMEOUT(atServer.messages.size(), TcpClient::kMaxPending, WaitMs);
    QCOMPARE(atServer.messages.first().first, QStringLiteral("m44"));
    QCOMPARE(atServer.messages.last().first, QStringLiteral("m%1").arg(sent - 1));
    QCOMPARE(client.pendingCount(), 0);
}

void tst_MessageChannel::connectedOnEveryConnection()
{
    auto server = std::make_unique<TcpServer>();
    QVERIFY(server->listen(socketPath()));
    TcpClient client(socketPath());
    QSignalSpy connected(&client, &TcpClient::connected);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WaitMs);

    server.reset();   // the supervisor went away
    // The message below is meant for the queue; sent before the client has noticed the loss, it
    // could still go to the old connection.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), WaitMs);
    client.sendMessage("while down", QByteArray("kept"));

    server = std::make_unique<TcpServer>();
    Received atServer;
    atServer.connectTo(*server);
    QVERIFY(server->listen(socketPath()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(atServer.messages, (QList<Message>{ { "while down", "kept" } }), WaitMs);
}

void tst_MessageChannel::badFrameClosesLinkUntilReconnection()
{
    // A plain QLocalServer plays the supervisor, so the test can write a length above the limit
    // that encode() keeps to.
    QLocalServer raw;
    QVERIFY(raw.listen(socketPath()));
    TcpClient client(socketPath());
    QSignalSpy connected(&client, &TcpClient::connected);
    QSignalSpy received(&client, &TcpClient::received);
    QTRY_VERIFY_WITH_TIMEOUT(raw.hasPendingConnections(), WaitMs);
    QLocalSocket *peer = raw.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, WaitMs);

    // One write carries a good frame and then a bad length: the client has to deliver the first
    // before it closes the link over the second.
    peer->write(MessageFrameCodec::encode("first", QByteArray()) + header(MessageFrameCodec::kMaxFrameBytes + 1));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(peer->state() == QLocalSocket::UnconnectedState, WaitMs);
    QVERIFY(!client.isConnected());
    // It comes back on its own, and a clean link works again.
    QTRY_VERIFY_WITH_TIMEOUT(raw.hasPendingConnections(), 3 * WaitMs);
    QLocalSocket *again = raw.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, WaitMs);
    again->write(MessageFrameCodec::encode("second", QByteArray("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, WaitMs);
    QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("second"));
}

// The supervisor's end drops a runtime whose frame announces more than the
// limit, and serves the next connection as before.
void tst_MessageChannel::oversizedFrameDropsRuntimeAtServer()
{
    TcpServer server;
    QVERIFY(server.listen(socketPath()));
    Received atServer;
    atServer.connectTo(server);
    QSignalSpy gone(&server, &TcpServer::clientDisconnected);
    QLocalSocket runtime;
    runtime.connectToServer(socketPath());
    QVERIFY(runtime.waitForConnected(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasClient(), WaitMs);
    // Has to be set before the write that causes the warning. QtTest fails the test if the message
    // does not appear, so a silent close is not accepted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("runtime channel closed")));
    runtime.write(MessageFrameCodec::encode("before", QByteArray("1")) + header(MessageFrameCodec::kMaxFrameBytes + 1));
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(runtime.state() == QLocalSocket::UnconnectedState, WaitMs);
    QCOMPARE(atServer.messages, (QList<Message>{ { "before", "1" } }));
    TcpClient again(socketPath());
    again.sendMessage("after", "2");
    QTRY_COMPARE_WITH_TIMEOUT(atServer.messages.size(), 2, WaitMs);
}

void tst_MessageChannel::socketIsOwnerOnlyAndPathBounded()
{
    TcpServer server;
    QVERIFY(server.listen(socketPath()));
    // The bits that must all be off. The owner's own bits are masked out and not checked.
    const QFileDevice::Permissions groupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(socketPath()).permissions() & groupAndOthers, QFileDevice::Permissions());

    // The file name alone has kMaxPathBytes characters, so with the directory in front the path is
    // over the limit, however short the directory is.
    const QString tooLong = m_dir->filePath(QString(PanelChannel::kMaxPathBytes, QLatin1Char('x')));
    QVERIFY(!PanelChannel::pathFits(tooLong));
    TcpServer refused;
    QVERIFY(!refused.listen(tooLong));
    QVERIFY(refused.errorString().contains(QStringLiteral("107")));
    TcpClient client(tooLong);
    client.sendMessage("kept", QByteArray());
    // No event marks that nothing happened, so the client gets 200 ms to try. The message must
    // then still be pending: an unusable path neither loses it nor passes for a connection.
    QTest::qWait(200);
    QVERIFY(!client.isConnected());
    QCOMPARE(client.pendingCount(), 1);
}

// Once the loader names the runtime's process, another local process on the
// socket (here this test itself) is refused and reported; the runtime is kept.
void tst_MessageChannel::onlyTheStartedRuntimeIsTaken()
{
    TcpServer server;
    QVERIFY(server.listen(socketPath()));
    Received atServer;
    atServer.connectTo(server);
    QSignalSpy refused(&server, &TcpServer::peerRefused);

    // The script waits for one line before it connects, which leaves room for setRuntimePid(), and
    // for another before it exits, which keeps the runtime's connection open while the second
    // process tries.
    const char *const runtimeScript = R"PY(
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sys.stdin.readline()
s.connect(sys.argv[1])
s.sendall(bytes.fromhex(sys.argv[2]))
sys.stdin.readline()
)PY";
    QProcess runtime;
    runtime.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runtime.start(QStringLiteral("/usr/bin/python3"),
                  { QStringLiteral("-c"), QString::fromLatin1(runtimeScript), socketPath(),
                    QString::fromLatin1(MessageFrameCodec::encode("from runtime", "1").toHex()) });
    QVERIFY(runtime.waitForStarted(WaitMs));
    // Has to come after the start, when the pid is known, and before "go", so that the runtime's
    // connection is already judged against it.
    server.setRuntimePid(runtime.processId());
    runtime.write("go\n");
    QTRY_COMPARE_WITH_TIMEOUT(atServer.messages, (QList<Message>{ { "from runtime", "1" } }), WaitMs);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not the runtime")));
    QLocalSocket intruder;
    // Connecting succeeds even for a peer that will be refused, because the kernel completes it
    // against the listening socket; the refusal shows afterwards as a close.
    intruder.connectToServer(socketPath());
    QVERIFY(intruder.waitForConnected(WaitMs));
    intruder.write(MessageFrameCodec::encode("from intruder", "2"));
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, WaitMs);
    QVERIFY(refused.first().first().toString().contains(QString::number(QCoreApplication::applicationPid())));
    QTRY_VERIFY_WITH_TIMEOUT(intruder.state() == QLocalSocket::UnconnectedState, WaitMs);
    QVERIFY(server.hasClient());
    QCOMPARE(atServer.messages.size(), 1);
    // The script does not read from its socket, so this checks that the server still accepts a
    // message for the runtime, not that it arrives.
    QVERIFY(server.sendMessage("to runtime", QByteArray()));

    runtime.write("end\n");
    QVERIFY(runtime.waitForFinished(WaitMs));
}

// Runs the tests under a QCoreApplication, which gives the sockets their event loop without
// needing a display.
QTEST_GUILESS_MAIN(tst_MessageChannel)
#include "tst_MessageChannel.moc"

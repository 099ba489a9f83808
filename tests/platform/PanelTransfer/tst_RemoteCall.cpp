/*
 * Exercises the remote call path from packet bytes up to real connections on the loopback
 * interface. The packet cases work on byte arrays alone, while the network cases create their own
 * server on a port the system picks, so no case depends on another having run. ClientRemoteCall
 * sends, RecordingServer keeps the calls it received, and the cases compare that list with what
 * went out. The remaining cases check who may be served: LoopbackPeerOwner names the user behind a
 * connection's other end, and its answers are held against the process's own user and the Linux
 * socket tables under /proc/net.
 */
#include "ClientRemoteCall.h"
#include "LoopbackPeerOwner.h"
#include "OtherUser.h"
#include "RemoteCallPacket.h"
#include "RecordingRemoteServer.h"
#include "RemoteCallRecords.h"
#include "ServerHMI.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include <unistd.h>


// The remote calls from the supervisor into the runtime server, on loopback.
class tst_RemoteCall : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in this order. A slot ending in _data is no test itself: it
    // fills the table of rows for the slot it is named after, which then runs once per row.
    void packets_data();
    void packets();
    void namedCallDeliversRecord();
    void passthroughAnswer();
    void statusWhileServedFalseWithinTimeOut();
    void badFramesCloseTheLink();
    void onlyLoopbackAddressIsServed();
    void socketTableEndpoints_data();
    void socketTableEndpoints();
    void slowPeersDoNotLockOutACaller();
    void onlyThePanelUserIsServed_data();
    void onlyThePanelUserIsServed();
    void peerOwnerOfALiveConnection_data();
    void peerOwnerOfALiveConnection();
    void closedPeerHasNoOwner_data();
    void closedPeerHasNoOwner();
};

// Rows at both edges of what can be encoded. A packet takes 38 bytes besides its payload, so a
// payload of kMaxPacketBytes - 38 fills the packet exactly to the limit and one byte more must be
// refused. Names may have 1 to 31 characters.
void tst_RemoteCall::packets_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("encodes");
    QTest::newRow("record") << QByteArray("mountStatus") << 18 << true;
    QTest::newRow("no payload") << QByteArray("x") << 0 << true;
    QTest::newRow("31 characters") << QByteArray(31, 'n') << 2 << true;
    QTest::newRow("32 characters") << QByteArray(32, 'n') << 2 << false;
    QTest::newRow("empty name") << QByteArray() << 2 << false;
    QTest::newRow("largest payload") << QByteArray("big") << RemoteCallPacket::kMaxPacketBytes - 38 << true;
    QTest::newRow("payload too large") << QByteArray("big") << RemoteCallPacket::kMaxPacketBytes - 37 << false;
}

void tst_RemoteCall::packets()
{
    QFETCH(QByteArray, name);
    QFETCH(int, payloadSize);
    QFETCH(bool, encodes);
    const QByteArray payload(payloadSize, 'p');
    const QByteArray packet = RemoteCallPacket::namedCall(name, payload);
    // An empty array is how namedCall refuses its input, so nothing is left to check for such a
    // row.
    QCOMPARE(!packet.isEmpty(), encodes);
    if (!encodes)
        return;
    QCOMPARE(quint8(packet.at(0)), quint8(7));
    QCOMPARE(quint8(packet.at(1)), quint8(16));
    QCOMPARE(packet.size(), 38 + payloadSize);
    // The extra bytes stand for the start of a following packet: takePacket must cut off exactly
    // one frame and leave the rest in the buffer.
    QByteArray framed = RemoteCallPacket::frame(packet) + "tail";
    QByteArray taken;
    QCOMPARE(RemoteCallPacket::takePacket(framed, &taken), 1);
    QCOMPARE(framed, QByteArray("tail"));
    QByteArray parsedName;
    QByteArray parsedPayload;
    QVERIFY(RemoteCallPacket::parseNamedCall(taken, &parsedName, &parsedPayload));
    QCOMPARE(parsedName, name);
    QCOMPARE(parsedPayload, payload);
    // A payload length that disagrees with the bytes present is no call.
    QVERIFY(!RemoteCallPacket::parseNamedCall(taken + "x", &parsedName, &parsedPayload));
}

void tst_RemoteCall::namedCallDeliversRecord()
{
    RecordingServer server;
    // Port 0 lets the system choose a free port, which is why clients take the number from
    // serverPort() after the start.
    QVERIFY2(server.start(0), qPrintable(server.errorString()));
    const ClientRemoteCall client(server.serverPort());

    tagMountStatus record;
    // Gives every word its own value, so a shifted or swapped word shows up. The last one checked,
    // w[8], is 0x0101 * 9 = 0x0909. Both bytes of a word are equal, so these values say nothing
    // about byte order.
    for (int i = 0; i < tagMountStatus::kWords; ++i)
        record.w[i] = quint16(0x0101 * (i + 1));
    const QByteArray bytes = record.toBytes();
    QCOMPARE(bytes.size(), 18);
    // With the fifth argument false the call returns 0 without waiting for a reply, so the record
    // may still be on its way. That is why the next check polls instead of comparing once.
    QCOMPARE(client.remoteCall("mountStatus", bytes.constData(), bytes.size(), false, nullptr, 0), 0);
    QTRY_COMPARE(server.calls().size(), 1);
    QCOMPARE(server.calls().first().first, QByteArray("mountStatus"));
    QCOMPARE(server.calls().first().second, bytes);
    QCOMPARE(tagMountStatus::fromBytes(server.calls().first().second).w[8], quint16(0x0909));

    // An answer that never comes: bounded by the time-out.
    QElapsedTimer timer;
    timer.start();
    char reply[4];
    QCOMPARE(client.remoteCall("mountStatus", bytes.constData(), bytes.size(), true, reply, 4), -1);
    QVERIFY(timer.elapsed() < client.timeoutMs() + 2000);
}

void tst_RemoteCall::passthroughAnswer()
{
    RecordingServer server;
    QVERIFY(server.start(0));
    const ClientRemoteCall client(server.serverPort());
    // Set before the request, because this is the value the client must hand back as its result.
    server.passthroughStatus = 4;
    QCOMPARE(client.passthroughRequest(2, true), 4);
    QTRY_COMPARE(server.calls().size(), 1);
    const PassthroughRequest sent = PassthroughRequest::fromBytes(server.calls().first().second);
    // Port and lend flag share one word: port 2 is in the low byte and lend, as 1, in the high
    // byte, which gives 0x0102.
    QCOMPARE(sent.word, quint16(0x0102));
    QCOMPARE(sent.port(), 2);
    QVERIFY(sent.lend());
}

void tst_RemoteCall::statusWhileServedFalseWithinTimeOut()
{
    quint16 port = 0;
    {
        // The inner block ends the server's life while its port number is kept, so the next call
        // goes to a port that was served a moment ago.
        RecordingServer server;
        QVERIFY(server.start(0));
        port = server.serverPort();
        QVERIFY(ClientRemoteCall(port).checkRuntimeStatus());
    }
    // Nobody listens any more.
    QVERIFY(!ClientRemoteCall(port, 500).checkRuntimeStatus());

    // A peer that takes the connection and never answers.
    QTcpServer silent;
    // The kernel completes connections for a listening socket even if nobody accepts them, so the
    // client does connect and then waits in vain for its answer.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const ClientRemoteCall client(silent.serverPort(), 300);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!client.checkRuntimeStatus());
    // The lower bound shows that the client really waited and did not fail at once. It lies 50 ms
    // under the 300 ms time-out to allow for coarse timers.
    QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void tst_RemoteCall::badFramesCloseTheLink()
{
    RecordingServer server;
    QVERIFY(server.start(0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(socket.waitForConnected(3000));
    // A length above the buffer size: the server drops the link.
    QByteArray header;
    // Only the length goes out, no packet bytes after it, so the server has to drop the link on
    // the number alone.
    RemoteCallPacket::appendLittleEndian32(header, quint32(RemoteCallPacket::kMaxPacketBytes + 1));
    // Has to be registered before the write that provokes the warning. The test also fails if the
    // expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("remote call link out of step")));
    socket.write(header);
    QVERIFY(socket.waitForDisconnected(3000));
    // The server serves the next peer as before.
    QVERIFY(ClientRemoteCall(server.serverPort()).checkRuntimeStatus());
    QVERIFY(server.calls().isEmpty());
}

void tst_RemoteCall::onlyLoopbackAddressIsServed()
{
    RecordingServer server;
    QVERIFY(server.start(0));
    // 127.0.0.2 is this machine too, but not the address the server is bound to.
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.serverPort());
    // Passes on a refused connection, but also on one that opens and stays silent. The state check
    // after it rules out a link that is still open.
    QVERIFY(!other.waitForConnected(2000) || !other.waitForReadyRead(500));
    QCOMPARE(other.state() == QAbstractSocket::ConnectedState, false);
}

void tst_RemoteCall::socketTableEndpoints_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("IPv4") << QByteArray("0100007F:1F90") << "127.0.0.1" << 8080;
    QTest::newRow("IPv4 in IPv6") << QByteArray("0000000000000000FFFF00000100007F:0050") << "::ffff:127.0.0.1" << 80;
    QTest::newRow("IPv6 loopback") << QByteArray("00000000000000000000000001000000:0016") << "::1" << 22;
    QTest::newRow("no port") << QByteArray("0100007F") << QString() << 0;
    QTest::newRow("short address") << QByteArray("00007F:0016") << QString() << 0;
    QTest::newRow("not hex") << QByteArray("0100007G:0016") << QString() << 0;
}

void tst_RemoteCall::socketTableEndpoints()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, address);
    QFETCH(int, port);
    QHostAddress parsed;
    quint16 parsedPort = 0;
    QCOMPARE(LoopbackPeerOwner::parseEndpoint(text, &parsed, &parsedPort), !address.isEmpty());
    if (address.isEmpty())
        return;
    QCOMPARE(parsed, QHostAddress(address));
    QCOMPARE(int(parsedPort), port);
}

void tst_RemoteCall::slowPeersDoNotLockOutACaller()
{
    RecordingServer server;
    QVERIFY(server.start(0));
    // Every slot taken by a peer that sends its packet one byte a second.
    const QByteArray status = RemoteCallPacket::frame(RemoteCallPacket::status());
    // Sockets can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < ServerHMI::kMaxConnections; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(slow.back()->waitForConnected(3000));
        slow.back()->write(status.left(1));
        QVERIFY(slow.back()->waitForBytesWritten(1000));
    }
    int sent = 1;
    // Declared after everything its handler captures by reference, so it is destroyed first and
    // cannot tick on sockets that are gone.
    QTimer drip;
    connect(&drip, &QTimer::timeout, this, [&] {
        for (const auto &socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(status.mid(sent, 1));
        }
        // One index serves all peers, so they are at the same byte of the packet. Past the end
        // mid() yields nothing and the writes become empty.
        ++sent;
    });
    drip.start(1000);
    // Runs the event loop past the first tick at 1000 ms. The peers' first bytes are then at least
    // 1200 ms old, so a caller who starts now with a full kPacketDeadlineMs can outlast their
    // deadlines.
    QTest::qWait(1200);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(ClientRemoteCall(server.serverPort(), ServerHMI::kPacketDeadlineMs).checkRuntimeStatus());
    QVERIFY2(clock.elapsed() < ServerHMI::kPacketDeadlineMs, qPrintable(QString::number(clock.elapsed())));
    // No packet takes longer than its deadline from its first byte.
    for (const auto &socket : slow)
        QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState, 3000);
    // Guards the premise of the test: at one byte a second a 4-byte frame would be complete after
    // three ticks, and its sender would hardly count as slow.
    QVERIFY(status.size() > 4);
    QVERIFY(server.calls().isEmpty());
}

void tst_RemoteCall::onlyThePanelUserIsServed_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("answered");
    QTest::newRow("the panel's user") << false << true;
    QTest::newRow("nobody") << true << false;
}

void tst_RemoteCall::onlyThePanelUserIsServed()
{
    QFETCH(bool, otherUser);
    QFETCH(bool, answered);
    // Only the row for the other user depends on the machine being able to run a process as
    // someone else; the panel's own row runs in any case.
    if (otherUser && !OtherUser::unavailableReason().isEmpty())
        QSKIP(qPrintable(OtherUser::unavailableReason()));
    OtherUser nobody;
    QVERIFY2(nobody.isValid(), qPrintable(nobody.errorString()));
    RecordingServer server;
    QVERIFY(server.start(0));
    // A status call from a separate process: what it got back, or "closed".
    const char *script =
        "import socket,sys\n"
        "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])),3)\n"
        "s.sendall(bytes.fromhex(sys.argv[2]))\n"
        "s.settimeout(3)\n"
        "try:\n"
        "  d=s.recv(64)\n"
        "except OSError:\n"
        "  d=b''\n"
        "print(d.hex() if d else 'closed')\n";
    QProcess client;
    const QString program = QStringLiteral("/usr/bin/python3");
    const QStringList arguments{ QStringLiteral("-c"), QString::fromLatin1(script), QString::number(server.serverPort()),
                                 QString::fromLatin1(RemoteCallPacket::frame(RemoteCallPacket::status()).toHex()) };
    const QStringList command = otherUser ? OtherUser::command(program, arguments) : QStringList(program) + arguments;
    if (otherUser)
        client.setWorkingDirectory(nobody.workingDirectory());
    if (!answered)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("remote call from another user refused")));
    client.start(command.first(), command.mid(1));
    // Waiting here does not run this thread's event loop, so the script can be answered only if
    // the server works on another thread.
    QVERIFY(client.waitForFinished(10000));
    const QString out = QString::fromLatin1(client.readAllStandardOutput()).trimmed();
    QVERIFY2(client.exitCode() == 0, qPrintable(QString::fromLocal8Bit(client.readAllStandardError())));
    // The answer is compared as a whole frame, with its two zero payload bytes. The script reads
    // once, up to 64 bytes, so the frame must fit into that.
    const QByteArray expected = RemoteCallPacket::frame(
        RemoteCallPacket::answer(RemoteCallPacket::kKindRemoteCall, RemoteCallPacket::kCommandStatus, QByteArray(2, 0)));
    QCOMPARE(out, answered ? QString::fromLatin1(expected.toHex()) : QStringLiteral("closed"));
}

// Runs the tests under QCoreApplication, which needs no display. The slots defined further down
// are found through the class's meta-object, so their place after this line does not matter.
QTEST_GUILESS_MAIN(tst_RemoteCall)
// The owner of a connection's other end, asked of the kernel for that one
// socket, agrees with the socket table and with this process's user.
void tst_RemoteCall::peerOwnerOfALiveConnection_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv6") << QStringLiteral("::1");
}

void tst_RemoteCall::peerOwnerOfALiveConnection()
{
    QFETCH(QString, address);
    QTcpServer server;
    if (!server.listen(QHostAddress(address), 0))
        QSKIP("no such loopback here");
    QTcpSocket client;
    client.connectToHost(QHostAddress(address), server.serverPort());
    QVERIFY(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    QVERIFY(accepted && client.waitForConnected(5000));
    // A start value other than the expected user, so a call that reports success without filling
    // it in is noticed. The same goes for the two below.
    uint kernel = 12345;
    // The peer's end comes first, then the local one: the question is about the client's socket as
    // seen from the accepted one. Both ends belong to this process, so the owner must be its
    // effective user.
    QVERIFY(LoopbackPeerOwner::askKernel(accepted->peerAddress(), accepted->peerPort(), accepted->localAddress(),
                                         accepted->localPort(), &kernel));
    QCOMPARE(kernel, uint(geteuid()));
    uint either = 12345;
    QVERIFY(LoopbackPeerOwner::ownerOf(*accepted, &either));
    QCOMPARE(either, kernel);
    uint table = 12345;
    QVERIFY(LoopbackPeerOwner::ownerOf(accepted->peerAddress(), accepted->peerPort(), accepted->localAddress(),
                                       accepted->localPort(), &table));
    QCOMPARE(table, kernel);
    QVERIFY(LoopbackPeerOwner::isOwnUser(*accepted));
}

// The fields of the socket table's line for the socket at `ownPort` talking
// to `remotePort`; empty when the kernel lists no such socket.
static QList<QByteArray> socketLine(quint16 ownPort, quint16 remotePort)
{
    // The table writes ports as four upper-case hex digits, so port 80 is looked up as ":0050".
    const QByteArray own = ':' + QByteArray::number(ownPort, 16).rightJustified(4, '0').toUpper();
    const QByteArray remote = ':' + QByteArray::number(remotePort, 16).rightJustified(4, '0').toUpper();
    for (const char *path : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile table(QString::fromLatin1(path));
        if (!table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Field 1 is the socket's own end and field 2 the remote one. Only ports are compared,
            // which tells the two ends of one connection apart because their order is swapped. Ten
            // fields are required since the caller reads field 9, the inode.
            if (fields.size() >= 10 && fields.at(1).endsWith(own) && fields.at(2).endsWith(remote))
                return fields;
        }
    }
    return {};
}

void tst_RemoteCall::closedPeerHasNoOwner_data()
{
    peerOwnerOfALiveConnection_data();
}

// A peer that sent and closed at once leaves its end in the kernel without a
// process (TIME_WAIT, shown with uid 0): no owner to tell, least of all root,
// whoever checks it (the panel running as root served it as its own user).
void tst_RemoteCall::closedPeerHasNoOwner()
{
    QFETCH(QString, address);
    QTcpServer server;
    if (!server.listen(QHostAddress(address), 0))
        QSKIP("no such loopback here");
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress(address), server.serverPort());
    QVERIFY(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    QVERIFY(accepted && client->waitForConnected(5000));
    // Copied while the link is up: Qt clears a socket's addresses and ports when it disconnects,
    // which can happen as soon as events run in the wait below.
    const QHostAddress peer = accepted->peerAddress();
    const quint16 peerPort = accepted->peerPort();
    const QHostAddress local = accepted->localAddress();
    const quint16 localPort = accepted->localPort();
    client->write("request");
    // The client has no unread input, so its close is orderly and the kernel keeps an entry for a
    // while. With unread data Linux would reset the connection and the entry would vanish.
    client->disconnectFromHost();
    client.reset();
    // Still listed, by no process: the case to judge.
    QTRY_VERIFY_WITH_TIMEOUT(socketLine(peerPort, localPort).value(9) == "0", 10000);
    uint uid = 12345;
    QVERIFY(!LoopbackPeerOwner::askKernel(peer, peerPort, local, localPort, &uid));
    QVERIFY(!LoopbackPeerOwner::ownerOf(peer, peerPort, local, localPort, &uid));
    // A failed lookup must leave the caller's value alone. Had the 0 from the table been written
    // there, it would read as root.
    QCOMPARE(uid, 12345u);
}

#include "tst_RemoteCall.moc"

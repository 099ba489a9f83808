/*
 * Exercises the UDP link to the IoT module on three levels: the frame codec on byte arrays, the
 * link against a Python double in a process of its own, and the kernel queries that name a
 * socket's owner. In the process tests the double starts first and reports its port, then the
 * panel's server starts towards that port. Text commands make the double send a datagram or report
 * what it received. UdpServer and IOTProtocol are process-wide instances shared by the tests, so a
 * reset runs between rows.
 */
#include "IOTFrameCodec.h"
#include "IOTImmediateHandler.h"
#include "IOTPackage.h"
#include "IOTProtocol.h"
#include "LoopbackPeerOwner.h"
#include "OtherUser.h"
#include "PeerProcess.h"
#include "UdpServer.h"

#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The IoT module link: the frame codec, and the link against the module's
// double (a real UDP peer on loopback).
class tst_IotLink : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void decodeChecksTheWholeDatagram_data();
    void decodeChecksTheWholeDatagram();
    void encodeWritesTheDocumentedBytes();
    void framesFromTheModule_data();
    void framesFromTheModule();
    void framesToTheModule_data();
    void framesToTheModule();
    void noLinkRefuses();
    void udpOwnersFromTheKernel_data();
    void udpOwnersFromTheKernel();

private:
    bool startModule(PeerProcess *module, quint16 *modulePort);
};

namespace {

// The README's example: the panel asks the module to restart (0xCA05, 02).
const QByteArray kRebootExample = QByteArray::fromHex("56490101000005CA01000235142E7C");

QString doubleScript()
{
    return QStringLiteral(PANEL_IOT_MODULE_DOUBLE);
}

// A UDP socket of this process bound to `address` (127.0.0.x, or :: for a
// dual-stack wildcard) on a free port; -1 when it cannot be had.
int boundUdpSocket(const QString &address, quint16 *port)
{
    const bool v6 = address == QLatin1String("::");
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Zeroed storage leaves the port at 0, which asks the kernel for a free one; getsockname()
    // below reads back the one it chose.
    sockaddr_storage storage {};
    socklen_t length = 0;
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_any;
        length = sizeof *in6;
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        length = sizeof *in4;
    }
    // The checks run left to right, so bind() is not reached with a failed descriptor. *port is
    // written only on success, and the caller must then close the returned descriptor.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return fd;
}

// Says 0xCA16 only reads, and leaves every frame to signal_filterCmd.
class ReadsOnlyHandler : public IOTImmediateHandler
{
public:
    bool answerAtOnce(const IOTPackage &) override { return false; }
    bool onlyReads(quint16 command) const override { return command == 0xCA16; }
};

} // namespace

// Runs after each data row. The exact drop counts in framesFromTheModule and the missing link in
// noLinkRefuses rely on nothing being left over from an earlier row.
void tst_IotLink::cleanup()
{
    UdpServer::SetClear_s();
    IOTProtocol::SetClean_s();
}

void tst_IotLink::decodeChecksTheWholeDatagram_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("status");
    QByteArray badCrc = kRebootExample;
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QByteArray otherVersion = kRebootExample;
    // The CRC is left as it was, so expecting BadVersion also requires that the version is judged
    // before the checksum.
    otherVersion[2] = 2;
    QTest::newRow("whole frame") << kRebootExample << int(IOTFrameCodec::Ok);
    QTest::newRow("empty payload") << IOTFrameCodec::encode(0, 7, 0xCA0C, QByteArray()) << int(IOTFrameCodec::Ok);
    QTest::newRow("bad CRC") << badCrc << int(IOTFrameCodec::BadCrc);
    // The example is 15 bytes: ten of header, one of payload, four of CRC. Fourteen is the
    // smallest frame, so 13 bytes are Short, while the 14 of the next row pass that test and then
    // contradict the announced payload length of 1.
    QTest::newRow("short") << kRebootExample.left(13) << int(IOTFrameCodec::Short);
    QTest::newRow("cut payload") << kRebootExample.left(14) << int(IOTFrameCodec::BadLength);
    QTest::newRow("trailing byte") << kRebootExample + '\0' << int(IOTFrameCodec::BadLength);
    QTest::newRow("no VI") << QByteArray("XI") + kRebootExample.mid(2) << int(IOTFrameCodec::BadStart);
    QTest::newRow("other version") << otherVersion << int(IOTFrameCodec::BadVersion);
    // These bytes do not start with VI either, so TooLong requires the size limit to be applied
    // before the start mark.
    QTest::newRow("70,000 bytes") << QByteArray(70000, 'V') << int(IOTFrameCodec::TooLong);
}

void tst_IotLink::decodeChecksTheWholeDatagram()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, status);
    IOTFrameCodec::Header header;
    QCOMPARE(int(IOTFrameCodec::decode(datagram.constData(), datagram.size(), &header)), status);
}

void tst_IotLink::encodeWritesTheDocumentedBytes()
{
    // In the example command 0xCA05 stands as 05 CA and length 1 as 01 00: both are little-endian.
    QCOMPARE(IOTFrameCodec::encode(IOTFrameCodec::kRequestFlag, 0, 0xCA05, QByteArray(1, 2)), kRebootExample);
    IOTFrameCodec::Header header;
    QCOMPARE(IOTFrameCodec::decode(kRebootExample.constData(), kRebootExample.size(), &header), IOTFrameCodec::Ok);
    QCOMPARE(header.command, quint16(0xCA05));
    QCOMPARE(header.flags, IOTFrameCodec::kRequestFlag);
    QCOMPARE(header.length, quint16(1));
    // A refused encode must also empty the output, so that a reused buffer does not still hold old
    // bytes that could be sent.
    QByteArray reused(64, 'x');
    QVERIFY(!IOTFrameCodec::encode(0, 0, 0xCA13, reused.constData(), IOTFrameCodec::kMaxPayloadBytes + 1, &reused));
    QVERIFY(reused.isEmpty());
}

// Starts the double and takes its port from the ready line, as the text after the first space. A
// missing or unreadable number converts to 0, which counts as failure, because the panel's server
// cannot be started without the port.
bool tst_IotLink::startModule(PeerProcess *module, quint16 *modulePort)
{
    if (!module->start(QStringLiteral("ready"))) {
        qWarning() << module->errorString();
        return false;
    }
    *modulePort = quint16(module->readyLine().section(QLatin1Char(' '), 1).toUInt());
    return *modulePort != 0;
}

// Frames from the module's socket reach signal_filterCmd in the application's
// thread; anything else is dropped and counted.
void tst_IotLink::framesFromTheModule_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("taken");
    // The fields after `send` are sequence, command, flags and the payload in hex, with `-` for
    // none; the test body takes its expected values from the same text.
    QTest::newRow("whole frame") << false << QStringLiteral("send 0x1234 0xCB16 1 0102030405") << true;
    QTest::newRow("answer, empty payload") << false << QStringLiteral("send 9 0xCA0D 0 -") << true;
    QTest::newRow("bad CRC") << false << QStringLiteral("raw 56490101000005CA01000235142E7D") << false;
    QTest::newRow("short") << false << QStringLiteral("raw 5649010100000005CA01") << false;
    QTest::newRow("another port") << false << QStringLiteral("other 1 0xCA05 1 02") << false;
    QTest::newRow("another user's socket") << true << QStringLiteral("send 1 0xCA05 1 02") << false;
    // A read is taken on the owner of the socket its answer would go to.
    QTest::newRow("read") << false << QStringLiteral("send 2 0xCA16 1 010001000000") << true;
    QTest::newRow("read, another user's socket") << true << QStringLiteral("send 2 0xCA16 1 010001000000") << false;
}

void tst_IotLink::framesFromTheModule()
{
    QFETCH(bool, otherUser);
    QFETCH(QString, command);
    QFETCH(bool, taken);
    if (otherUser && !OtherUser::unavailableReason().isEmpty())
        QSKIP(qPrintable(OtherUser::unavailableReason()));
    OtherUser nobody;
    QStringList run{ QStringLiteral("/usr/bin/python3"), doubleScript() };
    if (otherUser) {
        QVERIFY2(nobody.isValid(), qPrintable(nobody.errorString()));
        run = OtherUser::command(run.first(), { nobody.readableCopy(doubleScript()) });
        QVERIFY(!run.last().isEmpty());
    }
    PeerProcess module(run.first(), run.mid(1));
    if (otherUser)
        module.setWorkingDirectory(nobody.workingDirectory());
    quint16 modulePort = 0;
    QVERIFY(startModule(&module, &modulePort));
    UdpServer *server = UdpServer::instance();
    // Port 0 lets the system choose the panel's port. The module learns it from the `panel`
    // request below, which therefore has to come before the row's command.
    QVERIFY(server->start(0, modulePort));
    ReadsOnlyHandler reads;
    IOTProtocol::instance()->setImmediateHandler(&reads);
    // Declared after `reads`, so it runs first on leaving, also when a QCOMPARE returns early: the
    // singleton lets go of the handler before the handler is destroyed.
    const auto withdraw = qScopeGuard([] { IOTProtocol::instance()->setImmediateHandler(nullptr); });
    std::vector<std::unique_ptr<IOTPackage>> received;
    connect(IOTProtocol::instance(), &IOTProtocol::signal_filterCmd, this, [&received](IOTPackage *package) {
        QCOMPARE(QThread::currentThread(), qApp->thread());
        // The slot takes over the package, and the vector's unique_ptr deletes it.
        received.emplace_back(package);
    });
    QCOMPARE(module.request(QStringLiteral("panel %1").arg(server->localPort())), QStringLiteral("ok"));
    QCOMPARE(module.request(command), QStringLiteral("ok"));
    if (taken) {
        QTRY_COMPARE(received.size(), size_t(1));
        const QStringList words = command.split(QLatin1Char(' '));
        // Base 0 lets toUShort() read both forms in the rows, 0x1234 as 4660 and 9 as nine.
        QCOMPARE(received.front()->sequence, quint16(words.at(1).toUShort(nullptr, 0)));
        QCOMPARE(received.front()->command, quint16(words.at(2).toUShort(nullptr, 0)));
        QCOMPARE(received.front()->flags, quint8(words.at(3).toUShort()));
        QCOMPARE(received.front()->payload.toHex().toUpper(),
                 words.at(4) == QLatin1String("-") ? QByteArray() : words.at(4).toLatin1());
        QCOMPARE(server->droppedDatagrams(), quint64(0));
    } else {
        // The drop count is the sign that the datagram has been dealt with. Only after that, and
        // after processEvents() has delivered queued signals, does an empty `received` prove that
        // nothing was passed on.
        QTRY_COMPARE(server->droppedDatagrams(), quint64(1));
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), size_t(0));
    }
    IOTProtocol::instance()->disconnect(this);
}

// What the panel sends, from any thread, reaches the module as one whole frame.
void tst_IotLink::framesToTheModule_data()
{
    QTest::addColumn<bool>("data");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<QString>("expected");
    QTest::newRow("request") << false << 0 << 1 << 1 << QStringLiteral("frame 0 0xCA05 1 00");
    // 513 is 0x0201, whose two bytes differ, so a swapped byte order would come back as 258.
    QTest::newRow("answer") << false << 513 << 0 << 0 << QStringLiteral("frame 513 0xCA05 0 -");
    // packData() is given no request argument; the flags of 2 in the expected text have to come
    // from the call itself.
    QTest::newRow("real-time data") << true << 0 << 0 << 2 << QStringLiteral("frame 0 0xCA13 2 0000");
    QTest::newRow("largest payload") << false << 0 << 1 << IOTFrameCodec::kMaxPayloadBytes << QString();
    QTest::newRow("too long") << false << 0 << 1 << IOTFrameCodec::kMaxPayloadBytes + 1 << QStringLiteral("none");
}

void tst_IotLink::framesToTheModule()
{
    QFETCH(bool, data);
    QFETCH(int, sequence);
    QFETCH(int, request);
    QFETCH(int, payloadSize);
    QFETCH(QString, expected);
    PeerProcess module(QStringLiteral("/usr/bin/python3"), { doubleScript() });
    quint16 modulePort = 0;
    QVERIFY(startModule(&module, &modulePort));
    QVERIFY(UdpServer::instance()->start(0, modulePort));
    QByteArray payload(payloadSize, '\0');
    const quint16 command = data ? 0xCA13 : 0xCA05;
    const bool fits = payloadSize <= IOTFrameCodec::kMaxPayloadBytes;
    if (!fits)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not fit one frame")));
    // 1 is neither of the results expected below, so a sender that never ran cannot pass.
    int result = 1;
    // Sent from a thread of its own, as the tag upload and the services do.
    std::unique_ptr<QThread> sender(QThread::create([&] {
        IOTProtocol *protocol = IOTProtocol::instance();
        result = data ? protocol->packData(quint16(sequence), command, payload)
                      : protocol->packCmd(quint16(sequence), command, payload, request);
    }));
    sender->start();
    // wait() bounds the test and also orders the threads: `result` is read only after the sender
    // has finished writing it.
    QVERIFY(sender->wait(5000));
    QCOMPARE(result, fits ? 0 : -1);
    const QString got = module.request(QStringLiteral("next %1").arg(fits ? 3000 : 300));
    // Only the largest payload has no expected text. The reply is then checked by length: 17
    // characters up to the payload and two hex digits for each byte.
    if (expected.isEmpty())
        QCOMPARE(got.length(), int(qstrlen("frame 0 0xCA05 1 ")) + 2 * payloadSize);
    else
        QCOMPARE(got, expected);
    QCOMPARE(module.request(QStringLiteral("bad")), QStringLiteral("bad 0"));
}

void tst_IotLink::noLinkRefuses()
{
    QByteArray payload(1, 2);
    QVERIFY(!IOTProtocol::instance()->hasLink());
    QCOMPARE(IOTProtocol::instance()->packCmd(0, 0xCA05, payload, 1), -1);
    QCOMPARE(IOTProtocol::instance()->packData(0, 0xCA13, payload), -1);
}

// The link asks the kernel who owns the module's port for every datagram;
// its answer must name the same sockets as the socket table it replaces, and
// the socket that takes a datagram sent there must be one of them.
void tst_IotLink::udpOwnersFromTheKernel_data()
{
    QTest::addColumn<QString>("bound");
    QTest::addColumn<bool>("owned");

    QTest::newRow("the loopback address") << QStringLiteral("127.0.0.1") << true;
    // An IPv6 wildcard socket also takes IPv4 datagrams where IPV6_V6ONLY is off, so it counts as
    // an owner for 127.0.0.1.
    QTest::newRow("a dual-stack wildcard") << QStringLiteral("::") << true;
    QTest::newRow("another loopback address") << QStringLiteral("127.0.0.2") << false;
    QTest::newRow("nothing bound") << QString() << false;
}

void tst_IotLink::udpOwnersFromTheKernel()
{
    QFETCH(QString, bound);
    QFETCH(bool, owned);
    quint16 port = 0;
    int fd = -1;
    if (bound.isEmpty()) {
        // A port that was free a moment ago and is again.
        fd = boundUdpSocket(QStringLiteral("127.0.0.1"), &port);
        QVERIFY(fd >= 0);
        ::close(fd);
        fd = -1;
    } else {
        fd = boundUdpSocket(bound, &port);
        if (fd < 0 && bound == QLatin1String("127.0.0.2"))
            QSKIP("127.0.0.2 cannot be bound here");
        QVERIFY2(fd >= 0, qPrintable(bound));
    }
    // The descriptor is captured by value, so the guard has to come after the last assignment to
    // fd. With nothing bound it holds -1, and the socket closed above is not closed twice.
    const auto closeSocket = qScopeGuard([fd] {
        if (fd >= 0)
            ::close(fd);
    });
    const QVector<uint> expected = owned ? QVector<uint>{ uint(::geteuid()) } : QVector<uint>();
    // The planted value catches a query that reports success without writing its result, above all
    // in the rows that expect an empty list.
    QVector<uint> fromKernel { 12345 };
    if (!LoopbackPeerOwner::askKernelUdp(QHostAddress::LocalHost, port, &fromKernel))
        QSKIP("the kernel has no sock_diag for UDP");
    QCOMPARE(fromKernel, expected);
    QCOMPARE(LoopbackPeerOwner::udpPortOwners(QHostAddress::LocalHost, port), expected);
    QCOMPARE(LoopbackPeerOwner::udpSocketOwners(QHostAddress::LocalHost, port), expected);
    // The socket a datagram from the panel's port to 127.0.0.1 at `port` reaches.
    uint receiver = 12345;
    // When no socket would take the datagram, the call must return false and leave `receiver` as
    // it was, hence the planted 12345.
    QCOMPARE(LoopbackPeerOwner::udpReceiverOwner(INADDR_LOOPBACK, 9330, INADDR_LOOPBACK, port, &receiver), owned);
    QCOMPARE(receiver, owned ? uint(::geteuid()) : 12345u);
    // Asked again from the same thread (its netlink socket kept): the same answer.
    QVERIFY(LoopbackPeerOwner::askKernelUdp(QHostAddress::LocalHost, port, &fromKernel));
    QCOMPARE(fromKernel, expected);
}

QTEST_GUILESS_MAIN(tst_IotLink)
#include "tst_IotLink.moc"

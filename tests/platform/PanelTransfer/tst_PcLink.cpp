/*
 * Runs a ServerAutoRun inside the test process and talks to it as a PC would, over TCP, UDP or a
 * pty pair in place of a serial line. The PC's side is a Python client, the PanelLink program or a
 * socket that sends encoded frames. The test plays the supervisor: its event sink and callbacks
 * record what the server reports and give the answers a case has chosen. Cases then compare the
 * client's printed lines, the recorded events and the files left under a private root directory.
 * The server's settings are static, so init() sets them anew.
 */
#include "MessageLog.h"
#include "NetServerDriver.h"
#include "PanelRootDir.h"
#include "PasswordDigest.h"
#include "PeerProcess.h"
#include "PcLinkFrameCodec.h"
#include "PcLinkQuestionGate.h"
#include "PtyPair.h"
#include "ServerAutoRun.h"
#include "TransferEvent.h"
#include "UartDriver.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <QUdpSocket>

#include "ModbusTestServer.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

// The supervisor's side of the events: records them and answers an update
// with the result the test chose.
class EventSink : public QObject
{
public:
    // Pairs of subtype and value, in order of arrival. Cases compare them from the front and from
    // the back, since the number of progress events in between varies.
    QList<QPair<int, int>> events;
    // With 0 the update counts as done, and the client's download ends with result 0.
    int updateResult = 0;

protected:
    // Other event types go on to QObject, which needs them for its own work. An Update is answered
    // right here, and the client gets its final result only after that, so a case has to keep the
    // event loop turning until its client has finished.
    bool event(QEvent *e) override
    {
        if (e->type() != TransferEvent::transferEvent)
            return QObject::event(e);
        auto *t = static_cast<TransferEvent *>(e);
        events.append({ int(t->subType()), t->value() });
        if (t->subType() == TransferEvent::Update)
            ServerAutoRun::setUpdateResult(quint16(updateResult));
        return true;
    }
};

struct ClientRun {
    QStringList lines;
    // -1 stands for a client that did not start, crashed or was killed at the deadline, so it
    // cannot be mistaken for the client's own success code of 0.
    int exitCode = -1;
};

// The Python client, run while the event loop turns (the server's callbacks
// and events need it).
ClientRun runClient(const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess client;
    // Error output goes straight to the test's own, so a Python traceback shows up in the log and
    // does not mix with the lines that the cases compare.
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT) } + arguments);
    ClientRun run;
    if (!client.waitForStarted(10000))
        return run;
    QDeadlineTimer deadline(timeoutMs);
    // Each turn gives the event loop and then the client up to 20 ms. Blocking in
    // waitForFinished() for the whole time would stall a client that waits for an answer from this
    // thread, such as the operator's or the update's.
    while (client.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client.waitForFinished(20);
    }
    if (client.state() != QProcess::NotRunning) {
        // A killed process counts as crashed, so exitCode stays -1, while the lines it printed up
        // to then are still returned.
        client.kill();
        client.waitForFinished(2000);
    }
    // One more turn delivers events that the server posted just before the client ended, so that
    // most callers can look at the sink at once.
    QCoreApplication::processEvents();
    run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    // Empty parts are dropped, so the last entry is the client's last real line and not the rest
    // behind the final line break. Blanks inside a line stay: a result without text reads "result
    // 0 " with its trailing blank.
    run.lines = QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

QString lineStarting(const ClientRun &run, const QString &prefix)
{
    // Returns the first match, or an empty string if there is none. A case that compares the whole
    // line therefore also fails when the line is missing.
    for (const QString &line : run.lines) {
        if (line.startsWith(prefix))
            return line;
    }
    return QString();
}

// A client bound to `address` that sends HELLO and AUTH (empty proof) for
// `user` at once and takes the RESULT of the AUTH.
class StrangerSocket
{
public:
    StrangerSocket(const QString &address, quint16 port, int user)
    {
        // Started before the connection is made, so answeredAfterMs() covers connecting, sending
        // and the panel's answer. The readyRead handler below captures this object, which
        // therefore has to stay at one address; lists of strangers hold pointers for that reason.
        m_took.start();
        // Taken as it comes: the time to the answer is the panel's.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { answered(); });
        // Binding before connecting sets the source address. The panel tells its peers apart by
        // address, so several of these sockets can pass for different PCs on one host.
        m_socket.bind(QHostAddress(address));
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The frames are queued while the socket is still connecting and go out once the event
        // loop has completed the connection. The proof is empty, so the log-on can succeed only
        // through a Yes at the panel.
        m_socket.write(PcLinkFrameCodec::encode(PcLinkFrameCodec::Hello, QByteArray())
                       + PcLinkFrameCodec::encode(PcLinkFrameCodec::Auth,
                                                  QStringLiteral(R"({"user":%1,"proof":""})").arg(user).toLatin1()));
    }
    // Called both by the signal and by cases that poll, so it may run again at any time: once a
    // code is known it returns at once and the recorded time stays that of the first RESULT. Other
    // whole frames, such as the answer to HELLO, are skipped. An incomplete or damaged frame ends
    // the loop without an answer.
    bool answered()
    {
        if (m_code >= 0)
            return true;
        m_codec.append(m_socket.readAll());
        PcLinkFrameCodec::Frame frame;
        while (m_codec.next(&frame) == PcLinkFrameCodec::Whole) {
            if (frame.type != PcLinkFrameCodec::Result)
                continue;
            const QJsonObject answer = QJsonDocument::fromJson(frame.payload).object();
            m_code = answer.value(QStringLiteral("code")).toInt();
            m_text = answer.value(QStringLiteral("text")).toString();
            m_after = m_took.elapsed();
            return true;
        }
        return false;
    }
    int code() const { return m_code; }
    QString text() const { return m_text; }
    qint64 answeredAfterMs() const { return m_after; }

private:
    QTcpSocket m_socket;
    PcLinkFrameCodec m_codec;
    QElapsedTimer m_took;
    // Below 0 means that no RESULT has come yet; answered() tests for this.
    int m_code = -1;
    QString m_text;
    qint64 m_after = -1;
};

QByteArray someArchive(int size)
{
    // The bytes depend on the position alone, so that received data can be compared in full. The
    // second term keeps blocks of 256 from being alike: byte 0 is 0, while byte 256 is 256 * 131 +
    // 1, which leaves 1 in the low eight bits. A lost or swapped block therefore shows. The result
    // is no real ZIP file; the cases only compare its contents.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each data row. A slot ending
// in _data fills the table for the slot of the same name, whose QFETCH calls have to match its
// columns in name and type.
class tst_PcLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framesMatchTheReadme_data();
    void framesMatchTheReadme();
    void codecRefusesDamagedFrames_data();
    void codecRefusesDamagedFrames();
    void downloadOverTcp_data();
    void downloadOverTcp();
    void badFramesCloseTheLink_data();
    void badFramesCloseTheLink();
    void putRefusesBadNumbers_data();
    void putRefusesBadNumbers();
    void cutTransferLeavesNothing_data();
    void cutTransferLeavesNothing();
    void downloadOverSerial();
    void rightsOfTheUsers_data();
    void rightsOfTheUsers();
    void builtInPasswordRefusesItsUser_data();
    void builtInPasswordRefusesItsUser();
    void emptyPasswordIsAskedAtThePanel_data();
    void emptyPasswordIsAskedAtThePanel();
    void questionsTakeTurns();
    void questionGatePaces_data();
    void questionGatePaces();
    void strangerCannotHoldTheQuestion();
    void serialRightEnds_data();
    void serialRightEnds();
    void loggedOnToolOutlastsChurn();
    void crowdedLinkMakesRoom_data();
    void crowdedLinkMakesRoom();
    void panelLinkToolRoundTrip();
    void failedWriteIsAnError();
    void discoveryAnswersOverUdp();
    void oneTransferAtATime();
    void tunnelReachesModbusSlave_data();
    void tunnelReachesModbusSlave();
    void tunnelEndsWhenEitherSideGoes_data();
    void tunnelEndsWhenEitherSideGoes();
    void tunnelRefusedWhileTheRuntimeKeepsThePort();

private:
    // A tunnel to COM2 (a pty pair's first end), opened by the Python client
    // or by PanelLink; false unless it reports its local port.
    bool openTunnel(QProcess *client, quint16 *localPort, bool panelLink = false, QStringList linkArgs = {});
    bool com2Held() const;
    QStringList lentCalls();
    void startTcp();
    // The server on the serial line (COM1's device a pty pair's first end) or
    // on TCP; the client's link arguments.
    QStringList startLink(bool serial, PtyPair &pty, std::unique_ptr<UartDriver> &uart);
    QString tmpPath(const QString &name) const { return m_root->filePath(QStringLiteral("/tmp/") + name); }
    QStringList tcpArgs() const { return { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(m_port) }; }
    bool tmpHoldsOnly(const QStringList &names) const;

    // Members are destroyed in the reverse of this order: the server first, then the driver and
    // the sink it points to, and the root directory last. cleanup() keeps the same order.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<EventSink> m_sink;
    std::unique_ptr<NetServerDriver> m_net;
    std::unique_ptr<ServerAutoRun> m_server;
    // The system chooses the port, so this is valid only after startTcp() has started the server.
    quint16 m_port = 0;
    // init() does not set this back, so a case that depends on the operator's answer has to set it
    // itself.
    bool m_confirmAnswer = false;
    QStringList m_confirmAsked;   // "<peer> <user>" of each question
    bool m_holdAnswers = false;   // the operator answers later, through m_heldAnswers
    QList<ServerAutoRun::AccessAnswer> m_heldAnswers;
    QStringList m_notAsked;       // "<peer> <user> <reason>" of each refusal told unasked
    // Guards m_lent, which the lend callback fills in the link's thread while the test's thread
    // reads it through lentCalls().
    QMutex m_lentLock;
    QStringList m_lent;
    // The pty end that stands for COM2. It is empty in cases without a tunnel, and com2Held() then
    // answers false.
    QString m_com2;
    // 0 lends the port. Another value refuses it, as tunnelRefusedWhileTheRuntimeKeepsThePort()
    // does with 4.
    int m_lendAnswer = 0;   // the runtime's answer to a lend
    // The users' stored passwords "pw0".."pw3", hashed once: each hash is
    // meant to be slow, and every test case starts from them.
    QStringList m_storedPasswords;
};

void tst_PcLink::initTestCase()
{
    // The place in the list is the user's number, and the clear password carries the same number.
    // A case can thus log on as any user by naming that number twice.
    for (int user = 0; user < ServerAutoRun::UserCount; ++user)
        m_storedPasswords.append(PasswordDigest::hash(QStringLiteral("pw%1").arg(user)));
}

void tst_PcLink::init()
{
    // The root directory comes first, because panel paths such as "/tmp/" and "/dev/ttyS0" are
    // resolved below it and have to exist before a server starts.
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    m_sink = std::make_unique<EventSink>();
    ServerAutoRun::setPath(ServerAutoRun::PathTmp, QStringLiteral("/tmp/"));
    ServerAutoRun::setDevInfo(QString(), QStringLiteral("VT-700"), QString(), QString(),
                              { QStringLiteral("1.4.0.76"), QStringLiteral("1.4.0.76"), QStringLiteral("1.0") });
    // The setters are static and outlast each server, so a password that a case emptied or marked
    // as built in would otherwise still hold in the next case.
    for (int user = 0; user < ServerAutoRun::UserCount; ++user)
        ServerAutoRun::setPassword(ServerAutoRun::eUser(user), m_storedPasswords.at(user));
    // The first value is the idle time after which a session ends. Cases with long pauses raise
    // it, and serialRightEnds() lowers it to see the end sooner.
    ServerAutoRun::setTimeouts(5000, 20000);
    m_confirmAsked.clear();
    m_lent.clear();
    m_com2.clear();
    m_lendAnswer = 0;
    // The runtime's side of a lent port, recorded (called in the link's thread).
    ServerAutoRun::setFuncLendPort([this](int port, bool lend) {
        QMutexLocker locker(&m_lentLock);
        // The call is recorded before it is answered, so a lend that gets refused is in the list
        // as well.
        m_lent.append(QStringLiteral("%1 %2").arg(port).arg(lend ? QStringLiteral("lent") : QStringLiteral("back")));
        return m_lendAnswer;
    });
    m_holdAnswers = false;
    m_heldAnswers.clear();
    // Every case starts with no pause and no question counted.
    ServerAutoRun::setQuestionBounds({});
    m_notAsked.clear();
    ServerAutoRun::setFuncAccessRefused([this](const QString &peer, int user, const QString &reason) {
        m_notAsked.append(QStringLiteral("%1 %2 %3").arg(peer).arg(user).arg(reason));
    });
    ServerAutoRun::setFuncConfirmAccess([this](const QString &peer, int user, const ServerAutoRun::AccessAnswer &answer) {
        // The question is recorded first and then either answered on the spot or kept. A kept
        // answer is a callable that the case invokes later with true or false; until then the
        // question counts as open.
        m_confirmAsked.append(QStringLiteral("%1 %2").arg(peer).arg(user));
        if (m_holdAnswers)
            m_heldAnswers.append(answer);
        else
            answer(m_confirmAnswer);
    });
}

void tst_PcLink::cleanup()
{
    // Runs after each row, also after one that failed. Drivers and pty pairs that are local to a
    // case are already gone by now, so a case that gave the server such a driver has to stop and
    // reset the server itself before it returns.
    if (m_server)
        QVERIFY(m_server->stop());
    m_server.reset();
    m_net.reset();
    m_sink.reset();
    m_root.reset();
}

void tst_PcLink::startTcp()
{
    m_net = std::make_unique<NetServerDriver>();
    // Port 0 lets the system choose a free one, so that runs side by side do not collide. The real
    // number can be read only after start().
    m_net->config(0, 1, -1, 10000, NetGlobal::TCP, "127.0.0.1");
    m_server = std::make_unique<ServerAutoRun>(m_sink.get(), PcLinkFrameCodec::kMaxFrameBytes);
    m_server->setDriver(m_net.get());
    QVERIFY(m_server->start());
    m_port = m_server->localPort();
    QVERIFY(m_port != 0);
}

QStringList tst_PcLink::startLink(bool serial, PtyPair &pty, std::unique_ptr<UartDriver> &uart)
{
    // Returns the arguments that lead a client to this server. An empty list means that the pty,
    // the link or the start failed, and callers have to check for it before they run a client.
    if (!serial) {
        startTcp();
        return tcpArgs();
    }
    // Below the root, the device name of port 0 becomes a link to the pty's first end. The server
    // opens that name, while the client gets the second end.
    if (!pty.start() || !m_root->makeDir(QStringLiteral("/dev")) || !m_root->link(QStringLiteral("/dev/ttyS0"), pty.first()))
        return {};
    // The driver goes back to the caller, because the server keeps only a pointer to it. The
    // caller has to hold it, and the pty pair, until the server is gone.
    uart = std::make_unique<UartDriver>(UartDriver::getPortName(0));
    UartDriver::tagConfigInfo cfg;
    cfg.baudRate = 115200;
    uart->config(&cfg);
    m_server = std::make_unique<ServerAutoRun>(m_sink.get(), PcLinkFrameCodec::kMaxFrameBytes);
    m_server->setDriver(uart.get());
    if (!m_server->start())
        return {};
    return { QStringLiteral("--serial"), pty.second() };
}

bool tst_PcLink::tmpHoldsOnly(const QStringList &names) const
{
    // Lists files only and sorts both sides, so neither directories nor the order of the names
    // matter. An empty list of names means that nothing may be left over.
    QStringList entries = QDir(m_root->filePath(QStringLiteral("/tmp"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    entries.sort();
    QStringList expected = names;
    expected.sort();
    // The failed check would show only the expression, so the names found are printed here.
    if (entries != expected)
        qWarning() << "tmp holds" << entries;
    return entries == expected;
}

void tst_PcLink::framesMatchTheReadme_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("hex");
    // The table in the README is the reference: its frames are checked against the C++ codec and
    // the Python client alike, so neither can move away from the documented bytes unnoticed.
    QFile readme(QStringLiteral(PANEL_TRANSFER_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // | HELLO | none | `5650...` |
    const QRegularExpression row(QStringLiteral("^\\| (HELLO|AUTH|PUT) \\| (none|`[^`]*`) \\| `([0-9a-f]+)` \\|$"),
                                 QRegularExpression::MultilineOption);
    const QHash<QString, int> types{ { QStringLiteral("HELLO"), PcLinkFrameCodec::Hello },
                                     { QStringLiteral("AUTH"), PcLinkFrameCodec::Auth },
                                     { QStringLiteral("PUT"), PcLinkFrameCodec::Put } };
    // Each match is one table row with the frame's name, its payload and the expected bytes in
    // hex. The pattern covers whole lines, so a row in another layout does not match at all.
    auto it = row.globalMatch(text);
    int rows = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        // mid(1) and chopped(1) take off the backticks around the payload. The word "none" stands
        // for an empty one.
        const QString payload = m.captured(2) == QLatin1String("none") ? QString() : m.captured(2).mid(1).chopped(1);
        QTest::newRow(qPrintable(m.captured(1))) << types.value(m.captured(1)) << payload.toUtf8()
                                                 << m.captured(3).toLatin1();
        ++rows;
    }
    // A README row that no longer fits the pattern would just drop out of the table. The count
    // turns that into a failure.
    QCOMPARE(rows, 3);
}

void tst_PcLink::framesMatchTheReadme()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, hex);
    // The frame is checked three ways: encoded here, encoded by the Python client and, at the end,
    // decoded back into type and payload.
    QCOMPARE(PcLinkFrameCodec::encode(quint8(type), payload).toHex(), hex);

    static const QHash<int, QString> names{ { PcLinkFrameCodec::Hello, QStringLiteral("HELLO") },
                                            { PcLinkFrameCodec::Auth, QStringLiteral("AUTH") },
                                            { PcLinkFrameCodec::Put, QStringLiteral("PUT") } };
    QStringList args{ QStringLiteral("frame"), names.value(type) };
    // For an empty payload the argument is left out altogether, so the client builds its frame
    // without one.
    if (!payload.isEmpty())
        args << QString::fromUtf8(payload);
    const ClientRun python = runClient(args);
    QCOMPARE(python.lines.value(0).toLatin1(), hex);

    PcLinkFrameCodec codec;
    codec.append(QByteArray::fromHex(hex));
    PcLinkFrameCodec::Frame frame;
    QCOMPARE(codec.next(&frame), PcLinkFrameCodec::Whole);
    QCOMPARE(int(frame.type), type);
    QCOMPARE(frame.payload, payload);
}

void tst_PcLink::codecRefusesDamagedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    const QByteArray good = PcLinkFrameCodec::encode(PcLinkFrameCodec::Data, "abc");
    QByteArray badCrc = good;
    // The last byte belongs to the CRC, so changing one bit leaves a complete frame whose check
    // sum no longer fits.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    // The first eight bytes reach past the length, which starts at byte 4 with its low byte first:
    // 0xF5 + 0xEF * 256 = 245 + 61184 = 61429. No payload follows, so the Error has to come from
    // the announced length alone. A codec that waited for the payload would say NeedMore and fail
    // this row.
    QByteArray oversize = good.left(8);
    oversize[4] = char(0xF5); // 61429 payload bytes: one above the limit
    oversize[5] = char(0xEF);
    QByteArray atLimit = PcLinkFrameCodec::encode(PcLinkFrameCodec::Data,
                                                  QByteArray(PcLinkFrameCodec::kMaxPayloadBytes, 'x'));
    QTest::newRow("whole") << good << int(PcLinkFrameCodec::Whole);
    QTest::newRow("cut") << good.left(good.size() - 1) << int(PcLinkFrameCodec::NeedMore);
    QTest::newRow("bad crc") << badCrc << int(PcLinkFrameCodec::Error);
    QTest::newRow("oversize announced") << oversize << int(PcLinkFrameCodec::Error);
    QTest::newRow("at the limit") << atLimit << int(PcLinkFrameCodec::Whole);
    QTest::newRow("wrong start") << QByteArray("XP") << int(PcLinkFrameCodec::Error);
    // A payload one byte over the limit gives no bytes to feed in. The loop in the test then does
    // not run, and the status stays at the NeedMore it started with.
    QTest::newRow("too long to encode")
        << PcLinkFrameCodec::encode(PcLinkFrameCodec::Data, QByteArray(PcLinkFrameCodec::kMaxPayloadBytes + 1, 'x'))
        << int(PcLinkFrameCodec::NeedMore);
}

void tst_PcLink::codecRefusesDamagedFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    PcLinkFrameCodec codec;
    // Byte by byte: a frame split anywhere decodes the same.
    PcLinkFrameCodec::Frame frame;
    PcLinkFrameCodec::Status last = PcLinkFrameCodec::NeedMore;
    // Stops at the first status other than NeedMore. A frame is thus refused at the byte where the
    // codec can tell, and for a good one Whole must not come before the last byte.
    for (int i = 0; i < bytes.size() && last == PcLinkFrameCodec::NeedMore; ++i) {
        codec.append(bytes.constData() + i, 1);
        last = codec.next(&frame);
    }
    QCOMPARE(int(last), status);
}

void tst_PcLink::downloadOverTcp_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("operatorSays");
    QTest::addColumn<int>("authCode");

    // The last column is the code of the AUTH answer: 0 lets the user in, 1 is a wrong or refused
    // password, and 2 means that the operator did not accept.
    QTest::newRow("right password") << PasswordDigest::hash(QStringLiteral("4711")) << "4711" << false << 0;
    QTest::newRow("clear stored value") << "4711" << "4711" << false << 0;
    QTest::newRow("wrong password") << PasswordDigest::hash(QStringLiteral("4711")) << "4712" << false << 1;
    // Stored and given text are the same here, 21 characters long, and the log-on still fails: it
    // is the stored value that gets refused.
    QTest::newRow("over-long stored value") << "123456789012345678901" << "123456789012345678901" << false << 1;
    QTest::newRow("none set, operator accepts") << "" << "" << true << 0;
    QTest::newRow("none set, operator silent") << "" << "" << false << 2;
}

void tst_PcLink::downloadOverTcp()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QFETCH(bool, operatorSays);
    QFETCH(int, authCode);
    ServerAutoRun::setPassword(ServerAutoRun::UserDownload, stored);
    m_confirmAnswer = operatorSays;
    startTcp();
    const QByteArray archive = someArchive(200 * 1024);
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    // No user is named, so the client logs on as its default, user 2. That is the download user,
    // whose password was set above.
    const ClientRun run = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), password,
                                                             QStringLiteral("download"), source });
    QCOMPARE(lineStarting(run, QStringLiteral("auth ")), QStringLiteral("auth %1").arg(authCode));
    // The operator is asked only when no password is stored. A wrong password must not lead to a
    // question.
    QCOMPARE(m_confirmAsked.size(), stored.isEmpty() ? 1 : 0);
    if (authCode != 0) {
        QVERIFY(tmpHoldsOnly({}));
        QVERIFY(m_sink->events.isEmpty());
        return;
    }
    // The client prints the code, a blank and the text. The text is empty on success, which leaves
    // the blank at the end.
    QCOMPARE(run.lines.value(run.lines.size() - 1), QStringLiteral("result 0 "));
    QFile received(tmpPath(QStringLiteral("project.zip")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), archive);
    QVERIFY(tmpHoldsOnly({ QStringLiteral("project.zip") }));
    quint32 crc = 0;
    QVERIFY(ServerAutoRun::isDowloadFileOk(&crc));
    // Events in order: begin, progress up to 100, end, update of a project.
    const auto &events = m_sink->events;
    QVERIFY(events.size() >= 4);
    QCOMPARE(events.first(), qMakePair(int(TransferEvent::DownloadBegin), 0));
    // These three are counted from the end, because the number of progress events before them
    // depends on how the transfer was split.
    QCOMPARE(events.at(events.size() - 3), qMakePair(int(TransferEvent::Progress), 100));
    QCOMPARE(events.at(events.size() - 2), qMakePair(int(TransferEvent::DownloadEnd), 1));
    QCOMPARE(events.last(), qMakePair(int(TransferEvent::Update), 1));
}

void tst_PcLink::badFramesCloseTheLink_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray badCrc = PcLinkFrameCodec::encode(PcLinkFrameCodec::Factory, QByteArray());
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x55);
    // Only the head of an empty DATA frame is used, with its length overwritten. The low byte
    // comes first, so 00 00 01 means 1 * 65536 bytes, more than a frame may carry.
    QByteArray oversize = PcLinkFrameCodec::encode(PcLinkFrameCodec::Data, QByteArray()).left(8);
    oversize[4] = char(0x00);
    oversize[5] = char(0x00);
    oversize[6] = char(0x01); // 64 KiB announced
    QTest::newRow("bad crc") << badCrc;
    QTest::newRow("oversize") << oversize;
}

void tst_PcLink::badFramesCloseTheLink()
{
    QFETCH(QByteArray, bytes);
    startTcp();
    const ClientRun bad = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                             QStringLiteral("raw"), QString::fromLatin1(bytes.toHex()) });
    // The client prints "closed" when the server ends the connection. The log-on before it
    // succeeds, so it is the bad frame that closes the link and not a refused user.
    QCOMPARE(bad.lines.value(bad.lines.size() - 1), QStringLiteral("closed"));
    QVERIFY(m_sink->events.isEmpty());
    // The server takes the next session.
    const ClientRun next = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                              QStringLiteral("factory") });
    QCOMPARE(next.lines.value(next.lines.size() - 1), QStringLiteral("result 0 "));
}

void tst_PcLink::putRefusesBadNumbers_data()
{
    QTest::addColumn<QString>("request");
    // Each row is valid JSON, so the refusal has to come from checking the values and not from the
    // parser.
    QTest::newRow("crc missing") << R"({"kind":"project","size":4})";
    QTest::newRow("crc negative") << R"({"kind":"project","size":4,"crc":-1})";
    QTest::newRow("crc beyond 32 bits") << R"({"kind":"project","size":4,"crc":1e20})";
    QTest::newRow("crc a text") << R"({"kind":"project","size":4,"crc":"x"})";
    QTest::newRow("crc a fraction") << R"({"kind":"project","size":4,"crc":2.5})";
    QTest::newRow("size missing") << R"({"kind":"firmware","crc":0})";
    QTest::newRow("size zero") << R"({"kind":"firmware","size":0,"crc":0})";
    // 1e300 is valid as a JSON number but far beyond 64 bits, and in C++ converting such a double
    // to an integer has no defined result. The range therefore has to be checked on the double
    // itself.
    QTest::newRow("size beyond any flash") << R"({"kind":"firmware","size":1e300,"crc":0})";
}

// Numbers that no integer holds are refused as they come, before any
// conversion (the sanitizers of the test build see one that is made).
void tst_PcLink::putRefusesBadNumbers()
{
    QFETCH(QString, request);
    startTcp();
    const ClientRun run = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                             QStringLiteral("put"), request });
    // Missing, negative, fractional and oversized values all lead to the same answer. The PUT is
    // refused before a transfer begins, hence no event and no file.
    QCOMPARE(run.lines.value(run.lines.size() - 1), QStringLiteral("result 4 PUT needs kind, size and crc"));
    QVERIFY(m_sink->events.isEmpty());
    QVERIFY(tmpHoldsOnly({}));
}

void tst_PcLink::cutTransferLeavesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("lastLine");
    // The client is killed after 70000 of the 153600 bytes and prints no result, so the expected
    // line is empty and the test skips that comparison.
    QTest::newRow("client killed mid-PUT") << QStringList{ QStringLiteral("--kill-after"), QStringLiteral("70000") }
                                           << QString();
    QTest::newRow("archive CRC wrong") << QStringList{ QStringLiteral("--bad-crc") } << QStringLiteral("result 6 CRC mismatch");
}

void tst_PcLink::cutTransferLeavesNothing()
{
    QFETCH(QStringList, options);
    QFETCH(QString, lastLine);
    startTcp();
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(someArchive(150 * 1024));
    }
    const ClientRun run = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                             QStringLiteral("download"), source } + options);
    if (!lastLine.isEmpty())
        QCOMPARE(run.lines.value(run.lines.size() - 1), lastLine);
    // The session sees the end (at the latest after its idle time), then
    // the runtime is told to come back.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sink->events.isEmpty()
                                 && m_sink->events.last() == qMakePair(int(TransferEvent::TransferEnd), 0), 10000);
    // Looked at only after the end event: the session of a killed client may live on for a while,
    // and its partial file with it.
    QVERIFY(tmpHoldsOnly({}));
    // The null pointer leaves out the CRC, as only the answer matters here.
    QVERIFY(!ServerAutoRun::isDowloadFileOk(nullptr));
}

void tst_PcLink::downloadOverSerial()
{
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    QVERIFY(m_root->makeDir(QStringLiteral("/dev")));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS0"), pty.first()));
    // No download password: the operator at the panel is asked on the
    // serial line too.
    ServerAutoRun::setPassword(ServerAutoRun::UserDownload, QString());
    m_confirmAnswer = true;
    UartDriver uart(UartDriver::getPortName(0));
    // This is the name linked to the pty above. If it changed, the driver would no longer find the
    // line.
    QCOMPARE(QByteArray(UartDriver::getPortName(0)), QByteArray("/dev/ttyS0"));
    UartDriver::tagConfigInfo cfg;
    cfg.baudRate = 115200;
    QVERIFY(uart.config(&cfg));
    m_server = std::make_unique<ServerAutoRun>(m_sink.get(), PcLinkFrameCodec::kMaxFrameBytes);
    m_server->setDriver(&uart);
    QVERIFY(m_server->start());
    const QByteArray archive = someArchive(100 * 1024);
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    const ClientRun run = runClient({ QStringLiteral("--serial"), pty.second(), QStringLiteral("download"), source });
    QCOMPARE(lineStarting(run, QStringLiteral("auth ")), QStringLiteral("auth 0"));
    QCOMPARE(run.lines.value(run.lines.size() - 1), QStringLiteral("result 0 "));
    // A question over the serial line names "serial" in place of an address, followed by the
    // number of the user.
    QCOMPARE(m_confirmAsked, QStringList{ QStringLiteral("serial 2") });
    QFile received(tmpPath(QStringLiteral("project.zip")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), archive);
    // The driver and the pty pair are locals of this case and are gone before cleanup() runs, so
    // the server has to stop while they still exist.
    QVERIFY(m_server->stop());
    m_server.reset();
}

void tst_PcLink::rightsOfTheUsers_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("eventType");
    // Each user logs on with its right password, so the code tells about the user's rights and not
    // about the log-on. An event type of 0 means that none may arrive.
    QTest::newRow("download user sets the clock") << 2 << "clock" << 0 << int(TransferEvent::Clock);
    QTest::newRow("upload user may not") << 1 << "clock" << 1 << 0;
    QTest::newRow("history user may not start the test") << 3 << "factory" << 1 << 0;
    QTest::newRow("local user starts the test") << 0 << "factory" << 0 << int(TransferEvent::FactoryTest);
}

void tst_PcLink::rightsOfTheUsers()
{
    QFETCH(int, user);
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(int, eventType);
    startTcp();
    QStringList args = tcpArgs() + QStringList{ QStringLiteral("--user"), QString::number(user), QStringLiteral("--password"),
                                                QStringLiteral("pw%1").arg(user), command };
    if (command == QLatin1String("clock"))
        args << QStringLiteral("2026-03-04 05:06:07");
    const ClientRun run = runClient(args);
    // section() keeps the first two words, "result" and the code, so the explaining text may
    // change without breaking the case.
    QCOMPARE(run.lines.value(run.lines.size() - 1).section(QLatin1Char(' '), 0, 1),
             QStringLiteral("result %1").arg(code));
    if (eventType == 0) {
        QVERIFY(m_sink->events.isEmpty());
        return;
    }
    // The client can have its answer before the event is delivered here, hence the wait.
    QTRY_COMPARE(m_sink->events.size(), 1);
    QCOMPARE(m_sink->events.first().first, eventType);
}

void tst_PcLink::builtInPasswordRefusesItsUser_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QStringList>("request");
    // This runs before init(), so there is no root directory and no archive path yet. The test
    // puts the real path in place of this word.
    const QString archive = QStringLiteral("<archive>");
    QTest::newRow("TCP: PUT") << false << QStringList{ QStringLiteral("download"), archive };
    QTest::newRow("TCP: CLOCK") << false << QStringList{ QStringLiteral("clock"), QStringLiteral("2026-03-04 05:06:07") };
    QTest::newRow("TCP: FACTORY") << false << QStringList{ QStringLiteral("factory") };
    QTest::newRow("TCP: TUNNEL") << false << QStringList{ QStringLiteral("tunnel"), QStringLiteral("2") };
    QTest::newRow("serial: PUT") << true << QStringList{ QStringLiteral("download"), archive };
    QTest::newRow("serial: FACTORY") << true << QStringList{ QStringLiteral("factory") };
}

// A user left at a password every panel ships with is refused on every
// link, whatever it proves: the AUTH and then each request say "not
// allowed" (1), nothing reaches the panel, and the log names no password.
void tst_PcLink::builtInPasswordRefusesItsUser()
{
    QFETCH(bool, serial);
    QFETCH(QStringList, request);
    const QString builtIn = QStringLiteral("583920");
    // The third argument marks the stored password as one the panel came with. The client proves
    // exactly this password, so a refusal can only come from the mark.
    ServerAutoRun::setPassword(ServerAutoRun::UserLocal, PasswordDigest::hash(builtIn), true);
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(someArchive(4096));
    }
    request.replaceInStrings(QStringLiteral("<archive>"), source);
    MessageLog log;
    PtyPair pty;
    std::unique_ptr<UartDriver> uart;
    const QStringList link = startLink(serial, pty, uart);
    QVERIFY2(!link.isEmpty(), qPrintable(pty.errorString()));
    const ClientRun hello = runClient(link + QStringList{ QStringLiteral("--no-auth"), QStringLiteral("hello") });
    // The state is already told in the answer to HELLO, before any log-on, so a PC tool can know
    // that user 0 is left at its built-in password.
    QVERIFY2(lineStarting(hello, QStringLiteral("hello ")).contains(QStringLiteral(R"({"state": "builtin", "user": 0})")),
             qPrintable(hello.lines.join(QLatin1Char('|'))));
    // With "--go-on" the client sends its request even after a refused AUTH. This shows that the
    // server checks the right again at the request and does not count on the client to stop.
    const ClientRun run = runClient(link + QStringList{ QStringLiteral("--user"), QStringLiteral("0"), QStringLiteral("--password"),
                                                        builtIn, QStringLiteral("--go-on") } + request);
    QCOMPARE(lineStarting(run, QStringLiteral("auth ")), QStringLiteral("auth 1"));
    QCOMPARE(run.lines.value(run.lines.size() - 1).section(QLatin1Char(' '), 0, 1), QStringLiteral("result 1"));
    QVERIFY(m_sink->events.isEmpty());
    QVERIFY(tmpHoldsOnly({}));
    // The TUNNEL row matters here: a refused request must not even ask the runtime for the port.
    QVERIFY(lentCalls().isEmpty());
    const QStringList refusals = log.messages(QtWarningMsg, QStringLiteral("built-in password"));
    QVERIFY2(!refusals.isEmpty(), "the refusal is logged");
    QVERIFY2(log.messages(QtDebugMsg, builtIn).isEmpty() && log.messages(QtWarningMsg, builtIn).isEmpty(),
             "no log line holds the password");
    if (serial) {
        QVERIFY(m_server->stop());
        m_server.reset();
    }
}

void tst_PcLink::emptyPasswordIsAskedAtThePanel_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("password");   // the user's; empty: none set, as every panel comes
    QTest::addColumn<bool>("operatorSays");
    QTest::addColumn<QString>("last");       // the client's last line
    // The numbers are sizes: 4096 bytes is the archive that the test packs, and 9 is the length of
    // "log lines" in run.log.
    const QString uploaded = QStringLiteral("result 0 uploaded 4096");
    const QString listed = QStringLiteral("file run.log 9");
    QTest::newRow("TCP upload, accepted") << false << 1 << QString() << true << uploaded;
    QTest::newRow("TCP upload, refused") << false << 1 << QString() << false << "result 1 GET needs the upload right";
    QTest::newRow("TCP history, accepted") << false << 3 << QString() << true << listed;
    QTest::newRow("TCP history, refused") << false << 3 << QString() << false
                                          << "result 1 FETCH needs the upload history right";
    QTest::newRow("serial upload, refused") << true << 1 << QString() << false << "result 1 GET needs the upload right";
    QTest::newRow("serial history, accepted") << true << 3 << QString() << true << listed;
    // A password set at the panel is all it takes; no one is asked.
    QTest::newRow("TCP upload, password set") << false << 1 << "pw1" << false << uploaded;
    QTest::newRow("serial history, password set") << true << 3 << "pw3" << false << listed;
}

// A right whose password is empty opens on no link by itself: the operator
// is asked at the panel, and a refusal leaves the PC tool without archive or
// list even when it asks anyway; the refusal is logged, with no proof.
void tst_PcLink::emptyPasswordIsAskedAtThePanel()
{
    QFETCH(bool, serial);
    QFETCH(int, user);
    QFETCH(QString, password);
    QFETCH(bool, operatorSays);
    QFETCH(QString, last);
    if (password.isEmpty())
        ServerAutoRun::setPassword(ServerAutoRun::eUser(user), QString());
    m_confirmAnswer = operatorSays;
    const QByteArray packed = someArchive(4096);
    // The server calls this to have the archive for an upload made. It counts as ready only if the
    // file opened and took all the bytes.
    ServerAutoRun::setFuncCheckFile([this, packed] {
        QFile f(tmpPath(QStringLiteral("project.zip")));
        return f.open(QIODevice::WriteOnly) && f.write(packed) == packed.size();
    });
    // The callback is static and captures this case's object, and init() does not replace it, so
    // it is cleared on every way out of the case.
    const auto noArchive = qScopeGuard([] { ServerAutoRun::setFuncCheckFile({}); });
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    {
        QFile log(m_root->filePath(QStringLiteral("/logs/run.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("log lines");
    }
    ServerAutoRun::setPath(ServerAutoRun::PathLogs, QStringLiteral("/logs"));
    MessageLog log;
    PtyPair pty;
    std::unique_ptr<UartDriver> uart;
    const QStringList link = startLink(serial, pty, uart);
    QVERIFY2(!link.isEmpty(), qPrintable(pty.errorString()));
    const QString out = m_root->filePath(QStringLiteral("/pc/back.zip"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    const QStringList request = user == ServerAutoRun::UserUpload ? QStringList{ QStringLiteral("upload"), out }
                                                                  : QStringList{ QStringLiteral("fetch"), QStringLiteral("logs") };
    const ClientRun run = runClient(link + QStringList{ QStringLiteral("--user"), QString::number(user), QStringLiteral("--password"),
                                                        password, QStringLiteral("--go-on") } + request);
    QVERIFY2(run.lines.value(run.lines.size() - 1) == last, qPrintable(run.lines.join(QLatin1Char('|'))));
    // The right opens by a password or by the operator. From here on the code, the file, the log
    // and the events all have to follow this one value.
    const bool opened = !password.isEmpty() || operatorSays;
    QCOMPARE(lineStarting(run, QStringLiteral("auth ")), QStringLiteral("auth %1").arg(opened ? 0 : 2));
    const QString peer = serial ? QStringLiteral("serial") : QStringLiteral("127.0.0.1");
    // An empty password leads to exactly one question, even though the client goes on with its
    // request after a No. With a password set nobody is asked, although the operator's answer
    // stands at No in those rows.
    QCOMPARE(m_confirmAsked, password.isEmpty() ? QStringList{ QStringLiteral("%1 %2").arg(peer).arg(user) } : QStringList());
    QCOMPARE(QFile::exists(out), opened && user == ServerAutoRun::UserUpload);
    const QStringList refusals = log.messages(QtWarningMsg, QStringLiteral("has no password and was not accepted at the panel"));
    QCOMPARE(refusals.size(), opened ? 0 : 1);
    // Without a refusal value(0) is an empty string, which passes as well.
    QVERIFY(!refusals.value(0).contains(QStringLiteral("proof")));
    if (!opened)
        QVERIFY(m_sink->events.isEmpty());
    if (serial) {
        QVERIFY(m_server->stop());
        m_server.reset();
    }
}

// One question at a time: a log-on from another address waits its turn and
// is asked once the open question is answered (late, as an operator does),
// unless its tool left meanwhile; one from the address already asked about
// is refused at once, unasked, and the supervisor is told why.
void tst_PcLink::questionsTakeTurns()
{
    ServerAutoRun::setPassword(ServerAutoRun::UserUpload, QString());
    ServerAutoRun::setPassword(ServerAutoRun::UserUploadHistory, QString());
    m_holdAnswers = true;
    startTcp();
    // This client runs as a separate process and not through runClient(), because it has to stay
    // waiting for its answer while the case goes on.
    QProcess first;
    first.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT) } + tcpArgs()
                                                        + QStringList{ QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("hello") });
    QTRY_COMPARE_WITH_TIMEOUT(m_heldAnswers.size(), 1, 30000);
    const QStringList history{ QStringLiteral("--user"), QStringLiteral("3"), QStringLiteral("--go-on"), QStringLiteral("fetch"),
                               QStringLiteral("logs") };
    // The first question is still open and its answer is held back, so this client can only finish
    // if it is refused without a question.
    const ClientRun sameAddress = runClient(tcpArgs() + history);
    QCOMPARE(lineStarting(sameAddress, QStringLiteral("auth ")), QStringLiteral("auth 2"));
    QTRY_COMPARE(m_notAsked.size(), 1);
    QVERIFY2(m_notAsked.first().startsWith(QStringLiteral("127.0.0.1 3 a question for this address is open")),
             qPrintable(m_notAsked.first()));
    // 127.0.0.x are this host too: other addresses, the clients bound to them.
    // One that leaves while it waits is never asked about.
    auto leaving = std::make_unique<StrangerSocket>(QStringLiteral("127.0.0.3"), m_port, 3);
    // No answer within a second is what is wanted: a client from another address is neither
    // refused nor let in while it waits its turn.
    QVERIFY(!QTest::qWaitFor([&] { return leaving->answered(); }, 1000));
    StrangerSocket other(QStringLiteral("127.0.0.2"), m_port, 3);
    // It waits: no answer while the first question is open.
    QVERIFY(!QTest::qWaitFor([&] { return other.answered(); }, 1000));
    // Destroying the socket closes the connection while its log-on is still waiting. The server
    // has to notice this by itself, as the open question has not been answered yet.
    leaving.reset();
    QTRY_COMPARE(m_notAsked.filter(QStringLiteral("127.0.0.3 3 the link stops or the PC tool left")).size(), 1);
    QCOMPARE(m_confirmAsked, QStringList{ QStringLiteral("127.0.0.1 1") });
    // Takes the kept answer out of the list and calls it with Yes, which frees the turn for the
    // next question.
    m_heldAnswers.takeFirst()(true);
    QVERIFY(first.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(first.readAllStandardOutput()).contains(QStringLiteral("auth 0")));
    QTRY_COMPARE_WITH_TIMEOUT(m_heldAnswers.size(), 1, 30000);
    // The address that left is missing from the list, and the one that stayed comes second.
    QCOMPARE(m_confirmAsked, QStringList({ QStringLiteral("127.0.0.1 1"), QStringLiteral("127.0.0.2 3") }));
    m_heldAnswers.takeFirst()(true);
    QTRY_VERIFY(other.answered());
    QCOMPARE(other.code(), 0);
}

void tst_PcLink::questionGatePaces_data()
{
    // Steps, one per word: "A?" A takes its turn (no wait) and is to be
    // asked; "A~" A is refused for its pause; "A=" A has a question open;
    // "A!" no turn for A within the wait; "A+" / "A-" the question about A
    // is answered Yes / No or not at all; "9000" the clock moves on 9 s.
    // Bounds: first pause 10 s, longest 40 s, 4 questions a minute.
    QTest::addColumn<QString>("steps");
    // The No at time 0 pauses A for 10 s. B is asked meanwhile; after 9999 ms A is still refused,
    // and 1 ms later, at 10000, it may be asked again.
    QTest::newRow("a refusal pauses its peer, and no other") << "A? A- A~ B? B+ 9999 A~ 1 A? A+";
    // The refusals pause A for 10 s, 20 s, 40 s and 40 s again: the fourth would double to 80 s
    // but stops at the bound. The questions fall at 0, 10, 30, 70 and 110 s, so the limit of four
    // a minute does not interfere.
    QTest::newRow("the pause doubles up to its bound") << "A? A- 10000 A? A- 19999 A~ 1 A? A- 40000 A? A- 39999 A~ 1 A?";
    // Without the Yes, the second No would cost 20 s. After it the pause is back at 10 s, so A is
    // refused at 9999 ms and asked again at 10000.
    QTest::newRow("a Yes starts afresh") << "A? A- 10000 A? A+ A? A- 9999 A~ 1 A?";
    // The second No brings a pause of 20 s. After that and another 40001 ms of quiet, the next No
    // costs 10 s again and not 40 s.
    QTest::newRow("a long quiet spell starts afresh") << "A? A- 10000 A? A- 20000 40001 A? A- 9999 A~ 1 A?";
    // While A's question is open, A itself is told so and B gets no turn. Once A is answered, B is
    // asked.
    QTest::newRow("one question at a time") << "A? A= B! A+ B?";
    // All four questions are taken at time 0 by different peers, so no pause plays a part. E is
    // turned away until the minute is over: not at 59999 ms, but at 60000.
    QTest::newRow("four questions a minute") << "A? A+ B? B+ C? C+ D? D+ E! 59999 E! 1 E?";
}

// The gate alone, on a clock of the test's: the pauses and the pace.
void tst_PcLink::questionGatePaces()
{
    QFETCH(QString, steps);
    qint64 now = 1000000;
    // The gate reads the time through this function alone, so the steps can move over minutes
    // without any real waiting.
    PcLinkQuestionGate gate([&now] { return now; });
    ServerAutoRun::QuestionBounds bounds;
    bounds.firstPauseMs = 10000;
    bounds.maxPauseMs = 40000;
    bounds.windowMs = 60000;
    bounds.perWindow = 4;
    // With no wait for a turn, take() gives NoTurn at once. There is one thread here, so nobody
    // could answer the open question while it waited.
    bounds.turnWaitMs = 0;
    gate.setBounds(bounds);
    using Turn = PcLinkQuestionGate::Turn;
    const QHash<QChar, Turn> expected{ { QLatin1Char('?'), Turn::Ask }, { QLatin1Char('~'), Turn::PeerPaused },
                                       { QLatin1Char('='), Turn::PeerAsking }, { QLatin1Char('!'), Turn::NoTurn } };
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        // A word that starts with a digit moves the clock. In the others, the first character is
        // the peer and the second is what happens or is expected.
        if (step.at(0).isDigit()) {
            now += step.toLongLong();
            continue;
        }
        const QString peer = step.left(1);
        const QChar what = step.at(1);
        if (what == QLatin1Char('+') || what == QLatin1Char('-')) {
            gate.done(peer, what == QLatin1Char('+'));
            continue;
        }
        QVERIFY2(gate.take(peer, {}) == expected.value(what), qPrintable(step));
    }
}

// A stranger that logs on as user 1 every half second, with nobody at the
// panel: it is asked about at most twice, refused at once in between (each
// refusal told to the supervisor, a line now and then), while the PC tool at
// another address waits its turn and gets a question of its own, whose
// refusal takes the question's time. Bounds shortened through the seam.
void tst_PcLink::strangerCannotHoldTheQuestion()
{
    ServerAutoRun::setPassword(ServerAutoRun::UserUpload, QString());
    ServerAutoRun::QuestionBounds bounds;
    bounds.answerWaitMs = 3000;
    bounds.firstPauseMs = 6000;
    bounds.maxPauseMs = 60000;
    bounds.turnWaitMs = 20000;
    // The pace across peers is the gate's own case: here the pauses alone
    // keep the stranger off.
    bounds.perWindow = 100;
    ServerAutoRun::setQuestionBounds(bounds);
    // Held answers stand for an empty room: each question ends only when its 3 s have run out.
    m_holdAnswers = true;   // and never answered
    startTcp();
    std::vector<std::unique_ptr<StrangerSocket>> tries;
    QList<qint64> refusedWithinMs;   // each unasked refusal: AUTH to answer
    int stillOpen = 0;
    QTimer again;
    connect(&again, &QTimer::timeout, this, [&] {
        // Finished attempts are taken out and the rest are kept for the next tick. erase() returns
        // the following element, so the loop steps on only when nothing was removed. The new
        // attempt is added after the loop, because push_back may invalidate the iterator.
        for (auto it = tries.begin(); it != tries.end();) {
            if (!(*it)->answered()) {
                ++it;
                continue;
            }
            // Only refusals without a question are timed. An attempt that was asked about and ran
            // out took the full 3 s and would spoil the measurement.
            if ((*it)->text().startsWith(QStringLiteral("not asked")))
                refusedWithinMs << (*it)->answeredAfterMs();
            it = tries.erase(it);
        }
        tries.push_back(std::make_unique<StrangerSocket>(QStringLiteral("127.0.0.2"), m_port, 1));
    });
    again.start(500);
    QElapsedTimer run;
    run.start();
    // The stranger's question has to be open first, so that the PC tool below really meets a taken
    // turn.
    QTRY_VERIFY_WITH_TIMEOUT(m_confirmAsked.contains(QStringLiteral("127.0.0.2 1")), 10000);
    QElapsedTimer toolTook;
    toolTook.start();
    // runClient() keeps the event loop turning, so the timer goes on sending strangers while the
    // tool waits.
    const ClientRun tool = runClient(tcpArgs() + QStringList{ QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("hello") });
    const qint64 toolMs = toolTook.elapsed();
    QCOMPARE(lineStarting(tool, QStringLiteral("auth ")), QStringLiteral("auth 2"));
    // A refusal without a question would come far sooner. At least 3 s shows that the tool's own
    // question stood for its whole time.
    QVERIFY2(toolMs >= bounds.answerWaitMs, qPrintable(QString::number(toolMs)));
    QVERIFY(m_confirmAsked.contains(QStringLiteral("127.0.0.1 1")));
    // The stranger keeps trying for the whole run.
    QVERIFY(QTest::qWaitFor([&] { return run.elapsed() >= 15000; }, 20000));
    again.stop();
    for (const auto &t : tries)
        stillOpen += t->answered() ? 0 : 1;
    // The first question runs out after 3 s and brings a pause of 6 s, so the second can come some
    // 9 s after the first. It runs out too, and the pause doubles to 12 s, which reaches beyond
    // the 15 s of the run.
    QVERIFY2(m_confirmAsked.count(QStringLiteral("127.0.0.2 1")) <= 2, qPrintable(m_confirmAsked.join(QLatin1Char('|'))));
    // One attempt every half second makes about 30 in 15 s, so ten quick refusals leave ample room
    // for a slow machine. The check also makes sure that the list is not empty before max_element
    // is dereferenced below.
    QVERIFY2(refusedWithinMs.size() >= 10, qPrintable(QString::number(refusedWithinMs.size())));
    QVERIFY2(*std::max_element(refusedWithinMs.begin(), refusedWithinMs.end()) < 2000,
             qPrintable(QString::number(*std::max_element(refusedWithinMs.begin(), refusedWithinMs.end()))));
    QVERIFY(stillOpen <= 2);
    // Told each time, logged a line now and then with the count left out.
    const QStringList told = m_notAsked.filter(QStringLiteral("127.0.0.2 1 "));
    QVERIFY2(!told.isEmpty() && told.size() < refusedWithinMs.size(), qPrintable(told.join(QLatin1Char('|'))));
    QVERIFY2(!told.filter(QStringLiteral("times since the last line")).isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
}

void tst_PcLink::serialRightEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("END") << "end";
    QTest::newRow("a frame error") << "frame error";
    QTest::newRow("the idle bound") << "idle";
}

// On the serial line a right given at the panel ends with its client: at
// END, at a frame error, after the line's idle bound. A later client that
// sends no HELLO and no AUTH is not authorised, and nothing reaches the panel.
void tst_PcLink::serialRightEnds()
{
    QFETCH(QString, ending);
    ServerAutoRun::setPassword(ServerAutoRun::UserDownload, QString());
    // Idle ends the right after 2 s here; 30 s on a panel.
    ServerAutoRun::setTimeouts(ending == QLatin1String("idle") ? 2000 : 30000, 20000);
    m_confirmAnswer = true;
    MessageLog log;
    PtyPair pty;
    std::unique_ptr<UartDriver> uart;
    const QStringList link = startLink(true, pty, uart);
    // The server stops before its line goes, however the case ends.
    const auto stopFirst = qScopeGuard([this] { m_server.reset(); });
    QVERIFY2(!link.isEmpty(), qPrintable(pty.errorString()));
    QStringList first = link + QStringList{ QStringLiteral("clock"), QStringLiteral("2026-03-04 05:06:07") };
    // With this option the client sends END after its request and prints "end 0" once that is
    // answered.
    if (ending == QLatin1String("end"))
        first.prepend(QStringLiteral("--end"));
    const ClientRun yes = runClient(first);
    QCOMPARE(lineStarting(yes, QStringLiteral("result ")), QStringLiteral("result 0 "));
    if (ending == QLatin1String("end"))
        QVERIFY2(yes.lines.contains(QStringLiteral("end 0")), qPrintable(yes.lines.join(QLatin1Char('|'))));
    QCOMPARE(m_confirmAsked, QStringList{ QStringLiteral("serial 2") });
    QTRY_COMPARE(m_sink->events.size(), 1);
    if (ending == QLatin1String("frame error")) {
        // The client is gone, so the test writes to its end of the line directly. Twelve X do not
        // start a frame, and the server takes that as a frame error.
        QFile line(pty.second());
        QVERIFY(line.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(line.write("XXXXXXXXXXXX"), qint64(12));
    }
    // The second client may start only after the log-off. Before that, the right given to the
    // first would still stand and the case would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!log.messages(QtDebugMsg, QStringLiteral("logged off")).isEmpty(), 20000);
    // The "raw" command takes its frame as hex. Sent without HELLO and AUTH, the request has
    // nothing to rely on but a right left over on the line.
    const QString clock = QString::fromLatin1(
        PcLinkFrameCodec::encode(PcLinkFrameCodec::Clock, R"({"time":"2026-05-06 07:08:09"})").toHex());
    const ClientRun bare = runClient(link + QStringList{ QStringLiteral("--no-auth"), QStringLiteral("raw"), clock });
    QVERIFY2(bare.lines.contains(QStringLiteral(R"(frame 80 {"code":1,"text":"not authorised"})")),
             qPrintable(bare.lines.join(QLatin1Char('|'))));
    // Still the one event and the one question of the first client: the bare request neither set
    // the clock nor troubled the operator.
    QCOMPARE(m_sink->events.size(), 1);
    QCOMPARE(m_confirmAsked.size(), 1);
}

// A logged-on PC tool that reads the screen for 10 s between two requests
// keeps its session while a stranger opens a connection every half second
// against the full link: the strangers' sessions give way to each other.
void tst_PcLink::loggedOnToolOutlastsChurn()
{
    // The idle time is longer than the tool's pause of 10 s, so if its session were lost, that
    // would be the strangers' doing.
    ServerAutoRun::setTimeouts(30000, 20000);
    startTcp();
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/python3"),
               QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT) } + tcpArgs()
                   + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"), QStringLiteral("--pause-after-logon"),
                                  QStringLiteral("10"), QStringLiteral("clock"), QStringLiteral("2026-03-04 05:06:07") });
    QByteArray said;
    // The macro evaluates the expression again and again, and each read empties the pipe. The text
    // is therefore added up, which also covers a word that arrives in two pieces.
    QTRY_VERIFY_WITH_TIMEOUT((said += tool.readAllStandardOutput()).contains("paused"), 30000);
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    QTimer again;
    connect(&again, &QTimer::timeout, this, [&] {
        strangers.push_back(std::make_unique<QTcpSocket>());
        strangers.back()->connectToHost(QHostAddress::LocalHost, m_port);
    });
    again.start(500);
    QTRY_COMPARE_WITH_TIMEOUT(tool.state(), QProcess::NotRunning, 40000);
    again.stop();
    said += tool.readAllStandardOutput();
    QVERIFY2(said.trimmed().endsWith("result 0"), said.constData());
    // The churn was real: strangers' sessions were closed meanwhile.
    const auto closed = std::count_if(strangers.begin(), strangers.end(),
                                      [](const auto &s) { return s->state() != QAbstractSocket::ConnectedState; });
    QVERIFY2(closed >= 2, qPrintable(QString::number(closed)));
}

namespace {

// The connections this process accepted on `port` (its server's ends).
int acceptedOn(quint16 port)
{
    // The server runs in this process, so its ends of the connections are among the process's own
    // descriptors. The clients' ends are too, but their local port is a different one. Descriptors
    // that are not sockets fail in getsockname(), and SO_ACCEPTCONN leaves out the listening
    // socket.
    int count = 0;
    // The entries for sockets are links to names that do not exist as files. QDir lists those only
    // with the System filter.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        sockaddr_in local = {};
        socklen_t length = sizeof local;
        int listening = 0;
        socklen_t flagLength = sizeof listening;
        const int fd = name.toInt();
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == port && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) == 0
            && !listening)
            ++count;
    }
    return count;
}

} // namespace

void tst_PcLink::crowdedLinkMakesRoom_data()
{
    QTest::addColumn<QByteArray>("stall");      // what each stranger sends once connected
    QTest::addColumn<bool>("keepsSaying");      // and again every half second
    QTest::addColumn<bool>("besideTransfer");   // one session is a logged-on download, paused
    const QByteArray hello = PcLinkFrameCodec::encode(PcLinkFrameCodec::Hello, QByteArray());
    QTest::newRow("three bytes") << QByteArray("VP\x01") << false << false;
    QTest::newRow("nothing") << QByteArray() << false << false;
    // HELLOs log no one on: they keep no session.
    QTest::newRow("a HELLO every half second") << hello << true << false;
    // A session in the middle of a request is never the one closed.
    QTest::newRow("nothing, beside a download") << QByteArray() << false << true;
}

// Every session taken by strangers that send part of a frame, nothing, or
// only HELLOs: a PC tool that comes is served within the crowded bound, one
// stranger closed for it, while a download under way goes on.
void tst_PcLink::crowdedLinkMakesRoom()
{
    QFETCH(QByteArray, stall);
    QFETCH(bool, keepsSaying);
    QFETCH(bool, besideTransfer);
    // Idle sessions alone would stay for half a minute.
    ServerAutoRun::setTimeouts(30000, 20000);
    startTcp();
    QProcess download;
    QByteArray said;
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    // The download stops for 8 s after 40000 of its 102400 bytes, which holds one session in the
    // middle of a request while the strangers fill the others.
    if (besideTransfer) {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(someArchive(100 * 1024));
        f.close();
        download.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT) } + tcpArgs()
                           + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"), QStringLiteral("download"), source,
                                          QStringLiteral("--pause-after"), QStringLiteral("40000"), QStringLiteral("--pause-seconds"),
                                          QStringLiteral("8") });
        QTRY_VERIFY_WITH_TIMEOUT((said += download.readAllStandardOutput()).contains("paused"), 30000);
    }
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    // The download already holds one session, so one stranger fewer makes the link exactly full.
    const int count = ServerAutoRun::kMaxTcpSessions - (besideTransfer ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        strangers.back()->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(strangers.back()->waitForConnected(5000));
        strangers.back()->write(stall);
    }
    // waitForConnected() returns as soon as the system has completed the connection, which may be
    // before the server accepts it. Without this wait the tool could still find a free place, and
    // no stranger would have to go.
    QTRY_COMPARE(acceptedOn(m_port), ServerAutoRun::kMaxTcpSessions);
    QTimer again;
    connect(&again, &QTimer::timeout, this, [&] {
        for (const auto &stranger : strangers) {
            // Strangers that the server has closed stay in the list, as they are counted below,
            // but nothing more is written to them.
            if (stranger->state() == QAbstractSocket::ConnectedState)
                stranger->write(stall);
        }
    });
    if (keepsSaying)
        again.start(500);

    QElapsedTimer waited;
    waited.start();
    QTcpSocket tool;
    tool.connectToHost(QHostAddress::LocalHost, m_port);
    // This succeeds even on a full link, because the system connects from the listen queue. Only
    // the answer to HELLO shows that the server has taken the tool in.
    QVERIFY(tool.waitForConnected(5000));
    tool.write(PcLinkFrameCodec::encode(PcLinkFrameCodec::Hello, QByteArray()));
    PcLinkFrameCodec codec;
    PcLinkFrameCodec::Frame answer;
    bool answered = false;
    // The result is kept once it is true. The macro may call this again after success, and by then
    // the codec has handed out its frame and would ask for more bytes.
    const auto answerCame = [&] {
        if (!answered) {
            codec.append(tool.readAll());
            answered = codec.next(&answer) == PcLinkFrameCodec::Whole;
        }
        return answered;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answerCame(), ServerAutoRun::kCrowdedIdleMs + 20000);
    QCOMPARE(int(answer.type), int(PcLinkFrameCodec::HelloAnswer));
    // The wait above lasts longer than this limit, so a late answer is reported with its time and
    // not as a plain timeout.
    QVERIFY2(waited.elapsed() < ServerAutoRun::kCrowdedIdleMs + 5000, qPrintable(QString::number(waited.elapsed())));
    const auto closed = [&strangers] {
        return std::count_if(strangers.begin(), strangers.end(),
                             [](const auto &s) { return s->state() != QAbstractSocket::ConnectedState; });
    };
    // Exactly one: a free place for the tool needs no more, and closing others would cut off
    // clients without cause.
    QTRY_COMPARE(int(closed()), 1);
    again.stop();
    if (besideTransfer) {
        // The update's answer comes from the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(download.state(), QProcess::NotRunning, 30000);
        said += download.readAllStandardOutput();
        QVERIFY2(said.trimmed().endsWith("result 0"), said.constData());
    }
}

void tst_PcLink::panelLinkToolRoundTrip()
{
    // The upload archive the supervisor would pack.
    const QByteArray packed = someArchive(90 * 1024);
    // Stands in for the supervisor and writes the archive where the server picks it up for an
    // upload. Being static, it is cleared again further down.
    ServerAutoRun::setFuncCheckFile([this, packed] {
        QFile f(tmpPath(QStringLiteral("project.zip")));
        return f.open(QIODevice::WriteOnly) && f.write(packed) == packed.size();
    });
    startTcp();
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    const QByteArray archive = someArchive(130 * 1024);
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    // Runs PanelLink with the password in its environment and returns its whole output. As in
    // runClient(), the event loop turns meanwhile, since the update is answered from it. The
    // trimming takes off the blank after "result 0", which the Python cases have to compare.
    auto tool = [this](const QStringList &args, const QString &password) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PANEL_LINK_PASSWORD"), password);
        p.setProcessEnvironment(env);
        p.start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
                QStringList{ QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(m_port) } + args);
        QDeadlineTimer deadline(60000);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(20);
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // The password is a valid one, but it belongs to user 1, while a download without a named user
    // logs on as user 2.
    QCOMPARE(tool({ QStringLiteral("download"), source }, QStringLiteral("pw1")), QStringLiteral("result 1 wrong password"));
    QVERIFY(tmpHoldsOnly({}));
    QCOMPARE(tool({ QStringLiteral("download"), source }, QStringLiteral("pw2")), QStringLiteral("result 0"));
    QFile received(tmpPath(QStringLiteral("project.zip")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), archive);
    received.close();
    const QString back = m_root->filePath(QStringLiteral("/back.zip"));
    QCOMPARE(tool({ QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("upload"), back }, QStringLiteral("pw1")),
             QStringLiteral("result 0"));
    QFile uploaded(back);
    QVERIFY(uploaded.open(QIODevice::ReadOnly));
    QCOMPARE(uploaded.readAll(), packed);
    // A static switch too, so it is turned back right after the one check. Only the code is
    // compared there: the first 8 characters of the line are "result 8".
    ServerAutoRun::setDisableUpLoad(true);
    QCOMPARE(tool({ QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("upload"), back }, QStringLiteral("pw1")).left(8),
             QStringLiteral("result 8"));
    ServerAutoRun::setDisableUpLoad(false);
    ServerAutoRun::setFuncCheckFile({});

    // Logs by the upload history user: listed, then one fetched.
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    {
        QFile log(m_root->filePath(QStringLiteral("/logs/run.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("log lines");
    }
    ServerAutoRun::setPath(ServerAutoRun::PathLogs, QStringLiteral("/logs"));
    const QStringList history{ QStringLiteral("--user"), QStringLiteral("3"), QStringLiteral("fetch"), QStringLiteral("logs") };
    // The 9 is the size of run.log, whose whole content is "log lines".
    QCOMPARE(tool(history, QStringLiteral("pw3")), QStringLiteral("file run.log 9\nresult 0"));
    const QString fetched = m_root->filePath(QStringLiteral("/run.log"));
    QCOMPARE(tool(history + QStringList{ QStringLiteral("run.log"), fetched }, QStringLiteral("pw3")), QStringLiteral("result 0"));
    QFile log(fetched);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("log lines"));
    // The file named here exists, one level above the logs directory, so the refusal is due to the
    // path and not to a missing file.
    QCOMPARE(tool(history + QStringList{ QStringLiteral("../source.zip"), fetched }, QStringLiteral("pw3")).left(9),
             QStringLiteral("result 10"));
}

void tst_PcLink::failedWriteIsAnError()
{
    startTcp();
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(someArchive(300 * 1024));
    }
    // A file-size limit below the archive: the server's write fails part way.
    rlimit old {};
    // The limit holds for the whole process, and so for the server in it. The source file is
    // larger than the limit and is therefore written before it is lowered.
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit changes: 102400 bytes against an archive of 307200. The hard limit
    // stays, so the old value can be put back without special rights.
    small.rlim_cur = 100 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ClientRun run = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                             QStringLiteral("download"), source });
    // Put back before the first check on the result. A failed check leaves the function, and the
    // cases after it would then run with the small limit.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
    // Two endings are accepted, because the client may still be sending when the server gives up:
    // it either reads result 7 or finds the connection closed.
    QVERIFY2(lineStarting(run, QStringLiteral("result 7")).size() > 0 || run.lines.last() == QStringLiteral("closed"),
             qPrintable(run.lines.join(QLatin1Char('|'))));
    QTRY_VERIFY(!m_sink->events.isEmpty() && m_sink->events.last() == qMakePair(int(TransferEvent::TransferEnd), 0));
    QVERIFY(tmpHoldsOnly({}));
}

void tst_PcLink::discoveryAnswersOverUdp()
{
    NetServerDriver udp;
    udp.config(0, 1, -1, 10000, NetGlobal::UDP, "127.0.0.1");
    ServerAutoRun server(m_sink.get(), PcLinkFrameCodec::kMaxFrameBytes);
    server.setDriver(&udp);
    QVERIFY(server.start());
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // A datagram that is not a frame gets no answer; DISCOVER does.
    socket.writeDatagram("junk", QHostAddress::LocalHost, server.localPort());
    socket.writeDatagram(PcLinkFrameCodec::encode(PcLinkFrameCodec::Discover, QByteArray()), QHostAddress::LocalHost,
                         server.localPort());
    QVERIFY(socket.waitForReadyRead(5000));
    QByteArray answer(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(answer.data(), answer.size());
    PcLinkFrameCodec codec;
    codec.append(answer);
    PcLinkFrameCodec::Frame frame;
    // The first datagram to come back has to be the answer to DISCOVER, although the junk was sent
    // before it. The model is the one that init() set.
    QCOMPARE(codec.next(&frame), PcLinkFrameCodec::Whole);
    QCOMPARE(int(frame.type), int(PcLinkFrameCodec::HelloAnswer));
    QVERIFY(frame.payload.contains("\"model\":\"VT-700\""));
    QVERIFY(!frame.payload.contains("nonce"));
    // Nothing else is served there: a log-on and a request (user 0 on its
    // built-in password) get no answer and change nothing.
    ServerAutoRun::setPassword(ServerAutoRun::UserLocal, m_storedPasswords.at(0), true);
    // On the other links an empty password would put a question to the operator, so the list of
    // questions shows whether this log-on was taken up.
    ServerAutoRun::setPassword(ServerAutoRun::UserUpload, QString());
    socket.writeDatagram(PcLinkFrameCodec::encode(PcLinkFrameCodec::Auth, R"({"user":0,"proof":""})"), QHostAddress::LocalHost,
                         server.localPort());
    socket.writeDatagram(PcLinkFrameCodec::encode(PcLinkFrameCodec::Auth, R"({"user":1,"proof":""})"), QHostAddress::LocalHost,
                         server.localPort());
    socket.writeDatagram(PcLinkFrameCodec::encode(PcLinkFrameCodec::Factory, QByteArray()), QHostAddress::LocalHost,
                         server.localPort());
    // One second of silence covers the three datagrams above. The event loop then gets a turn, so
    // that an event or a question under way would be seen by the checks.
    QVERIFY(!socket.waitForReadyRead(1000));
    QCoreApplication::processEvents();
    QVERIFY(m_sink->events.isEmpty());
    QVERIFY(m_confirmAsked.isEmpty());
    QVERIFY(server.stop());
}

void tst_PcLink::oneTransferAtATime()
{
    // Two links (as the serial line and TCP are): a PUT on the second while
    // the first one's runs is told the panel is busy.
    startTcp();
    NetServerDriver secondNet;
    secondNet.config(0, 1, -1, 10000, NetGlobal::TCP, "127.0.0.1");
    // Both servers live in this process and report to the same sink. The rule of one transfer has
    // to hold across them, not just within one link.
    ServerAutoRun second(m_sink.get(), PcLinkFrameCodec::kMaxFrameBytes);
    second.setDriver(&secondNet);
    QVERIFY(second.start());
    const QString source = m_root->filePath(QStringLiteral("/source.zip"));
    const QByteArray archive = someArchive(200 * 1024);
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    QProcess first;
    first.start(QStringLiteral("/usr/bin/python3"),
                { QStringLiteral(PANEL_PCLINK_CLIENT), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                  QStringLiteral("--password"), QStringLiteral("pw2"), QStringLiteral("download"), source,
                  QStringLiteral("--pause-after"), QStringLiteral("40000"), QStringLiteral("--pause-seconds"), QStringLiteral("4") });
    QDeadlineTimer deadline(30000);
    while (!first.readAllStandardOutput().contains("paused") && !deadline.hasExpired()) {
        // Read as it comes; "paused" is the last line before the pause.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        first.waitForReadyRead(20);
    }
    // This has to fall into the first client's pause of 4 s, which began after 40000 of its 204800
    // bytes. The log-on succeeds, and it is the PUT that is refused.
    const ClientRun other = runClient({ QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(second.localPort()),
                                        QStringLiteral("--password"), QStringLiteral("pw2"), QStringLiteral("download"), source });
    QCOMPARE(other.lines.value(other.lines.size() - 1), QStringLiteral("result 5 another transfer is running"));
    // The deadline set before the first loop goes on counting, so both waits together take 30 s at
    // most.
    while (first.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        first.waitForFinished(20);
    }
    QVERIFY(QString::fromUtf8(first.readAllStandardOutput()).trimmed().endsWith(QStringLiteral("result 0")));
    QFile received(tmpPath(QStringLiteral("project.zip")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    // The refused PUT is for the same target file, so a full match also shows that it did not
    // disturb the running transfer.
    QCOMPARE(received.readAll(), archive);
    QVERIFY(second.stop());
}

QStringList tst_PcLink::lentCalls()
{
    // Hands out a copy made under the lock, so callers can compare it while the link's thread adds
    // to the list.
    QMutexLocker locker(&m_lentLock);
    return m_lent;
}

bool tst_PcLink::com2Held() const
{
    // Any descriptor of this process (the server runs in it) on the port.
    const QString target = QFileInfo(m_com2).canonicalFilePath();
    // Each entry in /proc/self/fd is a link to the opened file under its real name, so the port's
    // path is resolved to that form too. If the path no longer exists, the target is empty and
    // nothing matches.
    const auto fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fd : fds) {
        if (!target.isEmpty() && fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

bool tst_PcLink::openTunnel(QProcess *client, quint16 *localPort, bool panelLink, QStringList linkArgs)
{
    // An empty list means TCP. The port is known only at run time, so it cannot be a default
    // argument.
    if (linkArgs.isEmpty())
        linkArgs = tcpArgs();
    if (panelLink) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PANEL_LINK_PASSWORD"), QStringLiteral("pw2"));
        client->setProcessEnvironment(env);
        client->start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
                      linkArgs + QStringList{ QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("tunnel"),
                                               QStringLiteral("2") });
    } else {
        client->start(QStringLiteral("/usr/bin/python3"),
                      QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT) } + linkArgs
                          + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"), QStringLiteral("tunnel"),
                                         QStringLiteral("2"), QStringLiteral("--baud"), QStringLiteral("9600") });
    }
    QByteArray out;
    QDeadlineTimer deadline(30000);
    const QRegularExpression ready(QStringLiteral("tunnel 127\\.0\\.0\\.1 (\\d+)"));
    // Ends at the ready line, at the deadline or when the client exits, and then prints what it
    // said. The output is gathered, since the line may come in pieces. The event loop does not
    // turn here: the lend callback runs in the link's thread and needs no help from this one.
    while (!deadline.hasExpired() && client->state() != QProcess::NotRunning) {
        client->waitForReadyRead(50);
        out += client->readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            *localPort = quint16(match.captured(1).toUInt());
            return true;
        }
    }
    qWarning() << "tunnel client said" << out;
    return false;
}

void tst_PcLink::tunnelReachesModbusSlave_data()
{
    QTest::addColumn<bool>("panelLink");
    QTest::addColumn<bool>("serialLink");
    QTest::newRow("Python client over TCP") << false << false;
    QTest::newRow("PanelLink over TCP") << true << false;
    QTest::newRow("Python client over the serial link") << false << true;
}

void tst_PcLink::tunnelReachesModbusSlave()
{
    QFETCH(bool, panelLink);
    QFETCH(bool, serialLink);
    // COM2 of the panel is one end of a pty pair; a pymodbus RTU slave serves
    // the other. The PC's Modbus master talks RTU through the tunnel.
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    QVERIFY(m_root->makeDir(QStringLiteral("/dev")));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS2"), pty.first()));
    m_com2 = pty.first();
    ModbusTestServer slave;
    // Holding registers 920 to 922 start as 11, 22 and 33. The baud rate is the one that
    // openTunnel() asks for.
    QVERIFY2(slave.startPymodbus(ModbusTestServer::Rtu, pty.second(),
                                 { QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--set"),
                                   QStringLiteral("hr:920=11,22,33") }),
             qPrintable(slave.errorString()));
    // The PC link itself on the serial line (COM0, another pty pair), or TCP.
    PtyPair pcLine;
    UartDriver uart(UartDriver::getPortName(0));
    QStringList linkArgs;
    if (serialLink) {
        QVERIFY2(pcLine.start(), qPrintable(pcLine.errorString()));
        QVERIFY(m_root->link(QStringLiteral("/dev/ttyS0"), pcLine.first()));
        UartDriver::tagConfigInfo cfg;
        cfg.baudRate = 115200;
        QVERIFY(uart.config(&cfg));
        m_server = std::make_unique<ServerAutoRun>(m_sink.get(), PcLinkFrameCodec::kMaxFrameBytes);
        m_server->setDriver(&uart);
        QVERIFY(m_server->start());
        linkArgs = QStringList{ QStringLiteral("--serial"), pcLine.second() };
    } else {
        startTcp();
    }
    // Runs on every way out, also after a failed check. It is declared after the pty pairs and the
    // driver, so the server has stopped before they are destroyed.
    auto stopServer = qScopeGuard([this] {
        if (m_server)
            m_server->stop();
        m_server.reset();
    });
    QProcess tunnel;
    tunnel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quint16 local = 0;
    QVERIFY(openTunnel(&tunnel, &local, panelLink, linkArgs));
    QVERIFY(com2Held());

    QProcess master;
    master.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The master reads three registers from 920, writes two from 921 and reads the three again.
    // Register 920 is not written, so the last answer is 11 77 78. An off-by-one in the addresses
    // would show.
    master.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral(PANEL_MODBUS_RTU_VIA_TCP), QStringLiteral("127.0.0.1"), QString::number(local),
                   QStringLiteral("read:920:3"), QStringLiteral("write:921:77,78"), QStringLiteral("read:920:3") });
    QVERIFY(master.waitForFinished(30000));
    const QStringList answers = QString::fromUtf8(master.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(answers, QStringList({ QStringLiteral("ok 11 22 33"), QStringLiteral("ok"), QStringLiteral("ok 11 77 78") }));
    // Asks the slave directly, so the values are known to have gone through the tunnel and over
    // the line.
    QCOMPARE(slave.values(ModbusTestServer::HoldingRegisters, 920, 3), QVector<quint16>({ 11, 77, 78 }));

    // The master's connection closed: END, the tunnel's result, the port back.
    QVERIFY(tunnel.waitForFinished(15000));
    QCOMPARE(tunnel.exitCode(), 0);
    QVERIFY(QString::fromUtf8(tunnel.readAllStandardOutput()).contains(QStringLiteral("result 0 tunnel closed")));
    // The client can print its result before the server has given the port back, so the list is
    // polled. The order matters: lent once, returned once.
    QTRY_COMPARE(lentCalls(), QStringList({ QStringLiteral("2 lent"), QStringLiteral("2 back") }));
    QVERIFY(!com2Held());
}

void tst_PcLink::tunnelEndsWhenEitherSideGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result");
    QTest::newRow("the PC goes") << "kill client" << QString();
    QTest::newRow("the port goes") << "stop pty" << "result 13 the port failed; tunnel closed";
    QTest::newRow("nothing moves") << "idle" << "result 12 tunnel idle; closed";
}

void tst_PcLink::tunnelEndsWhenEitherSideGoes()
{
    QFETCH(QString, how);
    QFETCH(QString, result);
    // The third value is the idle time of a tunnel. At 1.5 s, the row in which nothing moves ends
    // well within the 15 s allowed below.
    ServerAutoRun::setTimeouts(5000, 20000, 1500);
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    QVERIFY(m_root->makeDir(QStringLiteral("/dev")));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS2"), pty.first()));
    m_com2 = pty.first();
    startTcp();
    QProcess tunnel;
    tunnel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quint16 local = 0;
    QVERIFY(openTunnel(&tunnel, &local));
    if (how == QLatin1String("kill client")) {
        // A killed client cannot send END, so the server has to find out from the lost connection.
        // No result is expected from the client in this row.
        tunnel.kill();
        QVERIFY(tunnel.waitForFinished(5000));
    } else {
        if (how == QLatin1String("stop pty"))
            pty.stop();
        QVERIFY(tunnel.waitForFinished(15000));
        QVERIFY2(QString::fromUtf8(tunnel.readAllStandardOutput()).contains(result), qPrintable(result));
    }
    // No hang: the port is given back and closed, and the link serves again.
    QTRY_COMPARE(lentCalls(), QStringList({ QStringLiteral("2 lent"), QStringLiteral("2 back") }));
    QTRY_VERIFY(!com2Held());
    // A new client has to get through on the same server, which shows that no session is left
    // stuck on the ended tunnel.
    const ClientRun again = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                               QStringLiteral("hello") });
    QCOMPARE(again.exitCode, 0);
}

void tst_PcLink::tunnelRefusedWhileTheRuntimeKeepsThePort()
{
    // The runtime's own Modbus slave serves on COM2: it refuses to lend it.
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    QVERIFY(m_root->makeDir(QStringLiteral("/dev")));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS2"), pty.first()));
    m_com2 = pty.first();
    // A value other than 0 from the lend callback is a refusal, and the client is told so with
    // result 5.
    m_lendAnswer = 4;
    startTcp();
    const ClientRun run = runClient(tcpArgs() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw2"),
                                                             QStringLiteral("tunnel"), QStringLiteral("2") });
    QCOMPARE(run.lines.value(run.lines.size() - 1), QStringLiteral("result 5 the runtime keeps the port"));
    // There is no "2 back" in the list: a port that was not lent must not be given back. The
    // server must not have opened it either.
    QCOMPARE(lentCalls(), QStringList({ QStringLiteral("2 lent") }));
    QVERIFY(!com2Held());
}

QTEST_GUILESS_MAIN(tst_PcLink)
#include "tst_PcLink.moc"

// The tag controller simulator checked by independent clients, and our scanner's frames
// checked by an independent dissector: st-ethernet-ip (connected) and ethernet-ip
// (unconnected) read and write what the simulator's stdin sets and sees; the paths
// st-ethernet-ip sends are byte for byte ours; and a capture of our scanner's session
// decodes in tshark with nothing marked, at the sizes and rate asked.
#include "CipPath.h"
#include "EipSimulatorPeer.h"
#include "EipStack.h"
#include "RequirePeer.h"

#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWaitCondition>
#include <QtEndian>
#include <QtTest>

#include <thread>

namespace {

// Runs two Node clients as child processes against the simulator, and our own scanner against it
// inside this process, with tshark reading the capture afterwards. The client tests compare the
// client's output lines, then the simulator's stored values or logged requests. The scanner test
// runs the stack's main task on a thread of its own; an event callback counts replies under a
// lock, and the test waits on that count between steps. A simulator lives for one test, so tag
// values do not carry over.
bool peersInstalled()
{
    return QFileInfo::exists(QStringLiteral(PANEL_EIPPEER_DIR "/node_modules/st-ethernet-ip/package.json"))
            && QFileInfo::exists(QStringLiteral(PANEL_EIPPEER_DIR "/node_modules/ethernet-ip/package.json"));
}

// The client's lines, or one "error ..." line.
QStringList client(const QString &kind, quint16 port, const QStringList &ops)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells Node where to find the packages, which it would otherwise look for from the script's
    // own folder upwards.
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(PANEL_EIPPEER_DIR "/node_modules"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("node"), QStringList{QStringLiteral("--no-deprecation"), QStringLiteral(PANEL_EIP_CLIENT),
                                                      kind, QString::number(port)}
                                              + ops);
    // Also false when node could not be started, so that case gives the same error line. Tests
    // compare the whole list, so the line shows up in their failure message.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {QStringLiteral("error the client did not finish")};
    }
    // Dropping empty parts removes the one after the last newline. Standard error is not read, so
    // what a client prints there is not in the list.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// tshark's one line a frame, for a failure's message.
QString summary(const QString &tshark, const QString &capture, quint16 port)
{
    QProcess p;
    // -d has tshark decode this port as EtherNet/IP, since the simulator's port need not be the
    // one registered for the protocol.
    p.start(tshark, {QStringLiteral("-r"), capture, QStringLiteral("-d"), QStringLiteral("tcp.port==%1,enip").arg(port)});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Shared by the event callback and the waiting test. count is guarded by lock and is a running
// total: nothing sets it back.
struct Replies
{
    QMutex lock;
    QWaitCondition came;
    int count = 0;
};

Replies &replies()
{
    // A function-local static is built once, on first use, even if two threads get here together.
    static Replies r;
    return r;
}

void onEvent(int event, int)
{
    QMutexLocker lock(&replies().lock);
    // Other events are not counted but still wake the waiter, which checks the count again and
    // goes on waiting.
    if (event == EtIPEventReply || event == EtIPEventConnected)
        ++replies().count;
    replies().came.wakeAll();
}

// count is the total since the program started, not a number of new events: the scanner test waits
// for 1, then 2, then 3.
bool waitEvents(int count)
{
    // One deadline for the whole wait: 5 seconds altogether, not 5 more after each event. wait()
    // gives up the lock while it sleeps, which lets onEvent() take it.
    QDeadlineTimer deadline(5000);
    QMutexLocker lock(&replies().lock);
    while (replies().count < count) {
        if (!replies().came.wait(&replies().lock, deadline))
            return false;
    }
    return true;
}

} // namespace

class tst_EipPeers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clientsReadAndWrite_data();
    void clientsReadAndWrite();
    void arraysInFragments();
    void pathsAsTheClientSendsThem();
    void ourFramesDecodeUnmarked();

private:
    std::unique_ptr<EipSimulatorPeer> m_sim;
};

void tst_EipPeers::init()
{
    // That test starts its own simulator with a capture file and needs no Node packages. The
    // QByteArray makes this a comparison of text; two plain char pointers would compare addresses.
    if (QByteArray(QTest::currentTestFunction()) == "ourFramesDecodeUnmarked")
        return;
    PANEL_REQUIRE_PEER(peersInstalled(), QStringLiteral("st-ethernet-ip or ethernet-ip"),
                       npmPackage(QStringLiteral("st-ethernet-ip and ethernet-ip"), QStringLiteral("eip_peers"),
                                  QStringLiteral(PANEL_EIPPEER_DIR)));
    m_sim = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void tst_EipPeers::cleanup()
{
    m_sim.reset();
}

void tst_EipPeers::clientsReadAndWrite_data()
{
    // set goes to the simulator and seen is how the client prints it; written goes out through the
    // client and stored is the simulator's answer to get. The spellings can differ: a BOOL set to
    // 1 is seen as true.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    const struct
    {
        const char *name, *type, *set, *seen, *written, *stored;
    } rows[] = {
        {"Counter", "DINT", "123456", "123456", "-77", "ok -77"},
        {"Short", "INT", "-1234", "-1234", "321", "ok 321"},
        {"Small", "SINT", "-12", "-12", "34", "ok 34"},
        {"Speed", "REAL", "2.5", "2.5", "7.25", "ok 7.25"},
        {"Run", "BOOL", "1", "true", "0", "ok 0"},
        {"Big[998]", "DINT", "998", "998", "4242", "ok 4242"},
    };
    // Two clients by six tags make twelve rows.
    for (const char *kind : {"st", "old"}) {
        for (const auto &r : rows)
            QTest::addRow("%s %s", kind, r.name) << kind << r.name << r.type << r.set << r.seen << r.written << r.stored;
    }
}

void tst_EipPeers::clientsReadAndWrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, set);
    QFETCH(QString, seen);
    QFETCH(QString, written);
    QFETCH(QString, stored);
    QCOMPARE(m_sim->request(QStringLiteral("set %1 %2").arg(name, set)), QStringLiteral("ok"));
    const QStringList lines = client(kind, m_sim->port(),
                                     {QStringLiteral("read:") + name,
                                      QStringLiteral("write:%1:%2:%3").arg(name, type, written)});
    QCOMPARE(lines, (QStringList{QStringLiteral("%1=%2").arg(name, seen), QStringLiteral("wrote ") + name}));
    QCOMPARE(m_sim->request(QStringLiteral("get ") + name), stored);
    // Connected requests carry sequence counts; unconnected ones none.
    const QStringList reads = EipSimulatorPeer::ofService(m_sim->requests(), kind == QLatin1String("st") ? "4c" : "52");
    QVERIFY(!reads.isEmpty());
    // A negative result means no sequence count, so both sides agree when st has one and old has
    // none.
    QCOMPARE(EipSimulatorPeer::sequenceOf(reads.first()) >= 0, kind == QLatin1String("st"));
}

void tst_EipPeers::arraysInFragments()
{
    // The line expected from the client holds the first value, the last value and the length, so
    // marking both ends shows that the fragments were joined in place.
    QCOMPARE(m_sim->request(QStringLiteral("set Big[0] 5")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Big[999] 9")), QStringLiteral("ok"));
    const QStringList lines = client(QStringLiteral("st"), m_sim->port(),
                                     {QStringLiteral("readarray:Big:1000"), QStringLiteral("writearray:Big:1000:100")});
    QCOMPARE(lines, (QStringList{QStringLiteral("Big=[5,9,1000]"), QStringLiteral("wrote Big")}));
    // The client writes 100 + i to element i, so elements 997 to 999 hold 1097 to 1099.
    QCOMPARE(m_sim->request(QStringLiteral("get Big[997] 3")), QStringLiteral("ok 1097 1098 1099"));
    // Kept in a variable because requests() empties the log and two filters need it. 1000 DINTs
    // are 4000 bytes, which must take more than one fragment request each way: 52 reads, 53
    // writes.
    const QStringList log = m_sim->requests();
    QVERIFY(EipSimulatorPeer::ofService(log, QStringLiteral("52")).size() > 1);
    QVERIFY(EipSimulatorPeer::ofService(log, QStringLiteral("53")).size() > 1);
}

void tst_EipPeers::pathsAsTheClientSendsThem()
{
    QCOMPARE(m_sim->request(QStringLiteral("set Motor.Speed 1.5")), QStringLiteral("ok"));
    // Set by its flat index and read by two: with rows of five, [2,3] is 2 * 5 + 3 = 13.
    QCOMPARE(m_sim->request(QStringLiteral("set Arr[13] 23")), QStringLiteral("ok"));
    const QStringList lines = client(QStringLiteral("st"), m_sim->port(),
                                     {QStringLiteral("read:Motor.Speed"), QStringLiteral("read:Arr[2,3]")});
    QCOMPARE(lines, (QStringList{QStringLiteral("Motor.Speed=1.5"), QStringLiteral("Arr[2,3]=23")}));
    const QStringList reads = EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("4c"));
    QCOMPARE(reads.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The reads are logged in the order asked for, so entry 0 belongs to Motor.Speed and entry
        // 1 to Arr[2,3].
        QByteArray ours;
        QVERIFY(CipPath::symbolic(i == 0 ? "Motor.Speed" : "Arr[2,3]", &ours));
        QCOMPARE(EipSimulatorPeer::pathOf(reads.at(i)).toLatin1(), ours.toHex());
    }
}

void tst_EipPeers::ourFramesDecodeUnmarked()
{
    PANEL_REQUIRE_PROGRAM("tshark", "tshark");
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString capture = dir.filePath(QStringLiteral("session.pcap"));
    m_sim = std::make_unique<EipSimulatorPeer>(QStringList{QStringLiteral("--pcap"), capture});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));

    EtIPRegisterEventCallBack(onEvent);
    QCOMPARE(EtIPScannerStart(), 0);
    // The main task's thread, stopped and joined on every way out.
    struct MainTask
    {
        // A failed check returns from the test at once, and a std::thread destroyed while still
        // joinable ends the program. The destructor therefore stops the stack first, which lets
        // the loop end, and joins after that.
        std::thread thread{[] {
            while (!EtIPTerminated())
                clientMainTask();
        }};
        ~MainTask()
        {
            EtIPScannerStop();
            thread.join();
        }
    };
    auto mainTask = std::make_unique<MainTask>();
    // Service 0x4E at class 6, instance 1 is a Forward Close to the Connection Manager. It goes
    // out before this session has opened a connection of its own.
    EtIPUnconnectedRequest stale;
    stale.targetAddress = m_sim->target();
    stale.service = 0x4E;
    stale.classId = 6;
    stale.instance = 1;
    stale.data = QByteArray::fromHex("05f7017a30005a01a8c003000100200224" "01");
    QCOMPARE(EtIPSendUnconnectedRequest(&stale), 0);
    // Sizes and rate stay at the config's defaults; the decoded capture must show them as
    // connection size 1994 and an RPI of 500 ms.
    EtIPConnectionConfig config;
    config.instance = 1;
    config.targetAddress = m_sim->target();
    QCOMPARE(EtIPOpenConnection(&config), 0);
    QVERIFY(waitEvents(1));
    EtIPDataTableRequest read;
    // 0x4C is Read Tag and 0xC4 the DINT type, hence a value size of 4; the 7 given with the path
    // is the length of Counter.
    read.service = 0x4C;
    EtIPConvertCIPDataTableRequestPath("Counter", 7, &read.path);
    read.cipType = 0xC4;
    read.valueSize = 4;
    // Requests set between the group's start and stop travel together: the capture must show a
    // Multiple Service Packet with 2 services.
    QCOMPARE(EtIPStartClass3RequestGroup(1), 0);
    EtIPSetClass3CIPDataTableRequest(1, &read);
    EtIPDataTableRequest speed = read;
    EtIPConvertCIPDataTableRequestPath("Speed", 5, &speed.path);
    EtIPSetClass3CIPDataTableRequest(1, &speed);
    QCOMPARE(EtIPStopRequestGroup(1), 0);
    QVERIFY(waitEvents(2));
    // The copy keeps Counter's path and type. 0x4D is Write Tag, and 2a 00 00 00 is 42, low byte
    // first.
    EtIPDataTableRequest write = read;
    write.service = 0x4D;
    write.value = QByteArray::fromHex("2a000000");
    QCOMPARE(EtIPSetClass3CIPDataTableRequest(1, &write), 0);
    QVERIFY(waitEvents(3));
    QCOMPARE(EtIPCloseConnection(1), 0);
    QStringList log;
    // The lines are added up because requests() empties the log at each try. The main task must
    // still be running here, since its thread drives the stack.
    QTRY_VERIFY((log += m_sim->requests()).join(QLatin1Char(' ')).contains(QLatin1String("e66")));
    // Stopped and joined before tshark starts, so the scanner sends nothing more while the capture
    // is read.
    mainTask.reset();

    QProcess dissector;
    // -V prints the full decode of the frames, which the text searches below depend on.
    dissector.start(tshark, {QStringLiteral("-r"), capture, QStringLiteral("-V"), QStringLiteral("-d"),
                             QStringLiteral("tcp.port==%1,enip").arg(m_sim->port())});
    QVERIFY(dissector.waitForFinished(60000));
    const QString text = QString::fromUtf8(dissector.readAllStandardOutput());
    // Copied before the checks, so a capture that fails them can still be looked at. QFile::copy
    // does not overwrite: a file already at that name stays as it is.
    if (!qEnvironmentVariableIsEmpty("EIP_PEERS_DECODE"))
        QFile::copy(capture, qEnvironmentVariable("EIP_PEERS_DECODE"));
    QVERIFY2(!text.isEmpty(), qPrintable(QString::fromUtf8(dissector.readAllStandardError())));
    QVERIFY2(!text.contains(QLatin1String("Malformed")), qPrintable(text.right(3000)));
    // The text stops after the severity because tshark puts a group name behind it, as in
    // (Error/Malformed).
    QVERIFY(!text.contains(QLatin1String("[Expert Info (Error")));
    QVERIFY(!text.contains(QLatin1String("[Expert Info (Warning")));
    // These texts are tshark's own wording. The write is expected as an unknown service, so a
    // tshark that names 0x4d would fail here although the frame is the same.
    for (const char *expected : {"Large Forward Open", "Connection Size: 1994", "RPI: 500.000ms", "Forward Close",
                                 "Unconnected Send", "Multiple Service Packet", "Number of Services: 2",
                                 "ANSI Symbol: Counter", "ANSI Symbol: Speed", "Service: Unknown Service (0x4d)", "Unregister Session"})
        QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(QStringLiteral("%1 missing from:\n%2")
                                                                    .arg(QLatin1String(expected), summary(tshark, capture, m_sim->port()))));
}

QTEST_GUILESS_MAIN(tst_EipPeers)
#include "tst_EipPeers.moc"

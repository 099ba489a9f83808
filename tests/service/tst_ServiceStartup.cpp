#include "HMIService.h"
#include "InternalTagRefresher.h"
#include "MessageLog.h"
#include "PRO_RuntimeServer.h"
#include "PanelRootDir.h"
#include "PanelRuntimeService.h"
#include "RequirePeer.h"
#include "RetainedDataFile.h"
#include "RuntimeUDManager.h"
#include "ServiceProject.h"
#include "SystemCallThread.h"
#include "SystemCallWindow.h"
#include "TagNode.h"
#include "TagWriter.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Internal tags of the project (connection 0).
constexpr int WordTag = 1;        // word 100, start 7
constexpr int RetainedTag = 2;    // retained word 10, start 3
constexpr int RetainedLong = 3;   // retained words 12-13, start -5
constexpr int PlainTag = 4;       // word 101, start 8: outside the retained area
constexpr int NoiseTag = 9;       // word 150
constexpr int BurstFirst = 10;    // words 200.., one tag each
constexpr int BurstTags = 8;
constexpr int WordAddress = 100;
constexpr int NoiseAddress = 150;
constexpr int BurstAddress = 200;
// More single-register writes than the tag handle thread's ring holds.
constexpr int BurstWrites = 1100;

// A Modbus TCP master: `writes` single-register writes (function 6) that go
// round the registers base.. base+tags-1, the n-th write carrying n.
const char *const MasterScript = R"PY(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=3)
if not c.connect():
    print("connect failed"); sys.exit(2)
base, tags, writes, first = (int(a) for a in sys.argv[2:6])
for n in range(writes):
    if c.write_register(base + n % tags, first + n, slave=1).isError():
        print("write error", n); sys.exit(3)
c.close()
print("done")
)PY";

TagDefinition internalTag(int id, int dataType, int area, int address, const QString &start)
{
    TagDefinition def = ServiceProject::tag(id, dataType, 0, QStringLiteral("%1#%2#-1").arg(area).arg(address));
    def.initialValue = start;
    return def;
}

QVector<TagDefinition> projectTags()
{
    QVector<TagDefinition> tags{
        internalTag(WordTag, TagType_UInt16, 1, WordAddress, QStringLiteral("7")),
        internalTag(RetainedTag, TagType_UInt16, 2, 10, QStringLiteral("3")),
        internalTag(RetainedLong, TagType_Int32, 2, 12, QStringLiteral("-5")),
        internalTag(PlainTag, TagType_UInt16, 1, WordAddress + 1, QStringLiteral("8")),
        internalTag(NoiseTag, TagType_UInt16, 1, NoiseAddress, QString()),
    };
    for (int i = 0; i < BurstTags; ++i)
        tags.append(internalTag(BurstFirst + i, TagType_UInt16, 1, BurstAddress + i, QString()));
    return tags;
}

QList<int> alwaysActive()
{
    QList<int> ids{ WordTag, RetainedTag, RetainedLong, PlainTag, NoiseTag };
    for (int i = 0; i < BurstTags; ++i)
        ids.append(BurstFirst + i);
    return ids;
}

// The panel's Modbus TCP slave on a free port of 127.0.0.1.
QJsonObject tcpSlaveProject()
{
    // Appended, not brace-initialised: a braced list of one array is a copy
    // of that array for clang, a list holding it for GCC.
    QJsonArray properties;
    properties.append(QJsonArray{ "Port", 0 });
    const QJsonArray records{ QJsonObject{ { "kind", "connection" },
                                           { "id", 1 },
                                           { "name", "Panel slave" },
                                           { "port", "Ethernet" },
                                           { "driver", "Velantra MODBUS TCP Slave" },
                                           { "properties", properties } } };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
}

// A Modbus TCP connection to `port` whose exchanges wait 25 s for an answer.
constexpr int SilentControllerTag = 1;

QJsonObject slowControllerProject(quint16 port)
{
    auto pair = [](const char *name, const QJsonValue &value) { return QJsonArray{ QString::fromLatin1(name), value }; };
    const QJsonArray properties{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                 pair("Port", int(port)), pair("timeout", 25000), pair("resendCounts", 3) };
    const QJsonArray records{ QJsonObject{ { "id", 1 },
                                           { "name", "Silent PLC" },
                                           { "port", "Ethernet" },
                                           { "driver", "MODBUS TCP/IP" },
                                           { "properties", properties } } };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

void clearRetainedFiles()
{
    const RetainedDataFile file;
    QFile::remove(file.filePath());
    QFile::remove(file.backupPath());
}

// Retained word `address` as "rw.dat" holds it (0xFFFF: no file).
int savedRetainedWord(int address)
{
    const QByteArray retained = RetainedDataFile().load();
    if (retained.size() < 2 * address + 2)
        return 0xFFFF;
    return quint8(retained.at(2 * address)) | quint8(retained.at(2 * address + 1)) << 8;
}

quint16 memoryWord(PRO_RuntimeServer &server, int area, int address)
{
    RegAddr addr;
    addr.area = area;
    addr.address = address;
    quint16 word = 0;
    server.readRegisters(addr, &word, 2);
    return word;
}

} // namespace

class tst_ServiceStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void freshStartIsQuiet();
    void startWithoutTagTableWarns();
    void initBringsProjectUpInOrder();
    void stopAndCleanLeaveNoThread();
    void teardownCutsAnExchangeInProgress();
    void masterWritesReachInternalTags_data();
    void masterWritesReachInternalTags();
    void retainedRegistersSurviveRestart();
    void failedRetainedSaveIsRetried();
    void stopAndTeardownSaveRetainedArea();
    void systemCallsRunInOrderOnTheirThread();
    void systemCallOverflowRefusesNewest();
    void stopEndsASystemCallBeforeTheConnectionsGo();

private:
    bool start(ServiceProject &project);
    // One device tag on a controller that takes the connection and never answers.
    bool startOnSilentController(ServiceProject &project, quint16 port);
    PanelRuntimeService *service() const;

    PanelRootDir m_root;
    SystemCallWindow m_window;
    FakeAlarmManager m_alarmManager;
};

void tst_ServiceStartup::initTestCase()
{
    QVERIFY(m_root.isValid());
}

void tst_ServiceStartup::cleanup()
{
    HMIService::stop();
    HMIService::setClean();
    m_window.clear();
    m_window.clearCalls();
}

bool tst_ServiceStartup::start(ServiceProject &project)
{
    project.tags = projectTags();
    AnalogAlarm alarm;
    alarm.id = 1;
    alarm.tagId = WordTag;
    alarm.limitKind = AnalogAlarm::ConstantLimit;
    alarm.limit = 1000;
    project.analogAlarms = { alarm };
    QString error;
    if (!project.write(tcpSlaveProject(), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!project.registerResources())
        return false;
    HMIService::createHMIService(false, project.path(), &m_window, &m_alarmManager, alwaysActive(), {});
    return service() != nullptr;
}

bool tst_ServiceStartup::startOnSilentController(ServiceProject &project, quint16 port)
{
    project.tags = { ServiceProject::tag(SilentControllerTag, TagType_UInt16, 1, QStringLiteral("36#20#-1")) };
    QString error;
    if (!project.write(slowControllerProject(port), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!project.registerResources())
        return false;
    HMIService::createHMIService(false, project.path(), &m_window, &m_alarmManager, { SilentControllerTag }, {});
    return service() != nullptr;
}

PanelRuntimeService *tst_ServiceStartup::service() const
{
    return qobject_cast<PanelRuntimeService *>(HMIService::getHMIService());
}

void tst_ServiceStartup::freshStartIsQuiet()
{
    // A first start: no retained data saved yet.
    RetainedDataFile retained;
    QFile::remove(retained.filePath());
    QFile::remove(retained.backupPath());

    MessageLog log;
    ServiceProject project;
    // The device manager logs into the project folder, as seen below the panel root.
    QVERIFY(m_root.makeDir(project.path()));
    QVERIFY(start(project));

    // Absent files are no failure: one line says so, nothing is warned about.
    QCOMPARE(log.messages(QtInfoMsg, QStringLiteral("retained data starts empty")).size(), 1);
    QVERIFY2(log.messages(QtWarningMsg, QStringLiteral("rw.dat")).isEmpty(),
             qPrintable(log.messages(QtWarningMsg).join(QLatin1Char('\n'))));
    QVERIFY(log.messages(QtWarningMsg, QStringLiteral("rw dat")).isEmpty());
    QVERIFY(log.messages(QtWarningMsg, QStringLiteral("no tag table")).isEmpty());

    // The program's own libraries beside the plug-ins are skipped at debug level.
    QFile deviceLog(UtilsHelper::boardPath(project.path() + QStringLiteral("/UnifiedDevices.log")));
    QVERIFY2(deviceLog.open(QIODevice::ReadOnly), qPrintable(deviceLog.fileName()));
    const QString lines = QString::fromUtf8(deviceLog.readAll());
    QVERIFY2(!lines.contains(QLatin1String("[Warning]")), qPrintable(lines));
    QVERIFY2(lines.contains(QRegularExpression(QStringLiteral("\\[debug\\] .*libPanelService\\.so\\] skipped"))),
             qPrintable(lines));
}

void tst_ServiceStartup::startWithoutTagTableWarns()
{
    // A host that forgot to register runtime.bin gets told, not an empty service in silence.
    QVERIFY(!QFile::exists(QStringLiteral(":/Tags.dat")));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no tag table.*registerResource")));
    HMIService::createHMIService(false, folder.path(), &m_window, &m_alarmManager, {}, {});
    QVERIFY(service());
}

void tst_ServiceStartup::initBringsProjectUpInOrder()
{
    ServiceProject project;
    QVERIFY(start(project));
    PanelRuntimeService *s = service();

    // Device manager (step 2), then the register server (6) before the
    // connections (9): the TCP slave record found a server to configure.
    QVERIFY(s->deviceManager());
    PRO_RuntimeServer *server = s->registerServer();
    QVERIFY(server);
    QCOMPARE(PRO_RuntimeServer::instance(), server);
    QVERIFY(server->isTcpSlaveRunning());
    QVERIFY(server->tcpSlavePort() > 0);

    // Tag table (11) after the register server: no retained data yet, so the
    // start values went into memory, in the retained area too.
    QCOMPARE(memoryWord(*server, 1, WordAddress), quint16(7));
    QCOMPARE(memoryWord(*server, 2, 10), quint16(3));
    QCOMPARE(s->tagNode(RetainedLong)->value().toInt(), -5);
    QCOMPARE(s->tagNode(PlainTag)->value().toInt(), 8);

    // Alarms (13) after the tags.
    QVERIFY(s->analogAlarmInfo(1));

    // System-call thread (7) runs.
    s->addSystemCall({ QStringLiteral("Direct_SetValue:up") });
    QTRY_COMPARE_WITH_TIMEOUT(m_window.calls(), QStringList{ QStringLiteral("Direct_SetValue|up") }, 5000);

    // Always-active internal tags are watched as permanent tags (16).
    QCOMPARE(server->permanentTags().size(), alwaysActive().size());
    QVERIFY(server->permanentTags().contains(s->tagNode(WordTag)));

    // The change callback (15): without it a master's write never reaches its tag.
    QVERIFY(server->refreshCallback() == &InternalTagRefresher::refreshCallback);
    QVERIFY(server->refreshUserData());
}

void tst_ServiceStartup::stopAndCleanLeaveNoThread()
{
    const int before = threadCount();
    {
        ServiceProject project;
        QVERIFY(start(project));
        QVERIFY(threadCount() > before);
        const quint16 port = service()->registerServer()->tcpSlavePort();
        HMIService::stop();
        HMIService::setClean();
        QVERIFY(!HMIService::getHMIService());
        QVERIFY(!PRO_RuntimeServer::instance());

        // The slave's listening socket went with it.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(!socket.waitForConnected(1000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= before, 5000);
}

void tst_ServiceStartup::teardownCutsAnExchangeInProgress()
{
    // A controller that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ServiceProject project;
    QVERIFY(startOnSilentController(project, silent.serverPort()));

    // The first request has reached the controller: its exchange now waits
    // up to 25 s (and three more attempts) for an answer.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
    QTcpSocket *controller = silent.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(controller->bytesAvailable() > 0, 10000);
    QTest::qWait(200);

    QElapsedTimer teardown;
    teardown.start();
    HMIService::stop();
    HMIService::setClean();
    const qint64 elapsed = teardown.elapsed();
    qInfo("teardown with an exchange in progress took %lld ms", elapsed);
    // The exchange is cut: the teardown waits out neither its time-out nor
    // its further attempts (the bound asked for is one time-out plus 1 s).
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

void tst_ServiceStartup::masterWritesReachInternalTags_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("tags");
    QTest::addColumn<int>("writes");

    QTest::newRow("one write") << WordAddress << 1 << 1;
    QTest::newRow("burst beyond the ring") << BurstAddress << BurstTags << BurstWrites;
}

void tst_ServiceStartup::masterWritesReachInternalTags()
{
    QFETCH(int, base);
    QFETCH(int, tags);
    QFETCH(int, writes);
    PANEL_REQUIRE_PEER(QFileInfo::exists(QStringLiteral("/usr/bin/python3")), QStringLiteral("/usr/bin/python3"),
                       debianPackage(QStringLiteral("python3")));

    ServiceProject project;
    QVERIFY(start(project));
    PRO_RuntimeServer *server = service()->registerServer();
    QVERIFY2(server->refreshCallback(), "no refresh callback: a master's writes cannot reach the tags");
    const int firstValue = 1000;

    // The master runs in its own process while this thread keeps serving
    // the event loop, as the runtime's main thread does.
    QProcess master;
    master.setProcessChannelMode(QProcess::MergedChannels);
    master.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"), QString::fromLatin1(MasterScript), QString::number(server->tcpSlavePort()),
                   QString::number(base), QString::number(tags), QString::number(writes),
                   QString::number(firstValue) });
    QVERIFY(master.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(master.state() == QProcess::NotRunning, 60000);
    const QByteArray output = master.readAll();
    QVERIFY2(master.exitCode() == 0 && output.contains("done"), output.constData());

    const int firstTag = base == WordAddress ? WordTag : BurstFirst;
    for (int i = 0; i < qMin(tags, writes); ++i) {
        // The last write that went to register base + i.
        const int last = writes - 1 - ((writes - 1 - i) % tags);
        const QVariant expected(firstValue + last);
        QTRY_VERIFY2_WITH_TIMEOUT(m_window.hasValue(firstTag + i, expected),
                                  qPrintable(QStringLiteral("tag %1: last report %2, expected %3")
                                                 .arg(firstTag + i)
                                                 .arg(m_window.last(firstTag + i).value.toString())
                                                 .arg(expected.toString())),
                                  10000);
        QCOMPARE(service()->tagNode(firstTag + i)->value().toInt(), expected.toInt());
    }
}

void tst_ServiceStartup::retainedRegistersSurviveRestart()
{
    ServiceProject project;
    QVERIFY(start(project));
    const WriteInfo standard = TagWriter::standardWrite();
    QVERIFY(service()->writeTagValue(RetainedTag, 1234, standard) >= 0);
    QVERIFY(service()->writeTagValue(RetainedLong, -70000, standard) >= 0);
    QVERIFY(service()->writeTagValue(PlainTag, 99, standard) >= 0);
    QCOMPARE(service()->tagNode(PlainTag)->value().toInt(), 99);
    service()->writeRetainTagData();
    QVERIFY(QFileInfo::exists(RetainedDataFile().filePath()));
    HMIService::stop();
    HMIService::setClean();
    project.unregisterResources();

    // A new lifetime of the service on the same project and board.
    ServiceProject again;
    QVERIFY(start(again));
    PanelRuntimeService *s = service();
    QCOMPARE(s->tagNode(RetainedTag)->value().toInt(), 1234);
    QCOMPARE(s->tagNode(RetainedLong)->value().toInt(), -70000);
    QCOMPARE(memoryWord(*s->registerServer(), 2, 10), quint16(1234));
    // Outside the retained area the start value comes back.
    QCOMPARE(s->tagNode(PlainTag)->value().toInt(), 8);
    QCOMPARE(memoryWord(*s->registerServer(), 1, WordAddress + 1), quint16(8));
}

void tst_ServiceStartup::failedRetainedSaveIsRetried()
{
    clearRetainedFiles();
    ServiceProject project;
    QVERIFY(start(project));
    QVERIFY(service()->writeTagValue(RetainedTag, 4321, TagWriter::standardWrite()) >= 0);
    // The save cannot write its temporary file (a folder is in its way).
    const QString blocker = RetainedDataFile::defaultDirectory() + QStringLiteral("/rw.dat.tmp");
    QVERIFY(QDir().mkpath(blocker));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("writeRetainTagData")));
    service()->writeRetainTagData();
    QCOMPARE(savedRetainedWord(10), 0xFFFF);

    // Nothing changed since, yet the next save stores the area.
    QVERIFY(QDir(blocker).removeRecursively());
    service()->writeRetainTagData();
    QCOMPARE(savedRetainedWord(10), 4321);
}

void tst_ServiceStartup::stopAndTeardownSaveRetainedArea()
{
    clearRetainedFiles();
    ServiceProject project;
    QVERIFY(start(project));
    const WriteInfo standard = TagWriter::standardWrite();
    QVERIFY(service()->writeTagValue(RetainedTag, 1111, standard) >= 0);
    HMIService::stop();
    QCOMPARE(savedRetainedWord(10), 1111);
    // Written after the stop (a script, a master): the teardown saves it.
    QVERIFY(service()->writeTagValue(RetainedTag, 2222, standard) >= 0);
    HMIService::setClean();
    QCOMPARE(savedRetainedWord(10), 2222);
}

void tst_ServiceStartup::systemCallsRunInOrderOnTheirThread()
{
    ServiceProject project;
    QVERIFY(start(project));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused request.*clearAllData")));
    service()->addSystemCall({ QStringLiteral("Direct_SetValue:Motor,5"),
                               QStringLiteral("Direct_SetValue:Text,a:b:c"),
                               QStringLiteral("clearAllData:x") });
    service()->addSystemCall({ QStringLiteral("Direct_Random:"), QStringLiteral("Direct_SetValue:last") });

    const QStringList expected{ QStringLiteral("Direct_SetValue|Motor,5"), QStringLiteral("Direct_SetValue|Text,a:b:c"),
                                QStringLiteral("Direct_Random|"), QStringLiteral("Direct_SetValue|last") };
    QTRY_COMPARE_WITH_TIMEOUT(m_window.calls(), expected, 5000);
}

void tst_ServiceStartup::systemCallOverflowRefusesNewest()
{
    ServiceProject project;
    QVERIFY(start(project));

    // The thread is held in the first request while the queue fills.
    service()->addSystemCall({ QStringLiteral("Direct_Hold:") });
    QTRY_COMPARE_WITH_TIMEOUT(m_window.calls().size(), 1, 5000);
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many.append(QStringLiteral("Direct_SetValue:%1").arg(i));
    service()->addSystemCall(many);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("queue full")));
    service()->addSystemCall({ QStringLiteral("Direct_SetValue:refused") });
    m_window.release();

    QTRY_VERIFY_WITH_TIMEOUT(m_window.systemAlarms.contains(SystemCallThread::QueueFullAlarmId), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window.calls().size(), 1001, 15000);
    const QStringList calls = m_window.calls();
    QCOMPARE(calls.at(1), QStringLiteral("Direct_SetValue|0"));
    QCOMPARE(calls.last(), QStringLiteral("Direct_SetValue|999"));
}

// A system function still reading a device tag as the service stops: its
// thread ends before the connections it reads are deleted (else a use after
// free under AddressSanitizer).
void tst_ServiceStartup::stopEndsASystemCallBeforeTheConnectionsGo()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ServiceProject project;
    QVERIFY(startOnSilentController(project, silent.serverPort()));
    service()->addSystemCall({ QStringLiteral("Direct_ReadLoop:%1").arg(SilentControllerTag) });
    QTRY_COMPARE_WITH_TIMEOUT(m_window.calls().size(), 1, 10000);

    HMIService::stop();
    QCOMPARE(m_window.calls().value(1), QStringLiteral("Direct_ReadLoop ended|1"));
    HMIService::setClean();
}

QTEST_GUILESS_MAIN(tst_ServiceStartup)
#include "tst_ServiceStartup.moc"

// The tag service on a builder-made project whose tags-access connections, one per
// driver ("EIPTagsAccess", "OmronTagsAccess", "OmronTagsMonitorAccess", "CX400TagsAccess"),
// reach the tag controller simulator: every type read and written by name, a bit written inside its
// word, a refused name, silence, a refused open, and a controller that goes and comes back,
// read or not.
#include "EipSimulatorPeer.h"
#include "HMIService.h"
#include "PanelRuntimeService.h"
#include "ServiceOnDoubles.h"
#include "TagNode.h"
#include "UtilsHelper.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Runs the whole tag service against three simulators and watches it from both ends: values,
// errors and alarms on the service side, stored values and request logs on the controller side.
// initTestCase builds one project and starts it once; the tests then share that running service,
// so each sets the values it depends on and undoes the faults it causes. The service polls in the
// background, so most results are awaited with a time limit. Connections 1, 2, 3 and 5 share one
// simulator, while 4 and 6 have their own because those controllers are stopped and restarted.
constexpr int WaitMs = 10000;
const auto pair = &ServiceOnDoubles::pair;

// Ties a controller type to the simulator's tag of that type, the panel's tag type and the byte
// length, which for a string is its full capacity.
struct TypeRow
{
    const char *cipType;
    const char *simName;
    int panelType;
    int bytes;
};

// A row's position sets its tag's id: row k on connection c becomes c * 100 + k, so Counter on
// connection 1 is 102.
constexpr TypeRow kTypes[] = {
    {"SINT", "Small", TagType_Int8, 1},     {"INT", "Short", TagType_Int16, 2},
    {"DINT", "Counter", TagType_Int32, 4},  {"LINT", "Long", TagType_Int64, 8},
    {"REAL", "Speed", TagType_Float, 4},    {"LREAL", "Real2", TagType_Double, 8},
    {"BOOL", "Run", TagType_Bit, 1},        {"STRING", "Name", TagType_String, 20},
    {"USINT", "Byte", TagType_UInt8, 1},    {"UINT", "Word", TagType_UInt16, 2},
};

// Connections 1 to 3 use entries 0 to 2 and connection 5 uses entry 3, because number 4 belongs to
// the restart test. That is why the loops below choose with c == 5 ? 3 : c - 1.
constexpr const char *kDrivers[] = {"EIPTagsAccess", "OmronTagsAccess", "OmronTagsMonitorAccess", "CX400TagsAccess"};
constexpr int kRestartConnection = 4;
constexpr int kUnshownConnection = 6;
constexpr int kUnshownTag = 600;

// The connection number keeps names unique in the project although several connections read the
// same simulator tag: c1_Counter and c2_Counter.
QString tagName(int connection, const QString &simName)
{
    return QStringLiteral("c%1_%2").arg(connection).arg(simName);
}

// The simulator's name becomes the tag's address, and the CIP type name travels in auxText.
TagDefinition tagOf(int id, int connection, const TypeRow &row)
{
    TagDefinition def = ServiceProject::tag(id, row.panelType, connection, QString::fromLatin1(row.simName),
                                            tagName(connection, QString::fromLatin1(row.simName)));
    def.byteLength = row.bytes;
    def.auxText = QString::fromLatin1(row.cipType);
    return def;
}

QJsonObject connectionOf(int id, const char *driver, quint16 port)
{
    // The controller tag-access library takes its port in the address.
    const bool byLibrary = QByteArray(driver) == "CX400TagsAccess";
    const QString address = byLibrary ? QStringLiteral("127.0.0.1:%1").arg(port) : QStringLiteral("127.0.0.1");
    // Only the drivers that aren't library-based get separate port, timeout and resend properties;
    // the library one gets its single address.
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("Tag PLC%1").arg(id)},
                       {"port", "Ethernet"},
                       {"driver", QString::fromLatin1(driver)},
                       {"properties", byLibrary ? QJsonArray{QJsonValue(pair("URLAddress", address))}
                                                : QJsonArray{pair("URLAddress", address), pair("Port", port),
                                                             pair("timeOut", 400), pair("resendCounts", 1)}}};
}

// The device log of the project (below the panel root, as on a panel).
QString deviceLogPath(const QString &project)
{
    return UtilsHelper::boardPath(project + QStringLiteral("/UnifiedDevices.log"));
}

// An unreadable or not yet created file gives an empty array, so a caller that polls for some text
// simply tries again.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Test slots run in the order declared, against the same service, so a fault left switched on by
// one would reach the next.
class tst_TagsAccessService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typesByName_data();
    void typesByName();
    void bitInsideItsWord_data();
    void bitInsideItsWord();
    void refusedNameAlone();
    void silenceLeavesTagsUnconfirmed();
    void refusedOpenThenControllerGoneAndBack();
    void unshownControllerGoneAndBack();

private:
    int idOf(const QString &name) { return m_service->tagIdByName(name); }
    UDRuntime::TagNode *node(const QString &name) { return m_runtime->tagNode(idOf(name)); }
    int alarmsOf(int alarm, const QString &connection) const;

    ServiceOnDoubles m_panel;
    std::unique_ptr<EipSimulatorPeer> m_sim;
    std::unique_ptr<EipSimulatorPeer> m_second;
    std::unique_ptr<EipSimulatorPeer> m_unshown;   // no screen reads its tag
    // Both pointers refer to the same service object, which m_panel provides, so neither is
    // deleted here; m_runtime is the view that gives access to tag nodes.
    HMIService *m_service = nullptr;
    PanelRuntimeService *m_runtime = nullptr;
    std::unique_ptr<QSignalSpy> m_alarms;
};

void tst_TagsAccessService::initTestCase()
{
    m_sim = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_second = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_second->start(), qPrintable(m_second->errorString()));
    // Set before the service starts, so that connection 4's very first open is already refused.
    QCOMPARE(m_second->request(QStringLiteral("refuse-open")), QStringLiteral("ok"));

    QJsonArray records;
    QVector<TagDefinition> tags;
    for (int c : {1, 2, 3, 5}) {
        records.append(connectionOf(c, kDrivers[c == 5 ? 3 : c - 1], m_sim->port()));
        int k = 0;
        for (const TypeRow &row : kTypes)
            tags.append(tagOf(c * 100 + k++, c, row));
        // Flags follows the ten typed rows and so gets id c * 100 + 10. It is kept apart from
        // Counter so that bit writes don't disturb the type tests.
        tags.append(tagOf(c * 100 + k++, c, TypeRow{"DINT", "Flags", TagType_Int32, 4}));
    }
    // A tag on connection 1 whose status refusedNameAlone can switch, with an id clear of the
    // numbered rows.
    tags.append(tagOf(150, 1, TypeRow{"DINT", "Nope", TagType_Int32, 4}));
    records.append(connectionOf(kRestartConnection, "EIPTagsAccess", m_second->port()));
    tags.append(tagOf(400, kRestartConnection, TypeRow{"DINT", "Counter", TagType_Int32, 4}));
    // Stored while opens are still refused: this is the value the service must show once it is let
    // in.
    QCOMPARE(m_second->request(QStringLiteral("set Counter 11")), QStringLiteral("ok"));
    m_unshown = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_unshown->start(), qPrintable(m_unshown->errorString()));
    records.append(connectionOf(kUnshownConnection, "EIPTagsAccess", m_unshown->port()));
    tags.append(tagOf(kUnshownTag, kUnshownConnection, TypeRow{"DINT", "Counter", TagType_Int32, 4}));
    // Has to precede startService, which builds the project: this tag is left off the screens, so
    // nothing asks for its value.
    m_panel.setUnboundTags({kUnshownTag});

    QString error;
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
    // The device log's folder, which the logger does not make.
    QDir().mkpath(QFileInfo(deviceLogPath(m_panel.projectPath())).absolutePath());
    m_runtime = dynamic_cast<PanelRuntimeService *>(m_service);
    QVERIFY(m_runtime);
    m_alarms = std::make_unique<QSignalSpy>(m_service, &HMIService::systemAlarmActivated);
}

void tst_TagsAccessService::cleanupTestCase()
{
    // The spy goes before the service it is connected to.
    m_alarms.reset();
    m_panel.stop();
    // The connections were closed at the controller on the way out.
    QTRY_COMPARE(m_sim->request(QStringLiteral("connections")), QStringLiteral("ok 0"));
    // e66 is the session's end, so the service has to sign off properly, not just drop its links.
    QVERIFY(m_sim->requests().join(QLatin1Char(' ')).contains(QLatin1String("e66")));
}

// Each recorded signal holds the alarm number first and the connection's name second; a match adds
// 1 to the count.
int tst_TagsAccessService::alarmsOf(int alarm, const QString &connection) const
{
    int n = 0;
    for (const QList<QVariant> &a : qAsConst(*m_alarms))
        n += a.at(0).toInt() == alarm && a.at(1).toString() == connection;
    return n;
}

void tst_TagsAccessService::typesByName_data()
{
    QTest::addColumn<int>("connection");
    QTest::addColumn<QString>("simName");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("stored");
    struct Values
    {
        const char *simName;
        const char *shown;
        QVariant first;
        QVariant written;
        const char *stored;
    };
    // The values are chosen to expose a wrong width or sign: 200 read as a signed byte would be
    // -56, 60000 as a signed word -5536, and 2^40 doesn't fit in 32 bits. The fractions are exact
    // in binary, so they compare cleanly as text.
    const Values values[] = {
        {"Small", "-5", -5, 7, "ok 7"},
        {"Short", "-300", -300, 1200, "ok 1200"},
        {"Counter", "1234", 1234, 4242, "ok 4242"},
        {"Long", "1099511627776", qint64(1) << 40, qint64(-12345678901), "ok -12345678901"},
        {"Speed", "2.5", 2.5, 7.25, "ok 7.25"},
        {"Real2", "3.125", 3.125, -0.5, "ok -0.5"},
        {"Run", "1", 1, 0, "ok 0"},
        {"Name", "Pump 1", QStringLiteral("Pump 1"), QStringLiteral("Pump 2"), "ok Pump 2"},
        {"Byte", "200", 200, 17, "ok 17"},
        {"Word", "60000", 60000, 5, "ok 5"},
    };
    // Gives one row per driver and type, 40 in all. The four connections share the simulator's
    // tags, so a value written in one row is still there when the next driver starts.
    for (int c : {1, 2, 3, 5}) {
        for (const Values &v : values)
            QTest::addRow("%s %s", kDrivers[c == 5 ? 3 : c - 1], v.simName)
                << c << QString::fromLatin1(v.simName) << QString::fromLatin1(v.shown) << v.first << v.written
                << QString::fromLatin1(v.stored);
    }
}

void tst_TagsAccessService::typesByName()
{
    QFETCH(int, connection);
    QFETCH(QString, simName);
    QFETCH(QString, shown);
    QFETCH(QVariant, first);
    QFETCH(QVariant, written);
    QFETCH(QString, stored);
    const QString name = tagName(connection, simName);
    // Sets the starting value again, since another driver's row may have changed this tag.
    QCOMPARE(m_sim->request(QStringLiteral("set %1 %2").arg(simName, shown)), QStringLiteral("ok"));
    // Compared as text because the service may hold the value in another numeric type than the
    // table's.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toString(), first.toString(), WaitMs);
    // 1 means the write was accepted, not that it has arrived; the next two lines wait for the
    // controller to store it and for the service to read it back.
    QCOMPARE(m_service->writeTagValue(idOf(name), written, WriteInfo()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->request(QStringLiteral("get ") + simName), stored, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toString(), written.toString(), WaitMs);
    QCOMPARE(node(name)->writeError.load(), UDRuntime::Error());
}

void tst_TagsAccessService::bitInsideItsWord_data()
{
    QTest::addColumn<int>("connection");
    for (int c : {1, 2, 3, 5})
        QTest::newRow(kDrivers[c == 5 ? 3 : c - 1]) << c;
}

void tst_TagsAccessService::bitInsideItsWord()
{
    QFETCH(int, connection);
    const QString name = tagName(connection, QStringLiteral("Flags"));
    // 0x41 has bits 0 and 6 set. Setting bit 3 gives 65 + 8 = 73 and clearing bit 0 gives 72, so
    // bit 6 must survive both writes.
    QCOMPARE(m_sim->request(QStringLiteral("set Flags 0x41")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 0x41, WaitMs);
    QCOMPARE(m_service->setTagBit(idOf(name), 3, true), 1);
    // The second bit is changed only after the first change is stored, so each result can be told
    // apart.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->request(QStringLiteral("get Flags")), QStringLiteral("ok 73"), WaitMs);
    QCOMPARE(m_service->setTagBit(idOf(name), 0, false), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->request(QStringLiteral("get Flags")), QStringLiteral("ok 72"), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 72, WaitMs);
}

void tst_TagsAccessService::refusedNameAlone()
{
    QCOMPARE(m_sim->request(QStringLiteral("status Nope 5")), QStringLiteral("ok"));
    // Set after the refusal is switched on, so seeing 515 proves that Counter is still being read
    // while Nope is refused.
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 515")), QStringLiteral("ok"));
    // The controller's status, 5, is carried as the second number of the tag's error.
    QTRY_COMPARE_WITH_TIMEOUT(node(QStringLiteral("c1_Nope"))->readError.load(), UDRuntime::Error(2, 5), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(QStringLiteral("c1_Counter")).toInt(), 515, WaitMs);
    QCOMPARE(node(QStringLiteral("c1_Counter"))->readError.load(), UDRuntime::Error());
    // Ends the refusal, and the error has to clear by itself on a later read.
    QCOMPARE(m_sim->request(QStringLiteral("status Nope 0")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(node(QStringLiteral("c1_Nope"))->readError.load(), UDRuntime::Error(), WaitMs);
}

void tst_TagsAccessService::silenceLeavesTagsUnconfirmed()
{
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 616")), QStringLiteral("ok"));
    // Waits for a known good value first, so there is something to keep once the controller falls
    // silent.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(QStringLiteral("c1_Counter")).toInt(), 616, WaitMs);
    QCOMPARE(m_sim->request(QStringLiteral("mute")), QStringLiteral("ok"));
    const UDRuntime::Error noAnswer(1, UDRuntime::Error::NoAnswer);
    // Looks at the three drivers that were given a timeout and resend count; each must report the
    // silence on its own tag.
    for (int c = 1; c <= 3; ++c)
        QTRY_COMPARE_WITH_TIMEOUT(node(tagName(c, QStringLiteral("Counter")))->readError.load(), noAnswer, WaitMs);
    // The last value stays.
    QCOMPARE(m_service->tagValueByName(QStringLiteral("c1_Counter")).toInt(), 616);
    // Later tests use the same simulator, so it must answer again, and the errors must be gone
    // before this test ends.
    QCOMPARE(m_sim->request(QStringLiteral("unmute")), QStringLiteral("ok"));
    for (int c = 1; c <= 3; ++c)
        QTRY_COMPARE_WITH_TIMEOUT(node(tagName(c, QStringLiteral("Counter")))->readError.load(), UDRuntime::Error(),
                                  WaitMs);
}

void tst_TagsAccessService::refusedOpenThenControllerGoneAndBack()
{
    const QString connection = QStringLiteral("Tag PLC%1").arg(kRestartConnection);
    const QString name = tagName(kRestartConnection, QStringLiteral("Counter"));
    // Refused: the connection reports the failed open ({1, 217}) and the device log says so.
    QTRY_VERIFY_WITH_TIMEOUT(alarmsOf(100003, connection) > 0, WaitMs);
    bool open217 = false;
    // The alarm's third argument ends with the error in hexadecimal: 217 is 0xd9.
    for (const QList<QVariant> &a : qAsConst(*m_alarms))
        open217 = open217 || (a.at(1).toString() == connection && a.at(2).toString().endsWith(QLatin1String("d9")));
    QVERIFY(open217);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(deviceLogPath(m_panel.projectPath())).contains("Connect To PLC[127.0.0.1] failed,error id=-2"), WaitMs);

    QCOMPARE(m_second->request(QStringLiteral("refuse-open off")), QStringLiteral("ok"));
    // The refused connection has to be retried without help: 11 was stored before the service
    // started and shows up only after a successful open.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 11, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(alarmsOf(100004, connection) > 0, WaitMs);

    // Gone: one report while it stays away, the last value kept.
    const quint16 port = m_second->port();
    // Starts the counting afresh, so the earlier refusal and recovery don't count towards the loss
    // and return below.
    m_alarms->clear();
    m_second->stop();
    QTRY_VERIFY_WITH_TIMEOUT(alarmsOf(100003, connection) > 0, WaitMs);
    // Gives a repeated report time to appear; failed attempts to reconnect must not raise the
    // alarm again.
    QTest::qWait(2500);
    QCOMPARE(alarmsOf(100003, connection), 1);
    QCOMPARE(m_service->tagValueByName(name).toInt(), 11);

    // Back: a new connection is opened and the alarm goes.
    m_second = std::make_unique<EipSimulatorPeer>(QStringList{QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(m_second->start(), qPrintable(m_second->errorString()));
    // Differs from the 11 still shown, so only a fresh read from the new simulator can satisfy the
    // wait.
    QCOMPARE(m_second->request(QStringLiteral("set Counter 12")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 12, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(alarmsOf(100004, connection) > 0, WaitMs);
    // The new simulator's log begins empty, so exactly one 5b means the service reconnected with a
    // single open.
    QCOMPARE(EipSimulatorPeer::ofService(m_second->requests(), QStringLiteral("5b")).size(), 1);
}

// No screen reads the connection: its controller's loss and return are
// alarmed all the same, and its tag is never asked for.
void tst_TagsAccessService::unshownControllerGoneAndBack()
{
    const QString connection = QStringLiteral("Tag PLC%1").arg(kUnshownConnection);
    // The connection is opened although none of its tags is wanted, which is what lets its loss be
    // noticed at all.
    QTRY_COMPARE_WITH_TIMEOUT(m_unshown->request(QStringLiteral("connections")), QStringLiteral("ok 1"), WaitMs);
    QCOMPARE(alarmsOf(100003, connection), 0);

    const quint16 port = m_unshown->port();
    m_unshown->stop();
    QTRY_COMPARE_WITH_TIMEOUT(alarmsOf(100003, connection), 1, WaitMs);
    m_unshown = std::make_unique<EipSimulatorPeer>(QStringList{QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(m_unshown->start(), qPrintable(m_unshown->errorString()));
    // The alarm list isn't cleared here, so the exact counts of one show that neither the loss nor
    // the return was reported twice.
    QTRY_COMPARE_WITH_TIMEOUT(alarmsOf(100004, connection), 1, WaitMs);
    QCOMPARE(alarmsOf(100003, connection), 1);
    // Read Tag, 4c, must be missing from the restarted controller's log: coming back doesn't set
    // off a read of the unshown tag.
    QCOMPARE(EipSimulatorPeer::ofService(m_unshown->requests(), QStringLiteral("4c")), QStringList());
}

QTEST_MAIN(tst_TagsAccessService)
#include "tst_TagsAccessService.moc"

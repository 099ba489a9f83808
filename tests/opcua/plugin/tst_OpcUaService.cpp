// The service on a builder-made project with three connections of driver
// "OPC UA Client" to node-opcua, one polled ("initiative"), one pushed by
// the server ("monitor") and one secured that trusts its server on first
// use: tags are read and written by name, node-opcua's own client sees what
// the panel wrote, and a server that comes back at the pinned address with
// another key is refused until its pin is removed; a connection that asks
// for a verified log-on without a password is refused, never anonymous; a
// connection no screen reads has its server's loss and return alarmed all
// the same, without a read.
#include "COpcUaClient.h"
#include "FreePort.h"
#include "HMIService.h"
#include "OpcUaTestServer.h"
#include "RequirePeer.h"
#include "ServiceOnDoubles.h"
#include "UtilsHelper.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QSslCertificate>
#include <QtTest>

namespace {

constexpr int Polled = 1;
constexpr int Pushed = 2;
constexpr int Pinned = 3;
constexpr int Down = 4;
constexpr int NoPassword = 5;
constexpr int Unshown = 6;
constexpr int UnshownTag = 9;
constexpr int WaitMs = 15000;
constexpr int ConnectionFailure = 100003;
constexpr int ConnectionSuccess = 100004;

const auto pair = &ServiceOnDoubles::pair;

QJsonObject node(const QString &id, const QString &type, const QJsonValue &value)
{
    return QJsonObject{ { "id", id }, { "type", type }, { "value", value } };
}

QJsonObject speedSpace(double speed)
{
    return QJsonObject{ { "nodes", QJsonArray{ node("ns=1;s=Demo.Speed", "Double", speed) } } };
}

// The thumbprint of the certificate node-opcua made for itself in its store.
QString thumbprintOf(const OpcUaTestServer &server)
{
    const QList<QSslCertificate> own =
        QSslCertificate::fromPath(server.pkiFolder() + QStringLiteral("/server/own/certs/*.pem"), QSsl::Pem,
                                  QSslCertificate::PatternSyntax::Wildcard);
    return own.size() == 1 ? QString::fromLatin1(own.first().digest(QCryptographicHash::Sha1).toHex().toUpper())
                           : QString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_OpcUaService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readAndWriteByName_data();
    void readAndWriteByName();
    void pushedValuesFollowTheServer();
    void verifiedLogOnWithoutPasswordRefused();
    void changedServerCertificateRefused();
    void downServerNoFloodInTheDeviceLog();
    void unshownConnectionLossAlarmed();

private:
    QJsonValue seenByNodeOpcua(const QString &nodeId);
    int alarmsOf(int alarm) const;
    // The device log of the project (below the panel root, as on a panel).
    QString deviceLogPath() const
    {
        return UtilsHelper::boardPath(m_panel.projectPath() + QStringLiteral("/UnifiedDevices.log"));
    }

    QTemporaryDir m_programFolder;
    OpcUaTestServer m_server;
    OpcUaTestServer m_pinnedServer;
    OpcUaTestServer m_unshownServer;
    ServiceOnDoubles m_panel;
    HMIService *m_service = nullptr;
    quint16 m_downPort = 0;   // nothing listens there
    std::unique_ptr<QSignalSpy> m_alarms;
};

void tst_OpcUaService::initTestCase()
{
    QString error;
    if (!OpcUaTestServer::available(&error))
        PANEL_MISSING_PEER(error);
    QJsonObject count = node("ns=1;s=Demo.Count", "UInt32", 0);
    count.insert("count", 200);
    const QJsonObject space{ { "nodes", QJsonArray{ node("ns=1;s=Demo.Speed", "Double", 1.5),
                                                    node("ns=1;s=Demo.Name", "String", "Line 1"),
                                                    node("ns=1;s=Demo.Run", "Boolean", false),
                                                    node("ns=1;s=Demo.Setpoint", "Int16", 20), count } } };
    QVERIFY2(m_server.start(space), qPrintable(m_server.errorString()));
    QVERIFY2(m_pinnedServer.start(speedSpace(1.5)), qPrintable(m_pinnedServer.errorString()));
    QVERIFY2(m_unshownServer.start(speedSpace(3.5)), qPrintable(m_unshownServer.errorString()));
    // The client's certificates and pins in a program folder of the test's own.
    COpcUaClient::setAppPathForTesting(m_programFolder.path().toStdString());
    auto connection = [&](int id, const char *name, const char *mode, const OpcUaTestServer &server) {
        return QJsonObject{ { "id", id }, { "name", name }, { "port", "Ethernet" }, { "driver", "OPC UA Client" },
                            { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")),
                                                        pair("Port", int(server.port())), pair("TimeOut", 2000),
                                                        pair("Read Mode", QString::fromLatin1(mode)),
                                                        pair("Monitor Time", 200) } } };
    };
    QJsonObject pinned = connection(Pinned, "OPC pinned", "initiative", m_pinnedServer);
    QJsonArray secured = pinned.value("properties").toArray();
    secured << pair("Connection Encryption", QStringLiteral("Basic256Sha256"))
            << pair("Data Encryption", QStringLiteral("SignAndEncrypt")) << pair("Trust On First Use", 1);
    pinned.insert("properties", secured);
    QJsonObject down = connection(Down, "OPC down", "initiative", m_server);
    m_downPort = freePort();
    QJsonArray toNowhere = down.value("properties").toArray();
    toNowhere.replace(1, pair("Port", int(m_downPort)));
    down.insert("properties", toNowhere);
    QJsonObject noPassword = connection(NoPassword, "OPC no password", "initiative", m_server);
    QJsonArray verified = noPassword.value("properties").toArray();
    verified << pair("VerificationType", 1) << pair("User Name", QStringLiteral("operator"))
             << pair("User Password", QString());
    noPassword.insert("properties", verified);
    const QJsonArray records{ connection(Polled, "OPC polled", "initiative", m_server),
                              connection(Pushed, "OPC pushed", "monitor", m_server), pinned, down, noPassword,
                              connection(Unshown, "OPC unshown", "initiative", m_unshownServer) };
    TagDefinition name = ServiceProject::tag(2, TagType_String, Polled, QStringLiteral("ns=1;s=Demo.Name"),
                                             QStringLiteral("opcName"));
    name.byteLength = 20;
    const QVector<TagDefinition> tags{
        ServiceProject::tag(1, TagType_Double, Polled, QStringLiteral("ns=1;s=Demo.Speed"), QStringLiteral("opcSpeed")),
        name,
        ServiceProject::tag(3, TagType_UInt32, Pushed, QStringLiteral("ns=1;s=Demo.Count"), QStringLiteral("opcCount")),
        ServiceProject::tag(4, TagType_Bit, Pushed, QStringLiteral("ns=1;s=Demo.Run"), QStringLiteral("opcRun")),
        ServiceProject::tag(5, TagType_Int16, Pushed, QStringLiteral("ns=1;s=Demo.Setpoint"),
                            QStringLiteral("opcSetpoint")),
        ServiceProject::tag(6, TagType_Double, Pinned, QStringLiteral("ns=1;s=Demo.Speed"),
                            QStringLiteral("pinnedSpeed")),
        ServiceProject::tag(7, TagType_Double, Down, QStringLiteral("ns=1;s=Demo.Speed"), QStringLiteral("downSpeed")),
        ServiceProject::tag(8, TagType_Double, NoPassword, QStringLiteral("ns=1;s=Demo.Speed"),
                            QStringLiteral("noPasswordSpeed")),
        ServiceProject::tag(UnshownTag, TagType_Double, Unshown, QStringLiteral("ns=1;s=Demo.Speed"),
                            QStringLiteral("unshownSpeed")),
    };
    m_panel.setUnboundTags({ UnshownTag });
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
    // The device log's folder, which the logger does not make.
    QDir().mkpath(QFileInfo(deviceLogPath()).absolutePath());
    m_alarms = std::make_unique<QSignalSpy>(m_service, &HMIService::systemAlarmActivated);
}

void tst_OpcUaService::cleanupTestCase()
{
    m_alarms.reset();
    m_panel.stop();
    m_server.stop();
    m_pinnedServer.stop();
    m_unshownServer.stop();
    COpcUaClient::setAppPathForTesting(std::string());
}

int tst_OpcUaService::alarmsOf(int alarm) const
{
    int n = 0;
    for (const QList<QVariant> &a : qAsConst(*m_alarms))
        n += a.at(0).toInt() == alarm && a.at(1).toString() == QLatin1String("OPC pinned");
    return n;
}

QJsonValue tst_OpcUaService::seenByNodeOpcua(const QString &nodeId)
{
    const QByteArray out = OpcUaTestServer::runScript(QStringLiteral("opcua_client_check.js"),
                                                      { QStringLiteral("read"), m_server.endpointUrl(), nodeId });
    return QJsonDocument::fromJson("[" + out.trimmed().split('\n').last() + "]").array().at(0);
}

void tst_OpcUaService::readAndWriteByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nodeId");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QJsonValue>("seen");
    QTest::newRow("polled Double") << "opcSpeed" << "ns=1;s=Demo.Speed" << QVariant(1.5) << QVariant(12.5)
                                   << QJsonValue(12.5);
    QTest::newRow("polled String") << "opcName" << "ns=1;s=Demo.Name" << QVariant("Line 1") << QVariant("Line 2")
                                   << QJsonValue("Line 2");
    QTest::newRow("pushed Boolean") << "opcRun" << "ns=1;s=Demo.Run" << QVariant(0) << QVariant(1)
                                    << QJsonValue(true);
    QTest::newRow("pushed Int16") << "opcSetpoint" << "ns=1;s=Demo.Setpoint" << QVariant(20) << QVariant(-7)
                                  << QJsonValue(-7);
}

void tst_OpcUaService::readAndWriteByName()
{
    QFETCH(QString, name);
    QFETCH(QString, nodeId);
    QFETCH(QVariant, first);
    QFETCH(QVariant, written);
    QFETCH(QJsonValue, seen);
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toString(), first.toString(), WaitMs);
    QCOMPARE(m_service->writeTagValue(id, written, WriteInfo()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.get(nodeId), seen, WaitMs);
    QCOMPARE(seenByNodeOpcua(nodeId), seen);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toString(), written.toString(), WaitMs);
}

void tst_OpcUaService::pushedValuesFollowTheServer()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_service->tagValueByName(QStringLiteral("opcCount")).toUInt() > 0, WaitMs);
    const uint seen = m_service->tagValueByName(QStringLiteral("opcCount")).toUInt();
    QTRY_VERIFY_WITH_TIMEOUT(m_service->tagValueByName(QStringLiteral("opcCount")).toUInt() > seen + 2, WaitMs);
}

// Verification asked for, no password given: no session, the link alarm,
// and the device log says why.
void tst_OpcUaService::verifiedLogOnWithoutPasswordRefused()
{
    // Counted by the main window from the service's start: the first refusal
    // may come before this test runs.
    const auto alarmsOfThis = [this](int alarm) {
        const FakeMainWindow &window = m_panel.window();
        int n = 0;
        for (int i = 0; i < window.systemAlarms.size(); ++i)
            n += window.systemAlarms.at(i) == alarm
                 && window.systemAlarmTexts.at(i).startsWith(QLatin1String("OPC no password|"));
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(alarmsOfThis(ConnectionFailure), 1, WaitMs);
    const auto refusals = [&] {
        QStringList lines;
        for (const QByteArray &line : readFile(deviceLogPath()).split('\n')) {
            if (line.contains("OPC UA connection 5") && line.contains("no anonymous session"))
                lines << QString::fromUtf8(line);
        }
        return lines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!refusals().isEmpty(), WaitMs);
    QVERIFY2(refusals().first().contains(QStringLiteral("\"User Password\"")), qPrintable(refusals().first()));
    QCOMPARE(alarmsOfThis(ConnectionSuccess), 0);
    QVERIFY(!m_service->isTagConnected(m_service->tagIdByName(QStringLiteral("noPasswordSpeed"))));
}

void tst_OpcUaService::changedServerCertificateRefused()
{
    const int tag = m_service->tagIdByName(QStringLiteral("pinnedSpeed"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(QStringLiteral("pinnedSpeed")).toDouble(), 1.5, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isTagConnected(tag), WaitMs);
    const QString pin =
        m_programFolder.filePath(QStringLiteral("pkiclient/pinned/127.0.0.1%3A%1.der").arg(m_pinnedServer.port()));
    QVERIFY2(QFile::exists(pin), qPrintable(pin));
    const QString first = thumbprintOf(m_pinnedServer);
    QVERIFY(!first.isEmpty());

    // Another server at the pinned address, with a key of its own and the
    // first one's application URI.
    m_alarms->clear();
    OpcUaTestServer impostor;
    QVERIFY(m_pinnedServer.stopServing());
    QVERIFY2(impostor.start(speedSpace(8.5), {}, m_pinnedServer.port()), qPrintable(impostor.errorString()));
    const QString second = thumbprintOf(impostor);
    QVERIFY(!second.isEmpty() && second != first);
    QTRY_VERIFY_WITH_TIMEOUT(alarmsOf(ConnectionFailure) == 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->isTagConnected(tag), WaitMs);
    const QString deviceLog = deviceLogPath();
    auto refusals = [&] {
        QStringList lines;
        for (const QByteArray &line : readFile(deviceLog).split('\n')) {
            if (line.contains(first.toLatin1()) && line.contains(second.toLatin1()))
                lines << QString::fromUtf8(line);
        }
        return lines;
    };
    QTRY_COMPARE_WITH_TIMEOUT(refusals().size(), 1, WaitMs);
    QVERIFY2(refusals().first().contains(pin), qPrintable(refusals().first()));
    // Tried again and again meanwhile, never with a session, the alarm raised once.
    QTest::qWait(3000);
    QCOMPARE(refusals().size(), 1);
    QCOMPARE(alarmsOf(ConnectionFailure), 1);
    QCOMPARE(alarmsOf(ConnectionSuccess), 0);
    QVERIFY(!impostor.stats().contains(QStringLiteral("activateSession")));
    QVERIFY(!m_service->isTagConnected(tag));

    // The operator removes the pin: the new server is trusted and pinned.
    QVERIFY(QFile::remove(pin));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(QStringLiteral("pinnedSpeed")).toDouble(), 8.5, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->isTagConnected(tag), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(alarmsOf(ConnectionSuccess), 1, WaitMs);
    QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(readFile(pin), QCryptographicHash::Sha1).toHex().toUpper()),
             second);
}

// A server that stays down is tried again and again; the device log says so
// once, not at every try (a panel's log would fill its flash in days).
void tst_OpcUaService::downServerNoFloodInTheDeviceLog()
{
    const QByteArray endpoint = QByteArray("127.0.0.1:") + QByteArray::number(m_downPort);
    const auto linesOfDown = [&] {
        int n = 0;
        for (const QByteArray &line : readFile(deviceLogPath()).split('\n'))
            n += line.contains("OPC UA: ") && line.contains(endpoint);
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(linesOfDown() > 0, WaitMs);
    QTest::qWait(1000);   // the first try's lines all written
    const int said = linesOfDown();
    QTest::qWait(4000);   // some eight tries more
    QCOMPARE(linesOfDown(), said);
    QVERIFY(!m_service->isTagConnected(m_service->tagIdByName(QStringLiteral("downSpeed"))));
}

// No screen binds a tag of the connection: its server's loss is alarmed
// within seconds and its return too, and nothing of it is read.
void tst_OpcUaService::unshownConnectionLossAlarmed()
{
    const auto alarmsOfUnshown = [this](int alarm) {
        const FakeMainWindow &window = m_panel.window();
        int n = 0;
        for (int i = 0; i < window.systemAlarms.size(); ++i)
            n += window.systemAlarms.at(i) == alarm
                 && window.systemAlarmTexts.at(i).startsWith(QLatin1String("OPC unshown|"));
        return n;
    };
    // A session is up before the server goes (the watch opened it).
    QTRY_VERIFY_WITH_TIMEOUT(m_unshownServer.stats().value(QStringLiteral("identity")).toArray().size() > 0, WaitMs);
    QCOMPARE(alarmsOfUnshown(ConnectionFailure), 0);

    QVERIFY(m_unshownServer.stopServing());
    QTRY_COMPARE_WITH_TIMEOUT(alarmsOfUnshown(ConnectionFailure), 1, WaitMs);
    QVERIFY(m_unshownServer.startServing());
    QTRY_COMPARE_WITH_TIMEOUT(alarmsOfUnshown(ConnectionSuccess), 1, WaitMs);
    QCOMPARE(alarmsOfUnshown(ConnectionFailure), 1);
    // The session's own keep-alive reads the server's state, never the tag.
    const QJsonArray reads = m_unshownServer.stats().value(QStringLiteral("read")).toArray();
    QVERIFY(!QJsonDocument(reads).toJson().contains("Demo.Speed"));
    QVERIFY(!m_service->isTagConnected(m_service->tagIdByName(QStringLiteral("unshownSpeed"))));
}

QTEST_GUILESS_MAIN(tst_OpcUaService)
#include "tst_OpcUaService.moc"

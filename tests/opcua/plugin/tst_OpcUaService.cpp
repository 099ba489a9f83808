// The service on a builder-made project with two connections of driver
// "OPC UA Client" to node-opcua, one polled ("initiative") and one pushed by
// the server ("monitor"): tags are read and written by name, and node-opcua's
// own client sees what the panel wrote.
#include "HMIService.h"
#include "OpcUaTestServer.h"
#include "ServiceOnDoubles.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QtTest>

namespace {

constexpr int Polled = 1;
constexpr int Pushed = 2;
constexpr int WaitMs = 15000;

const auto pair = &ServiceOnDoubles::pair;

QJsonObject node(const QString &id, const QString &type, const QJsonValue &value)
{
    return QJsonObject{ { "id", id }, { "type", type }, { "value", value } };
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

private:
    QJsonValue seenByNodeOpcua(const QString &nodeId);

    OpcUaTestServer m_server;
    ServiceOnDoubles m_panel;
    HMIService *m_service = nullptr;
};

void tst_OpcUaService::initTestCase()
{
    QString error;
    if (!OpcUaTestServer::available(&error))
        QSKIP(qPrintable(error));
    QJsonObject count = node("ns=1;s=Demo.Count", "UInt32", 0);
    count.insert("count", 200);
    const QJsonObject space{ { "nodes", QJsonArray{ node("ns=1;s=Demo.Speed", "Double", 1.5),
                                                    node("ns=1;s=Demo.Name", "String", "Line 1"),
                                                    node("ns=1;s=Demo.Run", "Boolean", false),
                                                    node("ns=1;s=Demo.Setpoint", "Int16", 20), count } } };
    QVERIFY2(m_server.start(space), qPrintable(m_server.errorString()));
    auto connection = [&](int id, const char *name, const char *mode) {
        return QJsonObject{ { "id", id }, { "name", name }, { "port", "Ethernet" }, { "driver", "OPC UA Client" },
                            { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")),
                                                        pair("Port", int(m_server.port())), pair("TimeOut", 2000),
                                                        pair("Read Mode", QString::fromLatin1(mode)),
                                                        pair("Monitor Time", 200) } } };
    };
    const QJsonArray records{ connection(Polled, "OPC polled", "initiative"),
                              connection(Pushed, "OPC pushed", "monitor") };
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
    };
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
}

void tst_OpcUaService::cleanupTestCase()
{
    m_panel.stop();
    m_server.stop();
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

QTEST_GUILESS_MAIN(tst_OpcUaService)
#include "tst_OpcUaService.moc"

/*
 * Runs the HMI service on a project written for each test and checks which multi-screen role it
 * takes. start() writes two connection records, a Modbus TCP slave and a controller played by
 * ModbusTestServer, registers the project and creates the service. The tests then inspect
 * MultiScreenTools, the Modbus slave server and the connection list, and the master test also
 * sends a raw request as a slave panel would. cleanup() must take the service down after each
 * test, because service and multi-screen object are reached through static calls and would carry
 * over into the next one.
 */
#include "CommConnection.h"
#include "CommunicationDevice.h"
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "ModbusTestServer.h"
#include "MultiScreenTools.h"
#include "NetPhyDevice.h"
#include "PRO_RuntimeServer.h"
#include "PanelRootDir.h"
#include "PanelRuntimeService.h"
#include "PhysicalDevice.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "ServiceProject.h"
#include "TagNode.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTest>

namespace {

constexpr int SlaveRecordId = 1;
constexpr int ControllerId = 2;
constexpr int ControllerWord = 1;
constexpr int WaitMs = 8000;
// 4321 is 0x10E1, so the raw answer checked in the master test ends in the bytes 10 e1. Change
// both together.
constexpr quint16 PresetValue = 4321;

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

} // namespace

// The multi-screen steps of the service's start-up and teardown on a
// builder-made project: the panel's TCP slave record decides whether it is the
// master; a master serves a slave panel on its own Modbus TCP connection.
class tst_MultiScreenService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void projectWithoutMasterRecordNeverStarts();
    void masterServesSlavesOnItsConnections();

private:
    bool start(bool master);
    QVector<CommConnection *> connections() const;

    PanelRootDir m_root;
    ModbusTestServer m_controller;
    // Made by start() and dropped by cleanup(). The service is given its path, so it is kept until
    // the service has been stopped.
    std::unique_ptr<ServiceProject> m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
};

void tst_MultiScreenService::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The controller answers as station 1 with its preset starting at holding register 20. The
    // record's stationNum, the tag address and the raw request all rely on these two numbers.
    QVERIFY2(m_controller.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20,
                                                                 { PresetValue }) }),
             qPrintable(m_controller.errorString()));
}

void tst_MultiScreenService::cleanup()
{
    // The service goes first and the project's resources after it, so nothing is unregistered
    // under a running service. The null check covers a test that ended before start() made a
    // project.
    HMIService::stop();
    HMIService::setClean();
    if (m_project)
        m_project->unregisterResources();
    m_project.reset();
    // the service's teardown took the multi-screen object with it
    QVERIFY(!MultiScreenTools::existing());
}

bool tst_MultiScreenService::start(bool master)
{
    // Appended, not brace-initialised: a braced list of one array is a copy
    // of that array for clang, a list holding it for GCC.
    QJsonArray slaveProperties;
    slaveProperties.append(pair("Port", 0));
    // These two properties are the only difference between the master project and the plain one,
    // so a differing result comes from them.
    if (master)
        slaveProperties << pair("MultiscreenFlag", 1) << pair("Remote_Port", 0);
    const QJsonArray records{
        QJsonObject{ { "id", SlaveRecordId }, { "name", "Panel slave" }, { "port", "Ethernet" },
                     { "driver", "Velantra MODBUS TCP Slave" }, { "properties", slaveProperties } },
        QJsonObject{ { "id", ControllerId }, { "name", "TCP PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", QJsonArray{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                                 pair("Port", m_controller.tcpPort()), pair("timeout", 300) } } },
    };
    m_project = std::make_unique<ServiceProject>();
    m_project->tags = { ServiceProject::tag(ControllerWord, TagType_UInt16, ControllerId, QStringLiteral("36#20#-1")) };
    QString error;
    const QJsonObject description{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
    if (!m_project->write(description, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!m_project->registerResources())
        return false;
    // A true result says only that a service object exists. Listening and polling may still be
    // coming up, which is why the master test waits for both.
    HMIService::createHMIService(false, m_project->path(), &m_window, &m_alarmManager, { ControllerWord }, {});
    return HMIService::getHMIService() != nullptr;
}

QVector<CommConnection *> tst_MultiScreenService::connections() const
{
    // With no service, or one of another type, the list is empty instead of a crash. A caller that
    // loops over it has to check for emptiness first, or its loop passes without testing anything.
    auto *service = qobject_cast<PanelRuntimeService *>(HMIService::getHMIService());
    return service ? service->deviceManager()->registry()->connections() : QVector<CommConnection *>();
}

void tst_MultiScreenService::projectWithoutMasterRecordNeverStarts()
{
    QVERIFY(start(false));
    MultiScreenTools *tools = MultiScreenTools::existing();
    QVERIFY(tools);   // made first thing in init, master or not
    QVERIFY(!tools->isMaster());
    QVERIFY(!tools->isServing());
    QVERIFY(!tools->isRunning());
    QVERIFY(!tools->exchangeServer());
    QVERIFY(PRO_RuntimeServer::instance()->isTcpSlaveRunning());
    const QVector<CommConnection *> list = connections();
    QVERIFY(!list.isEmpty());
    for (const CommConnection *c : list)
        QCOMPARE(c->transport()->propertyValue("multiscreen_master").toInt(), 0);
}

void tst_MultiScreenService::masterServesSlavesOnItsConnections()
{
    QVERIFY(start(true));
    MultiScreenTools *tools = MultiScreenTools::existing();
    QVERIFY(tools);
    QVERIFY(tools->isMaster());
    QTRY_VERIFY_WITH_TIMEOUT(tools->listeningPort() != 0, WaitMs);
    // the master listens instead of serving Modbus TCP
    QVERIFY(!PRO_RuntimeServer::instance()->isTcpSlaveRunning());

    const QVector<CommConnection *> list = connections();
    // Two records were written but one connection is expected: the slave record configures this
    // panel and is no controller to poll.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first()->transport()->propertyValue("multiscreen_master").toInt(), 1);
    // the master's own polling reaches the controller through the shared lock
    HMIService *service = HMIService::getHMIService();
    QTRY_COMPARE_WITH_TIMEOUT(service->tagNode(ControllerWord)->value().toInt(), int(PresetValue), WaitMs);

    // Plays the slave panel. ip and port name the controller as the master's own record does,
    // while remote_ip and remote_port lead to the master that does the exchange. The protocol id
    // is copied from the master's connection so that both sides agree on it.
    NetPhyDevice slave;
    slave.setProperty("ip", QStringLiteral("127.0.0.1"));
    slave.setProperty("port", int(m_controller.tcpPort()));
    slave.setProperty("protocol_id", list.first()->device()->protocolId());
    slave.setProperty("timeout", 1000);
    slave.setProperty("remote_ip", QStringLiteral("127.0.0.1"));
    slave.setProperty("remote_port", int(tools->listeningPort()));
    slave.setProperty("multiscreenFlag", 1);
    QVERIFY(slave.open());

    // holding register 20, function 3
    const QByteArray request = QByteArray::fromHex("000700000006010300140001");
    // The request is transaction 7, length 6, unit 1, function 3, register 0x14 = 20, count 1. The
    // answer repeats transaction and unit, with length 5 and two data bytes, 11 bytes in all.
    const QByteArray expected = QByteArray::fromHex("000700000005010302") + QByteArray::fromHex("10e1");
    QCOMPARE(slave.multiScreenWrite(request.constData(), request.size(), expected.size()), request.size());
    QByteArray answer;
    char buffer[64];
    QDeadlineTimer deadline(WaitMs);
    // The answer may come in parts, so reading goes on until 11 bytes are there. A read of 0 just
    // tries again within the deadline, a negative one ends the loop, and the comparison below then
    // shows what had arrived.
    while (answer.size() < expected.size() && !deadline.hasExpired()) {
        const int n = slave.selectRead(buffer, int(sizeof buffer));
        if (n < 0)
            break;
        answer.append(buffer, n);
    }
    QCOMPARE(answer.toHex(), expected.toHex());
}

// The full QTEST_MAIN is used because the service and its waits need an application object and an
// event loop.
QTEST_MAIN(tst_MultiScreenService)
#include "tst_MultiScreenService.moc"

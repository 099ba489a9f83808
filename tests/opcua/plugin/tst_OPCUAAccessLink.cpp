// The OPC UA device on node-opcua: reads and writes of single tags, monitor
// mode with its monitored items, a restarted server, and the whole polling
// road of two connections of which one server stops.
#include "CMDContainer.h"
#include "COpcUaClient.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ErrorToString.h"
#include "OPCUAAccess.h"
#include "OPCUAClientDriver.h"
#include "OpcUaTestServer.h"
#include "PolledTag.h"
#include "RequirePeer.h"
#include "SignalProcess.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QtTest>

#include <csignal>
#include <cstring>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Connection states as numbers, in the form waitForState is given them.
constexpr int StateError = 2;
constexpr int StateConnected = 3;

// Describes one variable for the test server. The dims key is left out for a scalar, so its
// presence marks an array.
QJsonObject node(const QString &id, const QString &type, const QJsonValue &value, const QJsonArray &dims = {})
{
    QJsonObject n{ { "id", id }, { "type", type }, { "value", value } };
    if (!dims.isEmpty())
        n.insert("dims", dims);
    return n;
}

// The address space a server starts with. The speed is a parameter so that two servers can be told
// apart by their first value, 1.5 against 8.5; the other values are fixed, and the tests rely on
// them.
QJsonObject space(double speed)
{
    QJsonObject readOnly = node("ns=1;s=Demo.ReadOnly", "Int32", 7);
    readOnly.insert("readonly", true);
    return QJsonObject{ { "users", QJsonArray{ QJsonObject{ { "user", "operator" }, { "password", "Tr0ub4dor" } } } },
                        { "nodes", QJsonArray{ node("ns=1;s=Demo.Speed", "Double", speed),
                                               node("ns=1;s=Demo.Count", "UInt32", 41),
                                               node("ns=1;s=Demo.Name", "String", "Line 1"),
                                               node("ns=1;s=Demo.Levels", "Int16", QJsonArray{ 1, 2, 3, 4, 5 },
                                                    QJsonArray{ 5 }),
                                               node("ns=1;s=Demo.Run", "Boolean", false),
                                               node("ns=1;s=Demo.Flags", "Int16", 1), readOnly } } };
}

// Copies the raw bytes in the machine's own order, so a data row may outlive the variable it was
// made from.
QByteArray bytes(const void *data, int size)
{
    return QByteArray(static_cast<const char *>(data), size);
}

} // namespace

// Drives the device against a real server process. m_server serves the whole run, so a value
// written in one test is still there in the next, while manager, devices and tags are made anew
// for each function and data row. Tests either call the device in their own thread through run,
// or, in the last one, leave the work to two started drivers.
class tst_OPCUAAccessLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Must stay ahead of writes, as Qt Test runs the slots in this order: it expects a speed of
    // 1.5 and a third level of 3, and writes leaves 12.5 and 77 on the same server.
    void initiativeReadsEachTagOncePerCycle();
    void writes_data();
    void writes();
    void readOnlyNodeRefusesWrite();
    void userIdentity_data();
    void userIdentity();
    void monitorModePushesValues();
    void restartedServerGetsItsItemsBack();
    void oneOfTwoServersStops();

private:
    OPCUAAccess *newDevice(int id, const OpcUaTestServer &server, bool monitor);
    TagNode *addTag(OPCUAAccess *device, int id, const QString &address, TagDataType type, int count,
                    int cycleMs = 100);
    void run(OPCUAAccess *device, CmdOPType op, const QVector<TagNode *> &tags, int bit = -1);
    double speedOf(const TagNode *tag) const;

    QTemporaryDir m_programFolder;
    OpcUaTestServer m_server;
    // Started just for the last test, which needs a server it can freeze.
    OpcUaTestServer m_second;
    std::unique_ptr<TestDeviceManager> m_manager;
    std::vector<std::unique_ptr<OPCUAAccess>> m_devices;
    std::vector<std::unique_ptr<TagNode>> m_tags;
};

// The server is started once for all tests, because a fresh process for each data row would cost
// far more time than the tests themselves.
void tst_OPCUAAccessLink::initTestCase()
{
    QString why;
    if (!OpcUaTestServer::available(&why))
        PANEL_MISSING_PEER(why);
    COpcUaClient::setAppPathForTesting(m_programFolder.path().toStdString());
    QVERIFY2(m_server.start(space(1.5)), qPrintable(m_server.errorString()));
}

void tst_OPCUAAccessLink::init()
{
    m_manager = std::make_unique<TestDeviceManager>();
}

// A test may end with its connection still open, so the devices go before the tags that arriving
// values are written to.
void tst_OPCUAAccessLink::cleanup()
{
    m_devices.clear();
    m_tags.clear();
    m_manager.reset();
}

// Makes a device set up for the given server, which must be running already because its port is
// read here. The connection is not opened; that is left to the test, which may first set more
// properties.
OPCUAAccess *tst_OPCUAAccessLink::newDevice(int id, const OpcUaTestServer &server, bool monitor)
{
    m_devices.push_back(std::make_unique<OPCUAAccess>(id));
    OPCUAAccess *device = m_devices.back().get();
    device->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    device->setProperty("Port", int(server.port()));
    device->setProperty("TimeOut", 1000);
    if (monitor) {
        device->setProperty("Read Mode", QStringLiteral("monitor"));
        device->setProperty("Monitor Time", 100);
    }
    m_manager->setDeviceRunning(id, true);
    return device;
}

// The device id is taken from the device, so tag and device cannot disagree. The address text must
// be in place before initTag, which reads it.
TagNode *tst_OPCUAAccessLink::addTag(OPCUAAccess *device, int id, const QString &address, TagDataType type,
                                     int count, int cycleMs)
{
    m_tags.push_back(makePolledTag(id, device->deviceId(), 0, 0, type, count, -1, cycleMs));
    TagNode *tag = m_tags.back().get();
    tag->addressText = address;
    m_manager->addTag(tag);
    device->initTag(tag);
    return tag;
}

// Plans the tags into containers and handles them at once in the calling thread, so results and
// errors are in the tags on return. A bit of -1 means that no single bit is written.
void tst_OPCUAAccessLink::run(OPCUAAccess *device, CmdOPType op, const QVector<TagNode *> &tags, int bit)
{
    UDRuntime::CmdMakeInfo info;
    info.device = device;
    info.operationType = op;
    // The plan wants a pointer to changeable tag pointers, so the constant list is copied; the
    // copy must live until makeCmd is done.
    QVector<TagNode *> list = tags;
    info.tags = list.data();
    info.tagCount = list.size();
    info.writeBit = bit;
    info.writeCount = 1;
    QVector<UDRuntime::CMDContainer *> out;
    // A failed QVERIFY leaves just this helper. The test is marked as failed, but its caller goes
    // on with the next line.
    QVERIFY(device->makeCmd(info, out, false));
    for (UDRuntime::CMDContainer *c : qAsConst(out))
        QVERIFY(device->handleCmd(*c));
    m_manager->releaseContainers(out);
}

// For Double tags, as eight bytes are read. memcpy is used because the buffer need not be aligned
// for a double.
double tst_OPCUAAccessLink::speedOf(const TagNode *tag) const
{
    double value = 0;
    const QByteArray data = tag->readDataCopy();
    std::memcpy(&value, data.constData(), sizeof value);
    return value;
}

void tst_OPCUAAccessLink::initiativeReadsEachTagOncePerCycle()
{
    OPCUAAccess *device = newDevice(1, m_server, false);
    TagNode *speed = addTag(device, 1, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1);
    TagNode *name = addTag(device, 2, QStringLiteral("ns=1;s=Demo.Name"), TagType_String, 10);
    TagNode *level = addTag(device, 3, QStringLiteral("[2]ns=1;s=Demo.Levels"), TagType_Int16, 1);
    QVERIFY(device->driver()->open());
    // Reset after opening, so that requests made while connecting are not counted.
    QVERIFY(m_server.resetStats());
    run(device, CmdOP_Read, { speed, name, level });
    run(device, CmdOP_Read, { speed, name, level });
    // Two runs of three tags leave six entries of 1: a tag is read by itself, and once in each
    // run.
    QCOMPARE(m_server.stats().value("read").toArray(), (QJsonArray{ 1, 1, 1, 1, 1, 1 }));
    QCOMPARE(Error(speed->readError), Error(0, 0));
    QCOMPARE(speedOf(speed), 1.5);
    QCOMPARE(name->readDataCopy().left(7), QByteArray("Line 1\0", 7));
    // Indexes count from 0, so [2] of 1, 2, 3, 4, 5 is 3, stored with the low byte first.
    QCOMPARE(level->readDataCopy().left(2), QByteArray::fromHex("0300"));
}

// The last column is the value as the server holds it afterwards, so a row proves the whole way
// from the tag's bytes to the node.
void tst_OPCUAAccessLink::writes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("nodeId");
    QTest::addColumn<QJsonValue>("seen");
    const double speed = 12.5;
    QTest::newRow("Double") << "ns=1;s=Demo.Speed" << int(TagType_Double) << int(CmdOP_Write) << -1
                            << bytes(&speed, 8) << "ns=1;s=Demo.Speed" << QJsonValue(12.5);
    QTest::newRow("Boolean") << "ns=1;s=Demo.Run" << int(TagType_Bit) << int(CmdOP_Write) << -1
                             << QByteArray("\x01", 1) << "ns=1;s=Demo.Run" << QJsonValue(true);
    // 0x4d is 77. The four neighbours must keep their values, which shows that just the element is
    // written and not the whole array.
    QTest::newRow("array element") << "[2]ns=1;s=Demo.Levels" << int(TagType_Int16) << int(CmdOP_Write) << -1
                                   << QByteArray::fromHex("4d00") << "ns=1;s=Demo.Levels"
                                   << QJsonValue(QJsonArray{ 1, 2, 77, 4, 5 });
    // Flags starts at 1, so bit 0 is set. Setting bit 3 adds 8 and gives 9; a result of 8 would
    // mean that the other bits were lost.
    QTest::newRow("one bit") << "ns=1;s=Demo.Flags" << int(TagType_Int16) << int(CmdOP_WriteBit) << 3
                             << QByteArray("\x01", 1) << "ns=1;s=Demo.Flags" << QJsonValue(9);
    // The tag holds GBK, two bytes for each of the two characters, and the server must get them as
    // proper Unicode text. The four bytes come without an end byte.
    QTest::newRow("text") << "ns=1;s=Demo.Name" << int(TagType_String) << int(CmdOP_Write) << -1
                          << QByteArray("\xd6\xd0\xce\xc4", 4) << "ns=1;s=Demo.Name" << QJsonValue("中文");
}

void tst_OPCUAAccessLink::writes()
{
    QFETCH(QString, address);
    QFETCH(int, type);
    QFETCH(int, op);
    QFETCH(int, bit);
    QFETCH(QByteArray, data);
    QFETCH(QString, nodeId);
    QFETCH(QJsonValue, seen);
    OPCUAAccess *device = newDevice(1, m_server, false);
    // For a text the count is its size in bytes, for the other types the number of elements.
    TagNode *tag = addTag(device, 1, address, TagDataType(type), type == TagType_String ? 10 : 1);
    QVERIFY(device->driver()->open());
    // The write takes its value from the tag, so the data must be there before the container is
    // handled.
    tag->setWriteData(data.constData(), data.size());
    run(device, static_cast<CmdOPType>(op), { tag }, bit);
    QCOMPARE(Error(tag->writeError), Error(0, 0));
    QCOMPARE(m_server.get(nodeId), seen);
}

void tst_OPCUAAccessLink::readOnlyNodeRefusesWrite()
{
    OPCUAAccess *device = newDevice(1, m_server, false);
    TagNode *tag = addTag(device, 1, QStringLiteral("ns=1;s=Demo.ReadOnly"), TagType_Int32, 1);
    QVERIFY(device->driver()->open());
    run(device, CmdOP_Read, { tag });
    // The read gives the tag the server's 7 first, so that a refused write which left its 99 in
    // the read data would be noticed.
    const QByteArray before = tag->readDataCopy();
    const qint32 value = 99;
    tag->setWriteData(&value, 4);
    run(device, CmdOP_Write, { tag });
    // The server answered and said no, which is kept apart from a communication error, whose first
    // number is 1.
    QCOMPARE(Error(tag->writeError), Error(2, 8));
    QCOMPARE(tag->readDataCopy(), before);
    QCOMPARE(m_server.get("ns=1;s=Demo.ReadOnly"), QJsonValue(7));
}

// An empty identity means that the server saw no log-on at all, because the driver gave up before
// making a session.
void tst_OPCUAAccessLink::userIdentity_data()
{
    QTest::addColumn<int>("verification");   // -1: the device's defaults
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("identity");   // as the server saw it, empty: no session
    QTest::addColumn<bool>("opens");
    QTest::newRow("defaults") << -1 << "" << "" << "anonymous" << true;
    // With verification asked for, a missing user or a missing password is enough to stop the
    // connection on the client's side.
    QTest::newRow("no user") << 1 << "" << "Tr0ub4dor" << "" << false;
    QTest::newRow("no password") << 1 << "operator" << "" << "" << false;
    // With verification off, the user and password are left unused and the session is anonymous.
    QTest::newRow("not asked for") << 0 << "operator" << "Tr0ub4dor" << "anonymous" << true;
    QTest::newRow("user and password") << 1 << "operator" << "Tr0ub4dor" << "user operator" << true;
    // Here the server does see the user and turns it down, so open fails although the identity is
    // filled.
    QTest::newRow("wrong password") << 1 << "operator" << "wrong" << "user operator" << false;
}

void tst_OPCUAAccessLink::userIdentity()
{
    QFETCH(int, verification);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, identity);
    QFETCH(bool, opens);
    OPCUAAccess *device = newDevice(1, m_server, false);
    if (verification >= 0) {
        device->setProperty("VerificationType", verification);
        device->setProperty("User Name", user);
        device->setProperty("User Password", password);
        // The password goes encrypted for the server's certificate, which is trusted first.
        device->setProperty("Trust On First Use", 1);
    }
    TagNode *speed = addTag(device, 1, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1);
    // Reset before opening, so the identities seen below come from this one attempt.
    QVERIFY(m_server.resetStats());
    QCOMPARE(device->driver()->open(), opens);
    QCOMPARE(m_server.stats().value("identity").toArray(),
             identity.isEmpty() ? QJsonArray() : QJsonArray{ identity });
    // A log-on asked for and not possible is said, never turned into an anonymous one.
    const QStringList refusals = m_manager->logLines().filter(QStringLiteral("no anonymous session"));
    // The line is expected just where the driver itself refused. A wrong password gives none,
    // since there the server did the refusing.
    QCOMPARE(refusals.size(), identity.isEmpty() ? 1 : 0);
    if (identity.isEmpty()) {
        QVERIFY2(refusals.first().contains(QStringLiteral("connection 1")), qPrintable(refusals.first()));
        QCOMPARE(device->driver()->lastError, Error(1, Error::OpenFailed));
    }
    if (opens) {
        run(device, CmdOP_Read, { speed });
        QCOMPARE(Error(speed->readError), Error(0, 0));
    }
    // Looked at after opening and reading, so that the messages of both steps are covered, in
    // failed rows as well as in good ones.
    for (const QString &line : m_manager->logLines())
        QVERIFY2(!line.contains(QLatin1String("Tr0ub4dor")), qPrintable(line));
    device->driver()->close();
}

void tst_OPCUAAccessLink::monitorModePushesValues()
{
    OPCUAAccess *device = newDevice(1, m_server, true);
    TagNode *speed = addTag(device, 1, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1);
    TagNode *level = addTag(device, 2, QStringLiteral("[4]ns=1;s=Demo.Levels"), TagType_Int16, 1);
    QVERIFY(device->driver()->open());
    // Set before the items exist, so 2.25 has to arrive as an item's first value and not as a
    // later change.
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 2.25));
    QVERIFY(m_server.resetStats());
    // Built by hand because the same container has to live from cmdPrepared with true to
    // cmdPrepared with false; run would give it back in between.
    UDRuntime::CMDContainer container;
    container.init(device, CmdOP_Read);
    container.addTag(speed);
    container.addTag(level);
    QVERIFY(device->handleCmd(container));
    // With true the tags of the container get their monitored items, with false these are deleted
    // again.
    device->cmdPrepared(container, true);
    QTRY_COMPARE(speedOf(speed), 2.25);
    QTRY_COMPARE(level->readDataCopy().left(2), QByteArray::fromHex("0500"));
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 3.5));
    QTRY_COMPARE(speedOf(speed), 3.5);
    QJsonObject stats = m_server.stats();
    // The statistics were reset after opening, so a missing read entry means that both values came
    // by notification, although handleCmd was called.
    QVERIFY(!stats.contains("read"));
    // Two entries of 1: the items are created one by one and not in a single request.
    QCOMPARE(stats.value("createMonitoredItems").toArray(), (QJsonArray{ 1, 1 }));

    device->cmdPrepared(container, false);
    // Fetched without waiting, so the items must be gone from the server by the time cmdPrepared
    // returns.
    stats = m_server.stats();
    QCOMPARE(stats.value("deleteMonitoredItems").toArray(), (QJsonArray{ 1, 1 }));
    // The number of updates is compared as well as the value, because an update that repeats the
    // old value would not show in the speed.
    const int updates = m_manager->updateCount(speed);
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 4.5));
    // Gives a late notification time to arrive before the count is compared.
    QTest::qWait(500);
    QCOMPARE(m_manager->updateCount(speed), updates);
    QCOMPARE(speedOf(speed), 3.5);
    device->driver()->close();
}

void tst_OPCUAAccessLink::restartedServerGetsItsItemsBack()
{
    OPCUAAccess *device = newDevice(1, m_server, true);
    TagNode *speed = addTag(device, 1, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1);
    OPCUAClientDriver *driver = device->driver();
    QVERIFY(driver->open());
    // Called this once. After the restart the test does not ask again, so the driver itself has to
    // remember which addresses are monitored.
    QCOMPARE(driver->setMonitored(speed->address, true), 0);
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 5.5));
    QTRY_COMPARE(speedOf(speed), 5.5);

    QVERIFY(m_server.stopServing());
    // Nothing is called to close the driver: it has to notice the loss by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!driver->isOpen(), 15000);
    QVERIFY(m_server.startServing());
    // Reset between restart and reopening, so the count below belongs to the new connection.
    QVERIFY(m_server.resetStats());
    // The macro calls open() again and again until it succeeds or the time is up, so single failed
    // attempts do no harm.
    QTRY_VERIFY_WITH_TIMEOUT(driver->open(), 15000);
    QCOMPARE(m_server.stats().value("createMonitoredItems").toArray(), (QJsonArray{ 1 }));
    QTRY_COMPARE(speedOf(speed), 1.5);   // the restarted server's first value
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 6.5));
    QTRY_COMPARE(speedOf(speed), 6.5);
}

// Runs the real polling with two started drivers, freezes one server, and checks that its link
// fails and recovers while the other goes on reading.
void tst_OPCUAAccessLink::oneOfTwoServersStops()
{
    QVERIFY2(m_second.start(space(8.5)), qPrintable(m_second.errorString()));
    // A driver and a connection for each device, so that waiting for one server does not hold up
    // the other.
    struct Link
    {
        std::unique_ptr<CommDriver> driver = std::make_unique<CommDriver>();
        std::unique_ptr<CommConnection> connection = std::make_unique<CommConnection>();
    } links[2];
    OPCUAAccess *first = newDevice(1, m_server, false);
    OPCUAAccess *second = newDevice(2, m_second, false);
    m_manager->addLink(links[0].driver.get(), QStringLiteral("CommDriveEthernet1"), links[0].connection.get(), first,
                       "OPC UA Client");
    m_manager->addLink(links[1].driver.get(), QStringLiteral("CommDriveEthernet2"), links[1].connection.get(), second,
                       "OPC UA Client");
    // Both tags name the same node id on different servers. The values 7.5 and 8.5 would show it
    // if a reading reached the wrong tag.
    QVector<TagNode *> cyclic{ addTag(first, 1, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1),
                               addTag(second, 2, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1) };
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 7.5));
    QVERIFY(CommDriver::postGroupEvent(m_manager.get(), 3, true, true, &cyclic, false));
    links[0].driver->start();
    links[1].driver->start();
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(cyclic[0]), 7.5, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(cyclic[1]), 8.5, 15000);
    QVERIFY(TestDeviceManager::waitForState(*links[1].connection, StateConnected, 5000));

    // The second server stops answering: its link is given up within 15 s
    // while the first goes on.
    QVERIFY(signalProcess(m_second.processId(), SIGSTOP));
    // A stopped process keeps its sockets open, so the connection does not break; the loss shows
    // just by answers that do not come.
    QElapsedTimer clock;
    clock.start();
    // Waits up to 20 s although 15 s is the bound, so that a link given up too late is reported
    // with its measured time.
    QVERIFY(TestDeviceManager::waitForState(*links[1].connection, StateError, 20000));
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    // The state changes first and the tag's error may follow a little later, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(Error(cyclic[1]->readError).kind, 1, 5000);
    // A new value on the healthy server proves that its tag is still being read and does not
    // merely keep the old 7.5.
    QVERIFY(m_server.set("ns=1;s=Demo.Speed", 9.5));
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(cyclic[0]), 9.5, 5000);

    // The process must run again before the next line, which needs an answer from it.
    QVERIFY(signalProcess(m_second.processId(), SIGCONT));
    QVERIFY(m_second.set("ns=1;s=Demo.Speed", 10.5));
    // 10.5 was not on this server before, so it can come just from a read made after the server
    // went on.
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(cyclic[1]), 10.5, 20000);
    QVERIFY(TestDeviceManager::waitForState(*links[1].connection, StateConnected, 5000));
    // Both drivers must have stopped before this function ends and cleanup frees the devices and
    // tags they work on.
    for (Link &link : links)
        QVERIFY(link.driver->stop(true));
    m_second.stop();
}

// Makes a core application, whose event loop the waiting macros and qWait run, and needs no
// display.
QTEST_GUILESS_MAIN(tst_OPCUAAccessLink)
#include "tst_OPCUAAccessLink.moc"

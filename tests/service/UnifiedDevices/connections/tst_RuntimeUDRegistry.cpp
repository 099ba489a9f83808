/*
 * Checks how the registry turns connection records into protocol devices, links and polling
 * threads, how it answers lookups, and how it takes everything down again. Most tests send JSON
 * through ConnectionStand::parse and load, the old-record tests call createFromOldConfig, and the
 * damaged-file tests run ConnectFileReader on raw bytes. The stand also collects alarms, slave
 * setups and log lines, which the tests read back afterwards. Each test builds its own stand, so
 * the tests do not depend on each other; only the counters of live objects outlast a stand, and
 * they are therefore compared by difference.
 */
#include "CommConnection.h"
#include "CommDriver.h"
#include "ConnectionEntry.h"
#include "ConnectionStand.h"
#include "OldConnectCfg.h"
#include "StreamVersion.h"

#include <QRandomGenerator>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// Five connections that need only three links: records 1 to 3 share COM1, while Oven and Mixer
// each get their own Ethernet link. The physical record only sets up the port and is not counted
// as a connection. The two Ethernet time-outs, 800 and 2000, lie on either side of the 1500 ms
// minimum.
const char SharedAndEthernet[] = R"({
  "connections": { "version": 2, "records": [
    { "kind": "physical", "port": "COM1", "type": "SerialPort",
      "properties": [["baudRate", 19200], ["parity", "Even"]] },
    { "id": 1, "name": "Press 1", "port": "COM1", "driver": "MODBUS", "properties": [["stationNum", 1]] },
    { "id": 2, "name": "Press 2", "port": "COM1", "driver": "MODBUS", "properties": [["stationNum", 2]] },
    { "id": 3, "name": "Press 3", "port": "COM1", "driver": "MODBUS", "properties": [["stationNum", 3]] },
    { "id": 4, "name": "Oven", "port": "Ethernet", "driver": "MODBUS TCP/IP",
      "properties": [["IP_Address", "10.0.0.4"], ["Port", 1502], ["timeout", 800]] },
    { "id": 5, "name": "Mixer", "port": "Ethernet", "driver": "MODBUS TCP/IP",
      "properties": [["IP_Address", "10.0.0.5"], ["timeout", 2000]] }
  ] } })";

// Keeps the order of pollingThreads(), so a comparison with a list checks the order as well as the
// names.
QStringList threadNames(const RuntimeUDRegistry &registry)
{
    QStringList names;
    for (const CommDriver *thread : registry.pollingThreads())
        names << thread->objectName();
    return names;
}

} // namespace

class tst_RuntimeUDRegistry : public QObject
{
    Q_OBJECT

private slots:
    void serialPortSharedEthernetPerConnection();
    void stopAllConnectionsFreesEverythingOnce();
    void disabledConnectionRaisesAlarm();
    void reenableKeyRewritesEnablingKey();
    void serialSlaveTakesComConnection();
    void missingFactorySkipsProperties();
    void oldRecordDelays_data();
    void oldRecordDelays();
    void oldEthernetRecordRaisesTimeout();
    void lookupsFollowFileOrder();
    void unknownIdsInLookups();
    void connectionNamesFilledAtLoadOnly();
    void groupKeysStopAtCapacity();
    void errorCountersCountEveryBump();
    void truncatedFilesAreSurvived();
    void corruptFilesAreSurvived();
};

void tst_RuntimeUDRegistry::serialPortSharedEthernetPerConnection()
{
    ConnectionStand stand;
    QVERIFY(stand.load(ConnectionStand::parse(SharedAndEthernet)));
    RuntimeUDRegistry &r = *stand.registry;

    // One thread serves all three COM1 connections, and each Ethernet connection has its own
    // thread with a running number.
    QCOMPARE(threadNames(r), QStringList({ "CommDriveCOM1", "CommDriveEthernet1", "CommDriveEthernet2" }));
    UDRuntime::PhysicalDevice *com1 = r.sharedPhysicalDevice("COM1");
    QVERIFY(com1);
    QCOMPARE(com1->propertyValue("baudRate").toInt(), 19200);
    QCOMPARE(com1->propertyValue("parity").toString(), QStringLiteral("Even"));
    // Pointers are compared, so three equal but separate links on the same port would fail here.
    for (int id : { 1, 2, 3 }) {
        QVERIFY(r.connection(id));
        QCOMPARE(r.connection(id)->transport(), com1);
        QCOMPARE(r.connection(id)->driver(), r.pollingThread("COM1"));
    }
    UDRuntime::PhysicalDevice *oven = r.connection(4)->transport();
    UDRuntime::PhysicalDevice *mixer = r.connection(5)->transport();
    QVERIFY(oven && mixer && oven != mixer);
    QCOMPARE(oven->propertyValue("ip").toString(), QStringLiteral("10.0.0.4"));
    QCOMPARE(oven->propertyValue("port").toInt(), 1502);
    QCOMPARE(oven->propertyValue("DevType").toInt(), 2);
    QCOMPARE(oven->propertyValue("protocol_id").toInt(), 4);
    // The link keeps the configured time-out; the protocol waits at least 1500 ms on Ethernet.
    QCOMPARE(oven->propertyValue("timeout").toInt(), 800);
    // Oven's 800 is raised to 1500 for the protocol device only, while Mixer's 2000 is already
    // above the minimum and stays.
    QCOMPARE(r.protocolDevice(4)->propertyValue("timeout").toInt(), 1500);
    QCOMPARE(r.protocolDevice(5)->propertyValue("timeout").toInt(), 2000);
    QCOMPARE(r.connectionList().size(), 5);

    // The flag is set after loading, so it has to reach links that already exist, the shared
    // serial one as well as those on Ethernet.
    r.setMultiscreenMaster(true);
    QCOMPARE(com1->propertyValue("multiscreen_master").toInt(), 1);
    QCOMPARE(mixer->propertyValue("multiscreen_master").toInt(), 1);
}

void tst_RuntimeUDRegistry::stopAllConnectionsFreesEverythingOnce()
{
    // The counters are shared by all tests in the process, so only the change from this point says
    // anything about this stand.
    const int devicesBefore = CountedProtocolDevice::live;
    const int linksBefore = CountedPhysicalDevice::live;
    {
        ConnectionStand stand;
        QVERIFY(stand.load(ConnectionStand::parse(SharedAndEthernet)));
        // Five protocol devices stand against three links, because COM1 is counted once for its
        // three connections.
        QCOMPARE(CountedProtocolDevice::live - devicesBefore, 5);
        QCOMPARE(CountedPhysicalDevice::live - linksBefore, 3);
        stand.registry->startAllConnections();
        for (CommDriver *thread : stand.registry->pollingThreads())
            QVERIFY(thread->isRunning());
        // The name must be found before the stop; otherwise the -1 afterwards would not show that
        // stopping removed it.
        QCOMPARE(stand.registry->connectionId(QStringLiteral("Press 1")), 1);
        QVERIFY(stand.registry->stopAllConnections());
        // No name leads to a freed connection.
        QCOMPARE(stand.registry->connectionId(QStringLiteral("Press 1")), -1);
        QCOMPARE(CountedProtocolDevice::live - devicesBefore, 0);
        QCOMPARE(CountedPhysicalDevice::live - linksBefore, 0);
        QVERIFY(stand.registry->pollingThreads().isEmpty());
        QVERIFY(!stand.registry->connection(1));
        QVERIFY(!stand.registry->sharedPhysicalDevice("COM1"));
        // Entries stay.
        QCOMPARE(stand.registry->portKind(4), 4);
    }
    // Checked again once the stand is gone, so that its destruction neither leaves a device behind
    // nor frees one a second time.
    QCOMPARE(CountedProtocolDevice::live - devicesBefore, 0);
}

// A disabled record still gets its protocol device and its entry but no connection, and it raises
// one alarm. Record 8 has no "enabled" key and is connected, so a missing key counts as enabled.
void tst_RuntimeUDRegistry::disabledConnectionRaisesAlarm()
{
    ConnectionStand stand;
    QVERIFY(stand.load(ConnectionStand::parse(R"({ "connections": { "records": [
        { "id": 7, "name": "Boiler", "port": "Ethernet", "driver": "MODBUS TCP/IP",
          "properties": [["stationNum", 3]], "enabled": false },
        { "id": 8, "name": "Pump", "port": "Ethernet", "driver": "MODBUS TCP/IP" } ] } })")));
    QVERIFY(stand.registry->protocolDevice(7));
    QVERIFY(!stand.registry->connection(7));
    QVERIFY(stand.registry->connection(8));
    // The two name lookups differ on purpose here: connectionId() finds only real connections and
    // gives -1, while connectionIdByName() also finds the entry of a disabled one and gives 7.
    QCOMPARE(stand.registry->connectionId(QStringLiteral("Boiler")), -1);
    QCOMPARE(stand.registry->connectionIdByName(QStringLiteral("Boiler")), 7);
    QCOMPARE(stand.alarms.size(), 1);
    QCOMPARE(stand.alarms.at(0).id, 100022);
    QCOMPARE(stand.alarms.at(0).connectName, QStringLiteral("Boiler"));
    // The alarm text carries the connection name and, after the ## mark, the 3 from the record's
    // stationNum.
    QCOMPARE(stand.alarms.at(0).content, QStringLiteral("__#ARG#__Boiler##3"));
}

// With "reenable" set, the stored "enabled": false is overruled: the connection is made, no alarm
// is raised, and the key for id 7 is written back as true.
void tst_RuntimeUDRegistry::reenableKeyRewritesEnablingKey()
{
    ConnectionStand stand;
    QVERIFY(stand.load(ConnectionStand::parse(R"({ "connections": { "records": [
        { "id": 7, "name": "Boiler", "port": "Ethernet", "driver": "MODBUS TCP/IP",
          "enabled": false, "reenable": true } ] } })")));
    QVERIFY(stand.registry->connection(7));
    QVERIFY(stand.alarms.isEmpty());
    QCOMPARE(stand.iniValue(QStringLiteral("ConnectionsIdEnabled/7")).toBool(), true);
}

// When the ini marks COM2 as a slave port, its record goes to the slave host and no connection is
// made from it. The host receives both properties of the record, the station number and the baud
// rate.
void tst_RuntimeUDRegistry::serialSlaveTakesComConnection()
{
    ConnectionStand stand;
    QVERIFY(stand.load(ConnectionStand::parse(R"({
      "runtimeIni": { "connect/com2_slave": true },
      "connections": { "records": [
        { "id": 3, "name": "Panel slave", "port": "COM2", "driver": "MODBUS",
          "properties": [["stationNum", 5], ["baudRate", 38400]] },
        { "id": 4, "name": "After", "port": "COM1", "driver": "MODBUS", "properties": [["stationNum", 6]] } ] } })")));
    QCOMPARE(stand.slaves.setups.size(), 1);
    QCOMPARE(stand.slaves.setups.at(0).driver, QByteArray("Velantra MODBUS Slave"));
    QCOMPARE(stand.slaves.setups.at(0).port, QByteArray("COM2"));
    QCOMPARE(stand.slaves.setups.at(0).propertyCount, 2);
    QVERIFY(stand.slaves.setups.at(0).autoStart);
    QVERIFY(!stand.registry->connection(3));
    // The record after it is read from the right place.
    QCOMPARE(stand.registry->protocolDevice(4)->propertyValue("stationNum").toInt(), 6);

    UD::OldConnectCfg cfg;
    // For the slave record the call returns 1, the zero-based number of COM2, and has that port
    // reconfigured with the given settings. Record 4 is an ordinary connection and gives 0.
    QCOMPARE(stand.registry->serialSlavePort(3, cfg), 1);
    QCOMPARE(stand.slaves.reconfiguredPorts, QVector<int>({ 1 }));
    QCOMPARE(stand.registry->serialSlavePort(4, cfg), 0);
}

// Records follow one another in a stream, so the properties of a record without a driver must
// still be read past. If they were left in place, record 2 would be read from the middle of them
// and lose its station number 4. The failed record keeps its entry but has no connection.
void tst_RuntimeUDRegistry::missingFactorySkipsProperties()
{
    ConnectionStand stand;
    QVERIFY(stand.load(ConnectionStand::parse(R"({ "connections": { "records": [
        { "id": 1, "name": "Odd", "port": "Ethernet", "driver": "No such driver",
          "properties": [["stationNum", 1], ["IP_Address", "1.2.3.4"]] },
        { "id": 2, "name": "Even", "port": "Ethernet", "driver": "MODBUS TCP/IP", "properties": [["stationNum", 4]] } ] } })")));
    QVERIFY(!stand.registry->connection(1));
    QVERIFY(stand.registry->entry(1));
    QCOMPARE(stand.registry->protocolDevice(2)->propertyValue("stationNum").toInt(), 4);
    QVERIFY(stand.manager.logLines().contains(QStringLiteral("1 can not create communication device:No such driver")));
}

// The last two columns are expected results, not input. Every row starts from the delays 11 and 7
// set in oldRecordDelays(); where the delay is computed, it replaces the 11 and is also added to
// the 7.
void tst_RuntimeUDRegistry::oldRecordDelays_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("commType");
    QTest::addColumn<int>("commDelay");
    QTest::addColumn<int>("responseDelay");
    // 9600 baud, 9 bits a character: 3.5 characters take 3 ms.
    QTest::newRow("link driver, 8x") << 9600 << 0 << 9 << 24 << 24 + 7;
    // Three times the 3 ms gives 9, and the response delay becomes 9 + 7 = 16.
    QTest::newRow("modbus, 3x") << 9600 << 0 << 1 << 9 << 9 + 7;
    // At 115200 baud 3.5 characters last about 0.3 ms, which would round down to 0. The minimum of
    // 1 ms times three gives 3.
    QTest::newRow("fast line, at least 1 ms") << 115200 << 2 << 1 << 3 << 3 + 7;
    // For this type nothing is computed: the configured 11 and 7 come through unchanged.
    QTest::newRow("G1m keeps its own") << 9600 << 0 << 2 << 11 << 7;
}

void tst_RuntimeUDRegistry::oldRecordDelays()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, commType);
    QFETCH(int, commDelay);
    QFETCH(int, responseDelay);
    ConnectionStand stand;
    UD::OldConnectCfg cfg;
    cfg.id = 12;
    cfg.name = QStringLiteral("Old");
    // In a serial record this small number selects the port, and 1 leads to COM1. The same field
    // holds an IPv4 address in oldEthernetRecordRaisesTimeout().
    cfg.port = 1;
    cfg.baudOrTcpPort = quint32(baud);
    cfg.parity = quint8(parity);
    cfg.dataBits = 8;
    cfg.stopBits = 1;
    cfg.commType = quint16(commType);
    cfg.station = 4;
    cfg.timeout = 300;
    // The two delays differ, so a mix-up of the fields would show in the results.
    cfg.commDelay = 11;
    cfg.responseDelay = 7;
    cfg.readCount = 32;
    // Line mode 2 has to come out as "RS422" on the link.
    cfg.lineMode = 2;
    QVERIFY(stand.registry->createFromOldConfig(cfg));
    UDRuntime::CommunicationDevice *device = stand.registry->protocolDevice(12);
    QVERIFY(device);
    QCOMPARE(device->propertyValue("commDelay").toInt(), commDelay);
    QCOMPARE(device->propertyValue("responseDelay").toInt(), responseDelay);
    QCOMPARE(device->propertyValue("stationNum").toInt(), 4);
    QCOMPARE(device->propertyValue("readCount").toInt(), 32);
    UDRuntime::PhysicalDevice *com1 = stand.registry->sharedPhysicalDevice("COM1");
    QVERIFY(com1);
    QCOMPARE(device->physicalDevice(), com1);
    QCOMPARE(com1->propertyValue("baudRate").toInt(), baud);
    QCOMPARE(com1->propertyValue("mode").toString(), QStringLiteral("RS422"));
    QCOMPARE(stand.registry->pollingThreads().at(0)->objectName(), QStringLiteral("CommDriveCOM1"));
}

void tst_RuntimeUDRegistry::oldEthernetRecordRaisesTimeout()
{
    ConnectionStand stand;
    UD::OldConnectCfg cfg;
    cfg.id = 3;
    cfg.name = QStringLiteral("Old TCP");
    cfg.port = (192u << 24) | (168u << 16) | (1u << 8) | 20u;
    cfg.baudOrTcpPort = 1502;
    cfg.commType = 4;
    cfg.timeout = 1000;
    cfg.commDelay = 0;
    QVERIFY(stand.registry->createFromOldConfig(cfg));
    UDRuntime::CommunicationDevice *device = stand.registry->protocolDevice(3);
    // The configured 1000 is raised to the Ethernet minimum of 1500, and the delay of 0 becomes 5.
    QCOMPARE(device->propertyValue("timeout").toInt(), 1500);
    QCOMPARE(device->propertyValue("commDelay").toInt(), 5);
    UDRuntime::PhysicalDevice *link = device->physicalDevice();
    QVERIFY(link);
    QCOMPARE(link->propertyValue("ip").toString(), QStringLiteral("192.168.1.20"));
    QCOMPARE(link->propertyValue("port").toInt(), 1502);
    QCOMPARE(link->propertyValue("DevType").toInt(), 2);
    // An old record names no driver; the name follows from commType 4, which can still be read
    // back from the entry.
    QCOMPARE(stand.registry->entry(3)->driver(), QByteArray("MODBUS TCP/IP"));
    QCOMPARE(stand.registry->oldCommType(3), 4);
}

void tst_RuntimeUDRegistry::lookupsFollowFileOrder()
{
    ConnectionStand stand;
    QByteArray records;
    QString json = QStringLiteral(R"({ "connections": { "records": [)");
    // Enough entries that a hash would not keep them in this order.
    const QList<int> ids = { 40, 3, 17, 99, 8, 61, 25 };
    for (int i = 0; i < ids.size(); ++i)
        json += QStringLiteral(R"(%1{ "id": %2, "name": "%3", "port": "%4", "driver": "MODBUS TCP/IP" })")
                    .arg(i ? "," : "")
                    .arg(ids.at(i))
                    .arg(i % 2 ? QStringLiteral("Twin") : QStringLiteral("Unit %1").arg(i))
                    .arg(i < 2 ? QStringLiteral("COM3") : QStringLiteral("Ethernet"));
    json += QStringLiteral("] } }");
    QVERIFY(stand.load(QJsonDocument::fromJson(json.toUtf8()).object()));
    QCOMPARE(stand.registry->connectionIdByName(QStringLiteral("Twin")), 3);
    QCOMPARE(stand.registry->connectionId(QStringLiteral("Twin")), 3);
    // 17 is the first Ethernet entry in the file although 8 is a lower id, and on COM3 40 comes
    // before 3 for the same reason.
    QCOMPARE(stand.registry->firstConnectionOnPort(QStringLiteral("Ethernet")), 17);
    QCOMPARE(stand.registry->firstConnectionOnPort(QStringLiteral("COM3")), 40);
    QList<int> ethernet;
    for (const ConnectionEntry *e : stand.registry->entriesOfPortKind(4))
        ethernet << e->id();
    // Leaving out the two COM3 entries gives 17, 99, 8, 61, 25, in exactly the order of the file.
    QCOMPARE(ethernet, ids.mid(2));
}

// Nothing is loaded, so each lookup has to return its own "not found" value: null, false, an empty
// result, -1, port kind 5 or 0xFFFF. Callers have to test for the right one, as they are not all
// alike.
void tst_RuntimeUDRegistry::unknownIdsInLookups()
{
    ConnectionStand stand;
    RuntimeUDRegistry &r = *stand.registry;
    QByteArray driver, port;
    QVERIFY(!r.connection(42));
    QCOMPARE(r.connectionId(QStringLiteral("nobody")), -1);
    QCOMPARE(r.connectionIdByName(QStringLiteral("nobody")), -1);
    QCOMPARE(r.portKind(42), 5);
    QVERIFY(r.entriesOfPortKind(5).isEmpty());
    QCOMPARE(r.oldCommType(42), 0xFFFF);
    QVERIFY(!r.driverAndPort(42, driver, port));
    QVERIFY(r.portName(42).isEmpty());
    QCOMPARE(r.firstConnectionOnPort(QStringLiteral("COM1")), -1);
    QVERIFY(!r.sharedPhysicalDevice("COM1"));
}

void tst_RuntimeUDRegistry::connectionNamesFilledAtLoadOnly()
{
    ConnectionStand stand;
    // Asked for before the connection exists: the miss must not stick.
    QCOMPARE(stand.registry->connectionId(QStringLiteral("Late")), -1);
    QVERIFY(stand.load(ConnectionStand::parse(R"({ "connections": { "records": [
        { "id": 9, "name": "Late", "port": "Ethernet", "driver": "MODBUS TCP/IP" } ] } })")));
    // Loading is finished before the first reader starts. From then on eight threads mix hits and
    // misses, so a lookup that changed shared state on a miss could break the others.
    std::vector<std::thread> readers;
    // The threads only count mismatches, and the check is made in the test thread, because a
    // failing QCOMPARE inside a lambda would merely return from that lambda.
    std::atomic<int> wrong{ 0 };
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&stand, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                if (stand.registry->connectionId(QStringLiteral("Late")) != 9)
                    ++wrong;
                if (stand.registry->connectionId(QStringLiteral("Miss %1").arg(t)) != -1)
                    ++wrong;
            }
        });
    }
    // The readers hold references to the stand and the counter, so all of them must be joined
    // before either is read or destroyed.
    for (std::thread &reader : readers)
        reader.join();
    QCOMPARE(wrong.load(), 0);
}

void tst_RuntimeUDRegistry::groupKeysStopAtCapacity()
{
    ConnectionStand stand;
    RuntimeUDRegistry &r = *stand.registry;
    QVector<int> keys;
    // 7919 and 100003 have no common factor, so the keys are all different as long as the capacity
    // is not above 100003. They run from -50000 to 50002, for example -42081 for i = 1, and so
    // include negative keys but not 123456.
    for (int i = 0; i < RuntimeUDRegistry::MaxGroupKeys; ++i)
        keys << (i * 7919) % 100003 - 50000;
    // The order changes with every run, so keys arrive unsorted and each insertion may land
    // anywhere among the earlier ones.
    std::shuffle(keys.begin(), keys.end(), *QRandomGenerator::global());
    for (int key : keys)
        QVERIFY(r.addKnownGroupKey(key));
    // A key that is already known gives false, just as a refused one does. The loop that follows
    // checks that this changed nothing for the stored keys.
    QVERIFY(!r.addKnownGroupKey(keys.first()));
    for (int key : keys)
        QVERIFY(r.isKnownGroupKey(key));
    // The table is full, so a new key is refused, stays unknown and leaves a line in the log.
    QVERIFY(!r.addKnownGroupKey(123456));
    QVERIFY(!r.isKnownGroupKey(123456));
    bool logged = false;
    for (const QString &line : stand.manager.logLines())
        logged = logged || line.contains(QStringLiteral("page group 123456 refused"));
    QVERIFY(logged);
}

// Eight threads with 5000 bumps each must give exactly 40000; a smaller sum means that increments
// were lost. No connection is loaded, so the counters work without one.
void tst_RuntimeUDRegistry::errorCountersCountEveryBump()
{
    ConnectionStand stand;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&stand] {
            for (int i = 0; i < 5000; ++i)
                stand.registry->incrementErrorCounter("COM2");
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(stand.registry->portErrorCount(1), 40000);
    // The call returns the new count, and each port counts for itself, so Ethernet and COM4 both
    // start at 1 in spite of the 40000 on COM2. Ports are numbered from zero: COM2 is 1 and COM4
    // is 3.
    QCOMPARE(stand.registry->incrementErrorCounter("Ethernet"), 1);
    QCOMPARE(stand.registry->incrementErrorCounter("COM4"), 1);
    QCOMPARE(stand.registry->portErrorCount(3), 1);
    stand.registry->resetPortErrorCounts();
    QCOMPARE(stand.registry->portErrorCount(1), 0);
}

void tst_RuntimeUDRegistry::truncatedFilesAreSurvived()
{
    ConnectionStand stand;
    const QByteArray full = stand.project(ConnectionStand::parse(SharedAndEthernet));
    QVERIFY(full.size() > 100);
    int refused = 0;
    // The cuts start with an empty file and grow by five bytes. Some of them may still load, so
    // the test asks only that at least one is refused and that no load yields more than five
    // connections.
    for (int cut = 0; cut < full.size(); cut += 5) {
        ConnectFileReader reader(full.left(cut));
        if (!reader.loadInto(*stand.registry, &stand.slaves))
            ++refused;
        QVERIFY(stand.registry->connectionList().size() <= 5);
        // Removes whatever a partly read file has left behind, so the next round starts without
        // connections.
        stand.registry->stopAllConnections();
    }
    QVERIFY(refused > 0);
    // After all the failed loads the same registry must still take the complete file.
    ConnectFileReader whole(full);
    QVERIFY(whole.loadInto(*stand.registry, &stand.slaves));
    QCOMPARE(stand.registry->connectionList().size(), 5);
}

void tst_RuntimeUDRegistry::corruptFilesAreSurvived()
{
    ConnectionStand stand;
    const QByteArray full = stand.project(ConnectionStand::parse(SharedAndEthernet));
    // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = full;
        for (int flips = 0; flips < 4; ++flips)
            bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        ConnectFileReader reader(bytes);
        // The result is not checked, since a changed byte may fall inside a value and leave a file
        // that still loads. What counts is that loading returns and the registry can be stopped
        // afterwards.
        reader.loadInto(*stand.registry, &stand.slaves);
        stand.registry->stopAllConnections();
    }
    // A property count far beyond the data.
    QByteArray huge;
    QDataStream out(&huge, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The record claims 2147483647 properties, but a single name and value follow. The reader has
    // to stop at the end of the data and report corruption instead of trusting the count. The
    // explicit types fix the width of each field in the stream.
    out << qint32(0) << qint32(2) << qint8(2) << qint32(1) << true << QByteArray("X") << QByteArray("Ethernet")
        << QByteArray("MODBUS TCP/IP") << QByteArray() << qint32(0x7FFFFFFF) << QByteArray("stationNum") << QVariant(1);
    ConnectFileReader reader(huge);
    QVERIFY(!reader.loadInto(*stand.registry, &stand.slaves));
    QVERIFY(reader.isCorrupt());
}

QTEST_GUILESS_MAIN(tst_RuntimeUDRegistry)
#include "tst_RuntimeUDRegistry.moc"

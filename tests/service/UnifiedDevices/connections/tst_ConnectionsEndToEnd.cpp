/*
 * Runs real connections against Modbus servers, one over a pseudo-terminal pair and one over TCP
 * on the local machine. initTestCase() starts the servers, builds a project, loads its connection
 * file and an older-format one into the registry, creates three tags and starts polling. The tests
 * then go through CommInterFace and wait for the outcome in the tags or in the server's registers,
 * because the exchange happens on polling threads. All tests share this one setup, so their order
 * matters: values, stations and addresses changed by one are met by the next.
 */
#include "ComPortInfo.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "CommInterFace.h"
#include "CommunicationDevice.h"
#include "ConnectFileReader.h"
#include "ConnectFileWriter.h"
#include "HMIMetaInfo.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "PtyPair.h"
#include "ReadInfo.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "TagDefinition.h"
#include "TagNode.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QResource>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// The first three are in the project's description; OldTcpId comes from a separate file in the
// older format.
constexpr int RtuId = 1;
constexpr int TcpId = 2;
constexpr int DisabledId = 3;
constexpr int OldTcpId = 4;
// Upper limit for one wait, in milliseconds. A wait ends as soon as its condition holds.
constexpr int WaitMs = 8000;

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

quint16 wordOf(const UDRuntime::TagNode *tag)
{
    const QByteArray bytes = tag->readDataCopy();   // the polling thread may be writing it
    // Returns 0 while fewer than two bytes are there, so a waiting test simply tries again. The
    // low byte comes first.
    return bytes.size() >= 2 ? qFromLittleEndian<quint16>(bytes.constData()) : 0;
}

bool isSettledOk(const UDRuntime::TagNode *tag)
{
    return tag->readError == UDRuntime::Error();
}

bool isSettledFailed(const UDRuntime::TagNode *tag)
{
    const UDRuntime::Error error = tag->readError;
    // Error(1, 4) does not count as a failure, so a wait goes on while a tag holds it. A tag is
    // thus in one of three states: fine, failed or still open.
    return error.kind != 0 && error != UDRuntime::Error(1, 4);
}

} // namespace

class tst_ConnectionsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void projectCreatesConnectionsAndThreads();
    // Expects the values the servers were started with, so it has to run before the tests that set
    // registers.
    void readsAndWritesOnBothLinks();
    void pageActivationPolls();
    void stationChangeTakesEffect();
    void ipChangeTakesEffect();
    void serialParametersChange();
    // Stays last: Qt Test runs the slots in the order of declaration, and this one leaves no
    // connection behind.
    void stopEndsThreadsWhilePeersHang();

private:
    static void collect(void *self, const TagUpdateInfo *info);
    UDRuntime::TagNode *makeTag(int id, int connectionId, int address, qint64 cycleMs);
    QJsonObject description() const;
    bool read(UDRuntime::TagNode *tag);
    // Reads until a read succeeds (a link may need a failed attempt to reconnect).
    bool readSucceeds(UDRuntime::TagNode *tag);

    PanelRootDir m_root;
    PtyPair m_pty;
    ModbusTestServer m_rtu;
    ModbusTestServer m_tcp;
    QTemporaryDir m_project;
    RuntimeUDManager *m_manager = nullptr;
    RuntimeUDRegistry *m_registry = nullptr;
    CommInterFace *m_face = nullptr;
    QMutex m_lock;
    QVector<TagUpdateInfo> m_updates;
    QStringList m_alarms;
    UDRuntime::TagNode *m_rtuTag = nullptr;
    UDRuntime::TagNode *m_tcpTag = nullptr;
    UDRuntime::TagNode *m_oldTag = nullptr;
};

// A static function, as the manager takes a plain callback; the test object travels along as self.
// The update is copied under the lock because the pointer belongs to the caller.
void tst_ConnectionsEndToEnd::collect(void *self, const TagUpdateInfo *info)
{
    auto *test = static_cast<tst_ConnectionsEndToEnd *>(self);
    QMutexLocker lock(&test->m_lock);
    test->m_updates.append(*info);
}

QJsonObject tst_ConnectionsEndToEnd::description() const
{
    // The port is asked from the running server, so the TCP server must be started before this is
    // called. The enabled and the disabled TCP connection share these properties.
    const QJsonArray tcpProperties{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                    pair("Port", m_tcp.tcpPort()), pair("timeout", 400), pair("resendCounts", 1) };
    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 300) } } },
        QJsonObject{ { "id", RtuId }, { "name", "RTU PLC" }, { "port", "COM1" }, { "driver", "MODBUS" },
                     { "properties", QJsonArray{ pair("stationNum", 1), pair("timeout", 300), pair("resendCounts", 1),
                                                 pair("readCount", 32), pair("writeCount", 32) } } },
        QJsonObject{ { "id", TcpId }, { "name", "TCP PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", tcpProperties } },
        QJsonObject{ { "id", DisabledId }, { "name", "Spare" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", tcpProperties }, { "enabled", false } },
    };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
}

UDRuntime::TagNode *tst_ConnectionsEndToEnd::makeTag(int id, int connectionId, int address, qint64 cycleMs)
{
    TagDefinition def;
    def.tagId = id;
    def.dataType = TagType_UInt16;
    def.connectionId = connectionId;
    def.byteLength = 2;
    def.cycleTime = cycleMs;
    def.name = QStringLiteral("tag%1").arg(id);
    // Register 10 gives the address text "36#10#-1".
    def.addressText = QStringLiteral("36#%1#-1").arg(address);   // holding register
    return m_registry->createTagNode(def);
}

bool tst_ConnectionsEndToEnd::read(UDRuntime::TagNode *tag)
{
    ReadInfo info;
    info.op = CmdOP_OnceRead;
    // A return of 0 means that the read was accepted, not that it is done; the result shows up
    // later in the tag's readError.
    return m_face->readTag(tag, info) == 0;
}

bool tst_ConnectionsEndToEnd::readSucceeds(UDRuntime::TagNode *tag)
{
    QElapsedTimer clock;
    clock.start();
    // Each round issues a new read and waits for it to settle, either way. A round begun just
    // before the limit may wait another WaitMs, so the worst case is about twice that time.
    while (clock.elapsed() < WaitMs) {
        if (read(tag) && QTest::qWaitFor([tag] { return isSettledOk(tag) || isSettledFailed(tag); }, WaitMs)
            && isSettledOk(tag))
            return true;
        QTest::qWait(50);
    }
    return false;
}

void tst_ConnectionsEndToEnd::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    // COM1 is reached through this device path under the panel's root folder. The panel holds one
    // end of the pair and the RTU server answers on the other, so both must exist before polling
    // starts.
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    QVERIFY2(m_rtu.startRtu(m_pty.second(), 115200, 'N', 1,
                            { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, { 111 }) }),
             qPrintable(m_rtu.errorString()));
    // Two neighbouring registers: the newer TCP connection reads 20 and the older one reads 21,
    // which shows that each gets its own value from the same server.
    QVERIFY2(m_tcp.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20, { 333, 334 }) }),
             qPrintable(m_tcp.errorString()));

    HMIMetaInfo::setProjectPath(m_project.path());
    QString error;
    QVERIFY2(ProjectBuilder().build(description(), m_project.path(), &error), qPrintable(error));

    // Every update of the manager goes to collect() with this test as its first argument.
    m_manager = createRuntimeUDManager(m_project.path(), &collect, this, qEnvironmentVariable("PANEL_TEST_BIN"));
    QVERIFY(m_manager);
    m_registry = m_manager->registry();
    m_face = m_manager->commInterFace();
    // Installed before the connection file is loaded, since the disabled connection raises its
    // alarm during loading.
    m_registry->setSystemAlarmHandler([this](int id, const QString &name, const QString &content) {
        m_alarms << QStringLiteral("%1|%2|%3").arg(id).arg(name, content);
    });

    const QString bin = m_project.filePath(QStringLiteral("runtime.bin"));
    QVERIFY(QResource::registerResource(bin));
    QByteArray bytes;
    {
        // Read in a scope of its own, so the file is closed before the resource is unregistered;
        // an open file would still refer to it.
        QFile file(QStringLiteral(":/connect.dat"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QResource::unregisterResource(bin);
    ConnectFileReader reader(bytes);
    QVERIFY(reader.loadInto(*m_registry, nullptr));

    // A connection of the older fixed-layout format.
    const QJsonObject old{ { "version", 1 },
                           { "records", QJsonArray{ QJsonObject{ { "id", OldTcpId }, { "name", "Old TCP" },
                                                                 { "port", "127.0.0.1" }, { "tcpPort", m_tcp.tcpPort() },
                                                                 { "commType", 4 }, { "timeout", 400 } } } } };
    // Loaded into the same registry after the first file, so connections of both formats run side
    // by side.
    QByteArray oldBytes;
    QVERIFY2(ConnectFileWriter::build(old, oldBytes, &error), qPrintable(error));
    ConnectFileReader oldReader(oldBytes);
    QVERIFY(oldReader.loadInto(*m_registry, nullptr));

    // Tags are created once their connections are known, and polling starts after that.
    m_rtuTag = makeTag(101, RtuId, 10, 100);
    m_tcpTag = makeTag(102, TcpId, 20, 100);
    m_oldTag = makeTag(103, OldTcpId, 21, 100);
    m_face->startAllConnections();
}

void tst_ConnectionsEndToEnd::cleanupTestCase()
{
    // Still null when initTestCase() ended early. Polling is stopped before the manager, from
    // which the registry and the interface came, is deleted.
    if (m_face)
        m_face->stopAllConnections();
    delete m_manager;
    HMIMetaInfo::setProjectPath(QString());
}

void tst_ConnectionsEndToEnd::projectCreatesConnectionsAndThreads()
{
    QStringList names;
    for (const CommDriver *thread : m_registry->pollingThreads())
        names << thread->objectName();
    // One thread for the serial port and three for the Ethernet records, the disabled one counted
    // in.
    QCOMPARE(names, QStringList({ "CommDriveCOM1", "CommDriveEthernet1", "CommDriveEthernet2", "CommDriveEthernet3" }));
    QVERIFY(m_registry->connection(RtuId));
    QVERIFY(m_registry->connection(TcpId));
    QVERIFY(m_registry->connection(OldTcpId));
    // The disabled connection has a protocol device but no connection object, and it accounts for
    // the single alarm below.
    QVERIFY(!m_registry->connection(DisabledId));
    QVERIFY(m_registry->protocolDevice(DisabledId));
    // The connection does not open a transport of its own; it uses the one the registry keeps for
    // COM1.
    QCOMPARE(m_registry->connection(RtuId)->transport(), m_registry->sharedPhysicalDevice("COM1"));
    QCOMPARE(m_alarms, QStringList({ "100022|Spare|__#ARG#__Spare##1" }));
    QCOMPARE(m_face->connectionId(QStringLiteral("Old TCP")), OldTcpId);
    // The older file gave a timeout of 400, yet the device must end up with 1500.
    QCOMPARE(m_registry->protocolDevice(OldTcpId)->propertyValue("timeout").toInt(), 1500);
}

void tst_ConnectionsEndToEnd::readsAndWritesOnBothLinks()
{
    QVERIFY(read(m_rtuTag));
    QVERIFY(read(m_tcpTag));
    QVERIFY(read(m_oldTag));
    QTRY_VERIFY_WITH_TIMEOUT(isSettledOk(m_rtuTag) && wordOf(m_rtuTag) == 111, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isSettledOk(m_tcpTag) && wordOf(m_tcpTag) == 333, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isSettledOk(m_oldTag) && wordOf(m_oldTag) == 334, WaitMs);

    // Low byte first: 0x01BC is 444, and 0x024D below is 589. Both are checked in the server's
    // register, so the bytes must have been put into the right order on the way.
    const char tcpValue[2] = { char(0xBC), 0x01 };   // 444
    QCOMPARE(m_face->writeTag(m_tcpTag, tcpValue, 2, WriteInfo()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_tcp.values(ModbusTestServer::HoldingRegisters, 20, 1), QVector<quint16>({ 444 }), WaitMs);
    const char rtuValue[2] = { 0x4D, 0x02 };   // 589
    QCOMPARE(m_face->writeTag(m_rtuTag, rtuValue, 2, WriteInfo()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rtu.values(ModbusTestServer::HoldingRegisters, 10, 1), QVector<quint16>({ 589 }), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_rtuTag->writeError, UDRuntime::Error(), WaitMs);
}

void tst_ConnectionsEndToEnd::pageActivationPolls()
{
    QVector<UDRuntime::TagNode *> page{ m_rtuTag, m_tcpTag };
    // The page number 5 ties together this call, the deactivation and the later activation without
    // a list.
    QCOMPARE(m_face->activateTags(5, &page, true, false), 0);
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 700 }));
    QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, 20, { 701 }));
    QTRY_COMPARE_WITH_TIMEOUT(wordOf(m_rtuTag), quint16(700), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(wordOf(m_tcpTag), quint16(701), WaitMs);

    m_face->deactivateTags(5, false);
    // Let a cycle that was already running finish, then nothing more is read.
    QTest::qWait(400);
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 800 }));
    // With a cycle time of 100 the tag would have been polled several times by now, so an
    // unchanged 700 shows that polling really ended.
    QTest::qWait(600);
    QCOMPARE(wordOf(m_rtuTag), quint16(700));

    // A null list activates the page with the tags it was given before; the 800 set in the
    // meantime then arrives.
    QCOMPARE(m_face->activateTags(5, nullptr, true, false), 0);
    QTRY_COMPARE_WITH_TIMEOUT(wordOf(m_rtuTag), quint16(800), WaitMs);
    m_face->deactivateTags(5, false);
}

void tst_ConnectionsEndToEnd::stationChangeTakesEffect()
{
    // Station 7 is expected to bring a failed read. Going back to 1 must heal the link without
    // restarting the connection.
    m_face->setStationNumber(RtuId, 7);
    QVERIFY(read(m_rtuTag));
    QTRY_VERIFY_WITH_TIMEOUT(isSettledFailed(m_rtuTag), WaitMs);
    m_face->setStationNumber(RtuId, 1);
    QVERIFY(readSucceeds(m_rtuTag));
}

void tst_ConnectionsEndToEnd::ipChangeTakesEffect()
{
    // The server listens on 127.0.0.1 only.
    m_face->setIpAddress(TcpId, QStringLiteral("127.0.0.3"));
    // The new address is taken over on another thread, so the test waits until it is reported.
    QTRY_COMPARE_WITH_TIMEOUT(m_face->ipAddress(TcpId), QStringLiteral("127.0.0.3"), WaitMs);
    // Repeats the request until one is accepted, and only then waits for that read to fail.
    QTRY_VERIFY_WITH_TIMEOUT(read(m_tcpTag), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isSettledFailed(m_tcpTag), WaitMs);
    m_face->setIpAddress(TcpId, QStringLiteral("127.0.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_face->ipAddress(TcpId), QStringLiteral("127.0.0.1"), WaitMs);
    // Goes through readSucceeds() because the first attempts after the change may still fail while
    // the link is set up again.
    QVERIFY(readSucceeds(m_tcpTag));
}

void tst_ConnectionsEndToEnd::serialParametersChange()
{
    // Baud rate, data bits, parity and stop bits, in this order; the last two are checked below.
    // The baud rate differs from the project's 115200, so it shows when the change has arrived.
    m_face->setComParameters(RtuId, 57600, 8, 2, 1);
    ComPortInfo info;
    QTRY_VERIFY_WITH_TIMEOUT(m_face->comPortConfig(1, &info) && info.baudRate == 57600, WaitMs);
    QCOMPARE(int(info.parity), 2);
    QCOMPARE(int(info.stopBits), 1);
    // A pseudo-terminal carries any speed: the line still answers.
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 901 }));
    QVERIFY(readSucceeds(m_rtuTag));
    QCOMPARE(wordOf(m_rtuTag), quint16(901));
}

void tst_ConnectionsEndToEnd::stopEndsThreadsWhilePeersHang()
{
    QVector<UDRuntime::TagNode *> page{ m_rtuTag, m_tcpTag, m_oldTag };
    QCOMPARE(m_face->activateTags(6, &page, true, false), 0);
    // The servers stay connected but stop answering, which leaves the polling threads waiting for
    // a reply.
    QVERIFY(m_rtu.mute());
    QVERIFY(m_tcp.mute());
    QTest::qWait(300);   // every thread is now inside an exchange that gets no answer
    // Must return although no reply comes, and with the threads ended: the list of polling threads
    // is checked at once, without waiting.
    m_face->stopAllConnections();
    QVERIFY(m_registry->pollingThreads().isEmpty());
    QVERIFY(!m_registry->connection(RtuId));
    QVERIFY(!m_registry->sharedPhysicalDevice("COM1"));
    // The port kind can still be asked after the connections and the shared transport are gone.
    QCOMPARE(m_registry->portKind(TcpId), 4);
}

QTEST_GUILESS_MAIN(tst_ConnectionsEndToEnd)
#include "tst_ConnectionsEndToEnd.moc"

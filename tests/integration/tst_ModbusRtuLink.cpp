// The whole serial road of the panel against an independent Modbus slave: a
// polling thread (CommDriver) runs a connection (CommConnection) whose
// protocol device (ProtocolModbusRtu) talks through the serial transport
// (ComPhyDevice, port "COM1") to one end of a socat pty pair; the libmodbus
// slave serves the other end.
#include "CommConnection.h"
#include "CommDriver.h"
#include "ComPhyDevice.h"
#include "ErrorToString.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "PolledTag.h"
#include "ProtocolModbusRtu.h"
#include "PtyPair.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QtTest>

#include <memory>
#include <vector>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Handed to each tag and to the protocol device, and expected back as the connectionId of the
// status reports.
constexpr int ConnectionId = 1;
constexpr int GroupKey = 7;
// Polling period given to each tag; the test for unchanged values derives its quiet time from it,
// 10 * 50 = 500 ms.
constexpr int CycleMs = 50;
// Upper limit for one wait. The waits end as soon as their condition holds, so a large value costs
// time only when a test fails.
constexpr int WaitMs = 5000;

// Modbus areas of the RTU driver.
enum Area { Coils = 32, DiscreteInputs = 33, InputRegisters = 35, HoldingRegisters = 36 };

// Compared with connectionState() through int casts, because QCOMPARE wants the same type on both
// sides.
enum ConnectionState { StateError = 2, StateConnected = 3 };

// Takes ints so that a value above 0x7F can stand in the braces; a list of char would reject 0xBE
// as narrowing. Each value is cut to one byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// The tests share one running link, and Qt Test calls the slots in the order of their declaration.
// That order matters: changedValueIsNotified overwrites register 10, whose preset
// readsArriveWithChangeNotifications still expects, and unchangedValuesAreNotNotifiedAgain needs a
// first update to have been recorded.
class tst_ModbusRtuLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsArriveWithChangeNotifications_data();
    void readsArriveWithChangeNotifications();
    void unchangedValuesAreNotNotifiedAgain();
    void changedValueIsNotified();
    void writesReachTheServer_data();
    void writesReachTheServer();
    void bitInWordWriteKeepsTheOtherBits();
    void silentServerIsReportedOnceAndRecovers();

private:
    // A bitOffset of -1 stands for a tag that is not a bit inside a word; coils and discrete
    // inputs use it too, since they are addressed directly.
    TagNode* addTag(int id, int area, int address, TagDataType type, int count, int bitOffset = -1);
    TagNode* tag(int id) const;
    bool write(TagNode* tag, const QByteArray& data);
    int updatesOf(int tagId) const;

    std::unique_ptr<PanelRootDir> m_root;
    PtyPair m_pty;
    ModbusTestServer m_server;
    std::unique_ptr<TestDeviceManager> m_manager;
    std::unique_ptr<ComPhyDevice> m_transport;
    std::unique_ptr<ProtocolModbusRtu> m_device;
    std::unique_ptr<CommDriver> m_driver;
    std::unique_ptr<CommConnection> m_connection;
    // Owns the nodes. The manager and the cyclic list hold plain pointers, which stay valid while
    // the vector grows because only the unique_ptrs move, not the nodes.
    std::vector<std::unique_ptr<TagNode>> m_tags;
};

// Tag ids: 1.. cyclic reads, 20.. write targets.
enum TagId {
    HoldingWord = 1,
    HoldingDword,
    InputWord,
    CoilOn,
    CoilOff,
    DiscreteOn,
    DiscreteOff,
    BitInWordRead,
    HoldingWrite = 20,
    CoilWrite,
    BitInWordWrite
};

// The node is owned by m_tags, and the returned pointer is borrowed. Calls belong before the
// driver starts, as initTestCase does it, so that the polling thread meets a complete set of tags.
TagNode* tst_ModbusRtuLink::addTag(int id, int area, int address, TagDataType type, int count, int bitOffset)
{
    m_tags.push_back(makePolledTag(id, ConnectionId, area, address, type, count, bitOffset, CycleMs));
    m_manager->addTag(m_tags.back().get());
    return m_tags.back().get();
}

TagNode* tst_ModbusRtuLink::tag(int id) const
{
    return m_manager->tagNode(id);
}

// The count grows over the whole run, so a test takes it before its action and compares the
// difference afterwards.
int tst_ModbusRtuLink::updatesOf(int tagId) const
{
    return m_manager->tagUpdates(tagId).size();
}

// The result is no proof that the slave has the value: callers go on to wait for the write error
// to clear or for the register to change.
bool tst_ModbusRtuLink::write(TagNode* t, const QByteArray& data)
{
    return writePolledTag(*m_connection, t, data);
}

// Builds the road from the outside in: pty pair, slave, transport, protocol device, driver and
// connection, then tags. The polling thread starts last, when everything it reaches through plain
// pointers exists.
void tst_ModbusRtuLink::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    // Puts the first pty end in the place of a serial port below the panel's root; it has to be
    // there before the polling thread uses the port.
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    // Registers 10 to 12 feed the word tag and the 32-bit tag, 20 is the word for the bit write,
    // 40 has bit 15 set, and coils 9 and 10 give one of each state. Input registers and discrete
    // inputs get no preset: their expected values come from the slave's own initial contents, such
    // as 0x1005 in input register 5.
    const QStringList presets{
        ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, {0x1234, 0x5678, 0x9ABC}),
        ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20, {0x00F0}),
        ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 40, {0x8001}),
        ModbusTestServer::preset(ModbusTestServer::Coils, 9, {1, 0}),
    };
    // Speed, parity and station must agree with the baudRate, parity and stationNum properties set
    // below.
    QVERIFY2(m_server.startRtu(m_pty.second(), 115200, 'N', 1, presets), qPrintable(m_server.errorString()));

    m_manager = std::make_unique<TestDeviceManager>();
    m_transport = std::make_unique<ComPhyDevice>(1);
    m_transport->setProperty("baudRate", 115200);
    m_transport->setProperty("parity", QStringLiteral("none"));
    m_transport->setProperty("timeout", 100);

    m_device = std::make_unique<ProtocolModbusRtu>(ConnectionId);
    // The device gets a plain pointer, so the transport has to outlive it; cleanupTestCase resets
    // them in that order.
    m_device->setPhysicalDevice(m_transport.get());
    m_device->setProperty("stationNum", 1);
    m_device->setProperty("interval", 5);
    m_device->setProperty("readCount", 60);
    m_device->setProperty("writeCount", 60);
    m_device->setProperty("timeout", 100);
    m_device->setProperty("resendCounts", 1);
    m_device->setProperty("commDelay", 0);       // the line's silent interval
    m_device->setProperty("responseDelay", 0);

    m_driver = std::make_unique<CommDriver>();
    m_connection = std::make_unique<CommConnection>();
    m_manager->addLink(m_driver.get(), QStringLiteral("CommDriveCOM1"), m_connection.get(), m_device.get(), "MODBUS");

    // These eight tags form the polled group. The three write targets added after it are known to
    // the manager but stay out of the list, so the group does not poll them.
    QVector<TagNode*> cyclic{
        addTag(HoldingWord, HoldingRegisters, 10, TagType_Int16, 1),
        addTag(HoldingDword, HoldingRegisters, 11, TagType_Int32, 1),
        addTag(InputWord, InputRegisters, 5, TagType_Int16, 1),
        addTag(CoilOn, Coils, 9, TagType_Bit, 1),
        addTag(CoilOff, Coils, 10, TagType_Bit, 1),
        addTag(DiscreteOn, DiscreteInputs, 3, TagType_Bit, 1),
        addTag(DiscreteOff, DiscreteInputs, 4, TagType_Bit, 1),
        addTag(BitInWordRead, HoldingRegisters, 40, TagType_Bit, 1, 15),
    };
    addTag(HoldingWrite, HoldingRegisters, 30, TagType_Int16, 1);
    addTag(CoilWrite, Coils, 50, TagType_Bit, 1);
    addTag(BitInWordWrite, HoldingRegisters, 20, TagType_Bit, 1, 3);

    // The group is posted before the thread starts, and the slot returns only once the link is up,
    // so no test begins on a connection that is still opening.
    QVERIFY(CommDriver::postGroupEvent(m_manager.get(), GroupKey, true, true, &cyclic, false));
    m_driver->start();
    QVERIFY(TestDeviceManager::waitForState(*m_connection, StateConnected, WaitMs));
}

// Also has to cope with an initTestCase that gave up halfway, hence the null checks on the driver
// and the manager.
void tst_ModbusRtuLink::cleanupTestCase()
{
    // The thread must have ended before anything below is destroyed, since it works on the
    // connection, the device, the transport and the tags.
    if (m_driver)
        QVERIFY(m_driver->stop(true));
    if (m_manager)
        QCOMPARE(m_manager->badReleases(), 0);
    // Users go before what they use: the device before its transport, the manager before the tags
    // it points to, and the pty pair after both of its ends are out of use.
    m_connection.reset();
    m_driver.reset();
    m_device.reset();
    m_transport.reset();
    m_manager.reset();
    m_tags.clear();
    m_server.stop();
    m_pty.stop();
    m_root.reset();
}

void tst_ModbusRtuLink::readsArriveWithChangeNotifications_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QByteArray>("expected");
    // Registers arrive in host (little-endian) order; a bit tag holds one byte.
    QTest::newRow("holding register") << int(HoldingWord) << bytes({0x34, 0x12});
    // Registers 11 and 12 hold 0x5678 and 0x9ABC. The lower address comes first and each word has
    // its low byte first, which makes 0x9ABC5678 as a little-endian 32-bit value.
    QTest::newRow("two holding registers") << int(HoldingDword) << bytes({0x78, 0x56, 0xBC, 0x9A});
    QTest::newRow("input register") << int(InputWord) << bytes({0x05, 0x10});
    QTest::newRow("coil on") << int(CoilOn) << bytes({1});
    QTest::newRow("coil off") << int(CoilOff) << bytes({0});
    QTest::newRow("discrete input on") << int(DiscreteOn) << bytes({1});
    QTest::newRow("discrete input off") << int(DiscreteOff) << bytes({0});
    // Register 40 holds 0x8001, so bit 15 is 1 and the tag gets a single byte rather than the
    // word.
    QTest::newRow("bit 15 of a holding register") << int(BitInWordRead) << bytes({1});
}

void tst_ModbusRtuLink::readsArriveWithChangeNotifications()
{
    QFETCH(int, tagId);
    QFETCH(QByteArray, expected);
    TagNode* t = tag(tagId);
    // The value lands in the tag before the polling thread reports the update: wait for both.
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return t->readDataCopy() == expected && !m_manager->tagUpdates(tagId).isEmpty(); }, WaitMs));
    QCOMPARE(t->readError, Error(0, 0));
    // The first answer changed the bytes (or the error left from the start):
    // the manager heard of it as a cyclic read.
    const QVector<TestDeviceManager::TagUpdate> updates = m_manager->tagUpdates(tagId);
    QVERIFY(!updates.isEmpty());
    QCOMPARE(updates.first().op, CmdOP_Read);
}

void tst_ModbusRtuLink::unchangedValuesAreNotNotifiedAgain()
{
    const int before = updatesOf(InputWord);
    QVERIFY(before > 0);
    // Several cycles pass with the same answer.
    QTest::qWait(10 * CycleMs);
    // An equal count proves that polling alone does not notify; a driver that reported each answer
    // would have added several updates by now.
    QCOMPARE(updatesOf(InputWord), before);
    QCOMPARE(tag(InputWord)->readDataCopy(), bytes({0x05, 0x10}));
}

void tst_ModbusRtuLink::changedValueIsNotified()
{
    // Taken before the register changes; taken later, it could already include the update that the
    // test waits for.
    const int before = updatesOf(HoldingWord);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 10, {0x4321}));
    QVERIFY(TestDeviceManager::waitFor([&] { return tag(HoldingWord)->readDataCopy() == bytes({0x21, 0x43}); },
                                       WaitMs));
    // Exactly one more: a second notification for the same change would make this wait run out.
    QVERIFY(TestDeviceManager::waitFor([&] { return updatesOf(HoldingWord) == before + 1; }, WaitMs));
    // Its neighbour in the same block did not change and stays quiet.
    QCOMPARE(tag(HoldingDword)->readDataCopy(), bytes({0x78, 0x56, 0xBC, 0x9A}));
}

void tst_ModbusRtuLink::writesReachTheServer_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<quint16>("expected");
    // The bytes EF BE are the little-endian form of 0xBEEF. The area column holds the slave's own
    // enum, not the driver's numbers that the tag was created with.
    QTest::newRow("holding register") << int(HoldingWrite) << bytes({0xEF, 0xBE})
                                      << int(ModbusTestServer::HoldingRegisters) << 30 << quint16(0xBEEF);
    QTest::newRow("coil") << int(CoilWrite) << bytes({1}) << int(ModbusTestServer::Coils) << 50 << quint16(1);
}

void tst_ModbusRtuLink::writesReachTheServer()
{
    QFETCH(int, tagId);
    QFETCH(QByteArray, data);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(quint16, expected);
    const auto serverArea = ModbusTestServer::Area(area);
    TagNode* t = tag(tagId);
    QVERIFY(write(t, data));
    // The write is carried out by the polling thread, so the slave is asked only after the tag's
    // write error has cleared.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->writeError == Error(0, 0); }, WaitMs));
    QCOMPARE(m_server.values(serverArea, address, 1), QVector<quint16>{expected});
    QVERIFY(!m_manager->tagUpdates(tagId).isEmpty());
    QCOMPARE(m_manager->tagUpdates(tagId).last().op, CmdOP_Write);
}

// Modbus has no plain write for one bit of a register, so the driver must merge: 0x00F0 with bit 3
// set is 0x00F8, and clearing it gives 0x00F0 again.
void tst_ModbusRtuLink::bitInWordWriteKeepsTheOtherBits()
{
    TagNode* t = tag(BitInWordWrite);
    QVERIFY(write(t, bytes({1})));
    // Read word 20 (0x00F0), set bit 3, write the merged word back.
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return m_server.values(ModbusTestServer::HoldingRegisters, 20, 1) == QVector<quint16>{0x00F8}; },
        WaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == Error(0, 0) && t->writeError != Error(1, 4); },
                                       WaitMs));
    // Reads registers 19 to 21 to show that the merged write touched one word and left both
    // neighbours at 0.
    QCOMPARE(m_server.values(ModbusTestServer::HoldingRegisters, 19, 3), (QVector<quint16>{0, 0x00F8, 0}));

    QVERIFY(write(t, bytes({0})));
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return m_server.values(ModbusTestServer::HoldingRegisters, 20, 1) == QVector<quint16>{0x00F0}; },
        WaitMs));
}

// Runs last because it takes the shared link down; it leaves the link connected again for the
// cleanup.
void tst_ModbusRtuLink::silentServerIsReportedOnceAndRecovers()
{
    QCOMPARE(m_connection->connectionState(), int(StateConnected));
    // Counted while the link is up, so that the loss must add one report and the recovery a
    // second.
    const int reportsBefore = m_manager->statusReports().size();

    QVERIFY2(m_server.mute(), qPrintable(m_server.errorString()));
    QVERIFY(TestDeviceManager::waitForState(*m_connection, StateError, WaitMs));
    // More failed cycles change nothing: one report for the change only.
    QTest::qWait(600);
    QCOMPARE(m_connection->connectionState(), int(StateError));
    const QVector<TestDeviceManager::StatusReport> reports = m_manager->statusReports();
    QCOMPARE(reports.size(), reportsBefore + 1);
    QCOMPARE(reports.last().connectionId, ConnectionId);
    QCOMPARE(reports.last().error.kind, 1);
    // Either of two codes may be the one that the failed exchange ends with, so both are accepted.
    QVERIFY(reports.last().error.code == 0x10004 || reports.last().error.code == 0x10003);
    // The tags of the active group carry the link error.
    QVERIFY(TestDeviceManager::waitFor([&] { return tag(InputWord)->readError.load().kind == 1; }, WaitMs));

    QVERIFY2(m_server.unmute(), qPrintable(m_server.errorString()));
    QVERIFY(TestDeviceManager::waitForState(*m_connection, StateConnected, WaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return tag(InputWord)->readError == Error(0, 0); }, WaitMs));
    QCOMPARE(tag(InputWord)->readDataCopy(), bytes({0x05, 0x10}));
    const QVector<TestDeviceManager::StatusReport> after = m_manager->statusReports();
    // Two more than before the mute: one for the loss, one for the recovery, the latter carrying
    // Error(0, 0).
    QCOMPARE(after.size(), reportsBefore + 2);
    QCOMPARE(after.last().error, Error(0, 0));
}

// Supplies an application object without a GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_ModbusRtuLink)
#include "tst_ModbusRtuLink.moc"

/*
 * Checks reads, writes, refusals and time-outs of the Modbus TCP device against a live server
 * instead of scripted bytes. One server and one recording manager serve the whole run, while the
 * transport and the device are built anew for each test. A test adds a tag to the stand, has it
 * planned into a command container and passes that to handleCmd(); the outcome is then read from
 * the tag, from the server's registers or from the manager's error list.
 */
#include "ProtocolModbusTcp.h"

#include "CMDContainer.h"
#include "ErrorToString.h"
#include "FrameBytes.h"
#include "ModbusTestServer.h"
#include "NetPhyDevice.h"
#include "RecordingDeviceManager.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <QtTest>

#include <memory>
#include <vector>


// The Modbus TCP device against the libmodbus slave on the loopback, through
// the panel's own TCP transport and the real engine.
class tst_ModbusTcpServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void writeThenReadBack();
    void writeCoilsAndReadInputs();
    void exceptionReachesTheTag();
    void silentServerCostsTheAttempts();

private:
    RecordingDeviceManager *m_manager = nullptr;
    ModbusTestServer m_server;
    std::unique_ptr<NetPhyDevice> m_transport;
    std::unique_ptr<ProtocolModbusTcp> m_device;
    TagPlanStand m_stand;
};

void tst_ModbusTcpServer::initTestCase()
{
    // The manager is registered before any device exists. cleanupTestCase() takes the pointer back
    // out before deleting it, so that no dead object stays registered.
    m_manager = new RecordingDeviceManager;
    UD::UnifiedDevices::setUd(m_manager);
    const QStringList presets = { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 100, { 0x1234, 0x5678 }),
                                  ModbusTestServer::preset(ModbusTestServer::Coils, 16, { 1, 0, 1 }) };
    QVERIFY2(m_server.startTcp(7, presets), qPrintable(m_server.errorString()));
}

void tst_ModbusTcpServer::cleanupTestCase()
{
    m_server.stop();
    UD::UnifiedDevices::setUd(nullptr);
    delete m_manager;
}

// Needs the server running, since the port is asked from it. Station 7 is the unit the server was
// started with, and one resend means two attempts per request.
void tst_ModbusTcpServer::init()
{
    m_transport.reset(new NetPhyDevice);
    m_transport->setProperty("ip", QStringLiteral("127.0.0.1"));
    m_transport->setProperty("port", int(m_server.tcpPort()));
    m_transport->setProperty("timeout", 500);
    m_transport->setProperty("DevType", 2);
    QVERIFY(m_transport->open());
    m_device.reset(new ProtocolModbusTcp(1));
    m_device->setProperty("stationNum", 7);
    m_device->setProperty("interval", 5);
    m_device->setProperty("readCount", 125);
    m_device->setProperty("writeCount", 120);
    m_device->setProperty("timeout", 500);
    m_device->setProperty("resendCounts", 1);
    m_device->setPhysicalDevice(m_transport.get());
    m_manager->clearRecords();
}

// The plan goes first because its containers refer to the tags and the device; the device goes
// before the transport, to which it was given a raw pointer. Unmuting here covers a test that
// stopped at a failed check while the server was silent, which would otherwise leave the next one
// without answers.
void tst_ModbusTcpServer::cleanup()
{
    m_stand.releasePlan();
    m_device.reset();
    m_transport.reset();
    m_stand.tags.clear();
    QVERIFY(m_server.unmute());
}

void tst_ModbusTcpServer::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("data");

    // The registers hold 0x1234 and 0x5678. Area 36 swaps the bytes within each register, giving
    // 34 12 78 56; area 37 reverses all four bytes, giving 78 56 34 12.
    QTest::newRow("holding registers") << 36 << 100 << int(TagType_Int32) << 1 << hex("3412 7856");
    QTest::newRow("byte-reversed registers") << 37 << 100 << int(TagType_Int32) << 1 << hex("7856 3412");
    QTest::newRow("input registers") << 35 << 5 << int(TagType_UInt16) << 2 << hex("0510 0610");
    // Coils 16 to 18 are preset to 1, 0, 1 and packed from the lowest bit up: binary 101 is 05.
    QTest::newRow("coils 16..18") << 32 << 16 << int(TagType_Bit) << 3 << hex("05");
    QTest::newRow("single coil 18") << 40 << 18 << int(TagType_Bit) << 1 << hex("01");
    QTest::newRow("discrete inputs 3..5") << 33 << 3 << int(TagType_Bit) << 3 << hex("01");
}

void tst_ModbusTcpServer::reads()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, data);

    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), count);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Twice: the second request carries the next transaction id.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(m_device->handleCmd(*c));
        QCOMPARE(tag->readError, UDRuntime::Error());
        QCOMPARE(tag->readDataCopy().left(data.size()).toHex(' '), data.toHex(' '));
    }
}

void tst_ModbusTcpServer::writeThenReadBack()
{
    UDRuntime::TagNode *tag = m_stand.addTag(36, 200, TagType_Int32, 1);
    const QByteArray value = hex("efbe adde");   // 0xDEADBEEF, little-endian host order
    tag->setWriteData(value.constData(), value.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Write, value);
    QVERIFY(c);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->writeError, UDRuntime::Error());
    // The low half of the value goes to the lower address: register 200 gets BEEF and 201 gets
    // DEAD.
    QCOMPARE(m_server.values(ModbusTestServer::HoldingRegisters, 200, 2), QVector<quint16>({ 0xBEEF, 0xDEAD }));

    c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readDataCopy().toHex(' '), value.toHex(' '));
}

void tst_ModbusTcpServer::writeCoilsAndReadInputs()
{
    UDRuntime::TagNode *coils = m_stand.addTag(32, 40, TagType_Bit, 10);
    const QByteArray bits = hex("0502");   // coils 40, 42 and 49
    coils->setWriteData(bits.constData(), bits.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Write, bits);
    QVERIFY(c);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(coils->writeError, UDRuntime::Error());
    // Bits 0 and 2 of the first byte and bit 1 of the second, which is bit 9 overall, count from
    // coil 40.
    QCOMPARE(m_server.values(ModbusTestServer::Coils, 40, 10), QVector<quint16>({ 1, 0, 1, 0, 0, 0, 0, 0, 0, 1 }));
}

void tst_ModbusTcpServer::exceptionReachesTheTag()
{
    // Registers past the end of the map: the server answers exception 2.
    UDRuntime::TagNode *tag = m_stand.addTag(36, 65530, TagType_UInt16, 10);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(!m_device->handleCmd(*c));
    // The second number is the exception code the server sent.
    QCOMPARE(tag->readError, UDRuntime::Error(2, 2));
}

void tst_ModbusTcpServer::silentServerCostsTheAttempts()
{
    UDRuntime::TagNode *tag = m_stand.addTag(36, 100, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(m_server.mute());
    m_device->setProperty("timeout", 150);
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    // A time-out keeps the link: every attempt is sent and counted, and the
    // connection learns that the answers are missing.
    QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
    QVERIFY(m_transport->isOpen());
    // No answer arrived, so the tag still holds the zeros it started with.
    QCOMPARE(tag->readDataCopy(), QByteArray(2, '\0'));

    // Answers again: the value comes through on the same link.
    QVERIFY(m_server.unmute());
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("3412").toHex(' '));
}

QTEST_GUILESS_MAIN(tst_ModbusTcpServer)
#include "tst_ModbusTcpServer.moc"

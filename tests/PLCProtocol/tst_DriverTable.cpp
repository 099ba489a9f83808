// The protocol plug-in's driver table: what loading the built plug-in
// registers, in which order, and what each factory makes.
#include "CommunicationDevice.h"
#include "CommunicationDeviceFactory.h"
#include "FreeProtocolDevice.h"
#include "ProtocolLGXbcCpuDirect.h"
#include "ProtocolSOHO.h"
#include "UnifiedDevices.h"
#include "UnifiedDevicesInterface.h"

#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>
#include <memory>

namespace {

// One driver as the plug-in is expected to register it. The place and the name are checked against
// the order of registrations, the other fields against a device that the driver's factory creates.
struct DriverRow
{
    // Counts from 1, so row 16 sits at index 15 of kDrivers.
    int row;             // place in the driver table
    const char *name;    // driver name and factory short name; the registry key follows from it
    int deviceType;      // 1 serial, 2 TCP, 3 UDP
    // Not unique: rows 1 and 58 share 1, and rows 34 and 35 share 15 with different device types.
    // It is -1 in rows 49, 50, 63 and 64, which carry a legacyType instead.
    int protocolId;
    const char *ownKey;  // the full key a protocol device gives itself, if any
    int legacyType;      // the connection type a device reports beside protocolId, else -1
};

// The whole table, in registration order.
const DriverRow kDrivers[] = {
    { 1, "MODBUS", 1, 1, "", -1 },
    { 2, "MODBUS RTU Base1", 1, 70, "", -1 },
    { 3, "Velantra Bx300", 1, 6, "", -1 },
    { 4, "Velantra Bx300Tcp", 2, 10, "", -1 },
    { 5, "Velantra Bx300ZlinkTcp", 2, 22, "", -1 },
    { 6, "Velantra G3mModbusTcp", 2, 11, "", -1 },
    { 7, "Velantra G3mZlink/Modbus", 1, 9, "", -1 },
    { 8, "Velantra G3mZlinkTcp", 2, 21, "", -1 },
    { 9, "Delta DVP RTU", 1, 14, "", -1 },
    { 10, "FATEK Fbs", 1, 44, "", -1 },
    { 11, "Velantra SV250", 1, 13, "", -1 },
    { 12, "Keyence KV", 1, 47, "", -1 },
    { 13, "Keyence KV Tcp", 2, 48, "", -1 },
    { 14, "koyo SN KProtocol", 1, 38, "", -1 },
    { 15, "Velantra VD Series", 1, 12, "", -1 },
    { 16, "Mitsubishi MelSec-Q\\L(Binary)", 2, 36, "", -1 },
    { 17, "Mitsubishi MelSec-Q\\L(ASCII)", 2, 37, "", -1 },
    { 18, "Mitsubishi FX1N", 1, 40, "", -1 },
    { 19, "Mitsubishi FX2N", 1, 41, "", -1 },
    { 20, "Mitsubishi FX3U", 1, 42, "", -1 },
    { 21, "Mitsubishi FX5U", 1, 43, "", -1 },
    { 22, "Mitsubishi FX5U-ETHERNET(ASCII)", 2, 50, "", -1 },
    { 23, "Mitsubishi FX5U-ETHERNET(Binary)", 2, 51, "", -1 },
    { 24, "MODBUS TCP/IP", 2, 4, "", -1 },
    { 25, "MODBUS TCP/IP Base1", 2, 71, "", -1 },
    { 26, "Velantra G1m", 1, 2, "", -1 },
    { 27, "Velantra G2m", 1, 3, "", -1 },
    { 28, "Velantra G3m", 1, 5, "", -1 },
    { 29, "Velantra G5mTcp", 2, 31, "", -1 },
    { 30, "Omron FINS", 1, 17, "", -1 },
    { 31, "Omron FINS TCP", 2, 18, "", -1 },
    { 32, "Omron FINS UDP", 3, 61, "", -1 },
    { 33, "Omron Hostlink", 1, 19, "", -1 },
    { 34, "Panasonic Mewtocol", 1, 15, "", -1 },
    { 35, "Panasonic Mewtocol(Ethernet)", 2, 15, "", -1 },
    { 36, "Velantra G1mZlink/Modbus", 1, 7, "", -1 },
    { 37, "Velantra G2mZlink/Modbus", 1, 8, "", -1 },
    { 38, "Velantra CX405ZlinkTcp", 2, 24, "", -1 },
    { 39, "Velantra G5mZlink", 1, 30, "", -1 },
    { 40, "Velantra G5mZlinkTcp", 2, 23, "", -1 },
    { 41, "Siemens S7-300(ETHERNET)", 2, 26, "", -1 },
    { 42, "Siemens S7-400(ETHERNET)", 2, 27, "", -1 },
    { 43, "Siemens S7-1200(ETHERNET)", 2, 28, "", -1 },
    { 44, "Siemens S7-200 SMART(ETHERNET)", 2, 29, "", -1 },
    { 45, "SIEMENS_S7_200", 1, 20, "", -1 },
    { 46, "SIEMENS_S7_200_SMART", 1, 49, "", -1 },
    { 47, "Xinje XC series", 1, 45, "", -1 },
    { 48, "Xinje XD series", 1, 46, "", -1 },
    { 49, "Free UART protocol", 1, -1, "BlockFrameDevice.Velanta.Free UART protocol", 34 },
    { 50, "Free TCP protocol", 2, -1, "BlockFrameDevice.Velanta.Free TCP protocol", 35 },
    { 51, "JW984", 1, 54, "", -1 },
    { 52, "Yaskawa MP23XX", 3, 55, "", -1 },
    { 53, "MODBUS ASCII", 1, 52, "", -1 },
    { 54, "Delta DVP Ascii Protocol", 1, 53, "", -1 },
    { 55, "YUDIAN AIBus", 1, 56, "", -1 },
    { 56, "YOKOGAWA FA-M3 COM", 1, 58, "", -1 },
    { 57, "YOKOGAWA FA-M3 TCP", 2, 59, "", -1 },
    { 58, "LE/LM PLC", 1, 1, "", -1 },
    { 59, "Delta AS300 Modbus Rtu Protocol", 1, 1, "", -1 },
    { 60, "Delta AS300 Modbus Ascii Protocol", 1, 52, "", -1 },
    { 61, "Delta AS300 Modbus Tcp Protocol", 2, 4, "", -1 },
    { 62, "LG Master-K Direct", 1, 57, "", -1 },
    { 63, "LG XBM XBC XGK CPU DIRECT", 1, -1, "", 65 },
    { 64, "SOHO", 1, -1, "", 69 },
    { 65, "Velantra BriskTcp", 2, 72, "", -1 },
    { 66, "Velantra BriskCom", 1, 73, "", -1 },
    { 67, "Velantra CX350ZlinkTcp", 2, 82, "", -1 },
    { 68, "Xinje XD series Tcp", 2, 81, "", -1 },
    { 69, "Omron Ntlink", 1, 80, "", -1 },
    { 70, "Yaskawa MP3000-Extension", 3, 84, "", -1 },
};

// Row 1 gives "CommunicationDeviceFactory.MODBUS". The name goes in unchanged, with its spaces,
// slashes and backslashes.
QByteArray fullKey(const DriverRow &row)
{
    return QByteArray("CommunicationDeviceFactory.") + row.name;
}

// The connection type of the devices that report it beside protocolId.
int legacyTypeOf(UDRuntime::CommunicationDevice *device)
{
    // legacyType() is reached through the concrete classes, so they are tried one after another. A
    // device of another class ends at -1, the value its row must then carry.
    if (auto *free = dynamic_cast<FreeProtocolDevice *>(device))
        return free->legacyType();
    if (auto *xbc = dynamic_cast<ProtocolLGXbcCpuDirect *>(device))
        return xbc->legacyType();
    if (auto *soho = dynamic_cast<ProtocolSOHO *>(device))
        return soho->legacyType();
    return -1;
}

// A plain registry that remembers the order of registrations.
class OrderRegistry : public UD::UnifiedDevices
{
public:
    bool registerObject(UD::AbstractObject *object) override
    {
        // The key is noted before the base class decides, so a key registered twice appears twice
        // here and breaks the comparison with the table.
        keys.append(object->fullKey());
        return UD::UnifiedDevices::registerObject(object);
    }
    QList<QByteArray> keys;
};

} // namespace

// Loads the plug-in once for the whole program. initTestCase() fills m_registry, and the test
// functions then compare its keys or look factories up in it, so they depend on that step but not
// on each other.
class tst_DriverTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registersTheTableInOrder();
    void factoriesMakeTheirDevices_data();
    void factoriesMakeTheirDevices();

private:
    // The directory is removed when the test object is destroyed, which is after cleanupTestCase()
    // has run.
    QTemporaryDir m_root;
    QPluginLoader m_loader;
    // Belongs to m_loader, so it is not deleted here and must not be used after the library is
    // unloaded.
    UnifiedDevicesInterface *m_plugin = nullptr;
    OrderRegistry m_registry;
    int m_loaded = 0;
};

void tst_DriverTable::initTestCase()
{
    // Some devices keep log files under the panel's root from their creation on.
    QVERIFY(m_root.isValid());
    // Set before the library is loaded, so none of its code can run under a different root.
    qputenv("PANEL_ROOT", m_root.path().toLocal8Bit());
    // PANEL_TEST_BIN names the directory that holds the built plug-in. If it is unset, the path
    // becomes "/libVelantraUDRuntime.so".
    m_loader.setFileName(qEnvironmentVariable("PANEL_TEST_BIN") + QStringLiteral("/libVelantraUDRuntime.so"));
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    m_plugin = qobject_cast<UnifiedDevicesInterface *>(m_loader.instance());
    QVERIFY(m_plugin);
    m_loaded = m_plugin->load(&m_registry);
}

void tst_DriverTable::cleanupTestCase()
{
    // Qt Test calls this function even when initTestCase() stopped at a failed check, and m_plugin
    // may then still be null. The plug-in's own unload() comes before the loader's, because its
    // code lives in the library.
    if (m_plugin)
        m_plugin->unload(&m_registry);
    m_loader.unload();
}

void tst_DriverTable::registersTheTableInOrder()
{
    // Loaded into an empty registry: exactly the table's keys, in its order.
    QVERIFY(m_loaded != 0);
    // A driver added to or dropped from the table needs this number changed as well.
    QCOMPARE(int(std::size(kDrivers)), 70);
    QList<QByteArray> expected;
    for (int i = 0; i < int(std::size(kDrivers)); ++i) {
        const DriverRow &row = kDrivers[i];
        // The written row numbers must run on without a gap, which catches a row inserted or moved
        // without renumbering.
        QCOMPARE(row.row, i + 1);
        expected << fullKey(row);
    }
    // Whole lists are compared, so a missing, an extra and a swapped registration all fail.
    QCOMPARE(m_registry.keys, expected);
    // The driver name holds one backslash, as the projects write it.
    QCOMPARE(QByteArray(kDrivers[15].name).count('\\'), 1);
}

void tst_DriverTable::factoriesMakeTheirDevices_data()
{
    QTest::addColumn<int>("index");
    // Just the index travels through the test data; the driver's name labels the row, so a failure
    // names its driver.
    for (int i = 0; i < int(std::size(kDrivers)); ++i)
        QTest::newRow(kDrivers[i].name) << i;
}

void tst_DriverTable::factoriesMakeTheirDevices()
{
    QFETCH(int, index);
    const DriverRow &row = kDrivers[index];
    // A null result and an object of another class both end as null here, so the next check covers
    // the two cases.
    auto *factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(m_registry.findObject(fullKey(row).constData()));
    QVERIFY(factory);
    QCOMPARE(factory->shortName(), QByteArray(row.name));
    // The id passed in has to come back from deviceId(). The pointer deletes the device at the end
    // of the row, while the library that holds its code is still loaded.
    std::unique_ptr<UDRuntime::CommunicationDevice> device(factory->create(7));
    QVERIFY(device);
    QCOMPARE(device->deviceId(), 7);
    QCOMPARE(device->deviceType(), row.deviceType);
    QCOMPARE(device->protocolId(), row.protocolId);
    QCOMPARE(device->fullKey(), QByteArray(row.ownKey));
    // A row with a legacy type also fails when its factory makes a class that legacyTypeOf() does
    // not know, since that gives -1.
    QCOMPARE(legacyTypeOf(device.get()), row.legacyType);
}

// Runs on a QCoreApplication, so the test needs no display. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_DriverTable)
#include "tst_DriverTable.moc"

// The protocol plug-in's driver table: what loading the built plug-in
// registers, in which order, and what each factory makes.
#include "CommunicationDevice.h"
#include "CommunicationDeviceFactory.h"
#include "UnifiedDevices.h"
#include "UnifiedDevicesInterface.h"

#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct DriverRow
{
    int row;             // place in the full driver table
    const char *name;
    int deviceType;      // 1 serial, 2 TCP, 3 UDP
    int protocolId;
    const char *ownKey;  // the full key a protocol device gives itself, if any
};

// The drivers built so far, in registration order.
const DriverRow kDrivers[] = {
    { 1, "MODBUS", 1, 1, "" },
    { 2, "MODBUS RTU Base1", 1, 70, "" },
    { 9, "Delta DVP RTU", 1, 14, "" },
    { 24, "MODBUS TCP/IP", 2, 4, "" },
    { 25, "MODBUS TCP/IP Base1", 2, 71, "" },
    { 47, "Xinje XC series", 1, 45, "" },
    { 48, "Xinje XD series", 1, 46, "" },
    { 49, "Free UART protocol", 1, -1, "BlockFrameDevice.Velanta.Free UART protocol" },
    { 50, "Free TCP protocol", 2, -1, "BlockFrameDevice.Velanta.Free TCP protocol" },
    { 51, "JW984", 1, 54, "" },
    { 53, "MODBUS ASCII", 1, 52, "" },
    { 54, "Delta DVP Ascii Protocol", 1, 53, "" },
    { 58, "LE/LM PLC", 1, 1, "" },
    { 59, "Delta AS300 Modbus Rtu Protocol", 1, 1, "" },
    { 60, "Delta AS300 Modbus Ascii Protocol", 1, 52, "" },
    { 61, "Delta AS300 Modbus Tcp Protocol", 2, 4, "" },
    { 68, "Xinje XD series Tcp", 2, 81, "" },
};

// Rows 41 to 46, the Siemens drivers.
const DriverRow kSiemensDrivers[] = {
    { 41, "Siemens S7-300(ETHERNET)", 2, 26, "" },
    { 42, "Siemens S7-400(ETHERNET)", 2, 27, "" },
    { 43, "Siemens S7-1200(ETHERNET)", 2, 28, "" },
    { 44, "Siemens S7-200 SMART(ETHERNET)", 2, 29, "" },
    { 45, "SIEMENS_S7_200", 1, 20, "" },
    { 46, "SIEMENS_S7_200_SMART", 1, 49, "" },
};

// Rows 16 to 23 and 26 to 28, the Mitsubishi drivers and the maker's G-series monitor drivers.
const DriverRow kMitsubishiDrivers[] = {
    { 16, "Mitsubishi MelSec-Q\\L(Binary)", 2, 36, "" },
    { 17, "Mitsubishi MelSec-Q\\L(ASCII)", 2, 37, "" },
    { 18, "Mitsubishi FX1N", 1, 40, "" },
    { 19, "Mitsubishi FX2N", 1, 41, "" },
    { 20, "Mitsubishi FX3U", 1, 42, "" },
    { 21, "Mitsubishi FX5U", 1, 43, "" },
    { 22, "Mitsubishi FX5U-ETHERNET(ASCII)", 2, 50, "" },
    { 23, "Mitsubishi FX5U-ETHERNET(Binary)", 2, 51, "" },
    { 26, "Velantra G1m", 1, 2, "" },
    { 27, "Velantra G2m", 1, 3, "" },
    { 28, "Velantra G3m", 1, 5, "" },
};

// Rows 30 to 33 and 69, the Omron drivers.
const DriverRow kOmronDrivers[] = {
    { 30, "Omron FINS", 1, 17, "" },
    { 31, "Omron FINS TCP", 2, 18, "" },
    { 32, "Omron FINS UDP", 3, 61, "" },
    { 33, "Omron Hostlink", 1, 19, "" },
    { 69, "Omron Ntlink", 1, 80, "" },
};

// Rows 3 to 8, 11, 15, 29, 36 to 40 and 65 to 67, the maker's own drivers.
const DriverRow kMakerDrivers[] = {
    { 3, "Velantra Bx300", 1, 6, "" },
    { 4, "Velantra Bx300Tcp", 2, 10, "" },
    { 5, "Velantra Bx300ZlinkTcp", 2, 22, "" },
    { 6, "Velantra G3mModbusTcp", 2, 11, "" },
    { 7, "Velantra G3mZlink/Modbus", 1, 9, "" },
    { 8, "Velantra G3mZlinkTcp", 2, 21, "" },
    { 11, "Velantra SV250", 1, 13, "" },
    { 15, "Velantra VD Series", 1, 12, "" },
    { 29, "Velantra G5mTcp", 2, 31, "" },
    { 36, "Velantra G1mZlink/Modbus", 1, 7, "" },
    { 37, "Velantra G2mZlink/Modbus", 1, 8, "" },
    { 38, "Velantra CX405ZlinkTcp", 2, 24, "" },
    { 39, "Velantra G5mZlink", 1, 30, "" },
    { 40, "Velantra G5mZlinkTcp", 2, 23, "" },
    { 65, "Velantra BriskTcp", 2, 72, "" },
    { 66, "Velantra BriskCom", 1, 73, "" },
    { 67, "Velantra CX350ZlinkTcp", 2, 82, "" },
};

// Rows 10, 12, 13, 34, 35, 55 to 57 and 62, controllers of other makers.
const DriverRow kOtherMakersDrivers[] = {
    { 10, "FATEK Fbs", 1, 44, "" },
    { 12, "Keyence KV", 1, 47, "" },
    { 13, "Keyence KV Tcp", 2, 48, "" },
    { 34, "Panasonic Mewtocol", 1, 15, "" },
    { 35, "Panasonic Mewtocol(Ethernet)", 2, 15, "" },
    { 55, "YUDIAN AIBus", 1, 56, "" },
    { 56, "YOKOGAWA FA-M3 COM", 1, 58, "" },
    { 57, "YOKOGAWA FA-M3 TCP", 2, 59, "" },
    { 62, "LG Master-K Direct", 1, 57, "" },
};

// Every row of the tables above, in table order.
std::vector<DriverRow> allDrivers()
{
    std::vector<DriverRow> rows(std::begin(kDrivers), std::end(kDrivers));
    rows.insert(rows.end(), std::begin(kSiemensDrivers), std::end(kSiemensDrivers));
    rows.insert(rows.end(), std::begin(kMitsubishiDrivers), std::end(kMitsubishiDrivers));
    rows.insert(rows.end(), std::begin(kOmronDrivers), std::end(kOmronDrivers));
    rows.insert(rows.end(), std::begin(kMakerDrivers), std::end(kMakerDrivers));
    rows.insert(rows.end(), std::begin(kOtherMakersDrivers), std::end(kOtherMakersDrivers));
    std::stable_sort(rows.begin(), rows.end(), [](const DriverRow &a, const DriverRow &b) { return a.row < b.row; });
    return rows;
}

QByteArray fullKey(const DriverRow &row)
{
    return QByteArray("CommunicationDeviceFactory.") + row.name;
}

// A plain registry that remembers the order of registrations.
class OrderRegistry : public UD::UnifiedDevices
{
public:
    bool registerObject(UD::AbstractObject *object) override
    {
        keys.append(object->fullKey());
        return UD::UnifiedDevices::registerObject(object);
    }
    QList<QByteArray> keys;
};

} // namespace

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
    QTemporaryDir m_root;
    QPluginLoader m_loader;
    UnifiedDevicesInterface *m_plugin = nullptr;
    OrderRegistry m_registry;
};

void tst_DriverTable::initTestCase()
{
    // Some devices keep log files under the panel's root from their creation on.
    QVERIFY(m_root.isValid());
    qputenv("PANEL_ROOT", m_root.path().toLocal8Bit());
    m_loader.setFileName(qEnvironmentVariable("PANEL_TEST_BIN") + QStringLiteral("/libVelantraUDRuntime.so"));
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    m_plugin = qobject_cast<UnifiedDevicesInterface *>(m_loader.instance());
    QVERIFY(m_plugin);
    QCOMPARE(m_plugin->load(&m_registry), 1);
}

void tst_DriverTable::cleanupTestCase()
{
    if (m_plugin)
        m_plugin->unload(&m_registry);
    m_loader.unload();
}

void tst_DriverTable::registersTheTableInOrder()
{
    QList<QByteArray> expected;
    int previous = 0;
    for (const DriverRow &row : allDrivers()) {
        QVERIFY2(row.row > previous, row.name);   // no row twice
        previous = row.row;
        expected << fullKey(row);
    }
    QCOMPARE(m_registry.keys, expected);
}

void tst_DriverTable::factoriesMakeTheirDevices_data()
{
    QTest::addColumn<int>("index");
    const std::vector<DriverRow> rows = allDrivers();
    for (int i = 0; i < int(rows.size()); ++i)
        QTest::newRow(rows[size_t(i)].name) << i;
}

void tst_DriverTable::factoriesMakeTheirDevices()
{
    QFETCH(int, index);
    const DriverRow row = allDrivers()[size_t(index)];
    auto *factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(m_registry.findObject(fullKey(row).constData()));
    QVERIFY(factory);
    QCOMPARE(factory->shortName(), QByteArray(row.name));
    std::unique_ptr<UDRuntime::CommunicationDevice> device(factory->create(7));
    QVERIFY(device);
    QCOMPARE(device->deviceId(), 7);
    QCOMPARE(device->deviceType(), row.deviceType);
    QCOMPARE(device->protocolId(), row.protocolId);
    QCOMPARE(device->fullKey(), QByteArray(row.ownKey));
}

QTEST_GUILESS_MAIN(tst_DriverTable)
#include "tst_DriverTable.moc"

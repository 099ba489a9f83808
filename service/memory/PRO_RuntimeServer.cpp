/*
 * Runs the panel's register memory together with the Modbus slaves that serve it, several serial
 * ones and one for TCP, each with its own driver. A change announced by the memory arrives through
 * memoryChanged() in notifyWrite(), which counts changes of retained data and hands the change
 * sink only writes that touch the span covered by registered tags. Slaves are set up from project
 * records or old records, and runtime.ini can override the station or restrict who is served.
 * m_tagLock guards the tag lists, watched spans, callback and sink; the counters for retained data
 * are atomic and work without it.
 */
#include "PRO_RuntimeServer.h"

#include "HMIMetaInfo.h"
#include "MultiScreenTools.h"
#include "NetGlobal.h"
#include "NetServerDriver.h"
#include "OldConnectCfg.h"
#include "PanelDebug.h"
#include "PhysicalDevice.h"
#include "SlaveAllowList.h"
#include "ProjectVariantReader.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "SerialSettings.h"
#include "ServerModBus.h"
#include "ServerModBusTcp.h"
#include "TagNode.h"
#include "UartModbusDriver.h"
#include "UnifiedDevices.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtCore/QSettings>
#include <QtCore/QVariant>

#include <algorithm>
#include <mutex>

namespace {

const QByteArray SerialSlaveDriver = QByteArrayLiteral("Velantra MODBUS Slave");
const QByteArray TcpSlaveDriver = QByteArrayLiteral("Velantra MODBUS TCP Slave");
constexpr int ReservedTags = 2048;
constexpr int MinimumFrameGapMs = 20;
constexpr int MinimumSerialTimeoutMs = 1000;

PRO_RuntimeServer *s_instance = nullptr;

// Each call opens the settings afresh for the current project path, so a changed project folder is
// picked up without any reset here.
std::unique_ptr<QSettings> runtimeSettings()
{
    auto settings = std::make_unique<QSettings>(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"),
                                                QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

QString stationKey(int slaveIndex)
{
    return QStringLiteral("ConnectsInfo/slave_%1_stationNum").arg(slaveIndex);
}

// Returns null when the device manager is of another type or has no registry yet; modbusSetup()
// then goes on with the settings of the record alone.
UDRuntime::PhysicalDevice *sharedPhysicalDevice(const QByteArray &portName)
{
    auto *manager = dynamic_cast<RuntimeUDManager *>(UD::UnifiedDevices::ud());
    if (!manager || !manager->registry())
        return nullptr;
    return manager->registry()->sharedPhysicalDevice(portName);
}

} // namespace

PRO_RuntimeServer::PRO_RuntimeServer(const QByteArray &retainedData, QObject *parent)
    : QObject(parent),
      m_owner(parent),
      m_memoryStore(std::make_unique<RegisterMemory>()),
      m_memory(*m_memoryStore),
      m_tcpDriver(std::make_unique<NetServerDriver>()),
      m_tcpSlave(std::make_unique<ServerModBusTcp>(m_memory))
{
    NetGlobal::init();
    s_instance = this;
    // The retained data is loaded before the callback is installed, so loading it cannot be
    // counted as a change that needs saving.
    m_memory.loadRetained(retainedData);
    m_memory.installCallback(&PRO_RuntimeServer::memoryChanged, this);
    for (int i = 0; i < SerialSlaves; ++i) {
        m_serialDrivers[size_t(i)] = std::make_unique<UartModbusDriver>();
        m_serialSlaves[size_t(i)] = std::make_unique<ServerModBus>(m_memory);
    }
    m_pageTags.reserve(ReservedTags);
    m_permanentTags.reserve(ReservedTags);
    m_running.store(true);
}

PRO_RuntimeServer::~PRO_RuntimeServer()
{
    m_running.store(false);
    bool stopped = stopTcpSlave();
    // The stop call stands before the && so that it runs for each slave, even after an earlier one
    // failed to stop.
    for (int i = 0; i < SerialSlaves; ++i)
        stopped = stopSerialSlave(i) && stopped;
    // The memory may outlive this object when a slave is stuck, so it must no longer hold a
    // pointer to it.
    m_memory.installCallback(nullptr, nullptr);
    if (!stopped) {
        // A slave loop stuck in a system call still uses its server, its
        // driver and the memory: they stay with it.
        PANEL_WARNING << "a Modbus slave did not stop: its server, driver and the register memory are kept";
        (void)m_memoryStore.release();
        (void)m_tcpSlave.release();
        (void)m_tcpDriver.release();
        for (int i = 0; i < SerialSlaves; ++i) {
            (void)m_serialSlaves[size_t(i)].release();
            (void)m_serialDrivers[size_t(i)].release();
        }
    }
    if (s_instance == this)
        s_instance = nullptr;
    NetGlobal::uninit();
}

PRO_RuntimeServer *PRO_RuntimeServer::instance()
{
    return s_instance;
}

int PRO_RuntimeServer::readRegisters(RegAddr &addr, void *out, int bytes) const
{
    return m_memory.readRegisters(addr, out, bytes);
}

int PRO_RuntimeServer::writeRegisters(RegAddr &addr, const void *data, int bytes, bool system)
{
    return m_memory.writeRegisters(addr, data, bytes, system);
}

QByteArray PRO_RuntimeServer::retainedData(quint64 *mark) const
{
    // The mark is taken before the copy: a change counted after it may be in
    // the copy or not, and is saved again either way. The copy is taken under
    // the memory's lock: the save timer and the power-down handler may ask at
    // the same time.
    if (mark)
        *mark = m_retainedChanges.load();
    return m_memory.retainedBytes();
}

// Records that the changes up to `mark` are saved. The stored mark only rises: if saves with marks
// 5 and 7 finish in reverse order, 7 stays and 5 is ignored.
void PRO_RuntimeServer::retainedSaved(quint64 mark)
{
    quint64 stored = m_retainedStored.load();
    // A failed exchange reloads `stored`, so the comparison is repeated with the value another
    // thread has just set.
    while (stored < mark && !m_retainedStored.compare_exchange_weak(stored, mark)) {
    }
}

void PRO_RuntimeServer::setRefreshCallback(RefreshCallback callback, void *user)
{
    std::lock_guard<Locker> guard(m_tagLock);
    m_refresh = callback;
    m_refreshUser = user;
}

void PRO_RuntimeServer::setChangeSink(ChangeSink sink)
{
    std::lock_guard<Locker> guard(m_tagLock);
    m_changeSink = std::move(sink);
}

// Adds the node to the permanent or the page list and widens the watched span of its area. Returns
// 0 only for a null node; a node outside areas 0 to 2 is listed but watches nothing. The list
// keeps the bare pointer, so a page node must be unregistered before it is deleted.
int PRO_RuntimeServer::registerTag(bool permanent, UDRuntime::TagNode *node)
{
    if (!node)
        return 0;
    std::lock_guard<Locker> guard(m_tagLock);
    (permanent ? m_permanentTags : m_pageTags).append(node);
    m_registeredTags.fetch_add(1);
    if (node->area < 0 || node->area > 2)
        return 1;
    const int start = node->effectiveAddress();
    const int bytes = node->byteSize();
    // The length is counted in the units of the area's addresses: one per byte of size in the bit
    // area, one word for a bit inside a word, otherwise two bytes per word. A 4-byte value at word
    // 100 takes 2 units and covers 100 up to, but not including, 102.
    const int units = node->area == RegisterMemory::BitArea ? std::max(1, bytes)
                      : node->bitOffset >= 0                ? 1
                                                            : std::max(1, bytes / 2);
    // There is one span per area, from the lowest to the highest registered address, so addresses
    // in the gaps between tags count as watched too.
    WatchedRange &r = m_watched[size_t(node->area)];
    r.low = std::min(r.low, start);
    r.high = std::max(r.high, start + units);
    return 1;
}

void PRO_RuntimeServer::unregisterPageTag(UDRuntime::TagNode *node)
{
    std::lock_guard<Locker> guard(m_tagLock);
    // The watched span is not narrowed here, so writes to the removed tag's addresses can still
    // reach the sink.
    m_pageTags.removeAll(node);
}

void PRO_RuntimeServer::registerIndexedTag(UDRuntime::TagNode *node)
{
    if (!node)
        return;
    std::lock_guard<Locker> guard(m_tagLock);
    // One index tag can have several dependent tags; the check keeps the same pair from being
    // entered twice.
    if (!m_indexMap.contains(node->indexTagId, node->id))
        m_indexMap.insert(node->indexTagId, node->id);
}

// Returns a copy taken under the lock, so the two bounds belong together; an unknown area gives a
// default range.
PRO_RuntimeServer::WatchedRange PRO_RuntimeServer::watchedRange(int area) const
{
    if (area < 0 || area > 2)
        return WatchedRange();
    std::lock_guard<Locker> guard(m_tagLock);
    return m_watched[size_t(area)];
}

// The memory calls a plain function, so the object comes back through `user`, which the
// constructor set to this.
void PRO_RuntimeServer::memoryChanged(int area, int address, int count, void *user)
{
    static_cast<PRO_RuntimeServer *>(user)->notifyWrite(area, address, count);
}

void PRO_RuntimeServer::notifyWrite(int area, int address, int count)
{
    // Retained data must be saved whether or not a tag watches it.
    if (area == RegisterMemory::RetainedArea)
        m_retainedChanges.fetch_add(1);
    if (area < 0 || area > 2 || count <= 0)
        return;
    std::lock_guard<Locker> guard(m_tagLock);
    // Without a refresh callback, a registered tag and a sink there is nobody to tell, and the
    // write is dropped here.
    if (!m_refresh || m_registeredTags.load() == 0 || !m_changeSink)
        return;
    const WatchedRange &r = m_watched[size_t(area)];
    // The two half-open ranges must overlap. With a span of 100 to 102, two words written at 98
    // end at 100 and are ignored, while three words are reported. The sum is made in 64 bits so
    // that a large address cannot overflow. The sink runs with m_tagLock held, so other threads
    // that register tags wait until it returns.
    if (address < r.high && qint64(address) + count > r.low)
        m_changeSink(area, address, count);
}

// Gives the number behind "COM", counted from 1: "COM2" yields 2. A name without a valid number,
// or a number with no serial slave, yields -1.
int PRO_RuntimeServer::serialPortNumber(const QByteArray &portName)
{
    if (!portName.startsWith("COM"))
        return -1;
    bool ok = false;
    const int n = portName.mid(3).toInt(&ok);
    return ok && n >= 1 && n <= SerialSlaves ? n : -1;
}

int PRO_RuntimeServer::storedStation(int slaveIndex)
{
    return runtimeSettings()->value(stationKey(slaveIndex), -1).toInt();
}

// The largest value wins, so a configured gap can lengthen the pause but never bring it below
// MinimumFrameGapMs.
int PRO_RuntimeServer::frameGap(const UartDriver::tagConfigInfo &cfg, int minimumGapMs)
{
    return std::max({ UartModbusDriver::frameGapMs(cfg), 1, minimumGapMs, MinimumFrameGapMs });
}

// Reads key and value pairs in stream order, and keys not handled here go to the general serial
// settings. On false the record may be half filled and the stream position is of no use, so the
// caller drops both.
bool PRO_RuntimeServer::readSerialSlaveRecord(QDataStream &stream, int propertyCount, SerialSlaveRecord *record)
{
    for (int i = 0; i < propertyCount; ++i) {
        QByteArray key;
        QVariant value;
        stream >> key;
        if (stream.status() != QDataStream::Ok || !ProjectVariantReader::read(stream, &value))
            return false;
        if (key == "commDelay")
            record->minimumGap = value.toInt();
        else if (key == "stationNum")
            record->station = value.toInt();
        else
            UDRuntime::propertyToUartCfg(key, value, record->cfg);
    }
    return stream.status() == QDataStream::Ok;
}

// Returns 0 when the record is damaged or names no slave handled here, otherwise 1, even if the
// slave did not start. `portIndex` is set only for a serial slave and counts from 0, so COM2 gives
// 1.
int PRO_RuntimeServer::modbusSetup(const QByteArray &driverName, const QByteArray &portName, int propertyCount,
                                   QDataStream &stream, int *portIndex)
{
    if (portIndex)
        *portIndex = -1;
    if (driverName == TcpSlaveDriver)
        return setupTcpSlave(propertyCount, stream);
    SerialSlaveRecord record;
    // The record is read before the driver name is checked, so the stream also moves past records
    // that are then refused.
    if (!readSerialSlaveRecord(stream, propertyCount, &record)) {
        PANEL_WARNING << "serial slave record of" << QString::fromLatin1(portName) << "cut short or damaged";
        return 0;
    }
    // The settings of the shared device are applied after those of the record, so they take
    // precedence where both set a field.
    if (UDRuntime::PhysicalDevice *shared = sharedPhysicalDevice(portName))
        UDRuntime::devToUartCfg(shared, record.cfg);
    UartDriver::tagConfigInfo &cfg = record.cfg;
    int station = record.station;
    const int n = serialPortNumber(portName);
    if (driverName != SerialSlaveDriver || n < 0)
        return 0;
    // A station stored in runtime.ini, which setSlaveStation() writes, takes precedence over the
    // one in the project; -1 means that none is stored.
    const int stored = storedStation(n);
    if (stored != -1)
        station = stored;
    PANEL_DEBUG << "PRO_RuntimeServer::modbusSetup====>stationNum:" << QString::fromLatin1(portName) << n
                << station;
    cfg.timeout = std::max(cfg.timeout, MinimumSerialTimeoutMs);
    startSerialSlave(n, cfg, frameGap(cfg, record.minimumGap), station, m_autoStart);
    if (portIndex)
        *portIndex = n - 1;
    return 1;
}

SlaveAllowList PRO_RuntimeServer::allowedSlaves()
{
    const SlaveAllowList list = SlaveAllowList::fromSetting(runtimeSettings()->value(SlaveAllowList::settingKey()));
    if (!list.unreadable().isEmpty())
        PANEL_WARNING << SlaveAllowList::settingKey() << "entries that are no IPv4 address, ignored:"
                      << list.unreadable();
    if (!list.servesEveryone() && list.addresses().isEmpty())
        PANEL_WARNING << SlaveAllowList::settingKey() << "names no readable address: no slave panel is served";
    return list;
}

// Returns 0 only for a damaged record. A bad port or bind address keeps the slave or master from
// starting but still returns 1, because the record itself was read to its end.
int PRO_RuntimeServer::setupTcpSlave(int propertyCount, QDataStream &stream)
{
    // These defaults stay in force for properties the record does not contain.
    int port = 502;
    int multiscreenFlag = 0;
    int remotePort = 502;
    for (int i = 0; i < propertyCount && stream.status() == QDataStream::Ok; ++i) {
        QByteArray key;
        QVariant value;
        stream >> key;
        if (stream.status() != QDataStream::Ok || !ProjectVariantReader::read(stream, &value)) {
            PANEL_WARNING << "Modbus TCP slave record cut short or damaged";
            return 0;
        }
        if (key == "Port")
            port = value.toInt();
        else if (key == "MultiscreenFlag")
            multiscreenFlag = value.toInt();
        else if (key == "Remote_Port")
            remotePort = value.toInt();
    }
    // A multi-screen master listens for slave panels on "Remote_Port" instead of serving Modbus TCP.
    if (multiscreenFlag != 0) {
        // If no MultiScreenTools object exists, the flag has no effect and the Modbus TCP slave
        // below is set up instead.
        if (MultiScreenTools *master = MultiScreenTools::existing()) {
            if (remotePort < 0 || remotePort > 0xFFFF) {
                PANEL_WARNING << "multi-screen port out of range:" << remotePort;
                return 1;
            }
            master->configure(MultiScreenTools::ExchangeServer, remotePort);
            master->setAllowList(allowedSlaves());
            quint32 bind = 0;
            const QVariant bindSetting = runtimeSettings()->value(SlaveAllowList::multiScreenBindKey());
            if (!SlaveAllowList::bindAddress(bindSetting, &bind)) {
                // Listening everywhere is what the setting was to prevent.
                PANEL_WARNING << SlaveAllowList::multiScreenBindKey() << "is no IPv4 address:" << bindSetting.toString()
                              << "- the multi-screen master does not start";
                return 1;
            }
            // The allow list and the bind address are set before startThread(), so the master does
            // not begin to listen without its limits.
            master->setBindAddress(bind);
            master->setMaster(true);
            if (m_autoStart)
                master->startThread();
            return 1;
        }
    }
    // A slave that already runs is left alone, so a second record does not cut off its connected
    // masters.
    if (!m_tcpSlave->isStarted() && port >= 0 && port <= 0xFFFF)
        startTcpSlave(quint16(port), m_autoStart);
    return 1;
}

// `n` counts from 1 as in the port name, the arrays from 0. With `start` false the slave is only
// configured and the result is true.
bool PRO_RuntimeServer::startSerialSlave(int n, const UartDriver::tagConfigInfo &cfg, int frameGapMs, int station,
                                         bool start)
{
    if (n < 1 || n > SerialSlaves)
        return false;
    const size_t i = size_t(n - 1);
    // The slave's thread uses the driver, so it has to end before the driver is closed and
    // configured again.
    stopSerialSlave(int(i));
    UartModbusDriver &driver = *m_serialDrivers[i];
    driver.setTimeout(frameGapMs);
    driver.close();
    driver.setPortName(UartDriver::getPortName(quint8(n)));
    driver.config(&cfg);
    m_serialSlaves[i]->setDriver(&driver);
    m_serialSlaves[i]->setStation(quint8(station));
    return !start || m_serialSlaves[i]->start();
}

// Sets up the TCP slave from the bind address and the list of masters in runtime.ini, then starts
// it if `start` is set. Returns false when the bind address cannot be read or the start fails.
bool PRO_RuntimeServer::startTcpSlave(unsigned short port, bool start)
{
    stopTcpSlave();
    m_tcpDriver->close();
    const auto settings = runtimeSettings();
    const QVariant bindSetting = settings->value(SlaveAllowList::modbusSlaveBindKey());
    quint32 bind = 0;
    if (!SlaveAllowList::bindAddress(bindSetting, &bind)) {
        // Listening everywhere is what the setting was to prevent.
        PANEL_WARNING << SlaveAllowList::modbusSlaveBindKey() << "is no IPv4 address:" << bindSetting.toString()
                      << "- the Modbus TCP slave does not start";
        return false;
    }
    // A bind value of 0 means no particular address, which the driver is given as a null pointer.
    // The text is held in a local variable because config() receives a pointer into it.
    const QByteArray address = bind != 0 ? bindSetting.toString().trimmed().toLatin1() : QByteArray();
    m_tcpDriver->config(port, TcpSlaveMasters, -1, -1, NetGlobal::TCP, address.isEmpty() ? nullptr : address.constData());
    const SlaveAllowList masters = SlaveAllowList::fromSetting(settings->value(SlaveAllowList::modbusSlaveMastersKey()));
    if (!masters.unreadable().isEmpty())
        PANEL_WARNING << SlaveAllowList::modbusSlaveMastersKey() << "entries that are no IPv4 address, ignored:"
                      << masters.unreadable();
    if (!masters.servesEveryone() && masters.addresses().isEmpty())
        PANEL_WARNING << SlaveAllowList::modbusSlaveMastersKey() << "names no readable address: no master is served";
    // The list must be in place before start(), so that no master is accepted under an older one.
    m_tcpSlave->setAllowedMasters(masters);
    m_tcpSlave->setDriver(m_tcpDriver.get());
    return !start || m_tcpSlave->start();
}

bool PRO_RuntimeServer::stopSerialSlave(int index)
{
    // An index outside the array counts as stopped, since there is nothing left running.
    return index < 0 || index >= SerialSlaves || m_serialSlaves[size_t(index)]->stop();
}

bool PRO_RuntimeServer::stopTcpSlave()
{
    return m_tcpSlave->stop();
}

// Anything other than a serial slave on a valid port reports station 1.
int PRO_RuntimeServer::stationOfSlave(const QByteArray &driverName, const QByteArray &portName)
{
    const int n = serialPortNumber(portName);
    if (driverName != SerialSlaveDriver || n < 0)
        return 1;
    return m_serialSlaves[size_t(n - 1)]->station();
}

// Type 33 sets up the TCP slave and type 32 a serial one; other types return -1. A result of 0
// means the type was recognised, not that a slave runs: a port out of range or a slave already
// started also gives 0.
int PRO_RuntimeServer::configureSlaveFromOldRecord(const UD::OldConnectCfg &cfg)
{
    if (cfg.commType == 33) {
        if (!m_tcpSlave->isStarted() && cfg.baudOrTcpPort <= 0xFFFF)
            startTcpSlave(quint16(cfg.baudOrTcpPort), cfg.enabled);
        return 0;
    }
    if (cfg.commType != 32)
        return -1;
    const int n = int(cfg.port);
    if (n < 1 || n > SerialSlaves || m_serialSlaves[size_t(n - 1)]->isStarted())
        return 0;
    UartDriver::tagConfigInfo serial;
    serial.baudRate = int(cfg.baudOrTcpPort);
    serial.parity = cfg.parity;
    serial.dataBits = cfg.dataBits;
    // The driver setting uses 0 for everything but two stop bits, so a record with 1 becomes 0.
    serial.stopBits = cfg.stopBits == 2 ? 2 : 0;
    serial.mode = cfg.lineMode == 2 ? 2 : 1;
    serial.timeout = std::max(int(cfg.timeout), MinimumSerialTimeoutMs);
    // A commDelay of 5 is raised to 20 ms, while one of 50 is kept.
    startSerialSlave(n, serial, std::max(int(cfg.commDelay), MinimumFrameGapMs), cfg.station, cfg.enabled);
    return 0;
}

// `port` counts from 0 here, unlike `n` in startSerialSlave(). The result is 1 in all cases, so it
// says nothing about success.
int PRO_RuntimeServer::reconfigureSerialSlave(int port, const UD::OldConnectCfg &parameters)
{
    if (port < 0 || port >= SerialSlaves)
        return 1;
    const size_t i = size_t(port);
    stopSerialSlave(port);
    UartModbusDriver &driver = *m_serialDrivers[i];
    driver.close();
    // The current settings are the starting point, so fields not set below, such as the timeout,
    // keep their values.
    UartDriver::tagConfigInfo cfg = driver.configInfo();
    cfg.baudRate = int(parameters.baudOrTcpPort);
    cfg.parity = parameters.parity;
    cfg.dataBits = parameters.dataBits;
    if (parameters.stopBits == 2)
        cfg.stopBits = 2;
    else if (parameters.stopBits == 1)
        cfg.stopBits = 0;
    cfg.mode = parameters.lineMode == 2 ? 2 : 1;
    driver.config(&cfg);
    // The slave is started whatever m_autoStart or the record's enabled flag says.
    m_serialSlaves[i]->start();
    return 1;
}

// The port name selects the slave that changes at once, `slaveIndex` the key under which the
// station is stored. modbusSetup() looks the key up by port number, so the two must match for the
// stored station to be used at the next setup.
void PRO_RuntimeServer::setSlaveStation(const QByteArray &driverName, const QByteArray &portName, int slaveIndex,
                                        int station)
{
    const int n = serialPortNumber(portName);
    if (driverName != SerialSlaveDriver || n < 0)
        return;
    if (HMIMetaInfo::projectPath().isEmpty()) {
        // Without a project folder the settings would be "/runtime.ini" at the root.
        m_serialSlaves[size_t(n - 1)]->setStation(quint8(station));
        PANEL_WARNING << "no project folder: station of slave" << slaveIndex << "not stored";
        return;
    }
    const auto settings = runtimeSettings();
    // An unchanged station ends here, which spares a write to the settings file.
    if (settings->value(stationKey(slaveIndex), -1).toInt() == station)
        return;
    m_serialSlaves[size_t(n - 1)]->setStation(quint8(station));
    settings->setValue(stationKey(slaveIndex), station);
    // sync() must come first: it writes the settings out, and only then does syncFile() have the
    // new contents to work on.
    settings->sync();
    FileSync::syncFile(settings->fileName());
}

// `n` is the port number counted from 1; a number out of range simply reports false.
bool PRO_RuntimeServer::isSlaveRunningOnPort(int n) const
{
    return n >= 1 && n <= SerialSlaves && m_serialSlaves[size_t(n - 1)]->isStarted();
}

bool PRO_RuntimeServer::isTcpSlaveRunning() const
{
    return m_tcpSlave->isStarted();
}

// The port is asked of the slave itself while it runs; 0 means that it is stopped.
unsigned short PRO_RuntimeServer::tcpSlavePort() const
{
    return m_tcpSlave->isStarted() ? m_tcpSlave->localPort() : 0;
}

int PRO_RuntimeServer::tcpSlaveMasters() const
{
    return m_tcpSlave->isStarted() ? m_tcpSlave->clientLimit() : 0;
}

bool PRO_RuntimeServer::event(QEvent *e)
{
    // Transfer events of the runtime server are only wake-ups: accept, drop.
    if (e->type() >= QEvent::User) {
        e->accept();
        return true;
    }
    return QObject::event(e);
}

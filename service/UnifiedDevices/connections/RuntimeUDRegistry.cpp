/*
 * Turns connection records, streamed or in the old struct form, into protocol devices, transports
 * and polling threads, and keeps the tables that find them by id, name or port. Connections on one
 * serial port share one transport and one thread; on other ports each connection gets a thread of
 * its own. Modbus slave connections are handed to a ModbusSlaveHost and leave only an entry here.
 * The tables are filled first, then startAllConnections() starts the threads. stopAllConnections()
 * frees devices and threads only when the last thread has ended, while the entries stay until the
 * registry goes.
 */
#include "RuntimeUDRegistry.h"

#include "CommConnection.h"
#include "CommDriver.h"
#include "CommunicationDevice.h"
#include "CommunicationDeviceFactory.h"
#include "ConnectionEntry.h"
#include "ConnectionRecord.h"
#include "DeviceProperty.h"
#include "HMIMetaInfo.h"
#include "LogType.h"
#include "ModbusSlaveHost.h"
#include "MultiScreenPhyDevice.h"
#include "OldCommDriver.h"
#include "OldConnectCfg.h"
#include "PhysicalDevice.h"
#include "PhysicalDeviceFactory.h"
#include "PhysicalDeviceRecord.h"
#include "RuntimeUDManager.h"
#include "SerialSettings.h"
#include "TagStore.h"
#include "UnifiedDevices.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// A connection whose driver is one of these two names is not polled: readConnectionEntry() passes
// it to the slave server instead of creating a device.
const QByteArray SerialSlaveDriver = QByteArrayLiteral("Velantra MODBUS Slave");
const QByteArray TcpSlaveDriver = QByteArrayLiteral("Velantra MODBUS TCP Slave");
const QByteArray EthernetPort = QByteArrayLiteral("Ethernet");
const QByteArray SerialPrefix = QByteArrayLiteral("COM");
const QString ThreadPrefix = QStringLiteral("CommDrive");

// Old communication types count from 1 to this value; a number outside that range gets no driver
// name.
constexpr int LastOldCommType = 59;
constexpr int UnknownCommType = 0xFFFF;
// Doubles as the answer for an unknown id and as the upper bound of the kinds that
// entriesOfPortKind() accepts.
constexpr int OtherPortKind = 5;
constexpr int EthernetMinCommDelay = 5;

std::unique_ptr<QSettings> openRuntimeSettings()
{
    auto settings = std::make_unique<QSettings>(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"),
                                                QSettings::IniFormat);
    // Without a codec Qt 5 does not read the file's non-ASCII text as UTF-8.
    settings->setIniCodec("UTF-8");
    return settings;
}

QString enabledKey(int id)
{
    // Connection 7 is looked up as "ConnectionsIdEnabled/7", the key 7 in the section
    // ConnectionsIdEnabled.
    return QStringLiteral("ConnectionsIdEnabled/%1").arg(id);
}

QString reenableKey(int id)
{
    return QStringLiteral("ConnectionsIdEnabled/oldConnectionsIdEnabled_%1").arg(id);
}

// The protocol device's value of `from` goes to the transport's `to`, when both exist.
void copyProperty(UDRuntime::PhysicalDevice *to, const char *toName, UDRuntime::CommunicationDevice *from,
                  const char *fromName)
{
    if (to->hasProperty(toName) && from->hasProperty(fromName))
        to->setProperty(toName, from->propertyValue(fromName));
}

void setIfDeclared(UD::UDObject *object, const char *name, const QVariant &value)
{
    // Transports differ in what they declare, so callers can offer the same values to each kind
    // and the ones that do not apply are skipped.
    if (object->hasProperty(name))
        object->setProperty(name, value);
}

} // namespace

RuntimeUDRegistry::RuntimeUDRegistry()
    : m_tagStore(std::make_unique<TagStore>(*this))
{
    resetPortErrorCounts();
}

RuntimeUDRegistry::~RuntimeUDRegistry()
{
    // Threads that still run would use what is freed below: it is kept.
    if (!stopAllConnections()) {
        // release() gives the store up without deleting it; otherwise the unique_ptr would free it
        // when the members are destroyed, under the threads that still use it.
        log(QStringLiteral("polling threads still run: their connections, devices and tags are kept"));
        (void)m_tagStore.release();
        return;
    }
    // Connections, devices and threads are gone by now, so nothing polls while the tag store and
    // then the entries are freed.
    m_tagStore.reset();
    qDeleteAll(m_entries);
}

// ---------------------------------------------------------------- factories

bool RuntimeUDRegistry::addDeviceFactory(UDRuntime::CommunicationDeviceFactory *factory)
{
    if (!factory)
        return false;
    // The first factory under a short name wins. A refused one is not stored, and no factory is
    // deleted by the registry, so ownership stays outside.
    if (m_deviceFactories.contains(factory->shortName())) {
        log(QStringLiteral("CommunicationDeviceFactory %1 is exists").arg(QString::fromUtf8(factory->shortName())));
        return false;
    }
    m_deviceFactories.insert(factory->shortName(), factory);
    return true;
}

void RuntimeUDRegistry::removeDeviceFactory(UDRuntime::CommunicationDeviceFactory *factory)
{
    // The pointer is compared as well as the name: removing a factory that was refused as a
    // duplicate must not throw out the one registered under that name.
    if (factory && m_deviceFactories.value(factory->shortName()) == factory)
        m_deviceFactories.remove(factory->shortName());
}

bool RuntimeUDRegistry::addPhysicalFactory(UDRuntime::PhysicalDeviceFactory *factory)
{
    if (!factory)
        return false;
    // Physical factories are found by port name, so the short name has to equal the port text of
    // the records, such as "COM1".
    if (m_physicalFactories.contains(factory->shortName())) {
        log(QStringLiteral("PhysicalDeviceFactory %1 is exists").arg(QString::fromUtf8(factory->shortName())));
        return false;
    }
    m_physicalFactories.insert(factory->shortName(), factory);
    return true;
}

void RuntimeUDRegistry::removePhysicalFactory(UDRuntime::PhysicalDeviceFactory *factory)
{
    if (factory && m_physicalFactories.value(factory->shortName()) == factory)
        m_physicalFactories.remove(factory->shortName());
}

void RuntimeUDRegistry::removeFactory(UD::AbstractObject *object)
{
    // The type is found out at run time; an object that is neither kind of factory is ignored.
    if (auto *device = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(object))
        removeDeviceFactory(device);
    else if (auto *physical = dynamic_cast<UDRuntime::PhysicalDeviceFactory *>(object))
        removePhysicalFactory(physical);
}

UDRuntime::CommunicationDeviceFactory *RuntimeUDRegistry::deviceFactory(const QByteArray &driver) const
{
    return m_deviceFactories.value(driver);
}

UDRuntime::PhysicalDeviceFactory *RuntimeUDRegistry::physicalFactory(const QByteArray &port) const
{
    return m_physicalFactories.value(port);
}

void RuntimeUDRegistry::setSystemAlarmHandler(const SystemAlarmHandler &handler)
{
    m_alarmHandler = handler;
}

void RuntimeUDRegistry::setSlaveHost(ModbusSlaveHost *host)
{
    // Serves as the fallback when a record is read without a server. If none is set, the first
    // server passed in takes this place.
    m_slaveHost = host;
}

void RuntimeUDRegistry::setStatusHandler(const StatusHandler &handler)
{
    m_statusHandler = handler;
}

// ---------------------------------------------------------------- creation

bool RuntimeUDRegistry::readPhysicalDevice(QDataStream &in)
{
    PhysicalDeviceRecord record;
    qint32 count = 0;
    if (!record.readHead(in, count)) {
        log(QStringLiteral("connect.dat: physical-device record cut short or corrupt"));
        return false;
    }
    // No device is no reason to fail: the properties are still read off the stream and dropped, so
    // that the next record starts where it should.
    UDRuntime::PhysicalDevice *device = obtainPhysicalDevice(record.port, record.type);
    return applyStreamProperties(in, count, device, record.port);
}

bool RuntimeUDRegistry::readConnectionEntry(QDataStream &in, ModbusSlaveHost *modbusSlaveServer)
{
    ConnectionRecord record;
    qint32 count = 0;
    if (!record.readHead(in, count)) {
        log(QStringLiteral("connect.dat: connection record cut short or corrupt"));
        return false;
    }
    const std::unique_ptr<QSettings> settings = openRuntimeSettings();
    QByteArray driver = record.driver;
    if (record.port.startsWith(SerialPrefix)) {
        // For "COM2" the key is "connect/com2_slave". When it is true, the slave driver replaces
        // the one named in the record, and the entry stores the replacement.
        const QString key = QStringLiteral("connect/com%1_slave").arg(QString::fromUtf8(record.port.mid(3)));
        if (settings->value(key, false).toBool())
            driver = SerialSlaveDriver;
    }
    const bool enabled = isEnabled(*settings, record.id, true);
    auto *entry = new ConnectionEntry(record.id, record.onlineAtStart, record.name, driver, record.port,
                                      record.deviceTree);
    // Stored before anything is created, so that lookups by id, name or port know the connection
    // even when its driver or transport is missing.
    storeEntry(entry);

    if (driver == SerialSlaveDriver || driver == TcpSlaveDriver)
        return handOverToSlave(*entry, count, in, enabled, modbusSlaveServer);

    // The last argument makes a missing transport fatal for a streamed connection; the old records
    // pass true and keep the device.
    UDRuntime::CommunicationDevice *device = createConnection(*entry, enabled, false);
    if (!applyStreamProperties(in, count, device, entry->name()))
        return false;
    if (device) {
        // Has to follow the reading of the properties, because the address, ports and time-out
        // copied to the transport come from them.
        copyToPhysicalDevice(device, entry->port());
        finishConnection(*entry, enabled, device);
    }
    // True means that the stream is still in step, not that a device exists: a missing driver
    // costs this connection only, and the next record can be read.
    return true;
}

bool RuntimeUDRegistry::handOverToSlave(const ConnectionEntry &entry, qint32 propertyCount, QDataStream &in,
                                        bool enabled, ModbusSlaveHost *server)
{
    // The server given by the caller comes before the one kept from setSlaveHost() or an earlier
    // record.
    if (!server)
        server = m_slaveHost;
    if (!server) {
        log(QStringLiteral("no Modbus slave server for connection %1").arg(entry.displayName()));
        // With no server to read them, the properties are skipped here to reach the next record.
        return applyStreamProperties(in, propertyCount, nullptr, entry.name());
    }
    if (!m_slaveHost)
        m_slaveHost = server;
    server->setAutoStart(enabled);
    int portIndex = -1;
    // The server reads the properties from the stream itself, which is why the stream's status has
    // to be checked after the call.
    const int done = server->modbusSetup(entry.driver(), entry.port(), propertyCount, in, &portIndex);
    if (in.status() != QDataStream::Ok) {
        log(QStringLiteral("connect.dat: properties of slave connection %1 cut short").arg(entry.displayName()));
        return false;
    }
    // The index stays at -1 unless the server sets it. It is kept for serial slaves only, since
    // serialSlavePort() needs it to address the port again.
    if (done && portIndex != -1 && entry.driver() == SerialSlaveDriver)
        m_serialSlavePorts.insert(entry.id(), portIndex);
    // No protocol device exists for a slave, so the station number in the alarm comes from the
    // server and not from stationOf().
    if (!enabled)
        raiseDisabledAlarm(entry.name(), server->stationOfSlave(entry.driver(), entry.port()));
    return true;
}

bool RuntimeUDRegistry::createFromOldConfig(const UD::OldConnectCfg &cfg)
{
    const QByteArray port = cfg.portName();
    const bool ethernet = cfg.isEthernet();
    // For Ethernet this returns null, because obtainPhysicalDevice() makes only shared serial
    // devices; createConnection() then gives the connection its own link.
    UDRuntime::PhysicalDevice *shared = obtainPhysicalDevice(
        port, ethernet ? UDRuntime::PhysicalDeviceFactory::TypeEthernet : UDRuntime::PhysicalDeviceFactory::TypeSerial);
    if (shared && !ethernet)
        applyOldSerialSettings(shared, cfg);

    const QByteArray driver = (cfg.commType >= 1 && cfg.commType <= LastOldCommType)
                                  ? UD::oldCommType2DriverName(cfg.commType)
                                  : QByteArray();
    auto *entry = new ConnectionEntry(cfg.id, cfg.onlineAtStart, cfg.name.toUtf8(), driver, port, QByteArray());
    storeEntry(entry);

    const std::unique_ptr<QSettings> settings = openRuntimeSettings();
    // The false leaves the re-enable key unread, so this path never writes to the settings file.
    const bool enabled = isEnabled(*settings, cfg.id, false);
    // An old connection survives without a transport, so code that follows must expect
    // physicalDevice() to be null.
    UDRuntime::CommunicationDevice *device = createConnection(*entry, enabled, true);
    if (!device)
        return false;
    // Comes before finishConnection(), which reads the station number back from the device for the
    // alarm of a disabled connection.
    applyOldRecordProperties(device, cfg);
    finishConnection(*entry, enabled, device);
    return true;
}

void RuntimeUDRegistry::applyOldSerialSettings(UDRuntime::PhysicalDevice *device, const UD::OldConnectCfg &cfg) const
{
    // The driver's codes differ from the record's: one stop bit is 0 and two are 2. A record value
    // other than 2 counts as one stop bit.
    constexpr int OneStopBit = 0;
    constexpr int TwoStopBits = 2;
    constexpr int FlowOff = 0;
    constexpr int Rs485 = 1;
    constexpr int Rs422 = 2;
    UartDriver::tagConfigInfo uart{};
    uart.timeout = int(cfg.timeout);
    // One record field serves both kinds of port: the baud rate on a serial line, the TCP port on
    // Ethernet.
    uart.baudRate = int(cfg.baudOrTcpPort);
    uart.parity = cfg.parity;
    uart.dataBits = cfg.dataBits;
    uart.stopBits = cfg.stopBits == 2 ? TwoStopBits : OneStopBit;
    uart.flowControl = FlowOff;
    uart.mode = cfg.lineMode == 2 ? Rs422 : Rs485;
    // A refusal is only logged; the mode below is set all the same.
    if (!UDRuntime::setUartCfgToDev(device, uart))
        log(QStringLiteral("serial settings of connection %1 refused").arg(cfg.name));
    // The record names the line's electrical mode; the conversion keeps the port's own.
    device->setProperty("mode", uart.mode == Rs422 ? QStringLiteral("RS422") : QStringLiteral("RS485"));
}

void RuntimeUDRegistry::applyOldRecordProperties(UDRuntime::CommunicationDevice *device,
                                                 const UD::OldConnectCfg &cfg) const
{
    // The record's values go in unchanged first. The branches below then overwrite those that are
    // too small for Ethernet or have to follow the serial line's speed.
    device->setProperty("stationNum", cfg.station);
    device->setProperty("interval", cfg.interval);
    device->setProperty("readCount", cfg.readCount);
    device->setProperty("writeCount", cfg.writeCount);
    device->setProperty("timeout", cfg.timeout);
    device->setProperty("commDelay", cfg.commDelay);
    device->setProperty("responseDelay", cfg.responseDelay);

    if (cfg.isEthernet()) {
        // The link is null when the connection was kept without a transport.
        if (UDRuntime::PhysicalDevice *link = device->physicalDevice()) {
            setIfDeclared(link, "ip", cfg.ipAddress());
            setIfDeclared(link, "port", cfg.baudOrTcpPort);
            setIfDeclared(link, "DevType", device->deviceType());
        }
        if (cfg.timeout < quint32(EthernetMinTimeoutMs))
            device->setProperty("timeout", EthernetMinTimeoutMs);
        // A floor and not a fixed value: a recorded delay of 3 becomes 5, while 20 stays as set
        // above.
        if (cfg.commDelay < EthernetMinCommDelay)
            device->setProperty("commDelay", EthernetMinCommDelay);
        return;
    }
    // G1m, G2m and G3m pace their own frames.
    if (cfg.commType == 2 || cfg.commType == 3 || cfg.commType == 5)
        return;
    // 3.5 character times of silence end a frame on a serial line.
    const int bits = cfg.dataBits + cfg.stopBits + (cfg.parity != 0 ? 1 : 0);
    // Milliseconds. This start value also stands when the baud rate or the bit count is zero,
    // which keeps the divisions below from dividing by zero.
    int silence = 1;
    if (cfg.baudOrTcpPort > 0 && bits > 0) {
        const float charsPerSecond = float(cfg.baudOrTcpPort) / float(bits);
        // With 8 data bits, 1 stop bit and parity, bits is 10. At 9600 baud that makes 960
        // characters a second and 3.64 ms, cut to 3; at 115200 baud it is 0.30 ms, cut to 0 and
        // then raised to 1.
        silence = int(std::trunc(3.5 / double(charsPerSecond) * 1000.0));
        if (silence == 0)
            silence = 1;
    }
    const bool linkDriver = cfg.commType == 7 || cfg.commType == 8 || cfg.commType == 9 || cfg.commType == 30;
    // A silence of 3 ms gives a delay of 9, or 24 for the four types above.
    const int commDelay = (linkDriver ? 8 : 3) * silence;
    device->setProperty("commDelay", commDelay);
    // The record's response delay is added on top of the computed one: 9 and a recorded 20 give
    // 29. The record's own commDelay no longer counts here.
    device->setProperty("responseDelay", commDelay + cfg.responseDelay);
}

UDRuntime::PhysicalDevice *RuntimeUDRegistry::obtainPhysicalDevice(const QByteArray &port, const QByteArray &type)
{
    // Only serial devices are made ahead of their connections and shared; for other types
    // attachPhysicalDevice() creates a link per connection.
    if (type != UDRuntime::PhysicalDeviceFactory::TypeSerial)
        return nullptr;
    UDRuntime::PhysicalDeviceFactory *factory = m_physicalFactories.value(port);
    if (!factory) {
        log(QStringLiteral("can not create physical device:%1").arg(QString::fromUtf8(port)));
        return nullptr;
    }
    // A second record or connection for the port gets the same device, so its properties are
    // applied over those already set.
    UDRuntime::PhysicalDevice *device = m_sharedDevices.value(port);
    if (!device) {
        device = factory->create();
        // A failed creation leaves no row behind, so the next request for the port tries again.
        if (device)
            m_sharedDevices.insert(port, device);
    }
    return device;
}

bool RuntimeUDRegistry::isSerialPort(const QByteArray &port) const
{
    // A port that already has a shared device counts as serial even when its factory has been
    // removed since.
    if (m_sharedDevices.contains(port))
        return true;
    UDRuntime::PhysicalDeviceFactory *factory = m_physicalFactories.value(port);
    return factory && factory->type() == UDRuntime::PhysicalDeviceFactory::TypeSerial;
}

UDRuntime::CommunicationDevice *RuntimeUDRegistry::createConnection(const ConnectionEntry &entry, bool enabled,
                                                                    bool keepWithoutPhysical)
{
    UDRuntime::CommunicationDeviceFactory *factory = m_deviceFactories.value(entry.driver());
    if (!factory) {
        log(QStringLiteral("can not create communication device:%1").arg(QString::fromUtf8(entry.driver())));
        return nullptr;
    }
    // Needed for disabled connections too only as a table row: startAllConnections() reaches
    // threads through connections, so one that ends up without any is not started there.
    CommDriver *thread = threadForPort(entry.port());
    UDRuntime::CommunicationDevice *device = factory->create(entry.id());
    if (!device) {
        log(QStringLiteral("can not create communication device:%1").arg(QString::fromUtf8(entry.driver())));
        return nullptr;
    }
    // The device is in no table yet, so it has to be deleted here or it would leak.
    if (!attachPhysicalDevice(device, entry.port(), keepWithoutPhysical)) {
        deleteDevice(device);
        return nullptr;
    }
    // Must come before keepConnection(). For a repeated id keepDevice() deletes the connection it
    // finds under that id, which in the other order would be the new one.
    keepDevice(entry.id(), device);
    // A disabled connection keeps its device, which protocolDevice() still returns, but gets no
    // CommConnection and is therefore never polled.
    if (enabled) {
        auto *connection = new CommConnection;
        connection->attach(thread, device, entry.name(), entry.driver(), entry.deviceTree());
        keepConnection(entry.id(), connection);
    }
    return device;
}

bool RuntimeUDRegistry::attachPhysicalDevice(UDRuntime::CommunicationDevice *device, const QByteArray &port,
                                             bool keepWithoutPhysical)
{
    // Passing null is a probe: a false result says that the device takes no transport from
    // outside.
    if (!device->setPhysicalDevice(nullptr))
        return true;   // the protocol brings its own link
    UDRuntime::PhysicalDevice *link = m_sharedDevices.value(port);
    if (!link) {
        UDRuntime::PhysicalDeviceFactory *factory = m_physicalFactories.value(port);
        if (!factory) {
            log(QStringLiteral("can not create physical device:%1").arg(QString::fromUtf8(port)));
            return keepWithoutPhysical;
        }
        link = factory->create();
        if (!link) {
            log(QStringLiteral("can not create physical device:%1").arg(QString::fromUtf8(port)));
            return keepWithoutPhysical;
        }
        // A serial port can be opened once: every connection on it shares the device.
        if (factory->type() == UDRuntime::PhysicalDeviceFactory::TypeSerial)
            m_sharedDevices.insert(port, link);
        else
            m_ownLinks.insert(device, link);
    }
    // Who frees the link was settled above: one in m_ownLinks goes with its device in
    // deleteDevice(), a shared one at the end of stopAllConnections().
    device->setPhysicalDevice(link);
    return true;
}

void RuntimeUDRegistry::copyToPhysicalDevice(UDRuntime::CommunicationDevice *device, const QByteArray &port) const
{
    UDRuntime::PhysicalDevice *link = device->physicalDevice();
    if (!link)
        return;
    setIfDeclared(link, "DevType", device->deviceType());
    if (link->hasProperty("ip")) {
        // The IP address has precedence; the URL is used only when it is empty. With neither, the
        // link keeps the address it has.
        const QString ip = device->propertyValue("IP_Address").toString();
        if (!ip.isEmpty())
            link->setProperty("ip", ip);
        else if (device->hasProperty("URLAddress"))
            link->setProperty("ip", device->propertyValue("URLAddress"));
    }
    copyProperty(link, "port", device, "Port");
    copyProperty(link, "timeout", device, "timeout");
    // The floor applies to the protocol device alone; the transport has taken the time-out as it
    // stood before.
    if (port == EthernetPort && device->hasProperty("timeout")
        && device->propertyValue("timeout").toInt() < EthernetMinTimeoutMs)
        device->setProperty("timeout", EthernetMinTimeoutMs);
    copyProperty(link, "multiscreenFlag", device, "MultiscreenFlag");
    copyProperty(link, "remote_ip", device, "Remote_IP");
    copyProperty(link, "remote_port", device, "Remote_Port");
    setIfDeclared(link, "protocol_id", device->protocolId());
}

void RuntimeUDRegistry::finishConnection(const ConnectionEntry &entry, bool enabled,
                                         UDRuntime::CommunicationDevice *device)
{
    // Needs the station number to be set already, so callers apply the properties first. A
    // disabled connection has no CommConnection to put online and only reports itself.
    if (!enabled) {
        raiseDisabledAlarm(entry.name(), device ? stationOf(device) : 1);
        return;
    }
    if (CommConnection *connection = m_connections.value(entry.id()))
        connection->setOnline(entry.onlineAtStart());
}

bool RuntimeUDRegistry::applyStreamProperties(QDataStream &in, qint32 count, UD::UDObject *target,
                                              const QByteArray &owner)
{
    // A count of zero or less reads nothing and succeeds. With a null target the properties are
    // read and dropped.
    for (qint32 i = 0; i < count; ++i) {
        DeviceProperty property;
        in >> property;
        // Checked before the property is used, so a half-read one is never applied. Those read
        // earlier stay applied when this fails.
        if (in.status() != QDataStream::Ok) {
            log(QStringLiteral("connect.dat: properties of %1 cut short or corrupt (%2 of %3 read)")
                    .arg(QString::fromUtf8(owner))
                    .arg(i)
                    .arg(count));
            return false;
        }
        // An unknown name is logged and passed over: it has been read in full, so the stream is
        // still in step.
        if (target && !target->setProperty(property.name.constData(), property.value))
            log(QStringLiteral("%1: unknown property %2").arg(QString::fromUtf8(owner), QString::fromUtf8(property.name)));
    }
    return true;
}

CommDriver *RuntimeUDRegistry::threadForPort(const QByteArray &port)
{
    // Two threads must not talk on one serial line at once, so connections on a serial port are
    // polled by the same thread.
    const bool shared = isSerialPort(port);
    if (shared) {
        if (CommDriver *thread = m_threadsByPort.value(port))
            return thread;
    }
    auto *thread = new CommDriver;
    thread->setRegistry(this);
    QString name = ThreadPrefix + QString::fromUtf8(port);
    // The number of threads so far keeps the names apart: "CommDriveCOM1" for a serial port, but
    // "CommDriveEthernet2" for an Ethernet thread created when two exist.
    if (!shared)
        name += QString::number(m_threads.size());
    thread->setObjectName(name);
    m_threads.append(thread);
    if (shared)
        m_threadsByPort.insert(port, thread);
    return thread;
}

void RuntimeUDRegistry::storeEntry(ConnectionEntry *entry)
{
    // A repeated id replaces the entry but keeps its first place in m_entryOrder, so the order
    // holds no id twice.
    ConnectionEntry *old = m_entries.value(entry->id());
    m_entries.insert(entry->id(), entry);
    if (old)
        delete old;
    else
        m_entryOrder.append(entry->id());
}

void RuntimeUDRegistry::keepConnection(int id, CommConnection *connection)
{
    if (CommConnection *old = m_connections.value(id)) {
        // Ids are unique in a project; a repeated one replaces the earlier
        // connection before any thread ran it.
        m_connectionList.removeOne(old);
        delete old;
    }
    // The map serves lookups by id, the list keeps the order of creation for starting. In the name
    // table below, the first connection of a given name keeps it.
    m_connections.insert(id, connection);
    m_connectionList.append(connection);
    // Filled here, while nothing polls, so that lookups from any thread only read.
    if (!m_connectionNames.contains(connection->name()))
        m_connectionNames.insert(connection->name(), id);
}

void RuntimeUDRegistry::keepDevice(int id, UDRuntime::CommunicationDevice *device)
{
    UDRuntime::CommunicationDevice *old = m_devices.value(id);
    m_devices.insert(id, device);
    if (old && old != device) {
        // The connection was attached to the old device, so it goes first; otherwise it would be
        // left pointing at freed memory.
        if (CommConnection *connection = m_connections.value(id)) {
            m_connections.remove(id);
            m_connectionList.removeOne(connection);
            delete connection;
        }
        deleteDevice(old);
    }
}

void RuntimeUDRegistry::setMultiscreenMaster(bool master)
{
    // False does nothing: it does not take back a master flag set earlier.
    if (!master)
        return;
    // Reaches only connections that exist now, so it has to be called after they are created.
    for (CommConnection *connection : qAsConst(m_connectionList)) {
        if (UDRuntime::PhysicalDevice *link = connection->transport())
            link->setProperty("multiscreen_master", 1);
    }
}

void RuntimeUDRegistry::raiseDisabledAlarm(const QByteArray &name, int station) const
{
    const QString connectName = QString::fromUtf8(name);
    // Connection "Pump" with station 3 gives "__#ARG#__Pump##3". The two-argument arg() fills both
    // places in one pass, so a "%2" within the name is left alone.
    const QString content = QStringLiteral("__#ARG#__%1##%2").arg(connectName, QString::number(station));
    if (m_alarmHandler)
        m_alarmHandler(DisabledConnectionAlarm, connectName, content);
    else
        log(QStringLiteral("connection %1 is disabled (no alarm handler)").arg(connectName));
}

bool RuntimeUDRegistry::isEnabled(QSettings &settings, int id, bool allowReenable) const
{
    // A connection without a key counts as enabled.
    bool enabled = settings.value(enabledKey(id), true).toBool();
    // The re-enable key overrules a stored false and writes true over it. It is not cleared
    // itself, so it acts again on the next load.
    if (allowReenable && settings.value(reenableKey(id), false).toBool()) {
        settings.setValue(enabledKey(id), true);
        settings.sync();
        enabled = true;
    }
    return enabled;
}

int RuntimeUDRegistry::stationOf(UDRuntime::CommunicationDevice *device)
{
    // The property wins over stationNum(), since the record's value is written to the property.
    if (device->hasProperty("stationNum"))
        return device->propertyValue("stationNum").toInt();
    return device->stationNum();
}

// ---------------------------------------------------------------- tag store

UD::AddressNode *RuntimeUDRegistry::newNode(int kind, int id)
{
    // No null check is needed in these forwarding calls: the store exists from the constructor to
    // the destructor.
    return m_tagStore->newNode(kind, id);
}

UDRuntime::TagNode *RuntimeUDRegistry::tagNode(int id) const
{
    return m_tagStore->tagNode(id);
}

UDRuntime::TagNode *RuntimeUDRegistry::tagNodeByName(const QString &name) const
{
    return m_tagStore->tagNodeByName(name);
}

UDRuntime::TagNode *RuntimeUDRegistry::createTagNode(const TagDefinition &def)
{
    return m_tagStore->createTagNode(def);
}

void RuntimeUDRegistry::buildDeviceTrees()
{
    m_tagStore->buildDeviceTrees();
}

// ---------------------------------------------------------------- lookups

CommConnection *RuntimeUDRegistry::connection(int id) const
{
    // Null for disabled and slave connections as well as for unknown ids, since only polled
    // connections are in this table.
    return m_connections.value(id);
}

int RuntimeUDRegistry::connectionId(const QString &name) const
{
    // Knows polled connections only, and none after stopAllConnections(). connectionIdByName()
    // searches the entries instead and so finds disabled and slave connections too.
    return m_connectionNames.value(name, -1);
}

int RuntimeUDRegistry::connectionIdByName(const QString &name) const
{
    for (int id : m_entryOrder) {
        if (m_entries.value(id)->displayName() == name)
            return id;
    }
    return -1;
}

int RuntimeUDRegistry::portKind(int id) const
{
    const ConnectionEntry *e = m_entries.value(id);
    return e ? e->portKind() : OtherPortKind;
}

QList<const ConnectionEntry *> RuntimeUDRegistry::entriesOfPortKind(int kind) const
{
    QList<const ConnectionEntry *> result;
    // Kinds 1 to 4 can be listed; asking for kind 5, the catch-all, gives an empty list even when
    // such entries exist.
    if (kind < 1 || kind >= OtherPortKind)
        return result;
    for (int id : m_entryOrder) {
        const ConnectionEntry *e = m_entries.value(id);
        if (e->portKind() == kind)
            result.append(e);
    }
    return result;
}

int RuntimeUDRegistry::oldCommType(int id) const
{
    const ConnectionEntry *e = m_entries.value(id);
    // Works on the driver in effect, so a serial port switched to slave in the settings reports
    // the slave driver's type.
    return e ? UD::DriverName2oldCommType(QString::fromUtf8(e->driver())) : UnknownCommType;
}

bool RuntimeUDRegistry::driverAndPort(int id, QByteArray &driver, QByteArray &port) const
{
    const ConnectionEntry *e = m_entries.value(id);
    // The output arguments are left untouched when the id is unknown.
    if (!e)
        return false;
    driver = e->driver();
    port = e->port();
    return true;
}

QString RuntimeUDRegistry::portName(int id) const
{
    const ConnectionEntry *e = m_entries.value(id);
    return e ? QString::fromUtf8(e->port()) : QString();
}

UDRuntime::PhysicalDevice *RuntimeUDRegistry::sharedPhysicalDevice(const QByteArray &port) const
{
    return m_sharedDevices.value(port);
}

int RuntimeUDRegistry::firstConnectionOnPort(const QString &port) const
{
    const QByteArray wanted = port.toUtf8();
    // With several connections on a port, the one whose id was stored first is returned.
    for (int id : m_entryOrder) {
        if (m_entries.value(id)->port() == wanted)
            return id;
    }
    return -1;
}

int RuntimeUDRegistry::serialSlavePort(int id, const UD::OldConnectCfg &parameters) const
{
    const ConnectionEntry *e = m_entries.value(id);
    // Returns 0 when the connection is not a serial slave, 1 when it is one but has no known port
    // index or server, and otherwise the server's own result.
    if (!e || e->driver() != SerialSlaveDriver)
        return 0;
    const int index = m_serialSlavePorts.value(id, -1);
    if (index == -1 || !m_slaveHost)
        return 1;
    return m_slaveHost->reconfigureSerialSlave(index, parameters);
}

const ConnectionEntry *RuntimeUDRegistry::entry(int id) const
{
    return m_entries.value(id);
}

QVector<const ConnectionEntry *> RuntimeUDRegistry::entries() const
{
    QVector<const ConnectionEntry *> result;
    result.reserve(m_entryOrder.size());
    for (int id : m_entryOrder)
        result.append(m_entries.value(id));
    return result;
}

UDRuntime::CommunicationDevice *RuntimeUDRegistry::protocolDevice(int id) const
{
    return m_devices.value(id);
}

// ---------------------------------------------------------------- start and stop

void RuntimeUDRegistry::startAllConnections()
{
    for (CommConnection *connection : qAsConst(m_connectionList)) {
        CommDriver *thread = connection->driver();
        // Connections on a serial port share a thread, so it turns up several times in this loop
        // and must be started only once.
        if (thread && !thread->isRunning() && !thread->isPolling())
            thread->start();
    }
}

void RuntimeUDRegistry::requestStopAll()
{
    // All threads are asked before any is waited for, so they wind down side by side. The waiting
    // is left to stopAllConnections().
    for (CommDriver *thread : qAsConst(m_threads))
        thread->stop(false);
    // An exchange in progress waits for its answer as long as the device's
    // time-out: it is cut, not waited for.
    for (CommConnection *connection : qAsConst(m_connectionList)) {
        // The cast also filters out null transports and those that offer no way to cut an
        // exchange.
        if (auto *link = dynamic_cast<MultiScreenPhyDevice *>(connection->transport()))
            link->cutExchange();
    }
}

bool RuntimeUDRegistry::stopAllConnections(QDeadlineTimer deadline)
{
    requestStopAll();

    // One deadline for all; a thread already given up on is only looked at.
    QSet<CommDriver *> ended;
    QList<CommDriver *> hung;
    for (CommDriver *thread : qAsConst(m_threads)) {
        const bool seenHung = m_givenUp.contains(thread);
        // The deadline is a point in time, not a span for each thread: with 5 s in all, a first
        // thread that takes 3 s leaves 2 s for the rest.
        if (thread->wait(seenHung ? QDeadlineTimer(0) : deadline)) {
            ended.insert(thread);
            continue;
        }
        // Deleting it, or anything it runs, would pull the ground from under it.
        if (!seenHung)
            log(QStringLiteral("polling thread %1 did not end in time; it and its connections are kept")
                    .arg(thread->objectName()));
        hung.append(thread);
    }
    // Built anew on each call, so a thread that has ended since drops out. Ended threads stay in
    // m_threads while others hang, and a later call finds them finished at once.
    m_givenUp = QSet<CommDriver *>(hung.cbegin(), hung.cend());
    // Hung threads still look connections, devices and tags up in these
    // tables: they are left as they are until every thread has ended.
    if (!hung.isEmpty())
        return false;

    // Freed from the users down to the used: connections, then devices, then threads, and the
    // shared transports last, as several devices may point to one.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        delete it.value();
    m_connections.clear();
    m_connectionList.clear();
    m_connectionNames.clear();
    // Devices of disabled connections never ran on a thread.
    for (UDRuntime::CommunicationDevice *device : qAsConst(m_devices))
        deleteDevice(device);
    m_devices.clear();
    // No thread hung, so this set holds all of m_threads.
    qDeleteAll(ended);
    m_threads.clear();
    m_threadsByPort.clear();
    qDeleteAll(m_sharedDevices);
    m_sharedDevices.clear();
    // The entries and serial slave ports are left in place, so lookups by id, name and port go on
    // working after a stop.
    return true;
}

void RuntimeUDRegistry::deleteDevice(UDRuntime::CommunicationDevice *device)
{
    if (!device)
        return;
    // Only a link this registry made for the device alone is deleted here: a
    // protocol that brings its own link (the S7 client) owns and frees it, and
    // a shared serial device goes with the registry.
    delete m_ownLinks.take(device);
    // take() has removed the row as well, so a later device at the same address cannot inherit a
    // stale link. Without a row it gives null, which delete ignores.
    delete device;
}

// ---------------------------------------------------------------- group keys

bool RuntimeUDRegistry::isKnownGroupKey(int key) const
{
    QMutexLocker lock(&m_groupKeyLock);
    // Relies on the first m_groupKeyCount keys being sorted, which addKnownGroupKey() maintains.
    return std::binary_search(m_groupKeys, m_groupKeys + m_groupKeyCount, key);
}

bool RuntimeUDRegistry::addKnownGroupKey(int key)
{
    QMutexLocker lock(&m_groupKeyLock);
    int *end = m_groupKeys + m_groupKeyCount;
    int *at = std::lower_bound(m_groupKeys, end, key);
    // False stands for a key already known as well as for a full table; only the latter is logged.
    if (at != end && *at == key)
        return false;
    if (m_groupKeyCount >= MaxGroupKeys) {
        // Logging runs code outside the registry, so the lock is given up first.
        lock.unlock();
        log(QStringLiteral("page group %1 refused: more than %2 pages are polled").arg(key).arg(MaxGroupKeys));
        return false;
    }
    // Opens a gap at the key's place: adding 5 to 3, 7, 9 moves 7 and 9 up by one and gives 3, 5,
    // 7, 9. It copies from the back because the ranges overlap, and the check above guarantees the
    // extra place.
    std::move_backward(at, end, end + 1);
    *at = key;
    ++m_groupKeyCount;
    return true;
}

// ---------------------------------------------------------------- error counters

int RuntimeUDRegistry::portErrorSlot(const QByteArray &port)
{
    constexpr int LastSerialSlot = 4;
    // COM1 to COM4 use slots 0 to 3. Other names, such as "COM5", "COMx" or "Ethernet", share the
    // last slot.
    if (port.startsWith(SerialPrefix)) {
        bool ok = false;
        const int n = port.mid(SerialPrefix.size()).toInt(&ok);
        if (ok && n >= 1 && n <= LastSerialSlot)
            return n - 1;
    }
    return PortErrorSlots - 1;
}

int RuntimeUDRegistry::incrementErrorCounter(const QByteArray &portName)
{
    // The counters are atomic, so threads of different ports can count into the shared last slot
    // without losing any; the new total is returned.
    return ++m_portErrors[portErrorSlot(portName)];
}

int RuntimeUDRegistry::portErrorCount(int slot) const
{
    // A slot out of range reads as 0 rather than past the array.
    return slot >= 0 && slot < PortErrorSlots ? m_portErrors[slot].load() : 0;
}

void RuntimeUDRegistry::resetPortErrorCounts()
{
    for (std::atomic<int> &counter : m_portErrors)
        counter.store(0);
}

void RuntimeUDRegistry::reportConnectionStatus(int connectionId, const UDRuntime::Error &error)
{
    // A handler replaces the route through the manager; the error does not go to both.
    if (m_statusHandler) {
        m_statusHandler(connectionId, error);
        return;
    }
    constexpr int ConnectionStatusKind = 3;
    // The cast gives null when no manager of this type exists, and the status is then dropped.
    if (auto *manager = dynamic_cast<RuntimeUDManager *>(UD::UnifiedDevices::ud()))
        manager->notifyService(ConnectionStatusKind, connectionId, &error);
}

void RuntimeUDRegistry::log(const QString &text)
{
    if (UD::UnifiedDevices *manager = UD::UnifiedDevices::ud())
        manager->log(UD::LogWarning, text);
    else
        qWarning("%s", qUtf8Printable(text));
}

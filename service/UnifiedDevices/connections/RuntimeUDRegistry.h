#ifndef RUNTIMEUDREGISTRY_H
#define RUNTIMEUDREGISTRY_H

#include "CommRegistry.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class CommConnection;
class CommDriver;
class ConnectionEntry;
class ModbusSlaveHost;
class QDataStream;
class QSettings;
class TagStore;
struct TagDefinition;
namespace UD { class AbstractObject; class AddressNode; class UDObject; struct OldConnectCfg; }
namespace UDRuntime {
class CommunicationDevice;
class CommunicationDeviceFactory;
class PhysicalDevice;
class PhysicalDeviceFactory;
}

// The runtime's table of everything the device layer builds for a project:
// factories, shared serial devices, connection entries, connections, polling
// threads and the per-port error counters. Filled on the GUI thread before any
// polling thread runs; afterwards only read, until stopAllConnections.
class RuntimeUDRegistry : public CommRegistry
{
public:
    using SystemAlarmHandler = std::function<void(int alarmId, const QString &connectName, const QString &content)>;
    using StatusHandler = std::function<void(int connectionId, const UDRuntime::Error &error)>;

    static constexpr int DisabledConnectionAlarm = 100022;
    static constexpr int MaxGroupKeys = 512;
    static constexpr int PortErrorSlots = 5;      // COM1, COM2, COM3, a fourth serial slot, other ports
    static constexpr int StopWaitMs = 10000;
    static constexpr int EthernetMinTimeoutMs = 1500;

    RuntimeUDRegistry();
    ~RuntimeUDRegistry() override;
    Q_DISABLE_COPY(RuntimeUDRegistry)

    // Factories (not owned: the registering plug-in keeps them).
    bool addDeviceFactory(UDRuntime::CommunicationDeviceFactory *factory);
    void removeDeviceFactory(UDRuntime::CommunicationDeviceFactory *factory);
    bool addPhysicalFactory(UDRuntime::PhysicalDeviceFactory *factory);
    void removePhysicalFactory(UDRuntime::PhysicalDeviceFactory *factory);
    // Removes the object from whichever factory table holds that very object.
    void removeFactory(UD::AbstractObject *object);
    UDRuntime::CommunicationDeviceFactory *deviceFactory(const QByteArray &driver) const;
    UDRuntime::PhysicalDeviceFactory *physicalFactory(const QByteArray &port) const;

    // Where system alarms of the connections go (the service's alarm handling).
    void setSystemAlarmHandler(const SystemAlarmHandler &handler);
    // The panel's Modbus slave servers; also used by serialSlavePort.
    void setSlaveHost(ModbusSlaveHost *host);
    // Where connection status changes go; by default the device manager's
    // service callback (report kind 3).
    void setStatusHandler(const StatusHandler &handler);

    // Creation, in file order.
    bool readPhysicalDevice(QDataStream &in);
    bool readConnectionEntry(QDataStream &in, ModbusSlaveHost *modbusSlaveServer);
    bool createFromOldConfig(const UD::OldConnectCfg &cfg);
    // Pushes the multi-screen master flag to every connection's physical device.
    void setMultiscreenMaster(bool master);

    // Tag store.
    TagStore &tagStore() const { return *m_tagStore; }
    UD::AddressNode *newNode(int kind, int id);
    UDRuntime::TagNode *tagNodeByName(const QString &name) const;
    UDRuntime::TagNode *createTagNode(const TagDefinition &def);
    void buildDeviceTrees();

    // Lookups.
    CommConnection *connection(int id) const override;
    QVector<CommConnection *> connections() const override { return m_connectionList; }
    QList<CommDriver *> drivers() const override { return m_threads; }
    UDRuntime::TagNode *tagNode(int id) const override;
    int connectionId(const QString &name) const;
    int connectionIdByName(const QString &name) const;
    int portKind(int id) const;
    QList<const ConnectionEntry *> entriesOfPortKind(int kind) const;
    int oldCommType(int id) const;
    bool driverAndPort(int id, QByteArray &driver, QByteArray &port) const;
    QString portName(int id) const;
    UDRuntime::PhysicalDevice *sharedPhysicalDevice(const QByteArray &port) const;
    int firstConnectionOnPort(const QString &port) const;
    int serialSlavePort(int id, const UD::OldConnectCfg &parameters) const;
    const ConnectionEntry *entry(int id) const;
    QVector<const ConnectionEntry *> entries() const;   // file order
    // Protocol device made for a connection id, also for a disabled one.
    UDRuntime::CommunicationDevice *protocolDevice(int id) const;
    const QVector<CommConnection *> &connectionList() const { return m_connectionList; }
    int connectionCount() const { return m_connectionList.size(); }
    const QList<CommDriver *> &pollingThreads() const { return m_threads; }
    CommDriver *pollingThread(const QByteArray &port) const { return m_threadsByPort.value(port); }

    void startAllConnections();
    // Asks every polling thread to end and cuts the exchanges in progress
    // (their transports' waits end); returns at once.
    void requestStopAll();
    // requestStopAll, then waits for every thread until `deadline` (one
    // deadline for all; a thread given up on before is not waited for again)
    // and frees the connections, devices and threads. While a thread still
    // runs nothing is freed: false, logged.
    bool stopAllConnections(QDeadlineTimer deadline = QDeadlineTimer(StopWaitMs));

    // Page groups already handed to the polling threads with their tags.
    bool isKnownGroupKey(int key) const override;
    bool addKnownGroupKey(int key) override;

    // Per-port error counters, bumped by every polling thread.
    static int portErrorSlot(const QByteArray &port);
    int incrementErrorCounter(const QByteArray &portName) override;
    int portErrorCount(int slot) const;
    void resetPortErrorCounts();
    void reportConnectionStatus(int connectionId, const UDRuntime::Error &error) override;

private:
    UDRuntime::PhysicalDevice *obtainPhysicalDevice(const QByteArray &port, const QByteArray &type);
    bool isSerialPort(const QByteArray &port) const;
    UDRuntime::CommunicationDevice *createConnection(const ConnectionEntry &entry, bool enabled,
                                                     bool keepWithoutPhysical);
    bool attachPhysicalDevice(UDRuntime::CommunicationDevice *device, const QByteArray &port,
                              bool keepWithoutPhysical);
    void finishConnection(const ConnectionEntry &entry, bool enabled, UDRuntime::CommunicationDevice *device);
    bool handOverToSlave(const ConnectionEntry &entry, qint32 propertyCount, QDataStream &in, bool enabled,
                         ModbusSlaveHost *server);
    bool applyStreamProperties(QDataStream &in, qint32 count, UD::UDObject *target, const QByteArray &owner);
    CommDriver *threadForPort(const QByteArray &port);
    void storeEntry(ConnectionEntry *entry);
    void keepConnection(int id, CommConnection *connection);
    void keepDevice(int id, UDRuntime::CommunicationDevice *device);
    void copyToPhysicalDevice(UDRuntime::CommunicationDevice *device, const QByteArray &port) const;
    void applyOldSerialSettings(UDRuntime::PhysicalDevice *device, const UD::OldConnectCfg &cfg) const;
    void applyOldRecordProperties(UDRuntime::CommunicationDevice *device, const UD::OldConnectCfg &cfg) const;
    void raiseDisabledAlarm(const QByteArray &name, int station) const;
    bool isEnabled(QSettings &settings, int id, bool allowReenable) const;
    void deleteDevice(UDRuntime::CommunicationDevice *device);
    static int stationOf(UDRuntime::CommunicationDevice *device);
    static void log(const QString &text);

    QMap<QByteArray, UDRuntime::CommunicationDeviceFactory *> m_deviceFactories;
    QMap<QByteArray, UDRuntime::PhysicalDeviceFactory *> m_physicalFactories;
    QMap<QByteArray, UDRuntime::PhysicalDevice *> m_sharedDevices;
    QMap<int, CommConnection *> m_connections;
    QMap<QString, int> m_connectionNames;            // filled as connections are made, never on lookup
    QVector<CommConnection *> m_connectionList;
    QHash<int, ConnectionEntry *> m_entries;
    QVector<int> m_entryOrder;                        // ids in file order
    QHash<int, int> m_serialSlavePorts;
    QMap<int, UDRuntime::CommunicationDevice *> m_devices;   // every protocol device, by connection id
    // The links made here for one device each (TCP, UDP), deleted with their device.
    QHash<UDRuntime::CommunicationDevice *, UDRuntime::PhysicalDevice *> m_ownLinks;
    QMap<QByteArray, CommDriver *> m_threadsByPort;
    QList<CommDriver *> m_threads;
    QSet<CommDriver *> m_givenUp;   // threads that outlived a stop's deadline

    mutable QMutex m_groupKeyLock;
    int m_groupKeys[MaxGroupKeys] = {};
    int m_groupKeyCount = 0;

    std::atomic<int> m_portErrors[PortErrorSlots];

    std::unique_ptr<TagStore> m_tagStore;
    SystemAlarmHandler m_alarmHandler;
    StatusHandler m_statusHandler;
    ModbusSlaveHost *m_slaveHost = nullptr;
};

#endif

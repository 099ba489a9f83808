#ifndef PRO_RUNTIMESERVER_H
#define PRO_RUNTIMESERVER_H

#include "ModbusSlaveHost.h"
#include "RegAddr.h"
#include "RegisterMemory.h"
#include "UartDriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMultiHash>
#include <QtCore/QObject>
#include <QtCore/QVector>

#include <Locker.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class NetServerDriver;
class ServerModBus;
class ServerModBusTcp;
class SlaveAllowList;
class UartModbusDriver;
namespace UDRuntime { class TagNode; }
namespace UD { struct OldConnectCfg; }

// The panel's register memory with its Modbus slaves: up to three serial
// slaves (COM1-COM3, "Velantra MODBUS Slave") and one TCP slave ("Velantra
// MODBUS TCP Slave"), the internal tags registered for refresh, and the
// write notification that keeps those tags in step. One per process
// (instance()). The runtime server, the status thread and the tag handle
// thread are attached later through the change sink and the accessors of
// the tag lists.
class PRO_RuntimeServer : public QObject, public ModbusSlaveHost
{
    Q_OBJECT
public:
    static constexpr int SerialSlaves = 3;

    // Refresh callback of the service: (tags to refresh, 0, user data, 0,
    // an index tag is among them). Runs on the tag handle thread.
    using RefreshCallback = void (*)(const QList<UDRuntime::TagNode *> &tags, int, void *user, int, bool);
    // Where a change of a watched range goes (the tag handle thread's ring).
    using ChangeSink = std::function<void(int area, int address, int count)>;

    struct WatchedRange
    {
        int low = 0x10000;
        int high = 0;
    };

    PRO_RuntimeServer(const QByteArray &retainedData, QObject *parent);
    ~PRO_RuntimeServer() override;

    static PRO_RuntimeServer *instance();

    RegisterMemory &memory() { return m_memory; }
    int readRegisters(RegAddr &addr, void *out, int bytes) const;
    int writeRegisters(RegAddr &addr, const void *data, int bytes, bool system);

    // A copy of the retained memory. `*mark` (when given) identifies the
    // changes the copy holds: hand it to retainedSaved() once the copy is
    // stored, so that a failed save is tried again at the next one.
    QByteArray retainedData(quint64 *mark = nullptr) const;
    // The copy taken with `mark` is stored: the changed flag clears unless
    // the area changed again since.
    void retainedSaved(quint64 mark);
    bool retainedChanged() const { return m_retainedChanges.load() != m_retainedStored.load(); }

    void setRefreshCallback(RefreshCallback callback, void *user);
    RefreshCallback refreshCallback() const { return m_refresh; }
    void *refreshUserData() const { return m_refreshUser; }
    void setChangeSink(ChangeSink sink);
    bool isRunning() const { return m_running.load(); }

    int registerTag(bool permanent, UDRuntime::TagNode *node);
    void unregisterPageTag(UDRuntime::TagNode *node);
    void registerIndexedTag(UDRuntime::TagNode *node);
    // For the tag handle thread: take tagLock() around these.
    Locker &tagLock() { return m_tagLock; }
    const QVector<UDRuntime::TagNode *> &pageTags() const { return m_pageTags; }
    const QVector<UDRuntime::TagNode *> &permanentTags() const { return m_permanentTags; }
    const QMultiHash<int, int> &indexMap() const { return m_indexMap; }
    WatchedRange watchedRange(int area) const;

    // Write notification: from the slaves after a master wrote, and from
    // writeRegisters after it changed memory.
    void notifyWrite(int area, int address, int count);

    // ModbusSlaveHost
    void setAutoStart(bool autoStart) override { m_autoStart = autoStart; }
    int modbusSetup(const QByteArray &driverName, const QByteArray &portName, int propertyCount,
                    QDataStream &stream, int *portIndex) override;
    int stationOfSlave(const QByteArray &driverName, const QByteArray &portName) override;
    int reconfigureSerialSlave(int port, const UD::OldConnectCfg &parameters) override;

    int configureSlaveFromOldRecord(const UD::OldConnectCfg &cfg);
    void setSlaveStation(const QByteArray &driverName, const QByteArray &portName, int slaveIndex, int station);
    bool isSlaveRunningOnPort(int n) const;
    bool isTcpSlaveRunning() const;
    // Port the TCP slave listens on (0 while stopped).
    unsigned short tcpSlavePort() const;
    // Masters the TCP slave serves at once (TcpSlaveMasters; 0 while stopped).
    int tcpSlaveMasters() const;
    static constexpr int TcpSlaveMasters = 8;

    // Starts serial slave n (1-3) on `cfg` with station `station` and the
    // given frame gap; the common end of every serial configuration path.
    bool startSerialSlave(int n, const UartDriver::tagConfigInfo &cfg, int frameGapMs, int station, bool start);
    // (Re)starts the TCP slave on `port` (0: any free port).
    bool startTcpSlave(unsigned short port, bool start);

    static int frameGap(const UartDriver::tagConfigInfo &cfg, int minimumGapMs);

    // What a serial slave's connection record says: serial settings, the
    // minimum frame gap ("commDelay") and the station ("stationNum").
    struct SerialSlaveRecord
    {
        UartDriver::tagConfigInfo cfg;
        int minimumGap = 1;
        int station = 1;
    };
    // Reads `propertyCount` (name, value) pairs of a serial slave record; the
    // values are read without trusting their counts. False (stream status
    // set) when the record is cut short or damaged.
    static bool readSerialSlaveRecord(QDataStream &stream, int propertyCount, SerialSlaveRecord *record);

protected:
    bool event(QEvent *e) override;

private:
    static void memoryChanged(int area, int address, int count, void *user);
    bool stopSerialSlave(int index);
    bool stopTcpSlave();
    int setupTcpSlave(int propertyCount, QDataStream &stream);
    // runtime.ini's list of the slave panels a multi-screen master serves.
    static SlaveAllowList allowedSlaves();
    static int serialPortNumber(const QByteArray &portName);
    static int storedStation(int slaveIndex);

    RefreshCallback m_refresh = nullptr;
    void *m_refreshUser = nullptr;
    QObject *m_owner;
    // Changes of the retained area counted by notifyWrite, and the count a
    // stored copy held: the area needs saving while they differ.
    std::atomic<quint64> m_retainedChanges{ 0 };
    std::atomic<quint64> m_retainedStored{ 0 };
    bool m_autoStart = true;

    std::atomic<bool> m_running{ false };
    // On the heap: a slave whose loop does not stop keeps it (and itself).
    std::unique_ptr<RegisterMemory> m_memoryStore;
    RegisterMemory &m_memory;
    std::unique_ptr<NetServerDriver> m_tcpDriver;
    std::unique_ptr<ServerModBusTcp> m_tcpSlave;
    std::array<std::unique_ptr<UartModbusDriver>, SerialSlaves> m_serialDrivers;
    std::array<std::unique_ptr<ServerModBus>, SerialSlaves> m_serialSlaves;

    mutable Locker m_tagLock;
    std::array<WatchedRange, 3> m_watched;
    QVector<UDRuntime::TagNode *> m_pageTags;
    QVector<UDRuntime::TagNode *> m_permanentTags;
    QMultiHash<int, int> m_indexMap;
    std::atomic<int> m_registeredTags{ 0 };
    ChangeSink m_changeSink;
};

#endif

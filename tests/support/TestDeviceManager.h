#ifndef TESTDEVICEMANAGER_H
#define TESTDEVICEMANAGER_H

#include "CommRegistry.h"
#include "RuntimeUnifiedDevices.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace UDRuntime {
class CommunicationDevice;
}

// A device manager and connection table for tests: thread-safe pools of
// frames and containers, a real sleep, and a record of every tag update,
// device error, connection status report and log line. It installs itself as
// the process-wide manager for its lifetime.
//
// Connections, threads and tags are registered by the test before the
// polling threads start; the tables are not changed while they run.
class TestDeviceManager : public UDRuntime::UnifiedDevices, public CommRegistry
{
public:
    struct TagUpdate
    {
        CmdOPType op = CmdOP_None;
        const UDRuntime::TagNode *node = nullptr;
        int tagId = 0;
        UDRuntime::Error readError;
        UDRuntime::Error writeError;
    };
    struct DeviceError
    {
        int deviceId = 0;
        UDRuntime::Error error;
    };
    struct StatusReport
    {
        int connectionId = 0;
        UDRuntime::Error error;
    };

    TestDeviceManager();
    ~TestDeviceManager() override;

    // Tables.
    void addConnection(CommConnection *connection);
    void addDriver(CommDriver *driver);
    void addTag(UDRuntime::TagNode *tag);
    // One link: `connection` runs `device` (a `driverName` protocol) on the
    // polling thread `driver`, named `threadName`; both join the tables.
    void addLink(CommDriver *driver, const QString &threadName, CommConnection *connection,
                 UDRuntime::CommunicationDevice *device, const QByteArray &driverName);
    // Answers isDeviceRunning for a device id from now on, whatever the
    // connections say (for protocol devices driven without a connection).
    void setDeviceRunning(int deviceId, bool running);

    // UDRuntime::UnifiedDevices
    using UD::UnifiedDevices::log;
    void log(UD::LogType type, const QString &text) override;
    void sleep(int ms) override;
    void updateDeviceError(int deviceId, const UDRuntime::Error &error, UDRuntime::CMDContainer *container) override;
    void tagUpdated(CmdOPType op, UDRuntime::TagNode *node) override;
    bool isDeviceRunning(int deviceId) override;
    UDRuntime::AbstractCmd *newCmd(int cmdType) override;
    void releaseCmd(UDRuntime::AbstractCmd *cmd) override;
    UDRuntime::CMDContainer *newContainer() override;
    void releaseContainer(UDRuntime::CMDContainer *&container) override;
    void releaseContainers(QVector<UDRuntime::CMDContainer *> &containers) override;

    // CommRegistry
    QVector<CommConnection *> connections() const override;
    CommConnection *connection(int id) const override;
    QList<CommDriver *> drivers() const override;
    UDRuntime::TagNode *tagNode(int id) const override;
    bool addKnownGroupKey(int key) override;
    bool isKnownGroupKey(int key) const override;
    int incrementErrorCounter(const QByteArray &portName) override;
    void reportConnectionStatus(int connectionId, const UDRuntime::Error &error) override;

    // Records.
    QVector<TagUpdate> tagUpdates() const;
    QVector<TagUpdate> tagUpdates(int tagId) const;
    int updateCount(const UDRuntime::TagNode *node) const;
    // Waits until the node has had at least count updates.
    bool waitForUpdates(const UDRuntime::TagNode *node, int count, int timeoutMs) const;
    QVector<DeviceError> deviceErrors() const;
    QVector<StatusReport> statusReports() const;
    QStringList logLines() const;
    int errorCounter(const QByteArray &portName) const;
    void clearRecords();

    // Pool state.
    int containersInUse() const;
    int cmdsInUse() const;
    // Releases of a container or frame that was not handed out (0 when sound).
    int badReleases() const;

    // Polls cond every few milliseconds until it holds or timeoutMs passed.
    static bool waitFor(const std::function<bool()> &cond, int timeoutMs);
    // Waits until the connection's state (connectionState()) is `state`.
    static bool waitForState(const CommConnection &connection, int state, int timeoutMs);

private:
    void releaseCmdLocked(UDRuntime::AbstractCmd *cmd);

    mutable QMutex m_poolLock;
    std::vector<std::unique_ptr<UDRuntime::CMDContainer>> m_containers;
    QVector<UDRuntime::CMDContainer *> m_freeContainers;
    QSet<UDRuntime::CMDContainer *> m_containersInUse;
    std::vector<std::unique_ptr<UDRuntime::AbstractCmd>> m_cmds;
    QVector<UDRuntime::AbstractCmd *> m_freeCmds;
    QSet<UDRuntime::AbstractCmd *> m_cmdsInUse;
    int m_badReleases = 0;

    QVector<CommConnection *> m_connections;
    QList<CommDriver *> m_drivers;
    QHash<int, UDRuntime::TagNode *> m_tags;
    QHash<int, bool> m_runningOverride;   // guarded by m_recordLock

    mutable QMutex m_recordLock;
    QSet<int> m_knownGroupKeys;
    QMap<QByteArray, int> m_errorCounters;
    QVector<TagUpdate> m_tagUpdates;
    QVector<DeviceError> m_deviceErrors;
    QVector<StatusReport> m_statusReports;
    QStringList m_logLines;
};

#endif

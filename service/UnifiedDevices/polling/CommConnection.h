#ifndef COMMCONNECTION_H
#define COMMCONNECTION_H

#include "AbstractConnection.h"
#include "CmdOPType.h"
#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>

class CommDriver;
class CommRegistry;
struct ReadInfo;
struct WriteInfo;

namespace UDRuntime {
class CMDContainer;
class CommunicationDevice;
class PhysicalDevice;
class TagNode;
}

// Serial parameters asked for by the service: stop bits 1 or 2, parity
// 0 none, 1 odd, 2 even.
struct ComParameters
{
    qint32 baudRate = 9600;
    quint8 parity = 0;
    quint8 dataBits = 8;
    quint8 stopBits = 1;
};

// The five words of a connection's status record, as the connection
// interface copies them out.
struct ConnStatus
{
    qint32 errorKind = 0;
    qint32 errorCode = 0;
    qint16 stationNum = 0;
    qint16 errorCount = 0;
    qint32 errorSeq = 0;
    qint16 changed = 0;
    quint16 state = 0;
};

// One controller connection: ties its protocol device to the polling thread
// of its port, keeps its page groups of planned cyclic blocks, turns the
// service's read and write requests into queued containers and keeps the
// connection's state machine (0 unknown, 1 first answer pending, 2 error,
// 3 connected, 4 offline).
//
// Threads: group planning, activation, index replanning and transport changes
// run on the port's polling thread; requests plan on the caller's thread and
// hand containers over through the thread's queue lock.
class CommConnection : public UDRuntime::AbstractConnection
{
public:
    enum : int { MaxGroups = 255, PendingCode = 4, NotQueuedCode = 2 };
    enum : int { OfflineCode = 0x10008, FirstAnswerCode = 0x10007 };

    struct Group
    {
        int key = 0;
        bool active = false;
        QVector<UDRuntime::CMDContainer *> containers;
    };

    CommConnection();
    ~CommConnection() override;

    CommConnection(const CommConnection &) = delete;
    CommConnection &operator=(const CommConnection &) = delete;

    void attach(CommDriver *driver, UDRuntime::CommunicationDevice *device, const QByteArray &name,
                const QByteArray &driverName, const QByteArray &deviceTree);

    int id() const;
    QString name() const { return m_name; }
    QByteArray driverName() const { return m_driverName; }
    QByteArray deviceTree() const { return m_deviceTree; }
    UDRuntime::CommunicationDevice *device() const { return m_device; }
    UDRuntime::PhysicalDevice *transport() const;
    CommDriver *driver() const { return m_driver; }
    CommRegistry *registry() const;
    bool isOldDriver() const { return m_oldDriver; }
    // Whether the port's polling thread runs (the device manager's isDeviceRunning).
    bool isPolling() const;

    int connectionState() const override { return m_state.load(); }
    bool isStopped() const { return m_stopped.load(); }
    UDRuntime::Error error() const;
    ConnStatus status() const;
    bool preReadConnected() const { return m_preReadConnected.load(); }
    void setPreReadConnected(bool on) { m_preReadConnected.store(on); }

    // Groups and planning (polling thread).
    bool planGroup(int groupKey, UDRuntime::TagNode *const *tags, int n);
    bool activateGroup(int groupKey, bool active, bool setFlag);
    void removeGroup(int groupKey);
    // Removes the group and gives its containers back to the manager; the
    // polling thread calls it between two exchanges.
    void releaseGroup(int groupKey);
    void releaseAllGroups();
    bool hasGroup(int groupKey) const { return groupIndex(groupKey) >= 0; }
    int groupCount() const { return m_groups.size(); }
    const Group *group(int groupKey) const;
    void refreshIndexOffsets(UDRuntime::TagNode *const *tags, int n) const;
    void registerIndexContainers(int groupKey);
    void registerIndexTags(UDRuntime::TagNode *const *tags, int n);
    void onIndexChanged(int indexTagId, int value);
    void stampGroupsError(int code);
    // Marks the last error handling as a change of state (status record).
    void markChanged();
    QList<int> activeGroupKeys() const;

    // Requests (any thread). False when refused: a stopped connection, a
    // planning failure or a full queue.
    bool readTag(UDRuntime::TagNode *tag, const ReadInfo &info);
    bool readTags(const QList<UDRuntime::TagNode *> &tags, const ReadInfo &info);
    bool writeTag(UDRuntime::TagNode *tag, const char *data, int len, const WriteInfo &info);
    bool writeTagBit(UDRuntime::TagNode *tag, int bit, int count, const char *data, int len, const WriteInfo &info);
    bool writeTags(const QList<UDRuntime::TagNode *> &tags, const WriteInfo &info);
    int cancelUpdateReads();

    // Once containers of this connection waiting in a queue; the driver
    // changes them under its queue lock only.
    UDRuntime::CMDContainer *findPendingOnce(const UDRuntime::CMDContainer *like) const;
    void addPendingOnce(UDRuntime::CMDContainer *c) { m_pendingOnce.append(c); }
    void removePendingOnce(UDRuntime::CMDContainer *c) { m_pendingOnce.removeOne(c); }

    // State.
    void onError(const UDRuntime::Error &e, UDRuntime::CMDContainer *container);
    void setOnline(bool on);
    // This connection's part of resetting the connection errors: clears the
    // record and reports it (kind 3).
    void resetErrors();
    bool suspendPort(bool suspend);
    bool setComParameters(const ComParameters &parameters);
    bool setIpAddress(const QString &text);
    QString ipAddress() const;

    // Free protocols: their link is the callers' (scripts), opened by
    // their first write or read in the caller's thread.
    bool isFreeProtocol() const;
    int freeWrite(const char *data, int len);
    int freeRead(char *buffer, int maxLen, int expected);

private:
    struct IndexEntry
    {
        int groupKey = 0;
        UDRuntime::CMDContainer *container = nullptr;
    };

    int groupIndex(int groupKey) const;
    void unregisterIndexContainers(const QVector<UDRuntime::CMDContainer *> &containers);
    bool plan(CmdOPType op, UDRuntime::TagNode **tags, int n, const char *data, int len, int writeBit,
              int writeCount, bool flag, QVector<UDRuntime::CMDContainer *> &out) const;
    bool queuePlan(QVector<UDRuntime::CMDContainer *> &plan, const WriteInfo *write, bool *merged);
    bool queueRead(UDRuntime::TagNode **tags, int n, const ReadInfo &info);
    bool queueTagWrite(UDRuntime::TagNode *tag, bool planned, QVector<UDRuntime::CMDContainer *> &out,
                       const WriteInfo &info);
    void replanIndexContainer(UDRuntime::CMDContainer *c, int indexTagId, int value);
    void postOffline(int code);
    void report(const UDRuntime::Error &error);
    bool isCx400() const;
    QByteArray portName() const;
    void applyComParameters(const ComParameters &parameters);
    void applyIpAddress(const QString &text);

    QByteArray m_deviceTree;
    UDRuntime::CommunicationDevice *m_device = nullptr;
    CommDriver *m_driver = nullptr;
    QVector<Group> m_groups;

    mutable QMutex m_statusLock;   // error, stationNum, errorCount, errorSeq, changed
    UDRuntime::Error m_error;
    qint16 m_stationNum = 0;
    qint16 m_errorCount = 0;
    qint32 m_errorSeq = 0;
    qint16 m_changed = 0;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_stopped{false};

    QString m_name;
    QByteArray m_driverName;
    bool m_oldDriver = false;
    QVector<UDRuntime::CMDContainer *> m_pendingOnce;
    QMultiMap<int, IndexEntry> m_indexContainers;
    mutable QMutex m_indexTagsLock;   // requests register index tags from other threads
    QMultiMap<int, int> m_indexTags;
    std::atomic<bool> m_preReadConnected{false};
};

#endif

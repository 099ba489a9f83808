#ifndef COMMDRIVER_H
#define COMMDRIVER_H

#include "CommEvent.h"
#include "CommRing.h"

#include <QMutex>
#include <QVector>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class CommConnection;
class CommRegistry;

namespace UDRuntime {
class CMDContainer;
class PhysicalDevice;
class TagNode;
}

// The polling thread of one port (a serial port, or one Ethernet connection),
// shared by every connection on that port. It keeps three queues of planned
// blocks, takes the next due one by priority, opens the port when needed and
// lets the connection's protocol device run the block.
//
// Every change of a connection's groups, index plans and transport is handed
// to this thread as an event, so that planning and the exchange never run at
// the same time for one connection.
class CommDriver : public QThread
{
    Q_OBJECT
public:
    enum Priority { PriorityNormal = 0, PriorityCyclic = 1, PriorityUrgent = 2, PriorityCount = 3 };
    enum : int {
        QueueSlots = 32767,
        EventSlots = 1024,
        IdleWaitMs = 10,
        OpenRetryMs = 500,
        NtlinkProtocolId = 80,
        StopWaitMs = 10000,
        DeviceTypePinned = 114,
        LinkWatchMs = 3000
    };

    explicit CommDriver(QObject *parent = nullptr);
    // Waits for the thread to end; use dispose() when the thread may still run.
    ~CommDriver() override;

    // Stops the thread and deletes it once it has ended: at once when it ends
    // within StopWaitMs, else when it finishes (deleteLater on the owner's
    // event loop). Never deletes a running thread.
    static void dispose(CommDriver *driver);

    // The object (and thread) name of a port's polling thread: "CommDrive"
    // followed by the port name and, for a port without a shared transport
    // (each Ethernet connection), the number of threads created before it.
    static QString threadName(const QByteArray &portName, bool sharedPort, int threadsBefore);

    // The table of connections, threads and tags (not owned).
    void setRegistry(CommRegistry *registry) { m_registry = registry; }
    CommRegistry *registry() const { return m_registry; }

    // Starts the thread when it is not running.
    void start();
    // Asks the thread to end; with wait, waits for it at most StopWaitMs.
    // True when the thread is not running any more.
    bool stop(bool wait);
    // The run flag: set by start(), cleared by stop().
    bool isPolling() const { return m_running.load(); }
    void setRunFlag(bool on) { m_running.store(on); }

    bool isSuspended() const { return m_suspended.load(); }
    void setSuspended(bool on) { m_suspended.store(on); }

    // Queues a container by its priority; false when suspended or the queue is
    // full. True also when it was queued already.
    bool enqueue(UDRuntime::CMDContainer *container);
    // Queues a once container, or merges it into an equal one of its
    // connection that still waits (then *merged is set and false returned:
    // the caller releases the new one).
    bool enqueueOnce(UDRuntime::CMDContainer *container, bool *merged);
    // Drops containers that are no longer updating from the queues; they go
    // back to the manager when release is set or when they are once
    // containers. Release only blocks that no group holds any more: a removed
    // group's blocks are given back by CommConnection::releaseGroup.
    void purge(bool release);
    // Queues a container with its force flag set (a switched-on group block).
    bool enqueueForced(UDRuntime::CMDContainer *container);
    // Queues a whole plan of once containers, all or nothing. With merge, a
    // container equal to a waiting one of its connection is merged into it and
    // listed in *merged (the caller gives those back to the manager). False
    // (nothing queued) when suspended or a queue has no room.
    bool enqueuePlan(const QVector<UDRuntime::CMDContainer *> &plan, bool merge,
                     QVector<UDRuntime::CMDContainer *> *merged);
    // Drops every queued one-shot update read (op 104), of one connection or
    // of all; their tags' read errors are cleared. Returns their number.
    int cancelUpdateReads(const CommConnection *only = nullptr);
    // Takes exactly these containers out of the queues (not released).
    void unqueue(const QVector<UDRuntime::CMDContainer *> &containers);
    // Number of queued containers (all priorities).
    int queuedCount() const;

    // Handles every event waiting for this thread (called by the thread itself).
    void processEvents();
    // Adds one event for this thread; false (logged) when the ring is full.
    bool postEvent(CommEvent event);
    // Runs a task on this thread: queued when the thread runs, else at once on
    // the calling thread. False when the event ring is full.
    bool execute(std::function<void()> task);

    // A page group switched by the service, to every polling thread: each gets
    // the tags of its own connections. False when the registry holds no
    // connection, or when a thread's event ring was full: the switch then
    // waits beside the ring and the thread takes it after the ring's events.
    static bool postGroupEvent(CommRegistry *registry, int groupKey, bool active, bool setFlag,
                               const QVector<UDRuntime::TagNode *> *tags, bool removeGroup);
    // An index tag changed, to every polling thread. False when the registry
    // holds no connection or the event could not be posted to a thread.
    static bool postIndexChange(CommRegistry *registry, int indexTagId, int value);

protected:
    void run() override;

private:
    struct OpenState;

    UDRuntime::CMDContainer *next();
    bool takeFromQueue(int queue, UDRuntime::CMDContainer **out);
    bool pushLocked(UDRuntime::CMDContainer *c);
    static int queueOf(const UDRuntime::CMDContainer *c);
    static CommConnection *connectionOf(const UDRuntime::CMDContainer *c);
    void handleOne(UDRuntime::CMDContainer *c, OpenState &open);
    bool openTransport(CommConnection *connection, UDRuntime::CMDContainer *c, UDRuntime::PhysicalDevice *transport,
                       OpenState &open);
    void watchLinks(OpenState &open);
    void watchLink(CommConnection *connection, OpenState &open);
    void afterHandle(UDRuntime::CMDContainer *c);
    void releaseToManager(UDRuntime::CMDContainer *c);
    void pause(int ms);
    void pinToProcessor();
    void closeTransports();
    void handleEvent(CommEvent &event);
    void handleGroupEvent(CommEvent &event);
    void planGroupTags(int groupKey, QVector<UDRuntime::TagNode *> &tags);
    void switchGroup(int groupKey, bool active, bool setFlag, bool removeGroup);
    QVector<CommConnection *> ownConnections() const;
    bool owns(const CommConnection *connection) const;
    static void logError(const char *text);
    static bool postToEach(CommRegistry *registry, const std::function<CommEvent(CommDriver *)> &makeEvent,
                           const char *failure);

    CommRegistry *m_registry = nullptr;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_threadActive{false};

    mutable QMutex m_queueLock;
    CommRing<UDRuntime::CMDContainer *> m_queues[PriorityCount];
    int m_rotation = 0;
    CommConnection *m_lastConnection = nullptr;

    enum class GroupPost { Posted, Deferred, Lost };
    GroupPost postGroup(CommEvent event);

    QMutex m_eventLock;
    CommRing<CommEvent> m_events;
    QVector<CommEvent> m_waitingGroups;   // page switches that found the ring full
    std::atomic<bool> m_groupsWaiting{false};
    // Guards the hand-over between "thread runs" and "thread ended" for execute().
    QMutex m_controlLock;

    QMutex m_pauseLock;
    QWaitCondition m_pauseWake;

    QVector<UDRuntime::PhysicalDevice *> m_openedTransports;
};

#endif

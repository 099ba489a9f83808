/*
 * Runs the polling thread behind a set of connections: containers wait in three priority rings,
 * and run() takes them out one at a time, opens the transport if needed and lets the device carry
 * out the exchange. Cyclic blocks go back to the end of their ring after each exchange, while once
 * containers are handed back to the manager. Page switches, index changes and other work for this
 * thread arrive as events, which run() handles between two exchanges. The queue lock guards the
 * rings and the lists of pending once containers; a separate event lock guards the event ring and
 * the page switches that overflow it. The control lock decides whether handed-over work runs here
 * or, with no thread active, in the caller.
 */
#include "CommDriver.h"

#include "CMDContainer.h"
#include "ComPhyDevice.h"
#include "CommConnection.h"
#include "CommRegistry.h"
#include "CommunicationDevice.h"
#include "HMIMetaInfo.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "ThreadDisposal.h"
#include "UtilsHelper.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QMutexLocker>

#include <algorithm>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using UDRuntime::CMDContainer;
using UDRuntime::TagNode;

namespace {

// Queue served at each turn: normal requests get three turns in four, cyclic
// page blocks one; urgent requests always go first.
const int ServiceTable[4] = {0, 0, 1, 0};

UDRuntime::UnifiedDevices *manager()
{
    return UDRuntime::UnifiedDevices::current();
}

// With no current manager nothing is released. Callers in the queue code collect containers and
// call this after dropping the queue lock, so the manager is not entered while that lock is held.
void giveBack(CMDContainer *c)
{
    if (UDRuntime::UnifiedDevices *m = manager())
        m->releaseContainer(c);
}

// The low 32 bits read as a signed number: a cycle time of 1000 stays 1000, while 0xFFFFFFFF
// becomes -1. planGroupTags() relies on the sign to tell cyclic tags from the others.
qint32 cycleKey(const TagNode *t)
{
    return static_cast<qint32>(t->cycleTime & 0xFFFFFFFF);
}

// The connection has to be the first key, because planGroupTags() cuts the sorted list into one
// run per connection. The address comes last, so tags of one cycle and area lie in ascending
// address order.
bool tagOrder(const TagNode *a, const TagNode *b)
{
    if (a->connectionId != b->connectionId)
        return a->connectionId < b->connectionId;
    if (cycleKey(a) != cycleKey(b))
        return cycleKey(a) < cycleKey(b);
    if (a->area != b->area)
        return a->area < b->area;
    return a->effectiveAddress() < b->effectiveAddress();
}

} // namespace

// Whether the last attempt to open a device's transport succeeded, by device
// id: an open failure is reported once per change from working to failing.
// The clock spaces the link watch of idle passes.
struct CommDriver::OpenState
{
    QHash<int, bool> lastOpenOk;
    QElapsedTimer lastWatch;
};

CommDriver::CommDriver(QObject *parent)
    : QThread(parent),
      m_queues{CommRing<CMDContainer *>(QueueSlots), CommRing<CMDContainer *>(QueueSlots),
               CommRing<CMDContainer *>(QueueSlots)},
      m_events(EventSlots)
{
}

CommDriver::~CommDriver()
{
    // The rings may be emptied only after the thread has ended, so a stop that times out is
    // followed by a second wait.
    if (!stop(true))
        ThreadDisposal::waitForEnd(this, StopWaitMs);
    // Once containers and one-time page blocks belong to the queue; cyclic
    // ones to their groups.
    for (auto &queue : m_queues) {
        CMDContainer *c = nullptr;
        while (queue.pop(c)) {
            c->setQueued(false);
            if (c->isOnceCmd() || c->isPageFlag())
                giveBack(c);
        }
    }
}

// A port with its own thread gets the count of earlier threads appended: port "COM1" with two
// threads before it gives "CommDriveCOM12", and a shared port gives "CommDriveCOM1".
QString CommDriver::threadName(const QByteArray &portName, bool sharedPort, int threadsBefore)
{
    QString name = QStringLiteral("CommDrive") + QString::fromUtf8(portName);
    if (!sharedPort)
        name += QString::number(threadsBefore);
    return name;
}

void CommDriver::dispose(CommDriver *driver)
{
    if (driver)
        driver->stop(true);
    ThreadDisposal::dispose(driver);
}

void CommDriver::start()
{
    // This wait comes before the control lock is taken, because the ending run needs that lock for
    // its last steps and could not finish while it was held here.
    if (isRunning() && !m_running.load())
        QThread::wait(StopWaitMs);   // the previous run is ending
    QMutexLocker control(&m_controlLock);
    if (isRunning())
        return;
    m_running.store(true);
    // Set before the thread really runs, so that a task handed over in between is queued for it
    // instead of running in the caller.
    m_threadActive.store(true);
    QThread::start(QThread::InheritPriority);
}

// Returns whether the thread has ended. Called from the polling thread itself it cannot wait, so
// it only asks the loop to end and returns false.
bool CommDriver::stop(bool wait)
{
    m_running.store(false);
    {
        // The wake needs the pause lock: pause() tests m_running and starts waiting under the same
        // lock, so the wake cannot fall between its test and its wait.
        QMutexLocker lock(&m_pauseLock);
        m_pauseWake.wakeAll();
    }
    if (!wait || QThread::currentThread() == this)
        return !isRunning();
    return QThread::wait(StopWaitMs);
}

void CommDriver::pause(int ms)
{
    QMutexLocker lock(&m_pauseLock);
    if (m_running.load())
        m_pauseWake.wait(&m_pauseLock, static_cast<unsigned long>(ms));
}

// ---- queues ----------------------------------------------------------------

int CommDriver::queueOf(const CMDContainer *c)
{
    // Priorities above PriorityUrgent share the urgent ring, so the result stays a valid upper
    // index.
    const int p = c->priority();
    return p >= PriorityUrgent ? PriorityUrgent : p;
}

// Null when the container has no connection or one of another class; callers have to test for it.
CommConnection *CommDriver::connectionOf(const CMDContainer *c)
{
    return dynamic_cast<CommConnection *>(c->connection());
}

bool CommDriver::pushLocked(CMDContainer *c)
{
    return m_queues[queueOf(c)].push(c);
}

// True means the container waits in a ring, whether put there now or earlier. The queued flag
// changes under the queue lock and keeps a container from occupying two slots. False, for a full
// ring or a suspended driver, leaves ownership with the caller.
bool CommDriver::enqueue(CMDContainer *container)
{
    if (!container || m_suspended.load())
        return false;
    QMutexLocker lock(&m_queueLock);
    if (container->isQueued())
        return true;
    container->setQueued(pushLocked(container));
    return container->isQueued();
}

bool CommDriver::enqueueForced(CMDContainer *container)
{
    if (!container || m_suspended.load())
        return false;
    QMutexLocker lock(&m_queueLock);
    // Set before the queued test, so a block already waiting is forced too. The flag holds until
    // afterHandle() puts the block back after its exchange.
    container->forceCycle(true);
    if (container->isQueued())
        return true;
    container->setQueued(pushLocked(container));
    return container->isQueued();
}

// False has two meanings, told apart by merged: either the container was refused, or its commands
// were taken over by one already waiting. In both cases the container was not queued and still
// belongs to the caller.
bool CommDriver::enqueueOnce(CMDContainer *container, bool *merged)
{
    if (merged)
        *merged = false;
    if (!container || m_suspended.load())
        return false;
    QMutexLocker lock(&m_queueLock);
    // Room is tested before the container is registered as pending, so the push below has its slot
    // and no pending entry is left for a container that is not in a ring.
    if (m_queues[queueOf(container)].isFull())
        return false;
    CommConnection *connection = connectionOf(container);
    if (connection) {
        CMDContainer *waiting = connection->findPendingOnce(container);
        if (waiting && waiting->updateCmdList(*container)) {
            if (merged)
                *merged = true;
            return false;
        }
        connection->addPendingOnce(container);
    }
    container->setQueued(pushLocked(container));
    return true;
}

// Queues the whole plan or nothing. Containers whose commands went into a waiting one are listed
// in merged; they are not queued, and the caller still has to dispose of them.
bool CommDriver::enqueuePlan(const QVector<CMDContainer *> &plan, bool merge, QVector<CMDContainer *> *merged)
{
    if (m_suspended.load())
        return false;
    QMutexLocker lock(&m_queueLock);
    int needed[PriorityCount] = {0, 0, 0};
    for (const CMDContainer *c : plan)
        ++needed[queueOf(c)];
    // The count ignores possible merges: with a capacity of 10 and 8 waiting, a plan of 3 for that
    // ring is refused (8 + 3 > 10) even if one of them could have merged. Testing first means no
    // push fails halfway through the plan.
    for (int q = 0; q < PriorityCount; ++q) {
        if (m_queues[q].count() + needed[q] > m_queues[q].capacity())
            return false;
    }
    for (CMDContainer *c : plan) {
        CommConnection *connection = connectionOf(c);
        if (merge && connection) {
            CMDContainer *waiting = connection->findPendingOnce(c);
            if (waiting && waiting->updateCmdList(*c)) {
                if (merged)
                    merged->append(c);
                continue;
            }
        }
        if (connection && c->isOnceCmd())
            connection->addPendingOnce(c);
        c->setQueued(pushLocked(c));
    }
    return true;
}

// Takes blocks that are no longer updating out of the rings. Without release, cyclic blocks are
// only unqueued, as their group still owns them, and once containers are given back; with release,
// all the blocks taken out are given back.
void CommDriver::purge(bool release)
{
    QVector<CMDContainer *> released;
    {
        QMutexLocker lock(&m_queueLock);
        for (auto &queue : m_queues) {
            // The count is fixed before the loop, so each entry is popped once. Kept entries are
            // pushed to the back in turn, which leaves their order unchanged after a full round.
            const int n = queue.count();
            for (int i = 0; i < n; ++i) {
                CMDContainer *c = nullptr;
                queue.pop(c);
                if (c->isUpdating()) {
                    queue.push(c);
                    continue;
                }
                c->setQueued(false);
                if (release || c->isOnceCmd()) {
                    if (CommConnection *connection = connectionOf(c))
                        connection->removePendingOnce(c);
                    released.append(c);
                }
            }
        }
    }
    for (CMDContainer *c : released)
        giveBack(c);
}

// Drops waiting once-update reads, of one connection or, with a null argument, of every
// connection, and returns how many. A read whose exchange has begun has left the rings and is not
// affected.
int CommDriver::cancelUpdateReads(const CommConnection *only)
{
    QVector<CMDContainer *> dropped;
    {
        QMutexLocker lock(&m_queueLock);
        for (auto &queue : m_queues) {
            const int n = queue.count();
            for (int i = 0; i < n; ++i) {
                CMDContainer *c = nullptr;
                queue.pop(c);
                CommConnection *connection = connectionOf(c);
                if (!c->isOnceUpdateCmd() || (only && connection != only)) {
                    queue.push(c);
                    continue;
                }
                c->setQueued(false);
                if (connection)
                    connection->removePendingOnce(c);
                // The read will not be carried out, so its tags are put back to a default error
                // state before the container goes.
                for (int t = 0; t < c->tagsCount(); ++t)
                    c->tagAt(t)->readError = UDRuntime::Error();
                dropped.append(c);
            }
        }
    }
    for (CMDContainer *c : dropped)
        giveBack(c);
    return dropped.size();
}

// Takes the given containers out of the rings without giving them back; ownership stays with the
// caller. Entries not in the list keep their order.
void CommDriver::unqueue(const QVector<CMDContainer *> &containers)
{
    QMutexLocker lock(&m_queueLock);
    for (auto &queue : m_queues) {
        const int n = queue.count();
        for (int i = 0; i < n; ++i) {
            CMDContainer *c = nullptr;
            queue.pop(c);
            if (!containers.contains(c)) {
                queue.push(c);
                continue;
            }
            c->setQueued(false);
            if (CommConnection *connection = connectionOf(c))
                connection->removePendingOnce(c);
        }
    }
}

// A container whose exchange is under way is not counted, since next() has already popped it.
int CommDriver::queuedCount() const
{
    QMutexLocker lock(&m_queueLock);
    int n = 0;
    for (const auto &queue : m_queues)
        n += queue.count();
    return n;
}

bool CommDriver::takeFromQueue(int queue, CMDContainer **out)
{
    return m_queues[queue].pop(*out);
}

// Returns the next updating container, or null when the rings are empty or the driver is
// suspended. The returned container is marked as not queued, so the caller must pass it on to
// enqueue(), afterHandle() or releaseToManager().
CMDContainer *CommDriver::next()
{
    if (m_suspended.load())
        return nullptr;
    QVector<CMDContainer *> dropped;
    CMDContainer *c = nullptr;
    {
        QMutexLocker lock(&m_queueLock);
        for (;;) {
            c = nullptr;
            if (!takeFromQueue(PriorityUrgent, &c)) {
                // Four turns visit every entry of the table, so a waiting block is found whatever
                // the rotation was. The rotation carries over between calls: starting at 0 with
                // both rings filled, four calls serve rings 0, 1, 0, 0.
                for (int turn = 0; turn < 4 && !c; ++turn) {
                    m_rotation = (m_rotation + 1) % 4;
                    takeFromQueue(ServiceTable[m_rotation], &c);
                }
                if (!c)
                    break;
            }
            c->setQueued(false);
            CommConnection *connection = connectionOf(c);
            // Unregistered under the same lock that guards merging, so a new request cannot be
            // merged into a container whose exchange is about to begin.
            if (c->isOnceCmd() && connection)
                connection->removePendingOnce(c);
            if (c->isUpdating())
                break;
            // A switched-off block leaves the queue; its group keeps it. A
            // once container has no other owner.
            if (c->isOnceCmd())
                dropped.append(c);
        }
    }
    for (CMDContainer *d : dropped)
        giveBack(d);
    return c;
}

// Decides what becomes of a container after its exchange or a failed open. Cyclic blocks still
// updating go to the back of their ring; once containers and one-time page blocks are given back,
// after the lock is dropped.
void CommDriver::afterHandle(CMDContainer *c)
{
    bool release = false;
    {
        QMutexLocker lock(&m_queueLock);
        CommConnection *connection = connectionOf(c);
        // A must-write container keeps this mark until an exchange leaves the connection
        // connected. Until then it is queued again like a cyclic block; once the mark is cleared,
        // a once container falls through to the release below.
        if (c->isMustWrite() && connection
            && connection->connectionState() == UDRuntime::AbstractConnection::StateConnected)
            c->setMustWrite(false);
        if ((!c->isOnceCmd() || c->isMustWrite()) && !c->isPageFlag()) {
            if (c->isUpdating()) {
                c->forceCycle(false);
                c->setQueued(pushLocked(c));
            }
        } else {
            c->setQueued(false);
            release = true;
        }
    }
    if (release)
        giveBack(c);
}

// A block that leaves the queue without a run: once containers and one-time
// page blocks have no other owner; cyclic blocks stay with their group.
void CommDriver::releaseToManager(CMDContainer *c)
{
    if (c->isOnceCmd() || c->isPageFlag())
        giveBack(c);
}

// ---- thread ----------------------------------------------------------------

void CommDriver::pinToProcessor()
{
    if (HMIMetaInfo::deviceType() != DeviceTypePinned)
        return;
    // Processor numbers start at 0, so processor 1 exists only with more than one online. The 0
    // passed to sched_setaffinity() means the calling thread, which is why this must be called
    // from run().
    if (sysconf(_SC_NPROCESSORS_ONLN) > 1) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(1, &set);
        sched_setaffinity(0, sizeof(set), &set);
    }
    unsigned cpu = 0;
    if (syscall(SYS_getcpu, &cpu, nullptr, nullptr) != 0)
        qDebug() << "UnifiedDevices/CommDriver" << "run" << 365 << "getcpu bad";
}

void CommDriver::run()
{
    {
        // Also when started through QThread::start(): from here on, changes
        // handed over by execute() run on this thread.
        QMutexLocker control(&m_controlLock);
        m_threadActive.store(true);
    }
    pinToProcessor();
    OpenState open;
    while (m_running.load()) {
        // Events go first, so a page switch or an index change takes effect before the next block
        // is chosen.
        processEvents();
        CMDContainer *c = next();
        if (!c) {
            watchLinks(open);
            pause(IdleWaitMs);
            continue;
        }
        if (!c->isTimeToCycle()) {
            // A block that is not due goes to the back of its ring. If it cannot be queued again,
            // it is given back only when no group owns it. The pause keeps the loop from spinning
            // over blocks that are all waiting for their time.
            if (!enqueue(c))
                releaseToManager(c);
            pause(IdleWaitMs);
            continue;
        }
        handleOne(c, open);
    }
    closeTransports();
    // Changes handed over before the end still run on this thread; later
    // ones run on the caller's (execute()).
    QMutexLocker control(&m_controlLock);
    m_threadActive.store(false);
    processEvents();
}

void CommDriver::handleOne(CMDContainer *c, OpenState &open)
{
    // A write answered here covers the writes queued before this point.
    const TagNode::Exchange exchange;
    c->resetCycleTime();
    CommConnection *connection = connectionOf(c);
    UDRuntime::CommunicationDevice *device = connection ? connection->device() : nullptr;
    UDRuntime::PhysicalDevice *transport = device ? device->physicalDevice() : nullptr;
    if (!transport) {
        releaseToManager(c);
        return;
    }
    // A failed open still ends in afterHandle(), so cyclic blocks stay in rotation and are tried
    // again, and the longer pause spaces the attempts.
    if (!transport->isOpen() && !openTransport(connection, c, transport, open)) {
        afterHandle(c);
        pause(OpenRetryMs);
        return;
    }
    open.lastOpenOk.insert(device->deviceId(), true);
    if (connection != m_lastConnection) {
        // A pause between two devices on a shared line.
        m_lastConnection = connection;
        pause(IdleWaitMs);
    }
    UtilsHelper::setCommLedStatus(true);
    device->handleCmd(*c);
    UtilsHelper::setCommLedStatus(false);
    afterHandle(c);
}

// c is the block that needs the link; the link watch opens without one.
bool CommDriver::openTransport(CommConnection *connection, CMDContainer *c, UDRuntime::PhysicalDevice *transport,
                               OpenState &open)
{
    if (transport->open()) {
        // The list holds each transport once, however often it was reopened; closeTransports()
        // works through it when the thread ends.
        if (!m_openedTransports.contains(transport))
            m_openedTransports.append(transport);
        // On an NT Link line the controller masters: the probe answers its polls.
        UDRuntime::CommunicationDevice *device = connection ? connection->device() : nullptr;
        auto *serial = dynamic_cast<ComPhyDevice *>(transport);
        if (serial && device && device->protocolId() == NtlinkProtocolId)
            serial->startNtlinkProbe(device->stationNum());
        return true;
    }
    const int id = connection->id();
    UDRuntime::Error error = transport->lastError;
    const auto entry = open.lastOpenOk.constFind(id);
    // No entry counts as working, so the first failure is reported. For attempts that fail, fail,
    // succeed and fail, the first and the fourth are reported.
    if (entry == open.lastOpenOk.constEnd() || entry.value())
        connection->onError(error, c);
    // Once requests have someone waiting for an answer, so their tags get the error on every
    // failed open, not only on the reported one. Each tag gets its own copy, so a change made
    // through the pointer does not reach the next tag.
    if (c && c->isOnceCmd()) {
        for (int i = 0; i < c->tagsCount() && m_running.load(); ++i) {
            UDRuntime::Error e = error;
            c->tagAt(i)->update(c->operationType(), &e, true, nullptr, 0);
        }
    }
    open.lastOpenOk.insert(id, false);
    return false;
}

// Links are otherwise opened and found lost only by a block that is due, so
// a connection no shown screen reads would keep its loss to itself. With no
// block due, every few seconds each link is opened when it is not, or asked
// whether it still is; its loss and its return go the way an exchange's do.
// Nothing is read.
void CommDriver::watchLinks(OpenState &open)
{
    // The timer is invalid until the first idle pass, which therefore checks the links at once.
    if (open.lastWatch.isValid() && !open.lastWatch.hasExpired(LinkWatchMs))
        return;
    open.lastWatch.start();
    const QVector<CommConnection *> own = ownConnections();
    for (CommConnection *connection : own) {
        // Opening a link can take time, so the round is cut short when the thread is to stop, the
        // driver is suspended or a page switch waits. The remaining connections are then left for
        // a later round.
        if (!m_running.load() || m_suspended.load() || m_groupsWaiting.load())
            return;
        watchLink(connection, open);
    }
}

void CommDriver::watchLink(CommConnection *connection, OpenState &open)
{
    UDRuntime::CommunicationDevice *device = connection->device();
    UDRuntime::PhysicalDevice *transport = device ? device->physicalDevice() : nullptr;
    // A free protocol's link is opened, written and read by its callers in
    // their own threads, never by this one: a watch here would race them.
    if (!transport || connection->isStopped() || connection->isFreeProtocol())
        return;
    const int id = connection->id();
    // Has to be read before the success is stored below, which would overwrite it. A link without
    // an entry counts as not failed.
    const bool failedBefore = !open.lastOpenOk.value(id, true);
    if (!transport->isOpen() && !openTransport(connection, nullptr, transport, open))
        return;
    open.lastOpenOk.insert(id, true);
    // Only a failure the link itself gave is taken back by the link: a
    // station that did not answer waits for an answer.
    if (failedBefore && connection->connectionState() == UDRuntime::AbstractConnection::StateError)
        connection->onError(UDRuntime::Error(), nullptr);
}

// Called by run() after its loop, so the transports are closed by the thread that opened them.
// Clearing the last connection makes the next run pause before its first exchange.
void CommDriver::closeTransports()
{
    for (UDRuntime::PhysicalDevice *transport : qAsConst(m_openedTransports)) {
        if (transport->isOpen())
            transport->close();
    }
    m_openedTransports.clear();
    m_lastConnection = nullptr;
}

// ---- events ----------------------------------------------------------------

void CommDriver::logError(const char *text)
{
    UD::UnifiedDevices::ud()->log(UD::LogDebug, QString::fromLatin1(text));
}

bool CommDriver::postEvent(CommEvent event)
{
    QMutexLocker lock(&m_eventLock);
    return m_events.push(std::move(event));
}

// Runs the task on the polling thread if it is active, otherwise at once in the caller. The
// control lock is held throughout, so start() cannot launch the thread while the task runs here.
// False means that the event ring was full and the task will not run.
bool CommDriver::execute(std::function<void()> task)
{
    QMutexLocker control(&m_controlLock);
    if (m_threadActive.load()) {
        CommEvent event;
        event.type = CommEvent::Task;
        event.task = std::move(task);
        return postEvent(std::move(event));
    }
    task();
    return true;
}

void CommDriver::processEvents()
{
    for (;;) {
        CommEvent event;
        {
            // The lock covers only the pop; the event is handled without it, so other threads can
            // post meanwhile.
            QMutexLocker lock(&m_eventLock);
            if (!m_events.pop(event))
                break;
        }
        handleEvent(event);
    }
    // The flag lets a pass without waiting switches skip the lock. Switches that found the ring
    // full are handled after the ring is drained, since the events that filled it came before
    // them.
    if (!m_groupsWaiting.load(std::memory_order_acquire))
        return;
    QVector<CommEvent> waiting;
    {
        QMutexLocker lock(&m_eventLock);
        // List and flag change together under the lock, so a switch deferred after this point sets
        // the flag anew and is picked up on the next pass.
        waiting.swap(m_waitingGroups);
        m_groupsWaiting.store(false, std::memory_order_release);
    }
    for (CommEvent &event : waiting)
        handleEvent(event);
}

bool CommDriver::owns(const CommConnection *connection) const
{
    return connection && connection->driver() == this;
}

QVector<CommConnection *> CommDriver::ownConnections() const
{
    QVector<CommConnection *> own;
    if (!m_registry)
        return own;
    const QVector<CommConnection *> all = m_registry->connections();
    for (CommConnection *connection : all) {
        if (owns(connection))
            own.append(connection);
    }
    return own;
}

void CommDriver::handleEvent(CommEvent &event)
{
    switch (event.type) {
    case CommEvent::Group:
        handleGroupEvent(event);
        break;
    case CommEvent::Offline:
        if (owns(event.connection)) {
            event.connection->markChanged();
            event.connection->stampGroupsError(event.value);
        }
        break;
    case CommEvent::ConnectionGroup: {
        // The event carries an id rather than a pointer, so the connection is looked up only now,
        // and nothing happens if the registry has none or it belongs to another driver.
        CommConnection *connection = m_registry ? m_registry->connection(event.connectionId) : nullptr;
        if (owns(connection))
            connection->activateGroup(event.group, event.value != 0, event.setFlag);
        break;
    }
    case CommEvent::IndexChange: {
        const QVector<CommConnection *> own = ownConnections();
        for (CommConnection *connection : own)
            connection->onIndexChanged(event.indexTagId, event.indexValue);
        break;
    }
    case CommEvent::Task:
        if (event.task)
            event.task();
        break;
    default:
        break;
    }
}

// Planning comes before switching, so that activation finds the newly planned blocks.
void CommDriver::handleGroupEvent(CommEvent &event)
{
    if (!event.tags.isEmpty())
        planGroupTags(event.group, event.tags);
    switchGroup(event.group, event.value != 0, event.setFlag, event.removeGroup);
}

void CommDriver::planGroupTags(int groupKey, QVector<TagNode *> &tags)
{
    const QVector<CommConnection *> own = ownConnections();
    if (own.isEmpty())
        return;
    // Index offsets first: the effective address is part of the order.
    own.first()->refreshIndexOffsets(tags.constData(), tags.size());
    // Of equal keys the later tag comes first.
    std::reverse(tags.begin(), tags.end());
    std::stable_sort(tags.begin(), tags.end(), tagOrder);

    QVector<TagNode *> cyclic;
    QVector<TagNode *> other;
    // Both lists take the tags in sorted order, so each stays grouped by connection, as the run
    // search below requires.
    for (TagNode *tag : qAsConst(tags))
        (cycleKey(tag) >= 0 ? cyclic : other).append(tag);

    const bool indexPacket = HMIMetaInfo::isIndexPacket();
    // Calls fn once per stretch of equal connection ids: ids 3, 3, 5 give a run of two tags and a
    // run of one. Runs of connections this driver does not own are skipped.
    auto forEachRun = [this](QVector<TagNode *> &list, const std::function<void(CommConnection *, TagNode **, int)> &fn) {
        int begin = 0;
        while (begin < list.size()) {
            int end = begin + 1;
            while (end < list.size() && list[end]->connectionId == list[begin]->connectionId)
                ++end;
            CommConnection *connection = m_registry ? m_registry->connection(list[begin]->connectionId) : nullptr;
            if (owns(connection))
                fn(connection, list.data() + begin, end - begin);
            begin = end;
        }
    };
    forEachRun(cyclic, [groupKey, indexPacket](CommConnection *connection, TagNode **run, int n) {
        connection->refreshIndexOffsets(run, n);
        // A group planned anew replaces the old plan.
        if (connection->hasGroup(groupKey))
            connection->releaseGroup(groupKey);
        connection->planGroup(groupKey, run, n);
        // Index containers belong to the plan just made, so they are registered after planGroup().
        // With index packets on, neither these nor the non-cyclic index tags are registered.
        if (!indexPacket)
            connection->registerIndexContainers(groupKey);
    });
    if (indexPacket)
        return;
    forEachRun(other, [](CommConnection *connection, TagNode **run, int n) {
        connection->refreshIndexOffsets(run, n);
        connection->registerIndexTags(run, n);
    });
}

void CommDriver::switchGroup(int groupKey, bool active, bool setFlag, bool removeGroup)
{
    const QVector<CommConnection *> own = ownConnections();
    for (CommConnection *connection : own) {
        if (!connection->activateGroup(groupKey, active, setFlag))
            continue;
        if (active) {
            const int state = connection->connectionState();
            // The connection failed before this group became active, so the known error code is
            // stamped on the groups now instead of waiting for another failure.
            if (state == UDRuntime::AbstractConnection::StateError
                || state == UDRuntime::AbstractConnection::StateOffline)
                connection->stampGroupsError(connection->error().code);
        } else {
            if (removeGroup)
                connection->releaseGroup(groupKey);
            // The group's blocks may still wait in the rings after being switched off; this takes
            // out the ones no longer updating.
            purge(false);
        }
    }
}

// Sends a page switch to every driver, each with only the tags of its own connections. False does
// not always mean lost: a deferred switch also returns false although it will still be carried
// out.
bool CommDriver::postGroupEvent(CommRegistry *registry, int groupKey, bool active, bool setFlag,
                                const QVector<TagNode *> *tags, bool removeGroup)
{
    if (!registry || registry->connections().isEmpty())
        return false;
    const bool hasTags = tags && !tags->isEmpty();
    bool withTags = false;
    bool removeFlag = removeGroup;
    // Tags travel with a removal, with key 0, or when addKnownGroupKey() returns true for the key;
    // otherwise the event only switches. Without tags, an unknown key is refused before anything
    // is posted, unless it is a removal.
    if (removeGroup) {
        withTags = hasTags;
        removeFlag = !hasTags;   // with tags the group is planned anew
    } else if (hasTags) {
        withTags = groupKey == 0 || registry->addKnownGroupKey(groupKey);
    } else if (!registry->isKnownGroupKey(groupKey)) {
        return false;
    }

    bool posted = true;
    const QList<CommDriver *> drivers = registry->drivers();
    for (CommDriver *driver : drivers) {
        CommEvent event;
        event.type = CommEvent::Group;
        event.group = groupKey;
        event.value = active ? 1 : 0;
        event.setFlag = setFlag;
        event.removeGroup = removeFlag;
        if (withTags) {
            for (TagNode *tag : *tags) {
                CommConnection *connection = tag ? registry->connection(tag->connectionId) : nullptr;
                if (connection && connection->driver() == driver)
                    event.tags.append(tag);
            }
        }
        const GroupPost result = driver->postGroup(std::move(event));
        if (result == GroupPost::Posted)
            continue;
        logError("m_grouopEvent.enqueue error!");
        posted = false;
        UD::UnifiedDevices::ud()->log(UD::LogWarning,
                                      result == GroupPost::Deferred
                                          ? QStringLiteral("page %1: event ring of %2 full, the switch waits for room")
                                                .arg(groupKey).arg(driver->objectName())
                                          : QStringLiteral("page %1: switch lost, %2 has too many waiting")
                                                .arg(groupKey).arg(driver->objectName()));
    }
    return posted;
}

// A page switch is never dropped for a full ring while it can wait: once one
// waits, later ones wait behind it, so their order holds.
CommDriver::GroupPost CommDriver::postGroup(CommEvent event)
{
    QMutexLocker lock(&m_eventLock);
    // The list is tested as well as the ring: a switch that took a freed slot while others wait
    // would be handled ahead of them. Other kinds of event do not wait here and may overtake a
    // deferred switch.
    if (m_waitingGroups.isEmpty() && !m_events.isFull())
        return m_events.push(std::move(event)) ? GroupPost::Posted : GroupPost::Lost;
    if (m_waitingGroups.size() >= EventSlots)
        return GroupPost::Lost;
    m_waitingGroups.append(std::move(event));
    // Set after the append and under the lock, so the polling thread, which tests the flag without
    // the lock, finds the switch once it sees the flag.
    m_groupsWaiting.store(true, std::memory_order_release);
    return GroupPost::Deferred;
}

// Goes to every driver, since the connections that depend on the index tag may be spread over
// several threads. Each driver then passes the new value to all its own connections.
bool CommDriver::postIndexChange(CommRegistry *registry, int indexTagId, int value)
{
    if (!registry || registry->connections().isEmpty())
        return false;
    return postToEach(registry, [&](CommDriver *) {
        CommEvent event;
        event.type = CommEvent::IndexChange;
        event.indexTagId = indexTagId;
        event.indexValue = value;
        return event;
    }, "IndexChangeEvent.enqueue error!");
}

// Every thread gets its own event; one that cannot take it does not keep the
// others from theirs.
bool CommDriver::postToEach(CommRegistry *registry, const std::function<CommEvent(CommDriver *)> &makeEvent,
                            const char *failure)
{
    bool posted = true;
    const QList<CommDriver *> drivers = registry->drivers();
    for (CommDriver *driver : drivers) {
        if (!driver->postEvent(makeEvent(driver))) {
            logError(failure);
            posted = false;
        }
    }
    return posted;
}

/*
 * Hands out pooled frames and containers to the polling threads and keeps what they report until
 * the test reads it. Reports are appended to lists, which the test fetches as copies or polls
 * through waitFor(). m_poolLock guards the pools, m_recordLock the connections, running overrides
 * and records; no method holds both, and neither mutex is recursive, so a method that calls
 * another locking one must let go of its lock first. The driver and tag tables have no lock, which
 * is why they must be filled before polling starts.
 */
#include "TestDeviceManager.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ZLinkCmd.h"
#include "TagNode.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

namespace {

// The caller reads the copy outside the lock while the polling thread keeps
// appending: a copy sharing the recorded list's storage would be read while
// the next append writes it (Qt's shared-storage check is not an ordering).
template <typename List>
List ownCopy(const List &list)
{
    List copy = list;
    // Must run while the caller still holds its lock. In `return ownCopy(...)` it does, as the
    // result is built before the QMutexLocker is destroyed.
    copy.detach();
    return copy;
}

} // namespace

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

TestDeviceManager::TestDeviceManager()
{
    UD::UnifiedDevices::setUd(this);
}

TestDeviceManager::~TestDeviceManager()
{
    // A manager constructed later has taken the registration over; it must stay registered when
    // this one goes.
    if (UD::UnifiedDevices::ud() == this)
        UD::UnifiedDevices::setUd(nullptr);
}

void TestDeviceManager::addConnection(CommConnection *connection)
{
    // Polling threads already running look connections up by id.
    QMutexLocker lock(&m_recordLock);
    m_connections.append(connection);
}

void TestDeviceManager::addDriver(CommDriver *driver)
{
    m_drivers.append(driver);
    driver->setRegistry(this);
}

void TestDeviceManager::addLink(CommDriver *driver, const QString &threadName, CommConnection *connection,
                                UDRuntime::CommunicationDevice *device, const QByteArray &driverName)
{
    driver->setObjectName(threadName);
    addDriver(driver);
    connection->attach(driver, device, "PLC", driverName, QByteArray());
    // Joins the table last, so a lookup by id never finds a connection that is not yet attached to
    // its driver and device.
    addConnection(connection);
}

void TestDeviceManager::addTag(TagNode *tag)
{
    m_tags.insert(tag->id, tag);
}

void TestDeviceManager::setDeviceRunning(int deviceId, bool running)
{
    QMutexLocker lock(&m_recordLock);
    m_runningOverride.insert(deviceId, running);
}

void TestDeviceManager::log(UD::LogType type, const QString &text)
{
    QMutexLocker lock(&m_recordLock);
    // Stored as the type's number, a space and the text: type 2 with "open" gives "2 open".
    m_logLines.append(QString::number(int(type)) + QLatin1Char(' ') + text);
}

void TestDeviceManager::sleep(int ms)
{
    // A negative value cast to unsigned long would become an enormous sleep.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void TestDeviceManager::updateDeviceError(int deviceId, const Error &error, CMDContainer *container)
{
    {
        // The lock ends with this block because connection() takes it again and would deadlock.
        // onError() then also runs unlocked, so it may call back into the recording methods. The
        // error is recorded even when no connection has this id.
        QMutexLocker lock(&m_recordLock);
        m_deviceErrors.append(DeviceError{deviceId, error});
    }
    if (CommConnection *c = connection(deviceId))
        c->onError(error, container);
}

void TestDeviceManager::tagUpdated(CmdOPType op, TagNode *node)
{
    QMutexLocker lock(&m_recordLock);
    // The id and both errors are copied now, since the node's own values may change with the next
    // update.
    m_tagUpdates.append(TagUpdate{op, node, node->id, node->readError, node->writeError});
}

bool TestDeviceManager::isDeviceRunning(int deviceId)
{
    {
        QMutexLocker lock(&m_recordLock);
        const auto it = m_runningOverride.constFind(deviceId);
        if (it != m_runningOverride.constEnd())
            return it.value();
    }
    // Without an override the connection decides, and an id with no connection counts as not
    // running.
    const CommConnection *c = connection(deviceId);
    return c && c->isPolling();
}

AbstractCmd *TestDeviceManager::newCmd(int cmdType)
{
    QMutexLocker lock(&m_poolLock);
    AbstractCmd *cmd = nullptr;
    // Link frames and plain frames are pooled apart, as the runtime does.
    for (int i = m_freeCmds.size() - 1; i >= 0 && !cmd; --i) {
        // Searching from the end reuses the frame freed last. takeAt() shifts the indexes, but the
        // loop's !cmd test ends the search before another one is used.
        if (m_freeCmds.at(i)->cmdType() == cmdType)
            cmd = m_freeCmds.takeAt(i);
    }
    if (!cmd) {
        if (cmdType == ZLinkCmd::LinkCmdType)
            m_cmds.push_back(std::make_unique<ZLinkCmd>());
        else
            m_cmds.push_back(std::make_unique<AbstractCmd>());
        // m_cmds owns the frame until the manager goes; the free list and the in-use set hold
        // plain pointers, which stay valid when the vector grows.
        cmd = m_cmds.back().get();
    }
    cmd->setContainer(nullptr);
    cmd->setSendDataSize(0);
    cmd->setAckLen(0);
    m_cmdsInUse.insert(cmd);
    return cmd;
}

// The caller holds m_poolLock. releaseContainer() needs this form because calling releaseCmd()
// would lock the mutex twice.
void TestDeviceManager::releaseCmdLocked(AbstractCmd *cmd)
{
    if (!cmd)
        return;
    // A frame that is not in use is counted and kept off the free list; listed twice, it would be
    // handed to two users at once.
    if (!m_cmdsInUse.remove(cmd)) {
        ++m_badReleases;
        return;
    }
    m_freeCmds.append(cmd);
}

void TestDeviceManager::releaseCmd(AbstractCmd *cmd)
{
    QMutexLocker lock(&m_poolLock);
    releaseCmdLocked(cmd);
}

CMDContainer *TestDeviceManager::newContainer()
{
    QMutexLocker lock(&m_poolLock);
    CMDContainer *c = nullptr;
    if (!m_freeContainers.isEmpty()) {
        c = m_freeContainers.takeLast();
    } else {
        m_containers.push_back(std::make_unique<CMDContainer>());
        c = m_containers.back().get();
    }
    c->reset();
    m_containersInUse.insert(c);
    return c;
}

void TestDeviceManager::releaseContainer(CMDContainer *&container)
{
    if (!container)
        return;
    QMutexLocker lock(&m_poolLock);
    // The caller's pointer is nulled on this path too, so releasing the same variable again does
    // nothing. Only a release through another copy of the pointer is counted as bad.
    if (!m_containersInUse.remove(container)) {
        ++m_badReleases;
        container = nullptr;
        return;
    }
    // Frames still listed go back with their container. Null entries are skipped, and a frame
    // already released on its own adds to m_badReleases.
    for (int i = 0; i < container->cmdCount(); ++i)
        releaseCmdLocked(container->cmdAt(i));
    container->setCmdLstSize(0);
    container->reset();
    m_freeContainers.append(container);
    container = nullptr;
}

void TestDeviceManager::releaseContainers(QVector<CMDContainer *> &containers)
{
    for (CMDContainer *&c : containers)
        releaseContainer(c);
    containers.clear();
}

QVector<CommConnection *> TestDeviceManager::connections() const
{
    QMutexLocker lock(&m_recordLock);
    return ownCopy(m_connections);
}

CommConnection *TestDeviceManager::connection(int id) const
{
    QMutexLocker lock(&m_recordLock);
    for (CommConnection *c : qAsConst(m_connections)) {
        if (c->id() == id)
            return c;
    }
    return nullptr;
}

QList<CommDriver *> TestDeviceManager::drivers() const
{
    return m_drivers;
}

TagNode *TestDeviceManager::tagNode(int id) const
{
    return m_tags.value(id, nullptr);
}

bool TestDeviceManager::addKnownGroupKey(int key)
{
    QMutexLocker lock(&m_recordLock);
    // Test and insert share one lock, so when two threads add the same key exactly one gets true.
    if (m_knownGroupKeys.contains(key))
        return false;
    m_knownGroupKeys.insert(key);
    return true;
}

bool TestDeviceManager::isKnownGroupKey(int key) const
{
    QMutexLocker lock(&m_recordLock);
    return m_knownGroupKeys.contains(key);
}

int TestDeviceManager::incrementErrorCounter(const QByteArray &portName)
{
    QMutexLocker lock(&m_recordLock);
    // A port not seen before starts at 0, so its first call returns 1.
    return ++m_errorCounters[portName];
}

void TestDeviceManager::reportConnectionStatus(int connectionId, const Error &error)
{
    QMutexLocker lock(&m_recordLock);
    m_statusReports.append(StatusReport{connectionId, error});
}

QVector<TestDeviceManager::TagUpdate> TestDeviceManager::tagUpdates() const
{
    QMutexLocker lock(&m_recordLock);
    return ownCopy(m_tagUpdates);
}

QVector<TestDeviceManager::TagUpdate> TestDeviceManager::tagUpdates(int tagId) const
{
    QMutexLocker lock(&m_recordLock);
    QVector<TagUpdate> out;
    for (const TagUpdate &u : m_tagUpdates) {
        if (u.tagId == tagId)
            out.append(u);
    }
    return out;
}

int TestDeviceManager::updateCount(const TagNode *node) const
{
    QMutexLocker lock(&m_recordLock);
    int n = 0;
    for (const TagUpdate &u : m_tagUpdates)
        n += u.node == node ? 1 : 0;
    return n;
}

bool TestDeviceManager::waitForUpdates(const TagNode *node, int count, int timeoutMs) const
{
    // Counts from the last clearRecords(), not from this call: with 3 updates recorded, waiting
    // for 3 returns at once. The lock is taken anew for each poll, leaving room for the polling
    // threads to append.
    return waitFor([this, node, count] { return updateCount(node) >= count; }, timeoutMs);
}

QVector<TestDeviceManager::DeviceError> TestDeviceManager::deviceErrors() const
{
    QMutexLocker lock(&m_recordLock);
    return ownCopy(m_deviceErrors);
}

QVector<TestDeviceManager::StatusReport> TestDeviceManager::statusReports() const
{
    QMutexLocker lock(&m_recordLock);
    return ownCopy(m_statusReports);
}

QStringList TestDeviceManager::logLines() const
{
    QMutexLocker lock(&m_recordLock);
    return ownCopy(m_logLines);
}

int TestDeviceManager::errorCounter(const QByteArray &portName) const
{
    QMutexLocker lock(&m_recordLock);
    return m_errorCounters.value(portName, 0);
}

void TestDeviceManager::clearRecords()
{
    QMutexLocker lock(&m_recordLock);
    // Error counters, known group keys, running overrides and the pools are kept, so a test
    // measuring errorCounter() after this must compare with an earlier value.
    m_tagUpdates.clear();
    m_deviceErrors.clear();
    m_statusReports.clear();
    m_logLines.clear();
}

int TestDeviceManager::containersInUse() const
{
    QMutexLocker lock(&m_poolLock);
    return m_containersInUse.size();
}

int TestDeviceManager::cmdsInUse() const
{
    QMutexLocker lock(&m_poolLock);
    return m_cmdsInUse.size();
}

int TestDeviceManager::badReleases() const
{
    QMutexLocker lock(&m_poolLock);
    return m_badReleases;
}

bool TestDeviceManager::waitForState(const CommConnection &connection, int state, int timeoutMs)
{
    return waitFor([&connection, state] { return connection.connectionState() == state; }, timeoutMs);
}

bool TestDeviceManager::waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        // The condition gets one last try, as it may have come true since the loop tested it.
        if (deadline.hasExpired())
            return cond();
        // Delivers events queued for the calling thread, without which a condition that depends on
        // them would not come true during the wait.
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

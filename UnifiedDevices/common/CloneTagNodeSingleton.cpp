/*
 * Tracks cloned tag nodes for the whole process and owns them while they are registered. A clone
 * enters with two flags, its users lower them one by one, and releaseCloneTagNode deletes it once
 * both are down; setClean deletes whatever is left, regardless of flags. One mutex guards the
 * table, and an atomic copy of its size lets communicationDone skip that mutex while the table is
 * empty.
 */
#include "CloneTagNodeSingleton.h"

#include "TagNode.h"

#include <QMutex>
#include <QMutexLocker>

namespace UDRuntime {

namespace {

// One lock guards the registry's creation, its removal and its contents.
QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

CloneTagNodeSingleton *g_registry = nullptr;

} // namespace

std::atomic<int> CloneTagNodeSingleton::s_cloneCount{ 0 };

CloneTagNodeSingleton *CloneTagNodeSingleton::instance()
{
    QMutexLocker locker(&registryLock());
    if (!g_registry)
        g_registry = new CloneTagNodeSingleton;
    return g_registry;
}

void CloneTagNodeSingleton::setClean()
{
    // The destructor runs with the lock held and so must not take it. Pointers obtained from
    // instance() earlier are invalid afterwards.
    QMutexLocker locker(&registryLock());
    delete g_registry;
    g_registry = nullptr;
    s_cloneCount.store(0, std::memory_order_release);
}

// Call with the lock held, after each change in the number of entries.
void CloneTagNodeSingleton::countClones()
{
    s_cloneCount.store(m_clones.size(), std::memory_order_release);
}

void CloneTagNodeSingleton::cloneCommunicationDone(TagNode *node)
{
    // instance() has released the lock before the setter takes it; QMutex is not recursive by
    // default, so nesting the two would deadlock.
    instance()->setCloneTagNodeCommState(node, false);
}

CloneTagNodeSingleton::~CloneTagNodeSingleton()
{
    qDeleteAll(m_clones.keys());
}

void CloneTagNodeSingleton::insertCloneTagNode(TagNode *node, CloneTagNodeState state)
{
    if (!node)
        return;
    QMutexLocker locker(&registryLock());
    m_clones.insert(node, state);
    countClones();
}

void CloneTagNodeSingleton::setCloneTagNodeCommState(TagNode *node, bool on)
{
    QMutexLocker locker(&registryLock());
    auto it = m_clones.find(node);
    if (it != m_clones.end())
        it->commState = on;
}

void CloneTagNodeSingleton::setCloneTagNodeFuncState(TagNode *node, bool on)
{
    QMutexLocker locker(&registryLock());
    auto it = m_clones.find(node);
    if (it != m_clones.end())
        it->funcState = on;
}

bool CloneTagNodeSingleton::isExist(TagNode *node) const
{
    QMutexLocker locker(&registryLock());
    return m_clones.contains(node);
}

void CloneTagNodeSingleton::releaseCloneTagNode(TagNode **node)
{
    if (!node || !*node)
        return;
    TagNode *done = nullptr;
    {
        QMutexLocker locker(&registryLock());
        auto it = m_clones.find(*node);
        // A clone still in use stays registered and *node keeps its value, so the caller can try
        // again later.
        if (it == m_clones.end() || it->commState || it->funcState)
            return;
        done = it.key();
        m_clones.erase(it);
        countClones();
    }
    // Deleted after the lock is dropped, so the node's destructor does not run under it.
    delete done;
    *node = nullptr;
}

} // namespace UDRuntime

/*
 * Keeps the set of tag ids still awaited behind one recursive lock, and announces the end of the
 * pre-read through a register write and a shared flag.
 */
#include "PreReadList.h"

#include "HMIMetaInfo.h"
#include "RegAddr.h"
#include "TagServiceHooks.h"

#include <QMutexLocker>

#include <algorithm>

bool PreReadList::add(int tagId)
{
    QMutexLocker lock(&m_lock);
    if (m_ids.contains(tagId))
        return false;
    m_ids.insert(tagId);
    return true;
}

bool PreReadList::remove(int tagId)
{
    QMutexLocker lock(&m_lock);
    return m_ids.remove(tagId);
}

int PreReadList::removeIf(const std::function<bool(int)> &matches)
{
    // The lock is held while matches runs; it may query the list from this thread, but must not
    // change it, as that would invalidate the iterator.
    QMutexLocker lock(&m_lock);
    int removed = 0;
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        if (matches(*it)) {
            // erase returns the next element, so the iterator advances in the other branch only;
            // advancing here too would skip an id.
            it = m_ids.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

bool PreReadList::contains(int tagId) const
{
    QMutexLocker lock(&m_lock);
    return m_ids.contains(tagId);
}

bool PreReadList::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_ids.isEmpty();
}

int PreReadList::size() const
{
    QMutexLocker lock(&m_lock);
    return m_ids.size();
}

QList<int> PreReadList::ids() const
{
    QMutexLocker lock(&m_lock);
    QList<int> result = m_ids.values();
    // QSet has no defined order, so the ids are sorted to give callers a stable sequence.
    std::sort(result.begin(), result.end());
    return result;
}

void PreReadList::clear()
{
    QMutexLocker lock(&m_lock);
    m_ids.clear();
}

bool PreReadList::isStarted() const
{
    QMutexLocker lock(&m_lock);
    return m_started;
}

void PreReadList::setStarted()
{
    QMutexLocker lock(&m_lock);
    m_started = true;
}

void PreReadList::reportFinished(TagServiceHooks &hooks)
{
    const quint16 one = 1;
    RegAddr addr;
    addr.area = 1;
    addr.address = FinishedRegister;
    addr.bit = -1;
    addr.count = 1;
    hooks.writeInternalRegisters(addr, &one, int(sizeof(one)), true);
    HMIMetaInfo::setPreReadFinished(true);
}

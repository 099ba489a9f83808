/*
 * Keeps a list of distinct tag ids per kind, in the order they were added, behind one mutex.
 */
#include "ManageTagSets.h"

#include <QMutexLocker>

bool ManageTagSets::add(Kind kind, int tagId)
{
    if (kind == Xy && tagId == -1)
        return false;
    QMutexLocker lock(&m_lock);
    QList<int> &set = m_sets[kind];
    if (set.contains(tagId))
        return false;
    set.append(tagId);
    return true;
}

bool ManageTagSets::contains(Kind kind, int tagId) const
{
    if (kind == Xy && tagId < 0)
        return false;
    QMutexLocker lock(&m_lock);
    return m_sets[kind].contains(tagId);
}

QList<int> ManageTagSets::tags(Kind kind) const
{
    // The list is copied under the lock, so callers can iterate without it.
    QMutexLocker lock(&m_lock);
    return m_sets[kind];
}

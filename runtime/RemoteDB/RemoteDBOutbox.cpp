/*
 * Keeps the waiting rows in a deque and hands out positions in it, not the rows themselves;
 * remove() and markInDoubt() take such positions back. A position holds only until rows before it
 * go, so an append() to a full outbox, a remove() or a settleDoubt(true) makes earlier results
 * stale. Nothing here locks, so calls must not overlap between threads.
 */
#include "RemoteDBOutbox.h"

#include <algorithm>

// At least 1, since with 0 the first append() would pop from an empty deque.
RemoteDBOutbox::RemoteDBOutbox(int capacity)
    : m_capacity(std::max(1, capacity))
{
}

bool RemoteDBOutbox::append(RemoteDBRow row)
{
    bool dropped = false;
    // The front row goes even if its task is held or it is in doubt, and the others move down one
    // index.
    if (int(m_rows.size()) >= m_capacity) {
        m_rows.pop_front();
        ++m_dropped;
        dropped = true;
    }
    m_rows.push_back(std::move(row));
    return dropped;
}

std::vector<int> RemoteDBOutbox::nextBatch() const
{
    std::vector<int> batch;
    // Held rows are skipped without ending the scan: tasks 1, 2, 1 with 2 held give indexes 0 and
    // 2.
    for (int i = 0; i < size() && int(batch.size()) < kBatch; ++i) {
        if (!m_held.contains(m_rows[size_t(i)].taskId))
            batch.push_back(i);
    }
    return batch;
}

int RemoteDBOutbox::firstReady() const
{
    for (int i = 0; i < size(); ++i) {
        if (!m_held.contains(m_rows[size_t(i)].taskId))
            return i;
    }
    return -1;
}

int RemoteDBOutbox::firstOf(int taskId) const
{
    for (int i = 0; i < size(); ++i) {
        if (m_rows[size_t(i)].taskId == taskId)
            return i;
    }
    return -1;
}

int RemoteDBOutbox::countOf(int taskId) const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [taskId](const RemoteDBRow &row) { return row.taskId == taskId; }));
}

void RemoteDBOutbox::remove(const std::vector<int> &indexes)
{
    // From the back, so that the indexes still to go keep their places.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it >= 0 && *it < size())
            m_rows.erase(m_rows.begin() + *it);
    }
}

void RemoteDBOutbox::markInDoubt(const std::vector<int> &indexes)
{
    for (const int i : indexes) {
        if (i >= 0 && i < size())
            m_rows[size_t(i)].inDoubt = true;
    }
}

bool RemoteDBOutbox::hasDoubt() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const RemoteDBRow &row) { return row.inDoubt; });
}

void RemoteDBOutbox::settleDoubt(bool committed)
{
    // Acts on every marked row, whichever batch marked it.
    if (committed) {
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const RemoteDBRow &row) { return row.inDoubt; }),
                     m_rows.end());
        return;
    }
    for (RemoteDBRow &row : m_rows) {
        row.inDoubt = false;
        // An Id left from the failed attempt would otherwise pass for the next one's if that is
        // cut off too.
        row.insertedId = 0;
    }
}

int RemoteDBOutbox::firstInDoubtWithId() const
{
    for (int i = 0; i < size(); ++i) {
        if (m_rows[size_t(i)].inDoubt && m_rows[size_t(i)].insertedId > 0)
            return i;
    }
    return -1;
}

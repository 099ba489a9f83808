/*
 * Passes changed register ranges from writers to a reader through a ring guarded by one mutex and
 * wait condition. push() advances m_write, take() sleeps until there is something to report and
 * advances m_read, and equal indexes mean an empty ring. A full ring only sets the overflow mark,
 * which take() hands over and clears.
 */
#include "ChangeRing.h"

#include <QtCore/QMutexLocker>

void ChangeRing::push(int area, int address, int count)
{
    QMutexLocker guard(&m_lock);
    const int next = (m_write + 1) % Size;
    if (next == m_read) {
        m_overflow = true;
    } else {
        Entry &e = m_entries[size_t(m_write)];
        e.area = area;
        e.address = address;
        e.count = count;
        m_write = next;
    }
    m_wake.wakeAll();
}

int ChangeRing::take(Entry *out, int capacity, bool *overflowed)
{
    QMutexLocker guard(&m_lock);
    while (!m_closed && m_read == m_write && !m_overflow)
        m_wake.wait(&m_lock);
    if (m_closed)
        return -1;
    int n = 0;
    // Entries beyond `capacity` stay in the ring, so the next take() returns without waiting.
    while (m_read != m_write && n < capacity) {
        out[n++] = m_entries[size_t(m_read)];
        m_read = (m_read + 1) % Size;
    }
    *overflowed = m_overflow;
    m_overflow = false;
    // The entries are copied out by now, so the quadratic repeat check need not hold up writers.
    guard.unlock();
    return removeRepeats(out, n);
}

int ChangeRing::removeRepeats(Entry *entries, int n)
{
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        bool seen = false;
        for (int j = 0; j < kept && !seen; ++j)
            seen = entries[j] == entries[i];
        if (!seen)
            entries[kept++] = entries[i];
    }
    return kept;
}

void ChangeRing::close()
{
    QMutexLocker guard(&m_lock);
    // Waiting entries and the overflow mark survive closing and can be taken after reopen().
    m_closed = true;
    m_wake.wakeAll();
}

void ChangeRing::reopen()
{
    QMutexLocker guard(&m_lock);
    m_closed = false;
}

bool ChangeRing::isEmpty() const
{
    QMutexLocker guard(&m_lock);
    return m_read == m_write;
}

bool ChangeRing::hasOverflowed() const
{
    QMutexLocker guard(&m_lock);
    return m_overflow;
}

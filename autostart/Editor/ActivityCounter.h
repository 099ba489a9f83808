#ifndef ACTIVITYCOUNTER_H
#define ACTIVITYCOUNTER_H

#include <QtCore/QtGlobal>

// The operator-activity word of the record shared with the runtime (its first
// 16-bit word): each operator action writes the next value of 1, 2, ...,
// 60000, 1, ... into it, and the runtime's status thread restarts its count of
// time without input whenever the word changes.
class ActivityCounter
{
public:
    static constexpr quint16 kLast = 60000;

    // Attaches the shared segment; without one every count logs instead.
    ActivityCounter();
    ~ActivityCounter();
    ActivityCounter(const ActivityCounter &) = delete;
    ActivityCounter &operator=(const ActivityCounter &) = delete;

    bool isAttached() const { return m_word != nullptr; }
    // Writes the current value and advances it.
    void count();
    // The value the next count writes.
    quint16 next() const { return m_next; }

private:
    volatile quint16 *m_word = nullptr;
    quint16 m_next = 1;
};

#endif

#ifndef COMMRING_H
#define COMMRING_H

#include <QVector>

#include <utility>

// A fixed ring of slots allocated once: it holds at most slotCount - 1 entries
// (full when one more would reach the read position). Not locked: the owner
// guards it.
template <typename T>
class CommRing
{
public:
    explicit CommRing(int slotCount) : m_slots(slotCount > 1 ? slotCount : 2) { m_data.resize(m_slots); }

    int capacity() const { return m_slots - 1; }
    int count() const { return (m_write - m_read + m_slots) % m_slots; }
    bool isEmpty() const { return m_read == m_write; }
    bool isFull() const { return (m_write + 1) % m_slots == m_read; }

    bool push(T value)
    {
        if (isFull())
            return false;
        m_data[m_write] = std::move(value);
        m_write = (m_write + 1) % m_slots;
        return true;
    }

    bool pop(T &out)
    {
        if (isEmpty())
            return false;
        out = std::move(m_data[m_read]);
        m_data[m_read] = T();
        m_read = (m_read + 1) % m_slots;
        return true;
    }

private:
    int m_slots;
    int m_read = 0;
    int m_write = 0;
    QVector<T> m_data;
};

#endif

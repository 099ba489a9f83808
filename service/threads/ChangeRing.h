#ifndef CHANGERING_H
#define CHANGERING_H

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <array>

// A fixed ring of written register ranges between many writers and one
// reader. Writers never block on the reader; when the ring is full the
// change is not stored but the ring remembers that it overflowed, so that
// the reader can fall back to refreshing everything instead of losing it.
class ChangeRing
{
public:
    struct Entry
    {
        int area = 0;
        int address = 0;
        int count = 0;
        bool operator==(const Entry &o) const { return area == o.area && address == o.address && count == o.count; }
    };

    static constexpr int Size = 1024;   // holds at most Size - 1 entries

    // Stores the entry (or marks the overflow) and wakes the reader.
    void push(int area, int address, int count);

    // Waits until entries wait, the ring overflowed or close() was called.
    // Moves up to `capacity` waiting entries into `out` (identical entries
    // once), sets *overflowed and clears the mark. Returns the number moved,
    // or -1 once closed.
    int take(Entry *out, int capacity, bool *overflowed);

    // Ends every wait of the reader (now and later) until reopen().
    void close();
    void reopen();

    bool isEmpty() const;
    bool hasOverflowed() const;

private:
    static int removeRepeats(Entry *entries, int n);

    mutable QMutex m_lock;
    QWaitCondition m_wake;
    std::array<Entry, Size> m_entries{};
    int m_read = 0;
    int m_write = 0;
    bool m_overflow = false;
    bool m_closed = false;
};

#endif

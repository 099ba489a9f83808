#ifndef REMOTEDBOUTBOX_H
#define REMOTEDBOUTBOX_H

#include <QDateTime>
#include <QVariant>
#include <QVector>

#include <deque>

// One row a write task made: its values in the task's column order and the
// panel's time when it came due. A row written at once takes the server's
// clock (as the rows of a link that never fails); a row that had to wait
// keeps the time it was made.
struct RemoteDBRow
{
    int taskId = -1;
    QDateTime madeAt;
    bool waited = false;
    QVector<QVariant> values;
};

// The rows of the write tasks on their way to the server, oldest first:
// written in order, in transactions of at most kBatch rows, and taken out
// only once their transaction committed, so that a row cut off by a lost
// link is written again (at least once). While the server is away the rows
// wait; past kCapacity the oldest is dropped and counted.
class RemoteDBOutbox
{
public:
    static constexpr int kCapacity = 10000;
    static constexpr int kBatch = 500;

    explicit RemoteDBOutbox(int capacity = kCapacity);

    // True when the oldest row had to go to make room.
    bool append(RemoteDBRow row);
    bool isEmpty() const { return m_rows.empty(); }
    int size() const { return int(m_rows.size()); }
    // Rows dropped for room since the start.
    qint64 dropped() const { return m_dropped; }

    RemoteDBRow &at(int index) { return m_rows[size_t(index)]; }
    // The size of the next batch.
    int batchSize() const;
    void removeFirst(int count);
    // Every row from now on counts as one that waited (its batch was cut).
    void markWaited(int count);

private:
    int m_capacity;
    std::deque<RemoteDBRow> m_rows;
    qint64 m_dropped = 0;
};

#endif

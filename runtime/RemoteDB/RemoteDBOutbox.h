#ifndef REMOTEDBOUTBOX_H
#define REMOTEDBOUTBOX_H

#include <QDateTime>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <deque>
#include <vector>

// One row a write task made: its values in the task's column order and the
// panel's time when it came due, which the row keeps however long it waits.
// `inDoubt`: the row's transaction was cut off at its commit, and the server
// may hold it; `insertedId` is the Id the server gave it then (0: none).
struct RemoteDBRow
{
    int taskId = -1;
    QDateTime madeAt;
    bool inDoubt = false;
    QVector<QVariant> values;
    qint64 insertedId = 0;
};

// The rows of the write tasks on their way to the server, oldest first:
// written in order, in transactions of at most kBatch rows, and taken out
// only once their transaction committed. Rows whose commit was cut off are
// in doubt until the server tells whether it holds them: then they are
// taken out, or written again. While the server is away the rows wait;
// past kCapacity the oldest is dropped and counted.
//
// A task whose table refuses its rows is held: its rows stay, in order,
// and the batches pass them by until the task is released.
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
    // The next batch: the indexes, ascending, of the oldest rows (at most
    // kBatch) whose task is not held.
    std::vector<int> nextBatch() const;
    // The oldest row of a task that is not held, or of `taskId`; -1: none.
    int firstReady() const;
    int firstOf(int taskId) const;
    int countOf(int taskId) const;
    // Takes out the rows at these indexes (ascending).
    void remove(const std::vector<int> &indexes);
    // The rows at these indexes went with a commit that was cut off.
    void markInDoubt(const std::vector<int> &indexes);
    bool hasDoubt() const;
    // The server holds the rows in doubt (true: they go) or not (they are
    // written again).
    void settleDoubt(bool committed);
    // A row in doubt that got an Id from the server; -1: none.
    int firstInDoubtWithId() const;

    void hold(int taskId) { m_held.insert(taskId); }
    void release(int taskId) { m_held.remove(taskId); }
    bool isHeld(int taskId) const { return m_held.contains(taskId); }
    bool hasHeld() const { return !m_held.isEmpty(); }

private:
    int m_capacity;
    std::deque<RemoteDBRow> m_rows;
    QSet<int> m_held;
    qint64 m_dropped = 0;
};

#endif

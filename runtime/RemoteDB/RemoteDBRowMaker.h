#ifndef REMOTEDBROWMAKER_H
#define REMOTEDBROWMAKER_H

#include "RemoteDBOutbox.h"
#include "RemoteDBTask.h"

#include <QMap>
#include <QMutex>

#include <atomic>
#include <vector>

// Makes the rows of the write tasks at the moment they come due: a row on
// request in the requester's thread, the cyclic tasks' rows at the pace of
// advance(). The rows wait here until the link's thread takes them, so a
// thread that waits on a hung server makes no row late and loses none.
// Safe from any thread.
class RemoteDBRowMaker
{
public:
    RemoteDBRowMaker() = default;
    RemoteDBRowMaker(const RemoteDBRowMaker &) = delete;
    RemoteDBRowMaker &operator=(const RemoteDBRowMaker &) = delete;

    void setTasks(const QMap<int, RemoteDBTask> &writeTasks);
    // Rows are made only while a link is wanted (asked for, not closed).
    void setWanted(bool wanted) { m_wanted.store(wanted); }
    bool isWanted() const { return m_wanted.load(); }

    // A row of the task's values now; false for no such task or no link wanted.
    bool make(int taskId);
    // `elapsedMs` passed: the cyclic tasks that came due make their rows.
    void advance(int elapsedMs);
    // The rows made since the last call, oldest first.
    std::vector<RemoteDBRow> take();

private:
    RemoteDBRow rowOf(const RemoteDBTask &task) const;

    mutable QMutex m_lock;
    QMap<int, RemoteDBTask> m_tasks;
    std::vector<RemoteDBRow> m_made;
    std::atomic<bool> m_wanted{ false };
};

#endif

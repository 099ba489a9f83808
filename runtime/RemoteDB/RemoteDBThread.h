#ifndef REMOTEDBTHREAD_H
#define REMOTEDBTHREAD_H

#include <QMutex>
#include <QThread>

#include <vector>

class RemoteDBManager;
class RemoteDBPacer;

// The thread the remote-database manager lives in: it ticks the manager
// every 250 ms and runs the event loop that carries the queued requests
// until quit(); the manager's connection is closed there as the loop ends.
//
// writeTask() and readTask() may be called from any thread: each reaches
// the manager as a queued call, in the order they were made; a write's row
// is made at the call, with the values and the time of that moment. A
// pacer thread of its own makes the cyclic tasks' rows while this one may
// wait on the server. Requests made
// while earlier ones still wait join them: the manager takes all that wait
// at one hand-over, so that the rows of a burst of writes share their
// transactions.
class RemoteDBThread : public QThread
{
    Q_OBJECT

public:
    RemoteDBThread(RemoteDBManager *manager, QObject *parent = nullptr);

    RemoteDBManager *manager() const { return m_manager; }

    void writeTask(int id);
    void readTask(int id);

protected:
    void run() override;

private:
    void queueRequest(int id, bool write);
    // In the manager's thread: the requests that wait, in order.
    void takeRequests();

    RemoteDBManager *m_manager;
    RemoteDBPacer *m_pacer = nullptr;
    QMutex m_requestsLock;
    std::vector<std::pair<int, bool>> m_requests;   // task id, write
};

#endif

#ifndef SYSTEMCALLTHREAD_H
#define SYSTEMCALLTHREAD_H

#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

#include <atomic>

// Runs the runtime program's system functions in order on a thread of their
// own. A request is the text "<slot>:<argument>": the name of a slot of the
// target (the main window) that begins with "Direct_" and takes one
// QString, then the argument text, which may itself contain ":". The slot
// runs directly on this thread.
//
// At most MaxQueued requests wait; requests beyond that are refused (the
// ones already waiting keep their place) and reported once per overflow
// through systemAlarm().
//
// The thread takes all waiting requests at once and runs them outside the
// queue's lock, so a burst costs one hand-over, not one per request; a
// request's slot is looked up once per name.
class SystemCallThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int MaxQueued = 1000;
    static constexpr int QueueFullAlarmId = 100026;
    static constexpr int StopTimeoutMs = 10000;

    explicit SystemCallThread(QObject *target, QObject *parent = nullptr);
    ~SystemCallThread() override;

    // Appends the texts in their order; returns how many were accepted.
    int addSystemCalls(const QStringList &texts);
    int pendingCount() const;

    // Ends the loop after the request in hand (waiting ones are dropped) and
    // waits up to `timeoutMs`; true when the thread has ended.
    bool stop(int timeoutMs = StopTimeoutMs);
    // Stops the thread and deletes it now, or once it has ended when a slot
    // still runs after the time limit.
    static void dispose(SystemCallThread *thread, int timeoutMs = StopTimeoutMs);

signals:
    // A system alarm for HMIService::handleSystemAlarm (any thread).
    void systemAlarm(int id, const QString &connectName, const QString &content);

protected:
    void run() override;

private:
    bool takeBatch(QQueue<QString> *batch);
    void runBatch(QQueue<QString> *batch);
    void execute(const QString &text);
    // The system function named text[0, length), or an invalid method.
    QMetaMethod systemFunction(const QObject *target, const QString &text, int length);

    QQueue<QString> m_queue;
    mutable QMutex m_queueLock;
    QWaitCondition m_queueWake;
    int m_batchSize = 0;   // requests taken at the last hand-over (under the lock)
    bool m_idle = false;   // the thread waits for requests (under the lock)
    bool m_overflowReported = false;
    // How many of the batch have started: written by this thread alone and
    // read by a caller only near the limit, on a line of its own so that a
    // caller's lock and this count do not share a cache line.
    alignas(64) std::atomic<int> m_started{ 0 };
    alignas(64) std::atomic<bool> m_running{ true };
    alignas(64) QPointer<QObject> m_target;
    // This thread's only: the last name looked up, and the functions found.
    QString m_lastName;
    QMetaMethod m_lastMethod;
    QHash<QString, QMetaMethod> m_methods;
};

#endif

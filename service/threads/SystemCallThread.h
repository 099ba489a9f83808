#ifndef SYSTEMCALLTHREAD_H
#define SYSTEMCALLTHREAD_H

#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

// Runs the runtime program's system functions in order on a thread of their
// own. A request is the text "<slot>:<argument>": the name of a slot of the
// target (the main window) that begins with "Direct_" and takes one
// QString, then the argument text, which may itself contain ":". The slot
// runs directly on this thread.
//
// At most MaxQueued requests wait; requests beyond that are refused (the
// ones already waiting keep their place) and reported once per overflow
// through systemAlarm().
class SystemCallThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int MaxQueued = 1000;
    static constexpr int QueueFullAlarmId = 100024;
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

    // Splits "<slot>:<argument>" at the first ":"; false for a text without
    // one or with an empty slot name.
    static bool splitRequest(const QString &text, QString *slotName, QString *argument);

signals:
    // A system alarm for HMIService::handleSystemAlarm (any thread).
    void systemAlarm(int id, const QString &connectName, const QString &content);

protected:
    void run() override;

private:
    bool takeNext(QString *text);
    void execute(const QString &text);

    QQueue<QString> m_queue;
    mutable QMutex m_queueLock;
    QWaitCondition m_queueWake;
    bool m_running = true;
    bool m_overflowReported = false;
    QPointer<QObject> m_target;
};

#endif

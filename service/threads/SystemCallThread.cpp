/*
 * Feeds text requests from any thread to one worker thread, which invokes the named slot of the
 * target for each. addSystemCalls() appends under m_queueLock and wakes the worker only when it
 * idles. run() alternates between takeBatch(), which swaps the whole queue out under the lock, and
 * runBatch(), which executes without it. m_batchSize and m_started keep requests that were taken
 * but not started counted against MaxQueued. Once stop() has cleared m_running, nothing here sets
 * it again, so a stopped object takes no more requests.
 */
#include "SystemCallThread.h"
#include "ThreadDisposal.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaMethod>
#include <QtCore/QMutexLocker>

namespace {

const QLatin1String kDirectPrefix("Direct_");

// Only the main window's system functions may be named by a request: any
// other slot (deleteLater, close, ...) is refused.
QMetaMethod findSystemFunction(const QObject *target, const QString &slotName)
{
    if (!slotName.startsWith(kDirectPrefix))
        return QMetaMethod();
    // "Direct_Beep" becomes "Direct_Beep(QString)", the normalized form, which also matches a slot
    // declared with const QString &. An unknown name gives index -1 and so an invalid method.
    const QByteArray signature = slotName.toLatin1() + "(QString)";
    const QMetaObject *meta = target->metaObject();
    return meta->method(meta->indexOfMethod(signature.constData()));
}

} // namespace

SystemCallThread::SystemCallThread(QObject *target, QObject *parent) : QThread(parent), m_target(target)
{
    setObjectName(QStringLiteral("SystemCallThread"));
}

SystemCallThread::~SystemCallThread()
{
    stop();
}

int SystemCallThread::addSystemCalls(const QStringList &texts)
{
    int accepted = 0;
    bool report = false;
    {
        QMutexLocker guard(&m_queueLock);
        if (!m_running.load())
            return 0;
        // Requests of the batch in hand that have not started still wait;
        // how many have is read only when it can make a difference.
        int waiting = m_queue.size() + m_batchSize;
        // With 700 queued, a batch of 300 and 5 new texts, 1005 exceeds 1000. If 200 of the batch
        // have started, waiting drops to 800 and all 5 fit.
        if (waiting + texts.size() > MaxQueued)
            waiting -= m_started.load(std::memory_order_acquire);
        const int room = MaxQueued - waiting;
        accepted = qBound(0, room, texts.size());
        for (int i = 0; i < accepted; ++i)
            m_queue.enqueue(texts.at(i));
        if (accepted < texts.size()) {
            report = !m_overflowReported;
            m_overflowReported = true;
        }
        // A busy thread comes back for the queue by itself.
        if (accepted > 0 && m_idle)
            m_queueWake.wakeOne();
    }
    if (accepted < texts.size())
        qWarning().noquote() << QStringLiteral("SystemCallThread: queue full, %1 request(s) refused")
                                    .arg(texts.size() - accepted);
    // Emitted after the lock is released: a directly connected slot may call back into this
    // object, and m_queueLock is not recursive.
    if (report)
        emit systemAlarm(QueueFullAlarmId, QString(), QStringLiteral("__#ARG#__"));
    return accepted;
}

int SystemCallThread::pendingCount() const
{
    QMutexLocker guard(&m_queueLock);
    return m_queue.size() + m_batchSize - m_started.load(std::memory_order_acquire);
}

bool SystemCallThread::stop(int timeoutMs)
{
    {
        QMutexLocker guard(&m_queueLock);
        // Cleared under the lock, so the worker cannot miss the wake between testing the flag and
        // starting to wait.
        m_running.store(false);
        m_queue.clear();
        m_queueWake.wakeAll();
    }
    quit();
    return wait(static_cast<unsigned long>(timeoutMs));
}

void SystemCallThread::dispose(SystemCallThread *thread, int timeoutMs)
{
    if (thread)
        thread->stop(timeoutMs);
    // The result of stop() is not needed here, as ThreadDisposal checks for itself whether the
    // thread still runs.
    ThreadDisposal::dispose(thread);
}

bool SystemCallThread::takeBatch(QQueue<QString> *batch)
{
    QMutexLocker guard(&m_queueLock);
    // Both counts are reset in one locked section, so a caller never pairs the old batch size with
    // the new started count.
    m_batchSize = 0;
    m_started.store(0, std::memory_order_relaxed);
    // Everything taken before has run: the next overflow is a new one.
    if (m_queue.isEmpty())
        m_overflowReported = false;
    while (m_running.load() && m_queue.isEmpty()) {
        m_idle = true;
        m_queueWake.wait(&m_queueLock);
        m_idle = false;
    }
    if (!m_running.load())
        return false;
    // runBatch() left the batch empty, so the swap also empties m_queue, without copying a request
    // under the lock.
    batch->swap(m_queue);
    m_batchSize = batch->size();
    return true;
}

void SystemCallThread::runBatch(QQueue<QString> *batch)
{
    int started = 0;
    for (const QString &text : qAsConst(*batch)) {
        // stop() drops what waits, taken or not.
        if (!m_running.load(std::memory_order_relaxed))
            break;
        // Counted before the call: a running request no longer waits and frees its place in the
        // queue.
        m_started.store(++started, std::memory_order_release);
        execute(text);
    }
    batch->clear();
}

void SystemCallThread::run()
{
    QQueue<QString> batch;
    while (takeBatch(&batch))
        runBatch(&batch);
}

QMetaMethod SystemCallThread::systemFunction(const QObject *target, const QString &text, int length)
{
    // A refused name is remembered here too, with its invalid method, so repeating it costs no new
    // search. The length is above 0, so the empty initial name never matches.
    if (m_lastName.size() == length && QStringRef(&text, 0, length) == m_lastName)
        return m_lastMethod;
    m_lastName = text.left(length);
    m_lastMethod = m_methods.value(m_lastName);
    if (!m_lastMethod.isValid()) {
        // Only found functions are kept: names from outside do not grow it.
        m_lastMethod = findSystemFunction(target, m_lastName);
        if (m_lastMethod.isValid())
            m_methods.insert(m_lastName, m_lastMethod);
    }
    return m_lastMethod;
}

void SystemCallThread::execute(const QString &text)
{
    QObject *target = m_target.data();
    if (!target)
        return;
    // The first colon splits the text: "Direct_Beep:a:b" gives the argument "a:b". A missing or
    // leading colon is refused.
    const int colon = text.indexOf(QLatin1Char(':'));
    const QMetaMethod function = colon > 0 ? systemFunction(target, text, colon) : QMetaMethod();
    if (!function.isValid()) {
        const QString shown = colon > 0 ? text.left(colon) : text.left(64);
        qWarning().noquote() << QStringLiteral("SystemCallThread: refused request \"%1\"").arg(shown);
        return;
    }
    function.invoke(target, Qt::DirectConnection, Q_ARG(QString, text.mid(colon + 1)));
}

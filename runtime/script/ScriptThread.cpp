/*
 * Runs one engine's script requests in a thread of its own. addRequest() puts them in order under
 * the lock, and run() takes one per pass, evaluates it, lets the engine fire its due timers and
 * delivers posted events. stop() ends the loop and wakes both the idle wait and a script sleeping
 * in waitForStop().
 */
#include "ScriptThread.h"

#include "TagFunctions.h"
#include "VelScriptEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTime>

ScriptThread::ScriptThread(VelScriptEngine *engine, int index, QObject *parent)
    : QThread(parent)
    , m_engine(engine)
    , m_index(index)
{
    setObjectName(QStringLiteral("ScriptThread%1").arg(index));
}

ScriptThread::~ScriptThread()
{
    stop();
    quit();
    wait(10000);
}

bool ScriptThread::addRequest(const QString &program, const QString &name, int priority)
{
    const ScriptRequest request{ program, name, priority };
    QMutexLocker guard(&m_lock);
    if (m_requests.size() >= kMaxRequests)
        return false;
    // Equal requests are looked for only once more than 48 wait; below that, duplicates queue up.
    if (m_requests.size() > kDuplicateCheckFrom && m_requests.contains(request))
        return false;
    int at = m_requests.size();
    if (priority != 0) {
        // Goes in before the first request of lower priority, behind its equals: with priorities
        // 1, 1, 0 waiting, a new 1 lands at index 2 and a 0 at the end.
        for (int i = 0; i < m_requests.size(); ++i) {
            if (m_requests.at(i).priority < priority) {
                at = i;
                break;
            }
        }
    }
    m_requests.insert(at, request);
    m_wake.wakeAll();
    return true;
}

QList<ScriptRequest> ScriptThread::pendingRequests() const
{
    // A copy that shares no nodes with the queue: the thread moves requests
    // out of the queue's nodes while the caller reads its copy.
    QMutexLocker guard(&m_lock);
    QList<ScriptRequest> copy;
    copy.reserve(m_requests.size());
    for (const ScriptRequest &request : m_requests)
        copy.append(request);
    return copy;
}

void ScriptThread::stop()
{
    // Set under the lock, so a waiter that has just checked m_stop cannot miss the wake.
    QMutexLocker guard(&m_lock);
    m_stop = true;
    m_wake.wakeAll();
}

bool ScriptThread::waitForStop(int ms)
{
    QDeadlineTimer deadline(qMax(ms, 0));
    QMutexLocker guard(&m_lock);
    // addRequest() wakes the same condition, so an early wake goes back to waiting for the time
    // left.
    while (!m_stop && !deadline.hasExpired())
        m_wake.wait(&m_lock, deadline);
    return !m_stop;
}

bool ScriptThread::deleteEngineAtEnd()
{
    // Both sides exchange the same atomic, so whichever comes first settles who deletes the
    // engine, and it is deleted once.
    return m_engineOwner.exchange(ThreadOwnsEngine) != RunEnded;
}

bool ScriptThread::takeRequest(ScriptRequest *request)
{
    QMutexLocker guard(&m_lock);
    // One wait without a loop: an early wake only makes an idle pass, in which timers are still
    // looked at.
    if (m_requests.isEmpty() && !m_stop)
        m_wake.wait(&m_lock, kIdleWaitMs);
    if (m_requests.isEmpty() || m_stop)
        return false;
    *request = m_requests.takeFirst();
    return true;
}

void ScriptThread::run()
{
    while (!m_stop) {
        // Done here because the constructor runs in the creating thread, not in this one.
        if (!m_seeded) {
            TagFunctions::seedThreadRandom(quint32(QTime(0, 0, 0, 0).secsTo(QTime::currentTime())));
            m_seeded = true;
        }
        ScriptRequest request;
        if (takeRequest(&request) && !request.program.isEmpty() && !request.name.isEmpty())
            m_engine->slot_evaluate(request.program, request.name);
        if (!m_stop)
            m_engine->slot_timeout();
        // No event loop here: calls queued to the engine run between passes.
        QCoreApplication::sendPostedEvents();
    }
    // Whoever waits for this thread's end must find the engine gone, not
    // still being deleted in here.
    if (m_engineOwner.exchange(RunEnded) == ThreadOwnsEngine) {
        delete m_engine;
        m_engine = nullptr;
    }
}

#include "SystemCallThread.h"
#include "ThreadDisposal.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaMethod>
#include <QtCore/QMutexLocker>

namespace {

const QLatin1String kDirectPrefix("Direct_");

// Only the main window's system functions may be named by a request: any
// other slot (deleteLater, close, ...) is refused.
bool isSystemFunction(const QObject *target, const QString &slotName)
{
    if (!slotName.startsWith(kDirectPrefix))
        return false;
    const QByteArray signature = slotName.toLatin1() + "(QString)";
    return target->metaObject()->indexOfMethod(signature.constData()) >= 0;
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
        if (!m_running)
            return 0;
        for (const QString &text : texts) {
            if (m_queue.size() >= MaxQueued)
                break;
            m_queue.enqueue(text);
            ++accepted;
        }
        if (accepted < texts.size()) {
            report = !m_overflowReported;
            m_overflowReported = true;
        }
        if (accepted > 0)
            m_queueWake.wakeOne();
    }
    if (accepted < texts.size())
        qWarning().noquote() << QStringLiteral("SystemCallThread: queue full, %1 request(s) refused")
                                    .arg(texts.size() - accepted);
    if (report)
        emit systemAlarm(QueueFullAlarmId, QString(),
                         QStringLiteral("System call queue is full: requests refused."));
    return accepted;
}

int SystemCallThread::pendingCount() const
{
    QMutexLocker guard(&m_queueLock);
    return m_queue.size();
}

bool SystemCallThread::stop(int timeoutMs)
{
    {
        QMutexLocker guard(&m_queueLock);
        m_running = false;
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
    ThreadDisposal::dispose(thread);
}

bool SystemCallThread::splitRequest(const QString &text, QString *slotName, QString *argument)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    *slotName = text.left(colon);
    *argument = text.mid(colon + 1);
    return true;
}

bool SystemCallThread::takeNext(QString *text)
{
    QMutexLocker guard(&m_queueLock);
    while (m_running && m_queue.isEmpty())
        m_queueWake.wait(&m_queueLock);
    if (!m_running)
        return false;
    *text = m_queue.dequeue();
    if (m_queue.isEmpty())
        m_overflowReported = false;
    return true;
}

void SystemCallThread::run()
{
    QString text;
    while (takeNext(&text))
        execute(text);
}

void SystemCallThread::execute(const QString &text)
{
    QObject *target = m_target.data();
    if (!target)
        return;
    QString slotName;
    QString argument;
    if (!splitRequest(text, &slotName, &argument) || !isSystemFunction(target, slotName)) {
        const QString shown = slotName.isEmpty() ? text.left(64) : slotName;
        qWarning().noquote() << QStringLiteral("SystemCallThread: refused request \"%1\"").arg(shown);
        return;
    }
    const QByteArray method = slotName.toLatin1();
    QMetaObject::invokeMethod(target, method.constData(), Qt::DirectConnection, Q_ARG(QString, argument));
}

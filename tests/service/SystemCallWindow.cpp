/*
 * Collects the system calls invoked on the service's thread as text lines under a mutex, and
 * offers two slots that keep that thread busy, one on a semaphore and one in a read loop.
 */
#include "SystemCallWindow.h"

#include "HMIService.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

QStringList SystemCallWindow::calls() const
{
    QMutexLocker lock(&m_lock);
    return m_calls;
}

void SystemCallWindow::clearCalls()
{
    QMutexLocker lock(&m_lock);
    m_calls.clear();
}

void SystemCallWindow::Direct_Hold(const QString &arguments)
{
    record(QStringLiteral("Direct_Hold"), arguments);
    // Gives up after 10 s, so a test that does not call release() cannot block the thread for
    // good.
    m_hold.tryAcquire(1, 10000);
}

void SystemCallWindow::Direct_ReadLoop(const QString &arguments)
{
    record(QStringLiteral("Direct_ReadLoop"), arguments);
    HMIService *service = HMIService::getHMIService();
    const int tagId = arguments.toInt();
    QDeadlineTimer end(30000);
    bool stopSeen = false;
    while (service && !end.hasExpired()) {
        service->readTagSync(tagId);
        // The flag makes the 3 s apply once; without it every pass after the stop would push the
        // end back again.
        if (service->isStopped() && !stopSeen) {
            stopSeen = true;
            end.setRemainingTime(3000);
        }
    }
    record(QStringLiteral("Direct_ReadLoop ended"), arguments);
}

void SystemCallWindow::record(const QString &slot, const QString &arguments)
{
    QMutexLocker lock(&m_lock);
    m_calls.append(slot + QLatin1Char('|') + arguments);
}

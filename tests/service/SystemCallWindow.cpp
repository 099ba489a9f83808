#include "SystemCallWindow.h"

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
    m_hold.tryAcquire(1, 10000);
}

void SystemCallWindow::record(const QString &slot, const QString &arguments)
{
    QMutexLocker lock(&m_lock);
    m_calls.append(slot + QLatin1Char('|') + arguments);
}

#ifndef SYSTEMCALLWINDOW_H
#define SYSTEMCALLWINDOW_H

#include "FakeMainWindow.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>

// The main window with the system functions the service's system-call
// thread invokes. The slots run on that thread: what they record is
// guarded. Direct_Hold blocks the thread until release() so that requests
// pile up behind it.
class SystemCallWindow : public FakeMainWindow
{
    Q_OBJECT

public:
    // "<slot>|<argument>" in arrival order.
    QStringList calls() const;
    void release() { m_hold.release(); }
    void clearCalls();

public slots:
    void Direct_SetValue(const QString &arguments) { record(QStringLiteral("Direct_SetValue"), arguments); }
    void Direct_Random(const QString &arguments) { record(QStringLiteral("Direct_Random"), arguments); }
    void Direct_Hold(const QString &arguments);
    // Reads tag `arguments` (a device tag) again and again, and for 3 s more
    // once the service began to stop, as a system function under way does.
    void Direct_ReadLoop(const QString &arguments);
    // Not a system function: a request naming it must be refused.
    void clearAllData(const QString &arguments) { record(QStringLiteral("clearAllData"), arguments); }

private:
    void record(const QString &slot, const QString &arguments);

    mutable QMutex m_lock;
    QStringList m_calls;
    QSemaphore m_hold;
};

#endif

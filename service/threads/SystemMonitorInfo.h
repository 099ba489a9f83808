#ifndef SYSTEMMONITORINFO_H
#define SYSTEMMONITORINFO_H

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

// Measures the job monitor can watch.
enum ESystemInfoType
{
    SystemInfoNone = 0,
    SystemInfoCpu = 1,
    SystemInfoMemory = 2,
    SystemInfoFlash = 3
};

// One accepted registration of the job monitor. The receiver is guarded:
// an object destroyed without unregistering is never called.
struct SystemMonitorInfo
{
    int id = -1;
    int type = SystemInfoNone;
    int overload = 100;
    int recover = 0;
    QString slotName;
    QPointer<QObject> receiver;
    bool overloaded = false;
};

#endif

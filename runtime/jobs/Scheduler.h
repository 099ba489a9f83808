#ifndef SCHEDULER_H
#define SCHEDULER_H

#include <QObject>

// Stand-in for the job scheduler until jobs are built: createInstance()
// makes none, so the main window wires no job event.
class Scheduler : public QObject
{
    Q_OBJECT

public:
    static void createInstance(QObject *) {}
    static Scheduler *instance() { return nullptr; }
    bool containsJob(int) const { return false; }

signals:
    void jobScheduledEvent(int jobId);

public slots:
    void slot_screenChangedEvent() {}
    void slot_startup() {}
    void slot_screenSaverActivated() {}
    void slot_screenSaverDeactivated() {}
    void slot_alarmBufferOverflowEvent() {}
    void slot_logon() {}
    void slot_logoff() {}
    void slot_userChangedEvent() {}
};

#endif

#ifndef SCHEDULER_H
#define SCHEDULER_H

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>

#include <memory>
#include <vector>

class Job;

// The project's jobs: the time jobs, checked on every 100 ms tick of the
// main window, and one job per event (screen change, user change, logon,
// alarm-buffer overflow, start-up, screen saver on, logoff, screen saver
// off). A due job is reported by its id through jobScheduledEvent(). Lives
// in the GUI thread; made only when the project has ":/jobs.dat".
class Scheduler : public QObject
{
    Q_OBJECT

public:
    enum EventType {
        ScreenChanged = 8, UserChanged = 9, Logon = 10, AlarmBufferOverflow = 11,
        Startup = 12, ScreenSaverActivated = 13, Logoff = 14, ScreenSaverDeactivated = 15,
    };

    ~Scheduler() override;

    // Makes the scheduler when ":/jobs.dat" exists (null otherwise).
    static void createInstance(QObject *parent);
    static Scheduler *instance();
    // A scheduler from the bytes of a jobs file (tests, and createInstance).
    static std::unique_ptr<Scheduler> fromBytes(const QByteArray &bytes, QObject *parent = nullptr);

    bool hasTimeJobs() const { return !m_timeJobs.empty(); }
    bool containsJob(int id) const;
    int timeJobCount() const { return int(m_timeJobs.size()); }
    int eventJob(int eventType) const { return m_eventJobs.value(eventType, -1); }

signals:
    void jobScheduledEvent(int id);

public slots:
    void slot_screenChangedEvent() { fire(ScreenChanged); }
    void slot_userChangedEvent() { fire(UserChanged); }
    void slot_alarmBufferOverflowEvent() { fire(AlarmBufferOverflow); }
    void slot_startup() { fire(Startup); }
    void slot_logon() { fire(Logon); }
    void slot_logoff() { fire(Logoff); }
    void slot_screenSaverActivated() { fire(ScreenSaverActivated); }
    void slot_screenSaverDeactivated() { fire(ScreenSaverDeactivated); }
    void slot_timeout(const QDateTime &now);

private:
    explicit Scheduler(QObject *parent);
    void load(const QByteArray &bytes);
    void fire(int eventType);

    QHash<int, int> m_eventJobs;
    std::vector<std::unique_ptr<Job>> m_timeJobs;
};

#endif

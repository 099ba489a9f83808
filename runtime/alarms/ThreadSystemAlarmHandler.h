#ifndef THREADSYSTEMALARMHANDLER_H
#define THREADSYSTEMALARMHANDLER_H

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <vector>

class AlarmModel;
struct AlarmLogInfo;

// A system alarm waiting for the live models.
struct SystemAlarmRecord
{
    QString content;
    QString connectName;
    int id = 0;
    int count = 0;
    uint key = 0;   // quick compare of the two texts
};

// The worker between the alarm manager and the live alarm models: takes the
// ids of handled alarm events and the enabled system alarms off two bounded
// rings and hands each to every live model in turn, waiting until the model
// has taken it. Repeats of an alarm still waiting are folded into one entry.
class ThreadSystemAlarmHandler : public QThread
{
    Q_OBJECT

public:
    static constexpr int kEventRing = 10240;   // at most 10239 wait
    static constexpr int kSystemRing = 1024;   // at most 1023 wait
    static constexpr int kPreReadPauseMs = 20;
    static constexpr int kStopWaitMs = 10000;

    explicit ThreadSystemAlarmHandler(QObject *parent = nullptr);
    ~ThreadSystemAlarmHandler() override;

    void start(int alarmLogId, int classId);
    void addAlarm(int id);
    void addAlarm(int id, const QString &connectName, const QString &content);
    void reportDisabledSystemAlarm(int id, const QString &connectName, const QString &content);
    static void reportToIot(const AlarmLogInfo &row);
    void stop(bool wait);

    // The models to hand entries to; the manager sets the finished list.
    void setModels(const QList<AlarmModel *> &models);
    int waitingEvents() const;
    int waitingSystemAlarms() const;

protected:
    void run() override;

private:
    struct EventSlot
    {
        int id = 0;
        int count = 0;
    };

    bool takeOne(SystemAlarmRecord *record, bool *hasRecord, int *id);
    void dispatch(const SystemAlarmRecord *record, int id);
    void waitForPreRead();

    std::atomic<bool> m_running{ false };
    mutable QMutex m_queueLock;
    QWaitCondition m_wake;
    int m_systemLogId = -1;
    int m_systemClassId = -1;
    std::vector<SystemAlarmRecord> m_systemRing;
    int m_systemRead = 0;
    int m_systemWrite = 0;
    std::vector<EventSlot> m_eventRing;
    int m_eventRead = 0;
    int m_eventWrite = 0;
    QHash<int, int> m_pending;   // alarm id -> slot in the event ring
    QList<QPointer<AlarmModel>> m_models;
};

#endif

#ifndef ALARMMANAGER_H
#define ALARMMANAGER_H

#include "AlarmBufferEntry.h"
#include "AlarmClassInfo.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class AlarmLogModel;
class AlarmModel;
class ThreadSystemAlarmHandler;
class TimerThread;
struct AlarmLogInfo;

// The one owner of alarm state: takes the service's alarm events and the
// system alarms, keeps one buffer entry per raised alarm, logs every change
// through the service, drives the buzzer, tells the relays and hands each
// change to the live alarm models through the queue thread. Everything but
// the queue thread runs in the GUI thread.
class AlarmManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBufferEventLimit = 512;
    static constexpr int kBufferEventRestart = 461;

    explicit AlarmManager(QObject *parent = nullptr);
    ~AlarmManager() override;

    // The manager of the running project (null before and after it).
    static AlarmManager *instance();

    void loadAlarmConfig(const QVariant &config);
    void loadAlarmClasses(const QByteArray &bytes);
    void createAlarmModels(const QByteArray &viewConfig);
    static void setSystemAlarmEnableMap(const QMap<int, bool> &enabled);
    // Raises a system alarm (filtered by the project's enable map). From any
    // thread: calls off the GUI thread are queued to it.
    static void addSystemAlarm(int id, const QString &connectionName, const QString &content);

    // System functions.
    void clearAlarmBuffer();
    void clearActionedAlarmBuffer();
    void clearResetedAlarmBuffer();
    void clickResetedAlarmBuffer();

    // Lookups of the running project; null when absent.
    static AlarmModel *liveModel(int viewId);
    static AlarmLogModel *historyModel(int viewId);
    static const AlarmClassInfo *alarmClass(int classId);
    static const AlarmNameRecord *groupName(int id);
    static const AlarmNameRecord *gradeName(int id);
    static const AlarmBufferEntry *bufferEntry(int id);

    QList<AlarmModel *> liveModels() const { return m_liveModels.values(); }
    ThreadSystemAlarmHandler *systemAlarmHandler() const { return m_handler.get(); }
    int bufferEventCount() const { return m_bufferEvents; }
    int activationCount(int id) const { return m_activationCounts.value(id); }
    int bufferSize() const { return m_buffer.size(); }
    bool isDelayTimerRunning() const { return m_delayTimerRunning; }

signals:
    void activate(bool analog, int id);
    void deactivate(bool analog, int id);
    void acknowledge(bool analog, int id);
    void exceedAlarmBuffer();
    // Every system alarm taken (enabled or not), in the GUI thread.
    void systemAlarmAdded(int id, const QString &connectionName, const QString &content);

public slots:
    void slot_ackAlarm(int id);
    void slot_ackAlarmGroup(int groupId);
    void slot_ackDismissedSysAlarm(const QString &connectName, const QString &content, int id);
    void slot_logDatabaseCreated(int recordId, bool isUpdateWin);
    void slot_handleAlarm(int id, int state);

private slots:
    void slot_timeout();

private:
    // A raise held back by its delay, and what the buffer held before it, so
    // that a condition gone within the delay leaves no trace.
    struct Countdown
    {
        int ticks = 0;
        bool hadEntry = false;
        AlarmBufferEntry before;
        int countBefore = 0;
        bool hadCount = false;
    };

    void handleDiscreteAlarm(int id, int code);
    void handleAnalogAlarm(int id, int code);
    void raiseDelayedAnalogAlarm(int id);
    bool cancelCountdown(int id);
    void stampNow(AlarmBufferEntry &entry) const;
    void countBufferEvent();
    void updateBeeperOnAcknowledge();
    void updateBeeperOnEvent(int id, int code);
    void writeLog(const AlarmBufferEntry &entry, int logState);
    void enqueueToModels(const AlarmBufferEntry &entry);
    void emitAcknowledge(int id);
    void removeEntries(const std::function<bool(const AlarmBufferEntry &)> &remove);
    void startDelayTimer();
    void stopDelayTimer();
    void addSystemAlarmHere(int id, const QString &connectionName, const QString &content);

    QHash<int, AlarmClassInfo> m_classes;
    QHash<int, AlarmNameRecord> m_groups;
    QHash<int, AlarmNameRecord> m_grades;
    QHash<int, AlarmBufferEntry> m_buffer;
    QHash<int, AlarmModel *> m_liveModels;
    QHash<int, AlarmLogModel *> m_historyModels;
    QList<AlarmModel *> m_retiredModels;   // replaced, kept until the queue thread ends
    QHash<int, int> m_lastEvents;
    QHash<int, int> m_activationCounts;
    QMap<int, bool> m_systemAlarmEnabled;
    QHash<int, Countdown> m_delays;
    std::unique_ptr<ThreadSystemAlarmHandler> m_handler;
    TimerThread *m_delayTimer = nullptr;
    bool m_delayTimerRunning = false;
    bool m_inTimeout = false;
    int m_bufferEvents = 0;
};

#endif

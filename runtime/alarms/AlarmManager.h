#ifndef ALARMMANAGER_H
#define ALARMMANAGER_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Stand-in for the alarm manager until the alarm subsystem is built: it takes
// its configuration and the service's events and keeps nothing. Alarm events
// therefore reach no relay and no alarm view yet.
class AlarmManager : public QObject
{
    Q_OBJECT

public:
    explicit AlarmManager(QObject *parent = nullptr);
    ~AlarmManager() override;

    void loadAlarmConfig(const QVariant &config);
    void createAlarmModels(const QByteArray &viewConfig);
    void setSystemAlarmEnableMap(const QMap<int, bool> &enabled);
    // Raises a system alarm (filtered by the project's enable map); for now a
    // diagnostic line and systemAlarmAdded() of the living manager (any thread).
    static void addSystemAlarm(int id, const QString &connectionName, const QString &content);

signals:
    void activate(bool analog, int id);
    void deactivate(bool analog, int id);
    void acknowledge(bool analog, int id);
    void exceedAlarmBuffer();
    void systemAlarmAdded(int id, const QString &connectionName, const QString &content);

public slots:
    void slot_handleAlarm(int id, int state);
    void slot_logDatabaseCreated(int recordId, bool isUpdateWin);
};

#endif

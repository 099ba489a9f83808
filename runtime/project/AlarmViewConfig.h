#ifndef ALARMVIEWCONFIG_H
#define ALARMVIEWCONFIG_H

#include <QByteArray>
#include <QList>
#include <QStringList>

// The model settings of one alarm view or alarm bar of the project.
struct AlarmViewConfig
{
    static constexpr int kAlarmViewClassId = 39;
    static constexpr int kAlarmBarClassId = 35;

    int itemClassId = kAlarmViewClassId;
    int viewId = 0;
    int alarmMode = 0;
    QStringList alarmClasses{ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
    int alarmLogId = -1;   // -1: live alarms, else the alarm log shown
    int alarmSortMode = 2;

    // The defaults a "classId" key opens: mode 2 for a bar, 0 for a view and
    // for any other item class.
    static AlarmViewConfig forItemClass(int itemClassId);

    bool operator==(const AlarmViewConfig &o) const;

    // The stream is a flat sequence of (QString key, QVariant value) pairs;
    // "classId" opens a configuration. Values are read with checked counts;
    // damage keeps the configurations closed before it.
    static QList<AlarmViewConfig> readStream(const QByteArray &bytes, bool *damaged = nullptr);
    static QByteArray writeStream(const QList<AlarmViewConfig> &views);
};

#endif

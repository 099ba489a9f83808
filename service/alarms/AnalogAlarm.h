#ifndef ANALOGALARM_H
#define ANALOGALARM_H

#include <QString>

class QDataStream;

// One analog alarm of the project: a tag compared with a limit, which is a
// constant or the value of another tag. Event id 2·id.
class AnalogAlarm
{
public:
    enum LimitKind : qint8 { NoLimit = 0, ConstantLimit = 1, LimitTagValue = 2 };
    enum Condition : qint8 { Less = 0, Greater = 1, Equal = 2, LessOrEqual = 3, GreaterOrEqual = 4 };
    enum DeadbandMode : qint8 {
        NoDeadband = 0,
        OnActivation = 1,
        OnActivationAndReturn = 2,
        OnReturn = 3
    };

    qint32 id = 0;
    QString text;              // may hold "<Tag:...>" references
    qint32 classId = 0;
    qint32 tagId = 0;
    qint8 limitKind = NoLimit;
    double limit = 0;          // the constant, or the limit tag's id
    qint8 condition = Less;
    qint8 deadbandMode = NoDeadband;
    qint32 deadband = 0;       // absolute, or percent of the limit
    bool deadbandInPercent = false;
    qint32 logFlag = 0;
    QString secondText;
    qint32 groupId = 0;
    qint32 gradeId = 0;
    QString connectName;
    quint8 loaded = 0;         // 1 once read from the project (not stored)

    // Where a value lies against the limit: in the alarm region, at or past
    // the return threshold, or in between (the alarm keeps its state there).
    // A percent deadband is taken of `deadbandBase`.
    enum class Zone { Alarm, Normal, Between };
    Zone zone(double value, double limit, double deadbandBase) const;
    // The deadband as a distance (never negative).
    double deadbandDistance(double deadbandBase) const;

    // What the alarm manager reads: the raise delay in 100 ms ticks (the
    // stored flag that is also tested before logging; 0 = none) and the
    // operator's help text.
    int delay() const { return logFlag; }
    const QString &infoText() const { return secondText; }

    // The limit tag's id for limit kind 2; -1 when the stored number is no
    // valid id (so that a corrupt limit never names a tag).
    int limitTagId() const;

    // Every stored field equal.
    bool operator==(const AnalogAlarm &o) const;
    bool operator!=(const AnalogAlarm &o) const { return !(*this == o); }
};

QDataStream &operator<<(QDataStream &out, const AnalogAlarm &alarm);
QDataStream &operator>>(QDataStream &in, AnalogAlarm &alarm);

#endif

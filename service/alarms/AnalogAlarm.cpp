/*
 * Decides where a value lies against an alarm limit, and stores or compares the alarm's
 * definition. zone derives two thresholds from the deadband and sorts the value; it keeps no
 * state, so the caller must remember the alarm's last state for the in-between case. The stream
 * operators share one field order, which is the file format.
 */
#include "AnalogAlarm.h"

#include <QDataStream>
#include <QtMath>

#include <limits>

namespace {

// Two doubles are equal when they differ by at most 1e-12 of the smaller magnitude.
bool nearlyEqual(double a, double b)
{
    // The tolerance shrinks with the smaller magnitude: next to 0 it is 0, so 1e-15 does not equal
    // 0.
    return qAbs(a - b) <= 1e-12 * qMin(qAbs(a), qAbs(b));
}

bool below(double a, double b) { return a < b && !nearlyEqual(a, b); }
bool belowOrAt(double a, double b) { return a < b || nearlyEqual(a, b); }
bool above(double a, double b) { return below(b, a); }
bool aboveOrAt(double a, double b) { return belowOrAt(b, a); }

constexpr double kEqualBand = 0.000001;

} // namespace

double AnalogAlarm::deadbandDistance(double deadbandBase) const
{
    // A base of -200 with 5 percent gives -10, hence the absolute value.
    const double d = deadbandInPercent ? deadbandBase * deadband / 100.0 : double(deadband);
    return qAbs(d);
}

AnalogAlarm::Zone AnalogAlarm::zone(double x, double limit, double deadbandBase) const
{
    const double d = deadbandDistance(deadbandBase);
    // Greater with limit 100, deadband 5 and OnActivationAndReturn alarms above 105 and returns at
    // 95 or less; 100 lies between. Without a deadband both thresholds meet at 100.
    const double a = (deadbandMode == OnActivation || deadbandMode == OnActivationAndReturn) ? d : 0.0;
    const double r = (deadbandMode == OnActivationAndReturn || deadbandMode == OnReturn) ? d : 0.0;
    bool inAlarm = false;
    bool returned = false;
    switch (condition) {
    case Less:
        inAlarm = below(x, limit - a);
        returned = aboveOrAt(x, limit + r);
        break;
    case Greater:
        inAlarm = above(x, limit + a);
        returned = belowOrAt(x, limit - r);
        break;
    case Equal:
        // Equal ignores the deadband and has no in-between zone, so a NaN value counts as returned
        // here; in the four ordered conditions it compares false and lands in between.
        inAlarm = limit - kEqualBand < x && x < limit + kEqualBand;
        returned = !inAlarm;
        break;
    case LessOrEqual:
        inAlarm = belowOrAt(x, limit - a);
        returned = above(x, limit + r);
        break;
    case GreaterOrEqual:
        inAlarm = aboveOrAt(x, limit + a);
        returned = below(x, limit - r);
        break;
    default:
        returned = true;   // an unknown condition never alarms
        break;
    }
    if (inAlarm)
        return Zone::Alarm;
    return returned ? Zone::Normal : Zone::Between;
}

int AnalogAlarm::limitTagId() const
{
    // The range test comes first because converting an out-of-range double to int is undefined.
    // 12.0 gives tag 12; 12.5 fails the comparison below and gives -1.
    if (!qIsFinite(limit) || limit < 0 || limit > double(std::numeric_limits<qint32>::max()))
        return -1;
    const int tag = int(limit);
    return double(tag) == limit ? tag : -1;
}

QDataStream &operator<<(QDataStream &out, const AnalogAlarm &alarm)
{
    out << alarm.id << alarm.text << alarm.classId << alarm.tagId << alarm.limitKind << alarm.limit
        << alarm.condition << alarm.deadbandMode << alarm.deadband << alarm.deadbandInPercent
        << alarm.logFlag << alarm.secondText << alarm.groupId << alarm.gradeId << alarm.connectName;
    return out;
}

QDataStream &operator>>(QDataStream &in, AnalogAlarm &alarm)
{
    in >> alarm.id >> alarm.text >> alarm.classId >> alarm.tagId >> alarm.limitKind >> alarm.limit
        >> alarm.condition >> alarm.deadbandMode >> alarm.deadband >> alarm.deadbandInPercent
        >> alarm.logFlag >> alarm.secondText >> alarm.groupId >> alarm.gradeId >> alarm.connectName;
    alarm.loaded = 1;
    return in;
}

bool AnalogAlarm::operator==(const AnalogAlarm &o) const
{
    // Two NaN limits count as equal, so a record read back matches the one written. `loaded` is
    // not compared.
    return id == o.id && text == o.text && classId == o.classId && tagId == o.tagId
        && limitKind == o.limitKind && (limit == o.limit || (qIsNaN(limit) && qIsNaN(o.limit)))
        && condition == o.condition && deadbandMode == o.deadbandMode && deadband == o.deadband
        && deadbandInPercent == o.deadbandInPercent && logFlag == o.logFlag
        && secondText == o.secondText && groupId == o.groupId && gradeId == o.gradeId
        && connectName == o.connectName;
}

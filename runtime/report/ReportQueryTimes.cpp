/*
 * Turns two tag values into the texts of a time range. Each value is parsed to a moment, moved to
 * the edge of its day where its field or the value itself asks for that, and compared with the
 * other. The texts are stored last, so `times` stays as it was on every outcome but Valid.
 */
#include "ReportQueryTimes.h"

#include <QDateTime>

namespace {

const QString kStamp = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A moment from a tag's value; `dateOnly` tells a value that names a day.
QDateTime momentOf(const QVariant &value, bool *dateOnly)
{
    *dateOnly = false;
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    for (const QString &format : { kStamp, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd hh:mm") }) {
        const QDateTime moment = QDateTime::fromString(text, format);
        if (moment.isValid())
            return moment;
    }
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    *dateOnly = day.isValid();
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

} // namespace

ReportQueryTimes::Outcome ReportQueryTimes::fromValues(const QVariant &startValue, const QVariant &endValue,
                                                       ReportQueryTimes *times, Field startField, Field endField)
{
    bool startDay = false;
    bool endDay = false;
    QDateTime start = momentOf(startValue, &startDay);
    QDateTime end = momentOf(endValue, &endDay);
    if (!start.isValid() || !end.isValid())
        return Unreadable;
    // A date alone is already parsed to 00:00:00, so NoField needs no step here.
    if (startField == DateField)
        start = QDateTime(start.date(), QTime(0, 0));
    // With NoField "2024-03-05" ends at 23:59:59; with MomentField it stays at 00:00:00.
    if (endField == DateField || (endField == NoField && endDay))
        end = QDateTime(end.date(), QTime(23, 59, 59));
    // Compared in whole seconds, as the texts hold no milliseconds: 10:00:00.900 to 10:00:00.100
    // passes.
    if (start.toSecsSinceEpoch() > end.toSecsSinceEpoch())
        return StartAfterEnd;
    times->start = start.toString(kStamp);
    times->end = end.toString(kStamp);
    return Valid;
}

#ifndef REPORTQUERYTIMES_H
#define REPORTQUERYTIMES_H

#include <QString>
#include <QVariant>

// The start and end texts of a history query or a query export, from the
// values of the start-time and end-time tags. A date-and-time field that
// shows the tag decides: a date-only field covers whole days (00:00:00 to
// 23:59:59), any other field gives the moment. Without a field the value
// does: a date alone covers its day, a moment stands as "yyyy-MM-dd hh:mm:ss".
struct ReportQueryTimes
{
    enum Outcome { Valid, Unreadable, StartAfterEnd };
    enum Field { NoField, DateField, MomentField };

    QString start;
    QString end;

    static Outcome fromValues(const QVariant &startValue, const QVariant &endValue, ReportQueryTimes *times,
                              Field startField = NoField, Field endField = NoField);
};

#endif

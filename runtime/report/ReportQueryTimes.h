#ifndef REPORTQUERYTIMES_H
#define REPORTQUERYTIMES_H

#include <QString>
#include <QVariant>

// The start and end texts of a history query or a query export, from the
// values of the start-time and end-time tags: a date alone covers its whole
// day (00:00:00 to 23:59:59), a date and time stands as "yyyy-MM-dd hh:mm:ss".
struct ReportQueryTimes
{
    enum Outcome { Valid, Unreadable, StartAfterEnd };

    QString start;
    QString end;

    static Outcome fromValues(const QVariant &startValue, const QVariant &endValue, ReportQueryTimes *times);
};

#endif

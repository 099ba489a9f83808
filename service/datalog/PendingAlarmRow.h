#ifndef PENDINGALARMROW_H
#define PENDINGALARMROW_H

#include <QString>

// An alarm row waiting for the next write pass.
struct PendingAlarmRow
{
    qint8 classId = 0;
    qint8 category = 0;
    qint8 state = 0;
    int number = 0;
    int groupId = 0;
    int gradeId = 0;
    QString date;
    QString time;
    qint64 utcMs = 0;      // the same instant (RecordTime); 0 none
    QString text;          // composed text, parts joined by "A@POUND"
    QString connectName;
};

#endif

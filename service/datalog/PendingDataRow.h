#ifndef PENDINGDATAROW_H
#define PENDINGDATAROW_H

#include <QString>

// A data row waiting for the next write pass; it keeps the time it was queued.
struct PendingDataRow
{
    int tagId = 0;
    quint8 validity = 0;
    QString tagName;
    QString value;
    QString date;   // "yyyy-MM-dd"
    QString time;   // "hh:mm:ss.zzz"
    qint64 utcMs = 0; // the same instant (RecordTime)
};

#endif

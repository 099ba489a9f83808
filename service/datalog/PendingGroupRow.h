#ifndef PENDINGGROUPROW_H
#define PENDINGGROUPROW_H

#include <QMap>
#include <QString>

// A group row waiting for the next write pass. The group's ids are copied when
// it is queued: the group record may be gone by the time it is written.
struct PendingGroupRow
{
    int groupId = 0;
    int recordId = 0;                 // the data log the group belongs to
    QMap<int, QString> values;        // tag id -> value text
    QString dateTime;
};

#endif

#ifndef GROUPLOGINFO_H
#define GROUPLOGINFO_H

#include <QMap>
#include <QString>

struct ST_GROUPINFO;

// One row of a group log handed to the data-log thread (DataLogThread::addGroupLog).
// The thread copies GroupId and RecordId out of the group when the row is queued,
// so the group record may go away while the row waits.
struct GroupLogInfo
{
    const ST_GROUPINFO *group = nullptr;   // not owned
    QMap<int, QString> values;             // tag id -> value text, ascending tag ids
    QString dateTime;                      // "yyyy-MM-dd hh:mm:ss.zzz"
};

#endif

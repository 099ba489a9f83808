#ifndef ST_GROUPINFO_H
#define ST_GROUPINFO_H

#include <QList>

// One group log of the project (table GroupRecord): the data log its rows go
// to and the tags it records. Owned by the service's group-log table.
struct ST_GROUPINFO
{
    int GroupId = 0;
    int RecordId = 0;   // the data log the group's rows go to
    int LogType = 0;    // 1 cyclic
    QList<int> tagIds;
};

#endif

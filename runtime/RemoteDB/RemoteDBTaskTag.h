#ifndef REMOTEDBTASKTAG_H
#define REMOTEDBTASKTAG_H

#include <QString>

// One tag of a remote-database task: for a write task the remote column it
// fills (as the project names it), for a read task no column.
struct RemoteDBTaskTag
{
    int tagId = 0;
    QString columnName;
};

#endif

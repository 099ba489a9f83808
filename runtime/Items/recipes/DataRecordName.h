#ifndef DATARECORDNAME_H
#define DATARECORDNAME_H

#include <QtCore/QString>

// One data record of the recipe view's list: its id, stored display name and name.
struct DataRecordName
{
    int id = -1;
    QString displayName;
    QString name;
};

#endif

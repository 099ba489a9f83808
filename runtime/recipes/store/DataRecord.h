#ifndef DATARECORD_H
#define DATARECORD_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

// One stored data record: its names, id and uncompressed record bytes.
struct DataRecord
{
    QString name;
    QString displayName;
    qint32 id = -1;
    QByteArray data;
};

#endif

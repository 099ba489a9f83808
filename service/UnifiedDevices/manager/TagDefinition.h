#ifndef TAGDEFINITION_H
#define TAGDEFINITION_H

#include <QString>
#include <QVariant>

// One tag as the project defines it (a record of ":/Tags.dat").
struct TagDefinition
{
    qint32 tagId = 0;
    qint8 reserved = 0;
    qint8 dataType = 0;
    qint8 writeGuarded = 0;
    qint8 logMode = 0;
    qint32 dataLogId = 0;
    qint32 connectionId = 0;
    qint32 byteLength = 0;
    qint32 arrayCount = 1;
    qint64 logCycleMs = 0;
    qint64 cycleTime = 0;
    qint32 indexTagId = -1;
    qint8 byteOrder = 0;

    QString name;
    QString addressText;
    QString initialValue;
    QString auxText;
    QVariant properties;   // string-keyed hash; key "103" is the node's extraProperty
};

#endif

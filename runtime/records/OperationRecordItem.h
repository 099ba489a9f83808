#ifndef OPERATIONRECORDITEM_H
#define OPERATIONRECORDITEM_H

#include <QMetaType>
#include <QString>

// One operator action to record: who, on which component, when, and what.
struct OperationRecordItem
{
    QString user;
    QString component;
    QString date;     // "yyyy-MM-dd"
    QString time;     // "hh:mm:ss"
    QString action;
};

Q_DECLARE_METATYPE(OperationRecordItem)

#endif

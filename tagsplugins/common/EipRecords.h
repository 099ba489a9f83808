#ifndef EIPRECORDS_H
#define EIPRECORDS_H

#include <QByteArray>
#include <QList>
#include <QMap>

// Request and reply sizes one variable adds to a monitored read list.
struct StructPackLenInfo
{
    quint16 monitorRequest = 0;
    quint16 monitorReply = 0;
    quint16 memReadRequest = 0;
    quint16 memReadReply = 0;
};

// One variable's entry of a tag monitor reply.
struct StructVarAddrInfo
{
    quint64 address = 0;
    quint32 value1 = 0;
    quint32 value2 = 0;
    quint32 value3 = 0;
};

// A tag monitor reply: the monitor id and each name's memory address.
struct StructTagVarMonitorResponseInfo
{
    quint8 generalStatus = 0;
    quint16 extendedStatus = 0;
    QByteArray errorText;
    QByteArray data;               // the reply body as received (at most 1994 bytes)
    quint64 monitorId = 0;
    QMap<QByteArray, StructVarAddrInfo> addresses;
};

// One item of a tag memory read reply (at most 256 bytes).
struct StructMemItem
{
    quint16 length = 0;
    QByteArray data;
};

// A tag memory read reply.
struct StructTagVarMemOperateResponseInfo
{
    quint8 generalStatus = 0;
    quint16 extendedStatus = 0;
    QByteArray errorText;
    QByteArray data;
    quint16 itemCount = 0;
    QList<StructMemItem> items;
};

#endif // EIPRECORDS_H

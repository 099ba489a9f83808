/*
 * Turns event connections into a headerless stream and back, with the same field order and
 * setProjectStreamVersion on both sides. A record joins the list after its fifth field has been
 * read, so a cut tail drops just that record.
 */
#include "EventConnectionRecord.h"

#include "StreamVersion.h"

#include <QDataStream>

QList<EventConnectionRecord> EventConnectionRecord::readBlock(const QByteArray &block, bool *damaged)
{
    QList<EventConnectionRecord> records;
    QDataStream in(block);
    setProjectStreamVersion(in);
    while (!in.atEnd()) {
        EventConnectionRecord r;
        qint32 kind = 0;
        qint32 objectId = 0;
        in >> kind >> objectId >> r.signal >> r.slot >> r.argument;
        if (in.status() != QDataStream::Ok)
            break;
        r.kind = kind;
        r.objectId = objectId;
        records.append(r);
    }
    // An empty block never enters the loop and so counts as undamaged.
    if (damaged)
        *damaged = in.status() != QDataStream::Ok;
    return records;
}

QByteArray EventConnectionRecord::writeBlock(const QList<EventConnectionRecord> &records)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const EventConnectionRecord &r : records)
        out << qint32(r.kind) << qint32(r.objectId) << r.signal << r.slot << r.argument;
    return block;
}

/*
 * Converts between a byte array and hot key records laid end to end without a count, so reading
 * goes on until the stream is used up. Both directions must keep the same field order and integer
 * widths.
 */
#include "HotKeyRecord.h"

#include "StreamVersion.h"

#include <QDataStream>

QList<HotKeyRecord> HotKeyRecord::readFile(const QByteArray &bytes, bool *damaged)
{
    QList<HotKeyRecord> records;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    while (!in.atEnd()) {
        qint32 keyId = 0;
        qint32 screenId = 0;
        qint32 authorizationId = 0;
        QString keyText;
        in >> keyId >> screenId >> authorizationId >> keyText;
        // Leave before the append, so a record cut inside its text adds nothing.
        if (in.status() != QDataStream::Ok)
            break;
        records.append(HotKeyRecord{ keyId, screenId, authorizationId, keyText });
    }
    if (damaged)
        *damaged = in.status() != QDataStream::Ok;
    return records;
}

QByteArray HotKeyRecord::writeFile(const QList<HotKeyRecord> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const HotKeyRecord &r : records)
        out << qint32(r.keyId) << qint32(r.screenId) << qint32(r.authorizationId) << r.keyText;
    return bytes;
}

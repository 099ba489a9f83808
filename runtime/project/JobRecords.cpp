/*
 * Converts job records to and from a byte array by streaming type, id and parameters one after
 * another at kProjectStreamVersion.
 */
#include "JobRecords.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>

QList<JobRecord> JobRecords::read(const QByteArray &bytes)
{
    QList<JobRecord> records;
    QDataStream in(bytes);
    in.setVersion(kProjectStreamVersion);
    while (!in.atEnd()) {
        JobRecord record;
        in >> record.type >> record.id;
        // The status is tested first, so a cut type or id ends the loop before the text is tried.
        if (in.status() != QDataStream::Ok || !BoundedStream::readOne(in, &record.parameters))
            break;
        records.append(record);
    }
    return records;
}

QByteArray JobRecords::write(const QList<JobRecord> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kProjectStreamVersion);
    for (const JobRecord &record : records)
        out << record.type << record.id << record.parameters;
    return bytes;
}

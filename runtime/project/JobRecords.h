#ifndef JOBRECORDS_H
#define JOBRECORDS_H

#include <QByteArray>
#include <QList>
#include <QString>

// One record of ":/jobs.dat": a job's type (0-7 time jobs, 8-15 event jobs),
// its id and, for time jobs, its parameters separated by ":".
struct JobRecord
{
    qint32 type = -1;
    qint32 id = -1;
    QString parameters;
};

// Reads the records of ":/jobs.dat" (records end to end, no count), with
// every length checked against the bytes left: a damaged file ends at its
// last whole record.
class JobRecords
{
public:
    static QList<JobRecord> read(const QByteArray &bytes);
    static QByteArray write(const QList<JobRecord> &records);
};

#endif

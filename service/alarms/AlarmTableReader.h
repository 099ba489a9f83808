#ifndef ALARMTABLEREADER_H
#define ALARMTABLEREADER_H

#include "AlarmTableContents.h"

#include <QByteArray>

class QDataStream;
class QIODevice;

// Reads ":/alarm.dat": two QByteArray variants (analog block, discrete block),
// each a stream of records read until it ends. A cut or corrupt file ends the
// reading with one warning line and an error text; every whole record read
// before is kept, a record cut short is dropped.
class AlarmTableReader
{
public:
    // True when the whole file was read; `out` is replaced either way.
    bool read(const QByteArray &data, AlarmTableContents *out) const;
    bool read(QIODevice &device, AlarmTableContents *out) const;
    bool readFile(const QString &path, AlarmTableContents *out) const;

private:
    static bool readBlock(QDataStream &in, QByteArray *block);
    template <typename Record>
    static bool readRecords(const QByteArray &block, QVector<Record> *records, QString *error,
                            const char *kind);
    static bool fail(AlarmTableContents *out, const QString &error);
};

#endif

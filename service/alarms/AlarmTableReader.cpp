/*
 * Turns the stored alarm table into two record lists and an error text. readFile opens the path
 * and hands the device to read, which takes the bytes whole and unpacks the analog block, then the
 * discrete one; readBlock checks the variant header and readRecords decodes the records inside. A
 * damaged record ends its own block, while a damaged block header ends the reading.
 */
#include "AlarmTableReader.h"

#include "PanelDebug.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QFile>
#include <QStringList>
#include <QVariant>

namespace {

// The stored form of a QVariant is its type id, a null flag and the value.
// Only a byte array is accepted, so that no other type is ever built from
// the file's bytes.
constexpr quint32 kByteArrayVariant = QVariant::ByteArray;

} // namespace

// Returns false so that a caller can report and leave in one statement. The logged counts come
// from `out`, so kept records must be in it before the call.
bool AlarmTableReader::fail(AlarmTableContents *out, const QString &error)
{
    out->error = error;
    PANEL_WARNING << "alarm table:" << error << "- kept" << out->analog.size() << "analog and"
                  << out->discrete.size() << "discrete alarms";
    return false;
}

bool AlarmTableReader::readBlock(QDataStream &in, QByteArray *block)
{
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    // The type is tested before the value is read: after another type the next bytes would not be
    // a byte array's length and data.
    if (in.status() != QDataStream::Ok || type != kByteArrayVariant)
        return false;
    in >> *block;
    return in.status() == QDataStream::Ok;
}

template <typename Record>
bool AlarmTableReader::readRecords(const QByteArray &block, QVector<Record> *records,
                                   QString *error, const char *kind)
{
    QDataStream in(block);
    setProjectStreamVersion(in);
    while (!in.atEnd()) {
        Record record;
        in >> record;
        // Tested before appending, since a failed read leaves a half-filled record. The message
        // counts from 1: with 4 records kept, it names record 5.
        if (in.status() != QDataStream::Ok) {
            *error = QStringLiteral("%1 record %2 is cut short or corrupt")
                         .arg(QLatin1String(kind))
                         .arg(records->size() + 1);
            return false;
        }
        records->append(record);
    }
    return true;
}

bool AlarmTableReader::read(const QByteArray &data, AlarmTableContents *out) const
{
    *out = AlarmTableContents();
    QDataStream in(data);
    setProjectStreamVersion(in);
    // Each block is whole in itself: a corrupt analog record does not cost
    // the discrete alarms.
    QByteArray analog;
    // Without the first block the start of the second is unknown, so this error ends the reading.
    if (!readBlock(in, &analog))
        return fail(out, QStringLiteral("no analog block"));
    QString analogError;
    // A failure shows in analogError, so the discrete block is still read after it.
    readRecords(analog, &out->analog, &analogError, "analog");
    QStringList errors;
    if (!analogError.isEmpty())
        errors.append(analogError);
    QByteArray discrete;
    QString discreteError;
    if (!readBlock(in, &discrete))
        errors.append(QStringLiteral("no discrete block"));
    else if (!readRecords(discrete, &out->discrete, &discreteError, "discrete"))
        errors.append(discreteError);
    else if (!in.atEnd())
        errors.append(QStringLiteral("trailing bytes after the discrete block"));
    return errors.isEmpty() || fail(out, errors.join(QLatin1String("; ")));
}

bool AlarmTableReader::read(QIODevice &device, AlarmTableContents *out) const
{
    return read(device.readAll(), out);
}

bool AlarmTableReader::readFile(const QString &path, AlarmTableContents *out) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *out = AlarmTableContents();
        out->error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    return read(file, out);
}

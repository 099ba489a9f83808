/*
 * Converts the project's log configuration between its stored bytes and lists of LogConfig.
 * Reading takes two steps: split() takes the outer file apart into one byte array per log kind,
 * and readDataLogs() or readAlarmLogs() then decodes the records of one array. Writing goes the
 * other way, from records to arrays to join(). Both directions set the same stream version and
 * share one field order, so a change to readLogs() needs the same change in writeLogs().
 */
#include "LogConfigFile.h"

#include "ProjectVariantReader.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QVariant>

bool LogConfigFile::split(const QByteArray &file, QByteArray *dataLogs, QByteArray *alarmLogs)
{
    QDataStream in(file);
    setProjectStreamVersion(in);
    // A damaged file must not promise Qt's reader millions of elements.
    QVariant data;
    QVariant alarm;
    // Both values are read before either output is assigned, so on failure the caller's arrays
    // keep what they held.
    if (!ProjectVariantReader::read(in, &data) || !ProjectVariantReader::read(in, &alarm))
        return false;
    *dataLogs = data.toByteArray();
    *alarmLogs = alarm.toByteArray();
    return true;
}

QByteArray LogConfigFile::join(const QByteArray &dataLogs, const QByteArray &alarmLogs)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << QVariant(dataLogs) << QVariant(alarmLogs);
    return file;
}

// Data-log and alarm-log records differ only by the alarm log's text flag
// after the location.
static QVector<LogConfig> readLogs(const QByteArray &bytes, bool alarmLogs)
{
    QVector<LogConfig> logs;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    while (!in.atEnd()) {
        LogConfig c;
        qint32 id = 0;
        qint32 maxRows = 0;
        qint16 mode = 0;
        qint16 reserved = 0;
        qint16 warn = 0;
        in >> c.name >> id >> maxRows >> c.location;
        if (alarmLogs)
            in >> c.storeText;
        in >> mode >> reserved >> warn >> c.enabled >> c.keep;
        // Fields missing at the end of the data set the stream status, so the half-filled record
        // is dropped and the records before it are still returned.
        if (in.status() != QDataStream::Ok)
            break;
        c.id = id;
        c.maxRows = maxRows;
        // Only the low byte of the 16-bit field is kept: a stored 258 becomes mode 2.
        c.mode = quint8(mode & 0xff);
        c.reserved = reserved;
        c.warnPercent = warn;
        logs.append(c);
    }
    return logs;
}

static QByteArray writeLogs(const QVector<LogConfig> &logs, bool alarmLogs)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const LogConfig &c : logs) {
        out << c.name << qint32(c.id) << qint32(c.maxRows) << c.location;
        if (alarmLogs)
            out << c.storeText;
        // The mode is widened to 16 bits because readLogs() takes it as a qint16; writing the bare
        // byte would shift every field after it.
        out << qint16(c.mode) << qint16(c.reserved) << qint16(c.warnPercent) << c.enabled << c.keep;
    }
    return bytes;
}

QVector<LogConfig> LogConfigFile::readDataLogs(const QByteArray &bytes)
{
    return readLogs(bytes, false);
}

QVector<LogConfig> LogConfigFile::readAlarmLogs(const QByteArray &bytes)
{
    return readLogs(bytes, true);
}

QByteArray LogConfigFile::writeDataLogs(const QVector<LogConfig> &logs)
{
    return writeLogs(logs, false);
}

QByteArray LogConfigFile::writeAlarmLogs(const QVector<LogConfig> &logs)
{
    return writeLogs(logs, true);
}

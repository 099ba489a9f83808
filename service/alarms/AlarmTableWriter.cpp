/*
 * Builds the alarm table in memory and hands it to a device in one write. alarmTable packs both
 * kinds of records through block and wraps the results in variants, analog first, the order
 * AlarmTableReader expects.
 */
#include "AlarmTableWriter.h"

#include "StreamVersion.h"

#include <QDataStream>
#include <QIODevice>
#include <QVariant>

template <typename Record>
QByteArray AlarmTableWriter::block(const QVector<Record> &records)
{
    QByteArray bytes("", 0);   // a block without records is empty, not null
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The inner stream does not inherit the outer one's version, so it is set here too.
    setProjectStreamVersion(out);
    for (const Record &record : records)
        out << record;
    return bytes;
}

QByteArray AlarmTableWriter::alarmTable(const QVector<AnalogAlarm> &analog,
                                        const QVector<DiscreteAlarm> &discrete)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << QVariant(block(analog)) << QVariant(block(discrete));
    return bytes;
}

bool AlarmTableWriter::writeAlarmTable(QIODevice &device, const QVector<AnalogAlarm> &analog,
                                       const QVector<DiscreteAlarm> &discrete)
{
    const QByteArray bytes = alarmTable(analog, discrete);
    // A short write counts as a failure, as does the -1 of a device error.
    return device.write(bytes) == bytes.size();
}

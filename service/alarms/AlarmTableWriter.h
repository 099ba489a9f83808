#ifndef ALARMTABLEWRITER_H
#define ALARMTABLEWRITER_H

#include "AnalogAlarm.h"
#include "DiscreteAlarm.h"

#include <QByteArray>
#include <QVector>

class QIODevice;

// Writes ":/alarm.dat" as the project tools do: the analog and the discrete
// block, each a QByteArray variant of records.
class AlarmTableWriter
{
public:
    static bool writeAlarmTable(QIODevice &device, const QVector<AnalogAlarm> &analog,
                                const QVector<DiscreteAlarm> &discrete);
    static QByteArray alarmTable(const QVector<AnalogAlarm> &analog,
                                 const QVector<DiscreteAlarm> &discrete);

private:
    template <typename Record>
    static QByteArray block(const QVector<Record> &records);
};

#endif

#ifndef ALARMTABLECONTENTS_H
#define ALARMTABLECONTENTS_H

#include "AnalogAlarm.h"
#include "DiscreteAlarm.h"

#include <QString>
#include <QVector>

// The alarm definitions of ":/alarm.dat" in file order.
struct AlarmTableContents
{
    QVector<AnalogAlarm> analog;
    QVector<DiscreteAlarm> discrete;
    QString error;   // empty when the whole file was read
};

#endif

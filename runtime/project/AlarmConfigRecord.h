#ifndef ALARMCONFIGRECORD_H
#define ALARMCONFIGRECORD_H

#include "AlarmClassInfo.h"

#include <QVariant>

// The project's alarm configuration: a hash whose key "100" holds the class
// records, "101" the group names and "102" the grade names (older projects
// store the class records alone, as bytes).
struct AlarmConfigRecord
{
    QList<AlarmClassInfo> classes;
    QList<AlarmNameRecord> groups;
    QList<AlarmNameRecord> grades;

    static AlarmConfigRecord read(const QVariant &config, bool *damaged = nullptr);
    QVariant write() const;
};

#endif

#ifndef ALARMLOGINFO_H
#define ALARMLOGINFO_H

#include <QString>

// One alarm event handed to the data-log thread (DataLogThread::addAlarmLog).
struct AlarmLogInfo
{
    quint8 classId = 0;
    quint8 category = 0;   // 1 analog, 2 discrete, 3 system alarm
    quint8 state = 0;
    quint8 fourth = 0;     // only used inside the composed text
    int number = 0;        // alarm number
    int groupId = 0;
    int alarmLogId = 0;
    int gradeId = 0;
    int reserved = 0;
    QString text1;         // first text part
    QString text2;         // second text part
    QString connectName;
    QString date;          // date text
    QString time;          // time text
    qint64 utcMs = 0;      // the stamp's instant (RecordTime); 0: read from the texts
};

#endif

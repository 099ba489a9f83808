#ifndef ALARMCLASSINFO_H
#define ALARMCLASSINFO_H

#include <QByteArray>
#include <QList>
#include <QString>

// One alarm class of the project: how alarms of the class are logged,
// coloured and lettered, and whether they must be acknowledged.
struct AlarmClassInfo
{
    bool beepUntilAcknowledged = false;
    int classId = 0;
    int alarmLogId = 0;
    QString name;
    // Row colours by state: raised, gone, acknowledged, acknowledged and gone.
    QString colours[4];
    QString raisedText;
    QString goneText;
    QString acknowledgedText;

    static constexpr int kSystemClassId = 3;

    bool operator==(const AlarmClassInfo &o) const;

    // A stream of class records up to its end; a damaged record ends the
    // reading with the whole records before it.
    static QList<AlarmClassInfo> readList(const QByteArray &bytes, bool *damaged = nullptr);
    static QByteArray writeList(const QList<AlarmClassInfo> &classes);
};

// A group or grade name of the alarm configuration.
struct AlarmNameRecord
{
    int id = 0;
    QString text;

    bool operator==(const AlarmNameRecord &o) const { return id == o.id && text == o.text; }

    static QList<AlarmNameRecord> readList(const QByteArray &bytes, bool *damaged = nullptr);
    static QByteArray writeList(const QList<AlarmNameRecord> &names);
};

#endif

#ifndef ALARMFILEWRITER_H
#define ALARMFILEWRITER_H

#include "AnalogAlarm.h"
#include "DiscreteAlarm.h"
#include "ProjectFileWriter.h"

#include <QByteArray>

class TagIdResolver;

// Writes the alarm definitions ":/alarm.dat" from the description's "alarms"
// object through AlarmTableWriter. Tags are given by id or by the name of a
// record of "tags":
//
//   "alarms": {
//     "analog": [ { "id": 1, "text": "Speed high", "classId": 0, "tag": "Speed",
//                   "limit": 100,                 (or "limitTag": "Max"; neither: never evaluated)
//                   "condition": ">",             ("<", ">", "==", "<=", ">=" or 0..4)
//                   "deadbandMode": 2, "deadband": 5, "deadbandPercent": false,
//                   "delay": 30,                  (100 ms ticks; also "logFlag")
//                   "infoText": "", "groupId": 0, "gradeId": 0,   ("secondText" too)
//                   "connection": "PLC" } ],
//     "discrete": [ { "id": 1, "text": "Door open", "classId": 0, "tag": "Status",
//                     "bit": 3, "ackBit": 4,       (255 or absent: none)
//                     "trigger": 0, "secondText": "", "groupId": 0, "gradeId": 0,
//                     "ackTag": "Ack", "ackTagBit": 0,  (the tag the views write on
//                                                raising and acknowledgement; also
//                                                "managerValue1" and "managerFlag")
//                     "managerValue2": 0, "infoText": "",
//                     "connection": "PLC" } ] }
class AlarmFileWriter : public ProjectFileWriter
{
public:
    static constexpr const char *ResourceName = "alarm.dat";

    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    // The file's bytes for a whole description (tag names resolve against it).
    static bool build(const QJsonObject &description, QByteArray &out, QString *error);

private:
    static bool toAnalog(const QJsonObject &record, const TagIdResolver &tags, AnalogAlarm *alarm,
                         QString *error);
    static bool toDiscrete(const QJsonObject &record, const TagIdResolver &tags, DiscreteAlarm *alarm,
                           QString *error);
    static bool toCondition(const QJsonValue &value, qint8 *condition, QString *error);
    static bool toBit(const QJsonObject &record, const char *key, int fallback, quint8 *bit,
                      QString *error);
};

#endif

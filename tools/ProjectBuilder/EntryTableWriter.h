#ifndef ENTRYTABLEWRITER_H
#define ENTRYTABLEWRITER_H

#include "ProjectFileWriter.h"

// Writes the tables the entry fields read beside the resources: the names
// of the text lists ("TextList" (Id, Name) in "runtime.db", from the
// `project.textLists` entries that carry a "name") and the servo alarm-code
// database "alarmtable.db" with its tables "servoalarmtable", "_en" and
// "_tw". Description:
//
//   "servoAlarms": { "en": [ { "code": "E101", "name": "Overcurrent", "type": "A", "reset": "Power",
//                              "range": "All", "errorCode": "101", "auxCode": "0", "solution": "..." } ],
//                    "cn": [...], "tw": [...] }
class EntryTableWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif

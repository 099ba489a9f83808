#ifndef LOGCONFIGWRITER_H
#define LOGCONFIGWRITER_H

#include "ProjectFileWriter.h"

// Writes the project's log configuration: the resource ":/log.dat" (data and
// alarm logs, through LogConfigFile, the class the runtime reads it with) and
// the table "GroupRecord" of the project database "runtime.db" (written for
// every project, the table empty without groups). Description:
//
//   "logs": {
//     "dataLogs":  [ { "id": 1, "name": "D1", "maxRows": 100, "location": "0", "mode": 2,
//                      "warnPercent": 80, "enabled": true, "keep": false } ],
//     "alarmLogs": [ { ... the same keys, and "storeText": true } ],
//     "groups":    [ { "groupId": 2, "recordId": 1, "logType": 1, "logCycle": 1000,
//                      "tagIds": [5, 6], "sqlCreate": "CREATE TABLE ...",
//                      "groupName": "Tank", "tagNames": ["Level", "Flow"] } ]
//   }
//
// "sqlCreate" defaults to a table GroupLog_<groupId> with Id, DateTime and one
// column tag_<id> per tag. "groupName" and "tagNames" (joined by " ,") are
// the GroupRecord columns GroupName and TagName, the titles of the exports.
class LogConfigWriter : public ProjectFileWriter
{
public:
    static constexpr const char *DatabaseName = "runtime.db";

    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    static QString defaultGroupStatement(int groupId, const QList<int> &tagIds);
    static QByteArray tagIdBlob(const QList<int> &tagIds);

private:
    static bool writeGroups(const QJsonArray &groups, const QString &projectFolder, QString *error);
};

#endif

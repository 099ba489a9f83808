#ifndef REMOTEDBTABLEWRITER_H
#define REMOTEDBTABLEWRITER_H

#include "ProjectFileWriter.h"

// Writes the remote-database link into "runtime.db": "writeRemoteDBList"
// (Id, Name: the remote table, Mode, Cycle; row Id -1 holds the server
// settings' XML in Name), "writeRemoteDBEntry" (Id, ParentId, Name: the
// column, TagId), "readRemoteDBList" (Id, Name, Mode, Cycle, Statement) and
// "readRemoteDBEntry" (Id, ParentId, TagId). Description:
//
//   "remoteDB": { "server": { "DBType": { "DBTypeValue": 1 },
//                             "IP": { "ipValueMode": 1, "ipValue": "127.0.0.1" },
//                             "Port": { "portValueMode": 1, "portValue": "13306" },
//                             "Other": { "connectOrderTagId": "DbOrder", "statusTagId": "DbStatus" } },
//                 "write": [ { "id": 1, "table": "panel_log", "mode": 1, "cycle": 2,
//                              "entries": [ { "column": "Counter", "tag": "Counter" } ] } ],
//                 "read": [ { "id": 2, "mode": 0, "cycle": 0, "statement": "select ...",
//                             "tags": [ "Setpoint" ] } ] }
//
// "server" as for MQTT (the defaults of RemoteDBServerProperty with the
// description's elements over them), or "serverXml" as it stands.
class RemoteDBTableWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif

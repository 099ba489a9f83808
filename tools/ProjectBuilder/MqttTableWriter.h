#ifndef MQTTTABLEWRITER_H
#define MQTTTABLEWRITER_H

#include "ProjectFileWriter.h"

// Writes the MQTT link into "runtime.db": "PublishList" (Id, Name, topic,
// Mode, Cycle, Retain, Qos; row Id -1 holds the broker settings' XML in
// topic), "PublishEntry" and "SubscribeEntry" (Id, ParentId, Name, TagId),
// "SubscribeList" (Id, Name, topic, Qos). Description:
//
//   "mqtt": { "server": { "IP": { "ipValueMode": 1, "ipValue": "127.0.0.1" },
//                         "Port": { "portValueMode": 1, "portValue": "1883" },
//                         "Start": { "startMark": 1, "startMarkTagId": "MqttStart" },
//                         "Other": { "statusTagId": "MqttStatus", "autoConnect": 1 } },
//             "publish": [ { "id": 1, "name": "line", "topic": "demo/panel", "mode": 1, "cycle": 1,
//                            "retain": 0, "qos": 1,
//                            "entries": [ { "id": 1, "name": "line/counter", "tag": "Counter" } ] } ],
//             "subscribe": [ { "id": 1, "name": "cmd", "topic": "demo/cmd", "qos": 1,
//                              "entries": [ { "name": "setpoint", "tag": 1103 } ] } ] }
//
// "server" names the settings' elements and their attributes over the
// defaults (an attribute ending in "TagId", and the value of a setting in
// value mode 2, may name a tag); "serverXml" stores a text as it stands
// instead. A tag is a name of "tags" or an id.
class MqttTableWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif

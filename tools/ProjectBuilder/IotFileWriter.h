#ifndef IOTFILEWRITER_H
#define IOTFILEWRITER_H

#include "ProjectFileWriter.h"

// Writes what the IoT module sees of the project: the resource ":/IOTtag.dat"
// (the IoT tags' ids, int32 each, stream version of Qt 4.8) and the module's
// settings "<project>/iot.ini". Description:
//
//   "iot": { "tags": [ "Speed", 5 ], "ini": { "LinkMode": 2, "WiFi/Name": "Plant" } }
//
// Tags by name or id; "ini" keys as QSettings writes them ("Group/Key").
class IotFileWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif

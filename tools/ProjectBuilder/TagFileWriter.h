#ifndef TAGFILEWRITER_H
#define TAGFILEWRITER_H

#include "ProjectFileWriter.h"
#include "TagDefinition.h"
#include "TagLimit.h"
#include "TagScaling.h"

#include <QByteArray>
#include <QHash>

class TagIdResolver;

// Writes the tag table ":/Tags.dat" from the description's "tags" object
// through TagTableWriter, the class the runtime's reader is tested against:
//
// ("rawBlockSize": 44 and "indexTagIds": false write the layouts of older projects)
//
//   "tags": { "format": 2, "records": [
//     { "id": 1, "name": "Speed", "type": 4, "connection": 1, "address": "4x100",
//       "arrayCount": 1, "byteLength": 2, "cycle": 500, "initial": "0", "aux": "",
//       "logMode": 4, "dataLogId": 0, "logCycle": 0, "writeGuarded": 0,
//       "indexTagId": -1, "byteOrder": 0, "properties": { "103": 1 },
//       "limits": { "upper": 100, "lowerTag": "Min" },
//       "scaling": { "rawHigh": 1000, "rawLow": 0, "engHigh": 100, "engLow": 0 } } ] }
class TagFileWriter : public ProjectFileWriter
{
public:
    static constexpr const char *ResourceName = "Tags.dat";

    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    // The file's bytes for a whole description (tag names resolve against it).
    static bool build(const QJsonObject &description, QByteArray &out, QString *error);
    // The definition a tag record describes (other writers read types and sizes).
    static bool tagDefinition(const QJsonObject &record, TagDefinition *tag, QString *error)
    {
        return toDefinition(record, tag, error);
    }

private:
    static bool toDefinition(const QJsonObject &record, TagDefinition *tag, QString *error);
    static bool toLimit(const QJsonObject &limits, const TagIdResolver &tags, TagLimit *limit,
                        QString *error);
    static bool toSide(const QJsonObject &limits, const char *constant, const char *tag,
                       const TagIdResolver &tags, qint8 *kind, double *value, QString *error);
    static TagScaling toScaling(const QJsonObject &scaling);
    static bool toDataType(const QJsonValue &value, qint8 *type, QString *error);
};

#endif

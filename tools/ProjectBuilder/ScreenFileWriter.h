#ifndef SCREENFILEWRITER_H
#define SCREENFILEWRITER_H

#include "ProjectFileWriter.h"

#include <QList>

class TagIdResolver;

// Writes the screens of the description's "screens" section, one resource
// ":/<id>.sr" each: the object stream (the scene, then every object's class
// id, id and properties in order) and the connection table. The project
// settings take their screen lists and each screen's tags from here.
class ScreenFileWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    // Ids of the described screens in order, and those that are popups.
    static QList<int> screenIds(const QJsonObject &description);
    static QList<int> popupScreenIds(const QJsonObject &description);
    // The tags the objects of a screen bind or read themselves (curve channels
    // and lines, the tags of the report a report view shows), in order, each once.
    static bool boundTagIds(const QJsonObject &description, int screenId, const TagIdResolver &tags,
                            QList<int> *ids, QString *error);

    // The resource of one screen description.
    static bool build(const QJsonObject &screen, const TagIdResolver &tags, QByteArray *out, QString *error);
};

#endif

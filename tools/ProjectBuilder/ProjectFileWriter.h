#ifndef PROJECTFILEWRITER_H
#define PROJECTFILEWRITER_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class ResourceBundle;

// Writes one file of a project from its part of the description. A writer puts
// resource files (read by the runtime as ":/<name>") into the bundle and plain
// files straight into the project folder.
class ProjectFileWriter
{
public:
    virtual ~ProjectFileWriter() = default;

    // Reads its keys of the whole description; a description without them
    // leaves the file out.
    virtual bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
                       QString *error) = 0;

protected:
    using ResourceBuilder = bool (*)(const QJsonObject &description, QByteArray &out, QString *error);

    static bool failWith(QString *error, const QString &text);
    // Builds the resource `name` when the description has `key`; nothing when it has not.
    static bool addResource(const QJsonObject &description, const char *key, const char *name,
                            ResourceBuilder build, ResourceBundle &bundle, QString *error);
};

#endif

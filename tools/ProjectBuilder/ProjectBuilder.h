#ifndef PROJECTBUILDER_H
#define PROJECTBUILDER_H

#include "ProjectFileWriter.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

class ImageFileWriter;

// Writes a project folder from a readable description (JSON, see README.md):
// one writer per project file, every record written through the classes the
// runtime reads it with.
class ProjectBuilder
{
public:
    ProjectBuilder();
    ~ProjectBuilder();
    ProjectBuilder(const ProjectBuilder &) = delete;
    ProjectBuilder &operator=(const ProjectBuilder &) = delete;

    bool build(const QJsonObject &description, const QString &projectFolder, QString *error) const;
    bool buildFromFile(const QString &descriptionPath, const QString &projectFolder, QString *error) const;

    // Also writes the resource files as plain files into `folder` (empty: not).
    void setPlainResourceFolder(const QString &folder) { m_plainResourceFolder = folder; }
    // Where the description's relative files (pictures) are read from, for a
    // description built without its file; buildFromFile sets it itself.
    void setDescriptionFolder(const QString &folder);

private:
    std::vector<std::unique_ptr<ProjectFileWriter>> m_writers;
    QString m_plainResourceFolder;
    ImageFileWriter *m_images = nullptr;
    ImageFileWriter *m_documents = nullptr;
};

#endif

#ifndef IMAGEFILEWRITER_H
#define IMAGEFILEWRITER_H

#include "ProjectFileWriter.h"

// Copies the description's pictures into the project's "images" folder:
// {"name", "file"} with the file relative to the description's folder, or
// {"name", "bytes"} with the bytes in base64. A name is one plain file name.
class ImageFileWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
    // Where "file" entries are read from; the working folder when empty.
    void setBaseFolder(const QString &folder) { m_baseFolder = folder; }

private:
    QString m_baseFolder;
};

#endif

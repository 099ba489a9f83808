#ifndef IMAGEFILEWRITER_H
#define IMAGEFILEWRITER_H

#include "ProjectFileWriter.h"

// Copies the description's pictures into the project's "images" folder:
// {"name", "file"} with the file relative to the description's folder, or
// {"name", "bytes"} with the bytes in base64. A name is one plain file name.
// Made for another key and folder, it copies other plain files the same way
// (the "documents" of the HTML views into "documents").
class ImageFileWriter : public ProjectFileWriter
{
public:
    explicit ImageFileWriter(const QString &key = QStringLiteral("images"), const QString &folder = QStringLiteral("images"))
        : m_key(key)
        , m_folder(folder)
    {
    }

    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
    // Where "file" entries are read from; the working folder when empty.
    void setBaseFolder(const QString &folder) { m_baseFolder = folder; }

private:
    QString m_key;
    QString m_folder;
    QString m_baseFolder;
};

#endif

/*
 * Writes the files listed under one key of the description into one folder of the project,
 * creating the folder first. Entries are handled in order, each checked, loaded and written before
 * the next, so a failure leaves the earlier files in place.
 */
#include "ImageFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

// Keeps a name to a single file inside the target folder. Both kinds of slash are refused on every
// platform.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

bool ImageFileWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                            QString *error)
{
    const QJsonValue images = description.value(m_key);
    if (images.isUndefined())
        return true;
    if (!images.isArray())
        return failWith(error, QStringLiteral("\"%1\" is a list of {name, file | bytes}").arg(m_key));
    const QDir target(QDir(projectFolder).filePath(m_folder));
    if (!QDir().mkpath(target.path()))
        return failWith(error, QStringLiteral("cannot create %1").arg(target.path()));
    const QDir base(m_baseFolder.isEmpty() ? QDir::currentPath() : m_baseFolder);
    for (const QJsonValue &entry : images.toArray()) {
        const QJsonObject image = entry.toObject();
        const QString name = image.value(QLatin1String("name")).toString();
        if (!isPlainName(name))
            return failWith(error, QStringLiteral("%1 name \"%2\" is not a plain file name").arg(m_key, name));
        QByteArray bytes;
        // Embedded bytes take precedence when an entry has both "bytes" and "file".
        if (image.contains(QLatin1String("bytes"))) {
            bytes = QByteArray::fromBase64(image.value(QLatin1String("bytes")).toString().toLatin1());
        } else {
            // A relative path starts at the base folder; an absolute one is used as it stands.
            QFile source(base.filePath(image.value(QLatin1String("file")).toString()));
            if (!source.open(QIODevice::ReadOnly))
                return failWith(error, QStringLiteral("%1 %2: cannot read %3").arg(m_key, name, source.fileName()));
            bytes = source.readAll();
        }
        QFile out(target.filePath(name));
        // Opening truncates an existing file, so of two entries with the same name the later one
        // remains. A short write counts as a failure.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return failWith(error, QStringLiteral("cannot write %1").arg(out.fileName()));
    }
    return true;
}

/*
 * Gives the writers a shared way to report failure and to add a resource that depends on one key.
 */
#include "ProjectFileWriter.h"

#include "ResourceBundle.h"

bool ProjectFileWriter::failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool ProjectFileWriter::addResource(const QJsonObject &description, const char *key, const char *name,
                                    ResourceBuilder build, ResourceBundle &bundle, QString *error)
{
    // A key holding null counts as present, because only a missing key is undefined.
    if (description.value(QLatin1String(key)).isUndefined())
        return true;
    QByteArray bytes;
    if (!build(description, bytes, error))
        return false;
    bundle.add(QString::fromLatin1(name), bytes);
    return true;
}

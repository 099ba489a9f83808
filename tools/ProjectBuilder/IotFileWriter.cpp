/*
 * Resolves the IoT tags to ids for a resource in the bundle, then writes the module's settings as
 * an ini file in the project folder. One tag that cannot be resolved stops both.
 */
#include "IotFileWriter.h"

#include "ResourceBundle.h"
#include "StreamVersion.h"
#include "TagIdResolver.h"

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QSettings>

bool IotFileWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
                          QString *error)
{
    if (!description.contains(QLatin1String("iot")))
        return true;
    const QJsonObject iot = description.value(QLatin1String("iot")).toObject();
    const TagIdResolver resolver(description);
    QByteArray ids;
    QDataStream out(&ids, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const QJsonValue &tag : iot.value(QLatin1String("tags")).toArray()) {
        int id = 0;
        if (!resolver.resolve(tag, "iot.tags", &id, error))
            return false;
        out << qint32(id);
    }
    bundle.add(QStringLiteral("IOTtag.dat"), ids);
    const QJsonObject ini = iot.value(QLatin1String("ini")).toObject();
    // No settings means no ini file is written, and one already there stays as it is.
    if (ini.isEmpty())
        return true;
    QSettings settings(QDir(projectFolder).filePath(QStringLiteral("iot.ini")), QSettings::IniFormat);
    for (auto it = ini.constBegin(); it != ini.constEnd(); ++it)
        settings.setValue(it.key(), it.value().toVariant());
    // Writes the file now, so that the status below covers the write; left to the destructor, a
    // failure would go unnoticed.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return failWith(error, QStringLiteral("cannot write %1").arg(settings.fileName()));
    return true;
}

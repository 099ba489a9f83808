/*
 * Writes the project's INI settings through QSettings. The keys of "runtimeIni" are set first and
 * the switches derived from the connection records second, so a record wins where both name the
 * same key. The file is then flushed and its status checked.
 */
#include "RuntimeIniFileWriter.h"

#include "JsonValues.h"

#include <QJsonArray>
#include <QSettings>

namespace {

void writeConnectionKeys(const QJsonObject &connections, QSettings &settings)
{
    for (const QJsonValue &value : connections.value(QLatin1String("records")).toArray()) {
        const QJsonObject record = value.toObject();
        // Without this test a record lacking an id would write its switches under id 0.
        if (!record.contains(QLatin1String("id")))
            continue;
        const int id = record.value(QLatin1String("id")).toInt();
        // A missing key writes nothing, which differs from false. For id 3, "enabled": true stores
        // key 3 in the section ConnectionsIdEnabled, since QSettings takes the part before the
        // slash as the section.
        if (record.contains(QLatin1String("enabled")))
            settings.setValue(QStringLiteral("ConnectionsIdEnabled/%1").arg(id),
                              record.value(QLatin1String("enabled")).toBool());
        if (record.contains(QLatin1String("reenable")))
            settings.setValue(QStringLiteral("ConnectionsIdEnabled/oldConnectionsIdEnabled_%1").arg(id),
                              record.value(QLatin1String("reenable")).toBool());
    }
}

} // namespace

bool RuntimeIniFileWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                             QString *error)
{
    const QJsonObject raw = description.value(QLatin1String("runtimeIni")).toObject();
    const QJsonObject connections = description.value(QLatin1String("connections")).toObject();
    QSettings settings(projectFolder + QLatin1Char('/') + QLatin1String(FileName), QSettings::IniFormat);
    // The codec has to be set before values are written, so that text beyond Latin-1 is stored as
    // UTF-8.
    settings.setIniCodec("UTF-8");
    for (auto it = raw.constBegin(); it != raw.constEnd(); ++it)
        settings.setValue(it.key(), JsonValues::toVariant(it.value()));
    writeConnectionKeys(connections, settings);
    // sync forces the write now; left to the destructor, a failure would come after the status
    // check.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return failWith(error, QStringLiteral("cannot write %1 in %2").arg(QLatin1String(FileName), projectFolder));
    return true;
}

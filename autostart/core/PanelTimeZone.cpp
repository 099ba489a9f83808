/*
 * Finds the time zone name, from the project settings when they enable one and otherwise from the
 * quoted TZ entry in the system's file.
 */
#include "PanelTimeZone.h"

#include "HMIMetaInfo.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

QString PanelTimeZone::fromTimezoneFile()
{
    QString zone = QStringLiteral("UTC");
    QFile file(UtilsHelper::boardPath(QStringLiteral("/etc/timezone")));
    if (!file.open(QIODevice::ReadOnly))
        return zone;
    const QString text = QString::fromLocal8Bit(file.read(4096));
    // The last entry wins when the file holds several.
    const int at = text.lastIndexOf(QLatin1String("TZ='"));
    if (at < 0)
        return zone;
    // Skips the four characters of TZ=' so that TZ='Europe/Berlin' leaves Europe/Berlin; without a
    // closing quote the rest of the text is taken.
    zone = text.mid(at + 4);
    zone.truncate(zone.indexOf(QLatin1Char('\'')) < 0 ? zone.size() : zone.indexOf(QLatin1Char('\'')));
    zone.remove(QRegularExpression(QStringLiteral("\\s")));
    return zone;
}

QString PanelTimeZone::configured(bool *fromFile)
{
    const bool projectIni = QFile::exists(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"));
    // contains() looks at the file alone, while getValue() falls back to "true" for a missing
    // "TimeZoneEnable".
    const bool fromProject = projectIni && RuntimeSettings::contains("TimeZone")
                             && RuntimeSettings::getValue("TimeZoneEnable").toBool();
    if (fromFile)
        *fromFile = !fromProject;
    return fromProject ? RuntimeSettings::getValue("TimeZone").toString() : fromTimezoneFile();
}

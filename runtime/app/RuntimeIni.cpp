/*
 * Names the settings file and opens it, setting the codec before a caller can read or write a
 * value.
 */
#include "RuntimeIni.h"

QString RuntimeIni::path(const QString &projectFolder)
{
    return projectFolder + QStringLiteral("/runtime.ini");
}

std::unique_ptr<QSettings> RuntimeIni::open(const QString &projectFolder)
{
    auto settings = std::make_unique<QSettings>(path(projectFolder), QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

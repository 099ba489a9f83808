/*
 * Sets up one size-limited log file and writes each line to it as UTF-8.
 */
#include "MultiScreenLog.h"

#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

MultiScreenLog::MultiScreenLog()
{
    const QString file = filePath();
    // The folder must exist before the logger opens a file in it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    m_loger.setFileName(file);
    m_loger.setLevelName(0, "Log");
    m_loger.setLevel(0);
    m_loger.setMaxFileSize(MaxFileSize);
    m_loger.setEchoMod(0);
}

QString MultiScreenLog::filePath()
{
    return UtilsHelper::boardPath(QStringLiteral("/home/velantra/default/Multiscreen.log"));
}

void MultiScreenLog::write(const QString &line)
{
    // Passing the text through "%s" keeps percent signs in it from being read as formats.
    m_loger.log(0, "%s", line.toUtf8().constData());
}

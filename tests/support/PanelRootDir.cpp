/*
 * Points PANEL_ROOT at a temporary folder and maps board paths into it. The constructor saves the
 * old value before setting its own and the destructor puts it back, so nested objects must end in
 * reverse order.
 */
#include "PanelRootDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PanelRootDir::PanelRootDir()
    : m_previous(qgetenv("PANEL_ROOT"))
    , m_hadPrevious(qEnvironmentVariableIsSet("PANEL_ROOT"))
{
    if (m_dir.isValid())
        qputenv("PANEL_ROOT", QFile::encodeName(m_dir.path()));
}

PanelRootDir::~PanelRootDir()
{
    // The saved bytes alone do not clearly tell an empty variable from an unset one; the flag
    // does.
    if (m_hadPrevious)
        qputenv("PANEL_ROOT", m_previous);
    else
        qunsetenv("PANEL_ROOT");
}

QString PanelRootDir::filePath(const QString& boardPath) const
{
    QString relative = QDir::cleanPath(boardPath);
    // QDir::filePath() returns an absolute path unchanged, so the leading slashes must go:
    // "/dev/ttyS1" becomes "dev/ttyS1" under the root.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(m_dir.path()).filePath(relative);
}

bool PanelRootDir::makeDir(const QString& boardPath) const
{
    return isValid() && QDir().mkpath(filePath(boardPath));
}

bool PanelRootDir::link(const QString& boardPath, const QString& target) const
{
    const QString where = filePath(boardPath);
    if (!isValid() || !QDir().mkpath(QFileInfo(where).path()))
        return false;
    QFile::remove(where);
    return QFile::link(target, where);
}

bool PanelRootDir::writeFile(const QString& boardPath, const QByteArray& content) const
{
    const QString where = filePath(boardPath);
    if (!isValid() || !QDir().mkpath(QFileInfo(where).path()))
        return false;
    QFile file(where);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

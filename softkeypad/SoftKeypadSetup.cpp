/*
 * Prepares an environment, the process's own or a child's, so that Qt loads the softkeypad input
 * context from a given folder. A QT_IM_MODULE that is already set and not empty stays.
 */
#include "SoftKeypadSetup.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

QString withFolderFirst(const QString &pathList, const QString &folder)
{
    QStringList paths = pathList.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // Leaves the folder on the list once: "/a:/b" with "/b" gives "/b:/a".
    paths.removeAll(folder);
    paths.prepend(folder);
    return paths.join(QDir::listSeparator());
}

} // namespace

namespace SoftKeypad {

void prepareEnvironment(const QString &programFolder)
{
    if (qEnvironmentVariableIsEmpty("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "softkeypad");
    if (!programFolder.isEmpty())
        qputenv("QT_PLUGIN_PATH",
                withFolderFirst(qEnvironmentVariable("QT_PLUGIN_PATH"), programFolder).toLocal8Bit());
}

void prepareEnvironment(QProcessEnvironment &environment, const QString &programFolder)
{
    if (environment.value(QStringLiteral("QT_IM_MODULE")).isEmpty())
        environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("softkeypad"));
    if (!programFolder.isEmpty())
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                           withFolderFirst(environment.value(QStringLiteral("QT_PLUGIN_PATH")), programFolder));
}

QString programFolder()
{
    // Resolves the link to the program file; an empty result makes prepareEnvironment leave
    // QT_PLUGIN_PATH alone.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace SoftKeypad

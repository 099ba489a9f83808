/*
 * Looks for the folder once and, when it is missing, blocks in a modal box; ending the program is
 * left to the caller.
 */
#include "ProjectFolder.h"

#include "QSSMessageBox.h"

#include <QCoreApplication>
#include <QDir>

bool ProjectFolder::check(const QString &folder)
{
    if (QDir(folder).exists())
        return true;
    QSSMessageBox box(QSSMessageBox::Warning, QStringLiteral("PanelRuntime"),
                      QCoreApplication::translate("main", "the path %1 does not exit!").arg(folder));
    box.exec();
    return false;
}

#include "RuntimePictures.h"

#include "RuntimeIconEngine.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <QtGui/QIcon>

// Outside any namespace: the macro names the resource's registration function.
void initRuntimePictures()
{
    Q_INIT_RESOURCE(runtimepictures);
}

QIcon runtimeIcon(const QString &path)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(path);
    if (found == icons.constEnd())
        found = icons.insert(path, QIcon(new RuntimeIconEngine(path)));
    return *found;
}

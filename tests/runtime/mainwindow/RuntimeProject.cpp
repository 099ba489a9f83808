#include "RuntimeProject.h"

#include "ProjectBuilder.h"

#include <QJsonArray>
#include <QtGlobal>

bool RuntimeProject::write(const QJsonObject &description)
{
    QString error;
    if (!m_dir.isValid() || !ProjectBuilder().build(description, m_dir.path(), &error)) {
        qWarning("project not written: %s", qPrintable(error));
        return false;
    }
    return true;
}

QJsonObject RuntimeProject::projectSection(const QJsonArray &settings, const QJsonArray &screens)
{
    return QJsonObject{ { "settings", settings }, { "screens", screens } };
}

QJsonArray RuntimeProject::emptyScreens(const QJsonArray &ids)
{
    QJsonArray screens;
    for (const QJsonValue &id : ids)
        screens.append(QJsonObject{ { "id", id } });
    return screens;
}

QJsonObject RuntimeProject::withScreens(const QJsonArray &settings, const QJsonArray &screens)
{
    return QJsonObject{ { "project", projectSection(settings, screens) }, { "screens", emptyScreens(screens) } };
}

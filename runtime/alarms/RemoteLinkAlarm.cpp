#include "RemoteLinkAlarm.h"

#include "AlarmManager.h"

void RemoteLinkAlarm::down(const QString &linkName, int code)
{
    if (m_down)
        return;
    m_down = true;
    AlarmManager::addSystemAlarm(kDown, linkName, QStringLiteral("__#ARG#__") + linkName
                                                      + QStringLiteral("__#ERROR#__") + QString::number(code));
}

void RemoteLinkAlarm::up(const QString &linkName)
{
    if (!m_down)
        return;
    m_down = false;
    AlarmManager::addSystemAlarm(kUp, linkName, QStringLiteral("__#ARG#__") + linkName);
}

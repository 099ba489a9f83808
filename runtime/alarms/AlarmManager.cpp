#include "AlarmManager.h"

#include "PanelDebug.h"

AlarmManager::AlarmManager(QObject *parent)
    : QObject(parent)
{
}

void AlarmManager::loadAlarmConfig(const QVariant &)
{
}

void AlarmManager::createAlarmModels(const QByteArray &)
{
}

void AlarmManager::setSystemAlarmEnableMap(const QMap<int, bool> &)
{
}

void AlarmManager::addSystemAlarm(int id, const QString &connectionName, const QString &content)
{
    PANEL_DEBUG << "system alarm" << id << connectionName << content;
}

void AlarmManager::slot_handleAlarm(int, int)
{
}

void AlarmManager::slot_logDatabaseCreated(int, bool)
{
}

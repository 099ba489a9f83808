#include "AlarmManager.h"

#include "PanelDebug.h"

#include <atomic>

namespace {

std::atomic<AlarmManager *> g_manager { nullptr };

} // namespace

AlarmManager::AlarmManager(QObject *parent)
    : QObject(parent)
{
    g_manager.store(this);
}

AlarmManager::~AlarmManager()
{
    AlarmManager *self = this;
    g_manager.compare_exchange_strong(self, nullptr);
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
    if (AlarmManager *manager = g_manager.load())
        emit manager->systemAlarmAdded(id, connectionName, content);
}

void AlarmManager::slot_handleAlarm(int, int)
{
}

void AlarmManager::slot_logDatabaseCreated(int, bool)
{
}

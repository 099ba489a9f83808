#include "MQTTManager.h"

MQTTManager::MQTTManager(QObject *parent)
    : QObject(parent)
{
}

void MQTTManager::slot_usingStatusTagChanged()
{
}

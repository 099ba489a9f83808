#include "RemoteDBManager.h"

RemoteDBManager::RemoteDBManager(QObject *parent)
    : QObject(parent)
{
}

void RemoteDBManager::slot_controlTagValueChanged()
{
}

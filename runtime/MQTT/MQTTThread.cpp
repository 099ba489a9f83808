#include "MQTTThread.h"

MQTTThread::MQTTThread(MQTTManager *manager, QObject *parent)
    : QThread(parent)
    , m_manager(manager)
{
}

void MQTTThread::run()
{
    exec();
}

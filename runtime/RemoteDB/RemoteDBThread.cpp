#include "RemoteDBThread.h"

RemoteDBThread::RemoteDBThread(RemoteDBManager *manager, QObject *parent)
    : QThread(parent)
    , m_manager(manager)
{
}

void RemoteDBThread::run()
{
    exec();
}

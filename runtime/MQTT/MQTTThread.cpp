#include "MQTTThread.h"

#include "MQTTManager.h"

#include <QTimer>

#include <memory>

MQTTThread::MQTTThread(MQTTManager *manager, QObject *parent)
    : QThread(parent)
    , m_manager(manager)
{
}

void MQTTThread::publish(int id, bool isPublisherAlltags)
{
    if (m_manager)
        QMetaObject::invokeMethod(m_manager, "slot_publish", Qt::QueuedConnection, Q_ARG(int, id),
                                  Q_ARG(bool, isPublisherAlltags));
}

void MQTTThread::addPublisherTag(int publisherId, int publishTagId)
{
    // Queued like publish(): a script thread must not touch the manager's groups.
    if (m_manager)
        QMetaObject::invokeMethod(m_manager, "slot_addPublisherTag", Qt::QueuedConnection, Q_ARG(int, publisherId),
                                  Q_ARG(int, publishTagId));
}

void MQTTThread::run()
{
    if (!m_manager) {
        exec();
        return;
    }
    m_manager->initClient();
    const auto timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, m_manager, &MQTTManager::slot_timeout, Qt::DirectConnection);
    timer->start(MQTTManager::kTickMs);
    exec();
    timer->stop();
    m_manager->releaseClient();
}

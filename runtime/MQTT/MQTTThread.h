#ifndef MQTTTHREAD_H
#define MQTTTHREAD_H

#include <QThread>

class MQTTManager;

// The thread the MQTT manager lives in: an event loop until quit().
class MQTTThread : public QThread
{
    Q_OBJECT

public:
    MQTTThread(MQTTManager *manager, QObject *parent = nullptr);

    MQTTManager *manager() const { return m_manager; }

protected:
    void run() override;

private:
    MQTTManager *m_manager;
};

#endif

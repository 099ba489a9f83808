#ifndef MQTTMANAGER_H
#define MQTTMANAGER_H

#include <QObject>

// Stand-in for the MQTT manager until the MQTT link is built: no broker, no
// status tag.
class MQTTManager : public QObject
{
    Q_OBJECT

public:
    explicit MQTTManager(QObject *parent = nullptr);

    int statusTagId() const { return m_statusTagId; }

public slots:
    void slot_usingStatusTagChanged();

private:
    int m_statusTagId = 0;
};

#endif

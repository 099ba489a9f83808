#ifndef QMQTTMESSAGE_H
#define QMQTTMESSAGE_H

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace QMQTT {

// One MQTT message: topic, payload and its delivery flags. A base class, so
// that a publish group can itself be the message it publishes.
class Message
{
public:
    Message() = default;
    Message(quint16 id, const QString &topic, const QByteArray &payload = QByteArray(), quint8 qos = 0,
            bool retain = false, bool dup = false);
    virtual ~Message();
    Message(const Message &) = default;
    Message &operator=(const Message &) = default;

    quint16 id() const { return m_id; }
    void setId(quint16 id) { m_id = id; }
    const QString &topic() const { return m_topic; }
    void setTopic(const QString &topic)
    {
        m_topic = topic;
        m_topicUtf8 = topic.toUtf8();
    }
    // The topic as the wire carries it, made once for every publication
    // (copies of the message share it).
    const QByteArray &topicUtf8() const { return m_topicUtf8; }
    const QByteArray &payload() const { return m_payload; }
    void setPayload(const QByteArray &payload) { m_payload = payload; }
    quint8 qos() const { return m_qos; }
    void setQos(quint8 qos) { m_qos = qos; }
    bool retain() const { return m_retain; }
    void setRetain(bool retain) { m_retain = retain; }
    bool dup() const { return m_dup; }
    void setDup(bool dup) { m_dup = dup; }

private:
    quint16 m_id = 0;
    QString m_topic;
    QByteArray m_topicUtf8;
    QByteArray m_payload;
    quint8 m_qos = 0;
    bool m_retain = false;
    bool m_dup = false;
};

} // namespace QMQTT

Q_DECLARE_METATYPE(QMQTT::Message)

#endif

/*
 * Builds a message and converts its topic to UTF-8 once, so that topicUtf8 needs no further
 * conversion.
 */
#include "QMQTTMessage.h"

namespace QMQTT {

Message::Message(quint16 id, const QString &topic, const QByteArray &payload, quint8 qos, bool retain, bool dup)
    : m_id(id)
    , m_topic(topic)
    , m_topicUtf8(topic.toUtf8())
    , m_payload(payload)
    , m_qos(qos)
    , m_retain(retain)
    , m_dup(dup)
{
}

Message::~Message() = default;

} // namespace QMQTT

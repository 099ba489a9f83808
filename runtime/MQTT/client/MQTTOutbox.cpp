/*
 * A byte total runs beside the queue, so both limits are checked without walking it.
 */
#include "MQTTOutbox.h"

MQTTOutbox::MQTTOutbox(int maxMessages, qint64 maxBytes)
    : m_maxMessages(maxMessages)
    , m_maxBytes(maxBytes)
{
}

int MQTTOutbox::append(const QMQTT::Message &message)
{
    m_messages.push_back(message);
    m_bytes += sizeOf(message);
    int dropped = 0;
    // The newest message stays even when it alone is too big: with a limit of 100 bytes, one of
    // 150 pushes out the rest and is kept.
    while (m_messages.size() > 1 && (int(m_messages.size()) > m_maxMessages || m_bytes > m_maxBytes)) {
        m_bytes -= sizeOf(m_messages.front());
        m_messages.pop_front();
        ++dropped;
    }
    m_dropped += dropped;
    return dropped;
}

// Needs a non-empty outbox: front() of an empty deque is undefined.
QMQTT::Message MQTTOutbox::takeFirst()
{
    QMQTT::Message message = std::move(m_messages.front());
    m_messages.pop_front();
    m_bytes -= sizeOf(message);
    return message;
}

qint64 MQTTOutbox::takeDropped()
{
    const qint64 dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

qint64 MQTTOutbox::sizeOf(const QMQTT::Message &message)
{
    return message.payload().size() + message.topic().size() * 2;
}

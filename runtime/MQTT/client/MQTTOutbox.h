#ifndef MQTTOUTBOX_H
#define MQTTOUTBOX_H

#include "QMQTTMessage.h"

#include <deque>

// The QoS 1 and 2 messages published while the broker is out of reach, kept
// in order for the reconnection. Bounded in count and bytes: past a limit
// the oldest goes, and is counted.
class MQTTOutbox
{
public:
    static constexpr int kMaxMessages = 10000;
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    explicit MQTTOutbox(int maxMessages = kMaxMessages, qint64 maxBytes = kMaxBytes);

    // Keeps the message; returns how many older ones it pushed out.
    int append(const QMQTT::Message &message);
    QMQTT::Message takeFirst();
    bool isEmpty() const { return m_messages.empty(); }
    int size() const { return int(m_messages.size()); }
    qint64 bytes() const { return m_bytes; }
    // Dropped since the last takeDropped().
    qint64 takeDropped();

private:
    static qint64 sizeOf(const QMQTT::Message &message);

    std::deque<QMQTT::Message> m_messages;
    int m_maxMessages;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    qint64 m_dropped = 0;
};

#endif

#ifndef IOTREALTIMEBATCH_H
#define IOTREALTIMEBATCH_H

#include <QByteArray>

#include <functional>

struct IOTTagInfo;
class QVariant;

// Real-time (0xCA13) entries collected into frames: a frame closes at 100
// entries or when the next entry would take it past 65,000 bytes, so that it
// always fits one datagram.
class IOTRealTimeBatch
{
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kMaxBytes = 65000;

    explicit IOTRealTimeBatch(std::function<void(QByteArray &)> send);

    // False when the entry alone is too long for a frame (it is left out).
    bool add(const IOTTagInfo &entry, const QVariant &value);
    // Sends what is collected; true when a frame went out.
    bool flush();
    // Frames sent since the last call.
    int takeSentFrames();

private:
    std::function<void(QByteArray &)> m_send;
    QByteArray m_frame;
    QByteArray m_entry;
    QByteArray m_payload;
    int m_count = 0;
    int m_sent = 0;
};

#endif

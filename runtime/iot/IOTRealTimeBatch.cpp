/*
 * Packs real-time tag entries into frames and hands each finished frame to the send callback. An
 * entry is encoded into a buffer of its own first, so its size is known before it joins a frame. A
 * part-filled frame waits until flush is called.
 */
#include "IOTRealTimeBatch.h"

#include "IOTTagInfo.h"

#include <QtEndian>

IOTRealTimeBatch::IOTRealTimeBatch(std::function<void(QByteArray &)> send) : m_send(std::move(send))
{
    // Reserved buffers keep their room when emptied: a pass costs no allocation.
    m_frame.reserve(kMaxBytes);
    m_payload.reserve(2 + kMaxBytes);
    m_entry.reserve(256);
}

bool IOTRealTimeBatch::add(const IOTTagInfo &entry, const QVariant &value)
{
    m_entry.truncate(0);
    entry.appendRealTime(&m_entry, value);
    if (2 + m_entry.size() > kMaxBytes)
        return false;
    // The 2 is the entry count ahead of the entries. With 64,900 bytes held, a 99-byte entry would
    // make 65,001, so the held entries go out first.
    if (m_count == kMaxEntries || 2 + m_frame.size() + m_entry.size() > kMaxBytes)
        flush();
    m_frame.append(m_entry);
    ++m_count;
    if (m_count == kMaxEntries)
        flush();
    return true;
}

bool IOTRealTimeBatch::flush()
{
    if (m_count == 0)
        return false;
    char count[2];
    qToLittleEndian<quint16>(quint16(m_count), count);
    m_payload.truncate(0);
    m_payload.append(count, 2);
    m_payload.append(m_frame);
    m_send(m_payload);
    m_frame.truncate(0);
    m_count = 0;
    ++m_sent;
    return true;
}

int IOTRealTimeBatch::takeSentFrames()
{
    const int sent = m_sent;
    m_sent = 0;
    return sent;
}

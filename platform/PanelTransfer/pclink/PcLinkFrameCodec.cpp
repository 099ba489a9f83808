/*
 * Builds frames and takes them back out of a byte stream. Bytes go in through append() in pieces
 * of any size, and the caller repeats next() until it returns NeedMore, since one piece may
 * complete several frames. An error sticks: next() keeps returning it until reset() clears the
 * buffer.
 */
#include "PcLinkFrameCodec.h"

#include <QtCore/QtEndian>

#include <zlib.h>

namespace {

quint32 crcOf(const char *data, int length)
{
    return quint32(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), uInt(length)));
}

} // namespace

QByteArray PcLinkFrameCodec::encode(quint8 type, const QByteArray &payload, quint8 flags)
{
    if (payload.size() > kMaxPayloadBytes)
        return QByteArray();
    QByteArray frame;
    frame.reserve(kHeaderBytes + payload.size() + kTrailerBytes);
    frame.append("VP", 2);
    frame.append(char(type));
    frame.append(char(flags));
    char word[4];
    qToLittleEndian<quint32>(quint32(payload.size()), word);
    frame.append(word, 4);
    frame.append(payload);
    qToLittleEndian<quint32>(crcOf(frame.constData(), frame.size()), word);
    frame.append(word, 4);
    return frame;
}

void PcLinkFrameCodec::append(const char *data, int length)
{
    // Consumed bytes are dropped once they make up most of the buffer, so a
    // long transfer keeps one buffer of about a frame.
    if (m_offset > 0 && m_offset >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(data, length);
}

PcLinkFrameCodec::Status PcLinkFrameCodec::next(Frame *frame)
{
    if (!m_error.isEmpty())
        return Error;
    const int available = m_buffer.size() - m_offset;
    const char *p = m_buffer.constData() + m_offset;
    // Each start byte is checked as soon as it is there, so a stream out of step fails without
    // waiting for a whole header.
    if (available >= 1 && p[0] != 'V')
        return fail(QStringLiteral("frame does not start with \"VP\""));
    if (available >= 2 && p[1] != 'P')
        return fail(QStringLiteral("frame does not start with \"VP\""));
    if (available < kHeaderBytes)
        return NeedMore;
    const quint32 length = qFromLittleEndian<quint32>(p + 4);
    // Compared as unsigned before the cast: 0xFFFFFFFF would become -1 as an int and pass for a
    // short frame.
    if (length > quint32(kMaxPayloadBytes))
        return fail(QStringLiteral("frame of %1 payload bytes exceeds %2").arg(length).arg(kMaxPayloadBytes));
    // An empty payload gives 8 + 0 + 4 = 12 bytes, the smallest frame.
    const int whole = kHeaderBytes + int(length) + kTrailerBytes;
    if (available < whole)
        return NeedMore;
    const quint32 crc = qFromLittleEndian<quint32>(p + kHeaderBytes + int(length));
    if (crc != crcOf(p, kHeaderBytes + int(length)))
        return fail(QStringLiteral("frame CRC mismatch"));
    frame->type = quint8(p[2]);
    frame->flags = quint8(p[3]);
    // A deep copy, so the caller's frame outlasts later changes to m_buffer.
    frame->payload = QByteArray(p + kHeaderBytes, int(length));
    m_offset += whole;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return Whole;
}

void PcLinkFrameCodec::reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_error.clear();
}

PcLinkFrameCodec::Status PcLinkFrameCodec::fail(const QString &text)
{
    m_error = text;
    return Error;
}

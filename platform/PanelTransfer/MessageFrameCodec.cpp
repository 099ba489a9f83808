/*
 * Builds length-prefixed frames from name and payload pairs, and cuts a received byte stream back
 * into them. Incoming bytes collect in one buffer, read at an offset that moves only past a whole,
 * decoded frame, so a partial one waits for more bytes. A frame error sticks: nothing more is
 * decoded until reset.
 */
#include "MessageFrameCodec.h"

#include "StreamVersion.h"

#include <QtCore/QDataStream>
#include <QtCore/QtEndian>

QByteArray MessageFrameCodec::encode(const QString &name, const QByteArray &payload)
{
    QByteArray frame(kHeaderBytes, '\0');
    {
        // Append puts the body behind the four header bytes; without it, writing would start at
        // byte 0.
        QDataStream out(&frame, QIODevice::WriteOnly | QIODevice::Append);
        setProjectStreamVersion(out);
        out << name << payload;
    }
    const quint32 body = quint32(frame.size() - kHeaderBytes);
    if (body > kMaxFrameBytes)
        return QByteArray();
    qToBigEndian<quint32>(body, frame.data());
    return frame;
}

bool MessageFrameCodec::deliver(const QByteArray &bytes,
                                const std::function<bool(const QString &, const QByteArray &)> &handle)
{
    append(bytes);
    QString name;
    QByteArray payload;
    for (;;) {
        const Result result = next(&name, &payload);
        if (result == NeedMore)
            return true;
        if (result == Error)
            return false;
        // A refusal is no frame error: messages behind this one stay buffered.
        if (!handle(name, payload))
            return true;
    }
}

void MessageFrameCodec::append(const QByteArray &bytes)
{
    // Drop what was consumed before the buffer grows again.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > 64 * 1024) {
        // Moving the unread rest down only past 64 KiB spares a move for each small frame.
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

MessageFrameCodec::Result MessageFrameCodec::next(QString *name, QByteArray *payload)
{
    if (!m_error.isEmpty())
        return Error;
    if (bufferedBytes() < kHeaderBytes)
        return NeedMore;
    const quint32 body = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (body > kMaxFrameBytes)
        return fail(QStringLiteral("frame of %1 bytes, more than %2").arg(body).arg(kMaxFrameBytes));
    // With 12 bytes buffered and a body of 10, 8 < 10: the offset stays, and the header is read
    // again next time.
    if (quint32(bufferedBytes() - kHeaderBytes) < body)
        return NeedMore;
    const QByteArray bytes = QByteArray::fromRawData(m_buffer.constData() + m_offset + kHeaderBytes, int(body));
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    QString decodedName;
    QByteArray decodedPayload;
    in >> decodedName >> decodedPayload;
    // Bytes left over after the payload are an error too.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return fail(QStringLiteral("undecodable frame of %1 bytes").arg(body));
    m_offset += kHeaderBytes + int(body);
    *name = decodedName;
    *payload = decodedPayload;   // read into storage of its own, not a view of the buffer
    return Message;
}

void MessageFrameCodec::reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_error.clear();
}

MessageFrameCodec::Result MessageFrameCodec::fail(const QString &text)
{
    m_error = text;
    return Error;
}

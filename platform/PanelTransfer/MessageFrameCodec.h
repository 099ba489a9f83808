#ifndef MESSAGEFRAMECODEC_H
#define MESSAGEFRAMECODEC_H

#include "PanelTransferGlobal.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

// The frames of the local channel between the supervisor and the runtime
// program, the same at both ends: a quint32 big-endian body length, then the
// body, a QDataStream (Qt 4.8 form) of the message name (QString) and its
// payload (QByteArray). A body above kMaxFrameBytes, or one that does not
// decode to exactly a name and a payload, is an error: the link it came on
// is out of step and must be closed.
class PANELTRANSFER_EXPORT MessageFrameCodec
{
public:
    static constexpr quint32 kMaxFrameBytes = 16 * 1024 * 1024;
    static constexpr int kHeaderBytes = 4;

    enum Result { NeedMore, Message, Error };

    // The whole frame; empty when the body would exceed kMaxFrameBytes.
    static QByteArray encode(const QString &name, const QByteArray &payload);

    // Decoding: bytes in as they arrive, messages out one by one.
    void append(const QByteArray &bytes);
    Result next(QString *name, QByteArray *payload);
    // Appends `bytes` and hands each whole message to `handle` for as long as
    // it returns true (the link the bytes came on is still open). False on a
    // frame error: the link must be closed.
    bool deliver(const QByteArray &bytes, const std::function<bool(const QString &, const QByteArray &)> &handle);
    QString errorString() const { return m_error; }
    // Forgets buffered bytes and the error (a new link).
    void reset();
    int bufferedBytes() const { return m_buffer.size() - m_offset; }

private:
    Result fail(const QString &text);

    QByteArray m_buffer;
    int m_offset = 0;
    QString m_error;
};

#endif

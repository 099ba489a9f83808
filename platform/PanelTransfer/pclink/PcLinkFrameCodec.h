#ifndef PCLINKFRAMECODEC_H
#define PCLINKFRAMECODEC_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The PC-tool link's frames, the same on the serial line and TCP:
//   "VP", u8 type, u8 flags, u32 LE payload length, payload, u32 LE CRC-32
// (zlib's) of everything before it. A whole frame is at most kMaxFrameBytes.
// A longer announced length, a wrong start or a wrong CRC is an error: the
// link is out of step and must be closed.
class PANELTRANSFER_EXPORT PcLinkFrameCodec
{
public:
    static constexpr int kHeaderBytes = 8;
    static constexpr int kTrailerBytes = 4;
    static constexpr int kMaxFrameBytes = 61440;
    static constexpr int kMaxPayloadBytes = kMaxFrameBytes - kHeaderBytes - kTrailerBytes;

    enum Type : quint8 {
        Hello = 0x01,
        Auth = 0x02,
        Put = 0x03,
        Data = 0x04,
        Get = 0x05,
        Fetch = 0x06,
        Clock = 0x07,
        Factory = 0x08,
        UploadSetting = 0x09,
        Stop = 0x0A,
        Start = 0x0B,
        Tunnel = 0x0C,
        End = 0x0D,
        Discover = 0x10,
        Result = 0x80,
        HelloAnswer = 0x81
    };

    struct Frame {
        quint8 type = 0;
        quint8 flags = 0;
        QByteArray payload;
    };

    enum Status { NeedMore, Whole, Error };

    // The whole frame; empty when the payload is too long.
    static QByteArray encode(quint8 type, const QByteArray &payload, quint8 flags = 0);

    void append(const char *data, int length);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    Status next(Frame *frame);
    QString errorString() const { return m_error; }
    void reset();

private:
    Status fail(const QString &text);

    QByteArray m_buffer;
    int m_offset = 0;
    QString m_error;
};

#endif

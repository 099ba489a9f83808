#ifndef IOTFRAMECODEC_H
#define IOTFRAMECODEC_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>

// The IoT module link's frames, one per UDP datagram, little-endian:
//   "VI", u8 version (1), u8 flags, u16 sequence, u16 command, u16 length,
//   payload (length bytes), u32 CRC-32 (zlib's) of everything before it.
// Flags: bit 0 a request (a frame its sender starts), bit 1 real-time data.
// A datagram is at most kMaxFrameBytes (the largest UDP payload over IPv4).
class PANELTRANSFER_EXPORT IOTFrameCodec
{
public:
    static constexpr int kHeaderBytes = 10;
    static constexpr int kTrailerBytes = 4;
    static constexpr int kMaxFrameBytes = 65507;
    static constexpr int kMaxPayloadBytes = kMaxFrameBytes - kHeaderBytes - kTrailerBytes;
    static constexpr quint8 kVersion = 1;
    static constexpr quint8 kRequestFlag = 0x01;
    static constexpr quint8 kDataFlag = 0x02;

    enum Status { Ok, Short, BadStart, BadVersion, BadLength, BadCrc, TooLong };

    struct Header {
        quint8 flags = 0;
        quint16 sequence = 0;
        quint16 command = 0;
        quint16 length = 0;
    };

    // Writes the whole frame into `out` (its capacity is kept, so a reused
    // buffer costs no allocation); false, `out` empty, when the payload is
    // longer than kMaxPayloadBytes.
    static bool encode(quint8 flags, quint16 sequence, quint16 command, const char *payload, int length,
                       QByteArray *out);
    static QByteArray encode(quint8 flags, quint16 sequence, quint16 command, const QByteArray &payload);

    // Checks one datagram. On Ok `header` holds its fields and the payload is
    // data + kHeaderBytes, header.length bytes. Anything else is a frame to
    // drop: the datagram is not exactly one whole, intact frame.
    static Status decode(const char *data, int size, Header *header);
    static const char *statusText(Status status);
};

#endif

/*
 * Packs a payload and its header fields into one checksummed datagram and takes such a datagram
 * apart again. encode() and decode() share the layout and frameCrc(), so a change to one side must
 * be made to the other as well. No state is kept between calls.
 */
#include "IOTFrameCodec.h"

#include <QtCore/QtEndian>

#include <cstring>

#include <zlib.h>

namespace {

quint32 frameCrc(const char *data, int size)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(data), uInt(size)));
}

} // namespace

bool IOTFrameCodec::encode(quint8 flags, quint16 sequence, quint16 command, const char *payload, int length,
                           QByteArray *out)
{
    out->resize(0);
    if (length < 0 || length > kMaxPayloadBytes)
        return false;
    out->resize(kHeaderBytes + length + kTrailerBytes);
    char *frame = out->data();
    frame[0] = 'V';
    frame[1] = 'I';
    frame[2] = char(kVersion);
    frame[3] = char(flags);
    qToLittleEndian<quint16>(sequence, frame + 4);
    qToLittleEndian<quint16>(command, frame + 6);
    qToLittleEndian<quint16>(quint16(length), frame + 8);
    if (length > 0)
        std::memcpy(frame + kHeaderBytes, payload, size_t(length));
    // Done last, since the CRC covers the finished header and payload; an empty payload gives a
    // frame of 14 bytes.
    qToLittleEndian<quint32>(frameCrc(frame, kHeaderBytes + length), frame + kHeaderBytes + length);
    return true;
}

QByteArray IOTFrameCodec::encode(quint8 flags, quint16 sequence, quint16 command, const QByteArray &payload)
{
    QByteArray frame;
    // The result is not looked at: a payload that is too long shows as an empty array.
    encode(flags, sequence, command, payload.constData(), payload.size(), &frame);
    return frame;
}

IOTFrameCodec::Status IOTFrameCodec::decode(const char *data, int size, Header *header)
{
    if (size > kMaxFrameBytes)
        return TooLong;
    // Guards the fixed-offset header reads below.
    if (size < kHeaderBytes + kTrailerBytes)
        return Short;
    if (data[0] != 'V' || data[1] != 'I')
        return BadStart;
    if (quint8(data[2]) != kVersion)
        return BadVersion;
    const quint16 length = qFromLittleEndian<quint16>(data + 8);
    // An exact match is needed: length 6 goes with a 20-byte datagram. This also keeps the CRC
    // read below inside the data.
    if (kHeaderBytes + int(length) + kTrailerBytes != size)
        return BadLength;
    if (qFromLittleEndian<quint32>(data + kHeaderBytes + length) != frameCrc(data, kHeaderBytes + length))
        return BadCrc;
    // Filled only after the tests above have passed; on any other status the caller's header is
    // untouched.
    header->flags = quint8(data[3]);
    header->sequence = qFromLittleEndian<quint16>(data + 4);
    header->command = qFromLittleEndian<quint16>(data + 6);
    header->length = length;
    return Ok;
}

const char *IOTFrameCodec::statusText(Status status)
{
    switch (status) {
    case Ok: return "whole frame";
    case Short: return "shorter than a frame";
    case BadStart: return "no \"VI\" at its start";
    case BadVersion: return "another version";
    case BadLength: return "its length does not match the datagram";
    case BadCrc: return "CRC mismatch";
    case TooLong: return "longer than a datagram may be";
    }
    return "unknown";
}

#ifndef FRAMEBYTES_H
#define FRAMEBYTES_H

#include "AbstractCmd.h"

#include <QByteArray>

// Bytes written as spaced hex ("11 03 0064"), as the tests' frames read.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// An RTU frame: `frame` and its CRC-16, low byte first, computed here
// independently of the code under test.
inline QByteArray withCrc(QByteArray frame)
{
    quint16 crc = 0xFFFF;
    for (const char c : qAsConst(frame)) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

inline QByteArray withCrc(const char *text)
{
    return withCrc(hex(text));
}

// An ASCII frame as a slave writes it: a colon, the bytes and their LRC in
// upper-case hex digits, CR LF.
inline QByteArray asText(const QByteArray &binary)
{
    quint8 sum = 0;
    for (const char c : binary)
        sum = quint8(sum + quint8(c));
    return ":" + (binary + char(quint8(-sum))).toHex().toUpper() + "\r\n";
}

inline QByteArray asText(const char *text)
{
    return asText(hex(text));
}

// The request a planned frame carries.
inline QByteArray frameBytes(const UDRuntime::AbstractCmd *cmd)
{
    return QByteArray(reinterpret_cast<const char *>(cmd->sendData()), cmd->sendDataSize());
}

#endif

#ifndef FRAMEBYTES_H
#define FRAMEBYTES_H

#include "AbstractCmd.h"

#include <QByteArray>

// Bytes written as spaced hex ("11 03 0064"), as the tests' frames read.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The request a planned frame carries.
inline QByteArray frameBytes(const UDRuntime::AbstractCmd *cmd)
{
    return QByteArray(reinterpret_cast<const char *>(cmd->sendData()), cmd->sendDataSize());
}

#endif

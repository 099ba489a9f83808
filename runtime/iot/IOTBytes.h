#ifndef IOTBYTES_H
#define IOTBYTES_H

#include <QByteArray>
#include <QtEndian>

// The module's frames carry their numbers little-endian.
template <typename T>
void appendLittleEndian(QByteArray *out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out->append(bytes, int(sizeof(T)));
}

#endif

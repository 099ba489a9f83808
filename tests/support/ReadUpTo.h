#ifndef READUPTO_H
#define READUPTO_H

#include <QByteArray>

// Reads from a port (anything with read(char *, int)) until `expected`
// bytes came or a read returns nothing or an error; what came.
template <typename Port>
QByteArray readUpTo(Port &port, int expected)
{
    QByteArray got;
    char buffer[64];
    while (got.size() < expected) {
        const int n = port.read(buffer, int(sizeof buffer));
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

#endif

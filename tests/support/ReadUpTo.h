#ifndef READUPTO_H
#define READUPTO_H

#include <QByteArray>
#include <QDeadlineTimer>

// Reads from a port (anything with read(char *, int)) until `expected`
// bytes came, a read fails or `limitMs` passed; what came. An empty read is
// the port's own time-out, not the end: on a busy machine the peer (socat,
// a test server) can take longer than one port time-out to pass the bytes on.
template <typename Port>
QByteArray readUpTo(Port &port, int expected, int limitMs = 10000)
{
    QByteArray got;
    char buffer[64];
    const QDeadlineTimer deadline(limitMs);
    while (got.size() < expected) {
        const int n = port.read(buffer, int(sizeof buffer));
        if (n < 0 || (n == 0 && deadline.hasExpired()))
            break;
        got.append(buffer, n);
    }
    return got;
}

#endif

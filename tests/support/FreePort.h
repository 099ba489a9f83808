#ifndef FREEPORT_H
#define FREEPORT_H

#include <QHostAddress>
#include <QTcpServer>

// A loopback TCP port nobody listens on right now, for a peer or a program
// the caller starts itself (another run may take it meanwhile; rare enough
// on loopback). Only for targets that link Qt5::Network.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

#endif

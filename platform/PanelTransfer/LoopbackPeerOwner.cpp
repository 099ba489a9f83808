#include "LoopbackPeerOwner.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpSocket>

#include <cstring>

#include <unistd.h>

namespace {

bool sameAddress(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// Columns: sl local remote st queues timer retransmits uid timeout inode ...
bool findInTable(const QString &path, const QHostAddress &peer, quint16 peerPort, const QHostAddress &local,
                 quint16 localPort, uint *uid)
{
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    table.readLine();   // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 8)
            continue;
        QHostAddress own;
        QHostAddress remote;
        quint16 ownPort = 0;
        quint16 remotePort = 0;
        if (!LoopbackPeerOwner::parseEndpoint(fields.at(1), &own, &ownPort)
            || !LoopbackPeerOwner::parseEndpoint(fields.at(2), &remote, &remotePort))
            continue;
        if (ownPort != peerPort || remotePort != localPort || !sameAddress(own, peer) || !sameAddress(remote, local))
            continue;
        bool ok = false;
        const uint owner = fields.at(7).toUInt(&ok);
        if (!ok)
            continue;
        *uid = owner;
        return true;
    }
    return false;
}

} // namespace

bool LoopbackPeerOwner::parseEndpoint(const QByteArray &text, QHostAddress *address, quint16 *port)
{
    const int colon = text.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = text.left(colon);
    bool ok = false;
    const uint portValue = text.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || portValue > 0xFFFF)
        return false;
    // The kernel prints each 32-bit word of the address as it lies in memory,
    // read as a host-order number.
    if (host.size() == 8) {
        const quint32 word = host.toUInt(&ok, 16);
        if (!ok)
            return false;
        uchar bytes[4];
        std::memcpy(bytes, &word, sizeof bytes);
        *address = QHostAddress(qFromBigEndian<quint32>(bytes));
    } else if (host.size() == 32) {
        Q_IPV6ADDR bytes;
        for (int i = 0; i < 4; ++i) {
            const quint32 word = host.mid(8 * i, 8).toUInt(&ok, 16);
            if (!ok)
                return false;
            std::memcpy(bytes.c + 4 * i, &word, sizeof word);
        }
        *address = QHostAddress(bytes);
    } else {
        return false;
    }
    *port = quint16(portValue);
    return true;
}

bool LoopbackPeerOwner::ownerOf(const QHostAddress &peer, quint16 peerPort, const QHostAddress &local,
                                quint16 localPort, uint *uid, const QString &procNet)
{
    for (const char *table : { "/tcp", "/tcp6" }) {
        if (findInTable(procNet + QLatin1String(table), peer, peerPort, local, localPort, uid))
            return true;
    }
    return false;
}

bool LoopbackPeerOwner::ownerOf(const QTcpSocket &socket, uint *uid)
{
    return ownerOf(socket.peerAddress(), socket.peerPort(), socket.localAddress(), socket.localPort(), uid);
}

bool LoopbackPeerOwner::isOwnUser(const QTcpSocket &socket)
{
    uint uid = 0;
    return socket.peerAddress().isLoopback() && ownerOf(socket, &uid) && uid == uint(geteuid());
}

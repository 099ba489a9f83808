#ifndef LOOPBACKPEEROWNER_H
#define LOOPBACKPEEROWNER_H

#include "PanelTransferGlobal.h"

#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtNetwork/QHostAddress>

class QTcpSocket;

// Who owns the other end of a TCP connection made on this machine: the
// kernel's socket table (/proc/net/tcp and tcp6, in this process's network
// namespace) holds the peer's own socket, local and remote swapped, with the
// user id that made it. A peer not found there (gone already, or on another
// machine), or one no process holds any more (closed: TIME_WAIT or orphaned,
// shown with uid 0), has no owner.
class PANELTRANSFER_EXPORT LoopbackPeerOwner
{
public:
    // The user id of the socket at `peer`:`peerPort` connected to
    // `local`:`localPort`; false when no such socket is in the table.
    static bool ownerOf(const QHostAddress &peer, quint16 peerPort, const QHostAddress &local, quint16 localPort,
                        uint *uid, const QString &procNet = QStringLiteral("/proc/net"));
    // The same asked of the kernel for that one socket (sock_diag); false also
    // where the kernel cannot answer.
    static bool askKernel(const QHostAddress &peer, quint16 peerPort, const QHostAddress &local, quint16 localPort,
                          uint *uid);
    // The kernel's answer, else the table's.
    static bool ownerOf(const QTcpSocket &socket, uint *uid);
    // Whether the peer of `socket` runs as this process's effective user.
    static bool isOwnUser(const QTcpSocket &socket);

    // The user ids of the UDP sockets bound to `port` on `address` or on a
    // wildcard address (/proc/net/udp and udp6): every socket a datagram from
    // `address`:`port` may have been sent by. Sockets no process holds (inode
    // 0) are left out; empty when there is none.
    static QVector<uint> udpPortOwners(const QHostAddress &address, quint16 port,
                                       const QString &procNet = QStringLiteral("/proc/net"));
    // The same sockets asked of the kernel (sock_diag); false where it cannot
    // answer.
    static bool askKernelUdp(const QHostAddress &address, quint16 port, QVector<uint> *owners);
    // The kernel's answer, else the table's: the table costs the kernel a
    // walk of its whole socket hash per read, too slow for every datagram.
    static QVector<uint> udpSocketOwners(const QHostAddress &address, quint16 port);

    // The user id of the one UDP socket the kernel hands a datagram from
    // `from`:`fromPort` to `to`:`toPort` (IPv4, host order): its own choice
    // among the sockets bound there, asked by a hash probe (sock_diag), where
    // the lists above walk every socket of the machine. False when no socket
    // takes it or the kernel cannot say.
    static bool udpReceiverOwner(quint32 from, quint16 fromPort, quint32 to, quint16 toPort, uint *uid);

    // One address of the table ("0100007F:1F90", or 32 hex digits for IPv6).
    static bool parseEndpoint(const QByteArray &text, QHostAddress *address, quint16 *port);
};

#endif

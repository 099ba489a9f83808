#include "LoopbackPeerOwner.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpSocket>

#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

bool sameAddress(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// Columns: sl local remote st queues timer retransmits uid timeout inode ...
// A line of inode 0 is a socket no process holds any more (a closed peer's
// TIME_WAIT or orphaned end): its uid column is 0 there, which is no owner.
bool findInTable(const QString &path, const QHostAddress &peer, quint16 peerPort, const QHostAddress &local,
                 quint16 localPort, uint *uid)
{
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    table.readLine();   // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 10)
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
        bool inodeOk = false;
        const qulonglong inode = fields.at(9).toULongLong(&inodeOk);
        if (!ok || !inodeOk || inode == 0)
            continue;
        *uid = owner;
        return true;
    }
    return false;
}

bool putAddress(const QHostAddress &address, int family, __be32 *words)
{
    if (family == AF_INET) {
        bool ok = false;
        const quint32 v4 = address.toIPv4Address(&ok);
        if (!ok)
            return false;
        words[0] = htonl(v4);
        return true;
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    std::memcpy(words, v6.c, sizeof v6.c);
    return true;
}

// Asks the kernel for the one socket with these four addresses (sock_diag,
// no dump): the table read below walks every socket of the machine and costs
// more with each one, TIME_WAIT ones included.
bool askKernelFor(int family, const QHostAddress &peer, quint16 peerPort, const QHostAddress &local,
                  quint16 localPort, uint *uid)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(peerPort);
    message.request.id.idiag_dport = htons(localPort);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!putAddress(peer, family, message.request.id.idiag_src) || !putAddress(local, family, message.request.id.idiag_dst))
        return false;

    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return false;
    const timeval wait { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    bool found = false;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        == ssize_t(sizeof message)) {
        alignas(nlmsghdr) char answer[1024];
        const ssize_t size = ::recv(fd, answer, sizeof answer, 0);
        const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
        if (size >= ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg))) && NLMSG_OK(header, size)
            && header->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            const auto *diag = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            // A closed peer's end (TIME_WAIT, orphaned) is reported with uid 0
            // and no inode: that is no owner, least of all root.
            if (diag->idiag_inode != 0) {
                *uid = diag->idiag_uid;
                found = true;
            }
        }
    }
    ::close(fd);
    return found;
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

QVector<uint> LoopbackPeerOwner::udpPortOwners(const QHostAddress &address, quint16 port, const QString &procNet)
{
    QVector<uint> owners;
    for (const char *name : { "/udp", "/udp6" }) {
        QFile table(procNet + QLatin1String(name));
        if (!table.open(QIODevice::ReadOnly))
            continue;
        table.readLine();   // the heading
        while (!table.atEnd()) {
            const QList<QByteArray> fields = table.readLine().simplified().split(' ');
            if (fields.size() < 10)
                continue;
            QHostAddress own;
            quint16 ownPort = 0;
            if (!parseEndpoint(fields.at(1), &own, &ownPort) || ownPort != port)
                continue;
            const bool wildcard = own == QHostAddress::AnyIPv4 || own == QHostAddress::AnyIPv6;
            if (!wildcard && !sameAddress(own, address))
                continue;
            bool ok = false;
            const uint uid = fields.at(7).toUInt(&ok);
            bool inodeOk = false;
            const qulonglong inode = fields.at(9).toULongLong(&inodeOk);
            if (ok && inodeOk && inode != 0)
                owners.append(uid);
        }
    }
    return owners;
}

bool LoopbackPeerOwner::askKernel(const QHostAddress &peer, quint16 peerPort, const QHostAddress &local,
                                  quint16 localPort, uint *uid)
{
    for (const int family : { AF_INET, AF_INET6 }) {
        if (askKernelFor(family, peer, peerPort, local, localPort, uid))
            return true;
    }
    return false;
}

bool LoopbackPeerOwner::ownerOf(const QTcpSocket &socket, uint *uid)
{
    const QHostAddress peer = socket.peerAddress();
    const QHostAddress local = socket.localAddress();
    if (askKernel(peer, socket.peerPort(), local, socket.localPort(), uid))
        return true;
    // Kernels without sock_diag: the table, as before.
    return ownerOf(peer, socket.peerPort(), local, socket.localPort(), uid);
}

bool LoopbackPeerOwner::isOwnUser(const QTcpSocket &socket)
{
    uint uid = 0;
    return socket.peerAddress().isLoopback() && ownerOf(socket, &uid) && uid == uint(geteuid());
}

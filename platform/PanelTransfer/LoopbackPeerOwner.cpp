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

// A sock_diag request: header filled, every state asked for, no cookie.
struct DiagRequest
{
    nlmsghdr header;
    inet_diag_req_v2 request;
};

DiagRequest diagRequest(int family, int protocol, quint16 flags, quint32 sequence = 0)
{
    DiagRequest message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = quint16(NLM_F_REQUEST | flags);
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = quint8(protocol);
    message.request.idiag_states = ~0u;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return message;
}

// Asks the kernel for the one socket with these four addresses (sock_diag,
// no dump): the table read below walks every socket of the machine and costs
// more with each one, TIME_WAIT ones included.
bool askKernelFor(int family, const QHostAddress &peer, quint16 peerPort, const QHostAddress &local,
                  quint16 localPort, uint *uid)
{
    DiagRequest message = diagRequest(family, IPPROTO_TCP, 0);
    message.request.id.idiag_sport = htons(peerPort);
    message.request.id.idiag_dport = htons(localPort);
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

// The local address of a sock_diag record of `family`.
QHostAddress localAddressOf(int family, const inet_diag_msg &diag)
{
    if (family == AF_INET)
        return QHostAddress(ntohl(diag.id.idiag_src[0]));
    Q_IPV6ADDR bytes;
    std::memcpy(bytes.c, diag.id.idiag_src, sizeof bytes.c);
    return QHostAddress(bytes);
}

// A netlink socket for the kernel's socket lists, kept by the thread that asks
// (the IoT link's receiving thread asks for every datagram): making one costs
// about half a query. Closed when the thread ends, and after any query that
// did not end cleanly, so that no late answer is read as the next one's.
class DiagSocket
{
public:
    ~DiagSocket() { reset(); }
    int get()
    {
        if (m_fd < 0) {
            m_fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
            const timeval wait { 1, 0 };
            if (m_fd >= 0)
                ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        }
        return m_fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    quint32 nextSequence() { return ++m_sequence; }

private:
    int m_fd = -1;
    quint32 m_sequence = 0;
};

thread_local DiagSocket t_diagSocket;

// Sends `message` on the kept socket: the socket, or -1 (the socket dropped)
// when it did not go.
int sendOnKeptSocket(const DiagRequest &message)
{
    const int fd = t_diagSocket.get();
    if (fd < 0)
        return -1;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel)
        != ssize_t(sizeof message)) {
        t_diagSocket.reset();
        return -1;
    }
    return fd;
}

// Every UDP socket of `family` bound to `port` on `address` or on a wildcard,
// from the kernel's list of them (sock_diag dump): the same sockets as the
// table's, without the table's text, which the kernel makes by walking its
// whole socket hash once per read (twice a file at the least).
bool askKernelUdpFor(int family, const QHostAddress &address, quint16 port, QVector<uint> *owners)
{
    const DiagRequest message = diagRequest(family, IPPROTO_UDP, NLM_F_DUMP, t_diagSocket.nextSequence());
    const int fd = sendOnKeptSocket(message);
    if (fd < 0)
        return false;
    // The kernel fills a dump's datagram up to what the reader took before,
    // 32 KiB at most: a buffer of that size never cuts one.
    alignas(nlmsghdr) char answer[32768];
    // Done: the list's end came; an error, a record of another kind or
    // query, a cut datagram or no answer in time leave it unknown.
    enum { Reading, Done, Unknown } state = Reading;
    while (state == Reading) {
        const ssize_t received = ::recv(fd, answer, sizeof answer, MSG_TRUNC);
        ssize_t left = received;
        if (received <= 0 || received > ssize_t(sizeof answer))
            state = Unknown;
        for (auto *header = reinterpret_cast<const nlmsghdr *>(answer); state == Reading && NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_seq != message.header.nlmsg_seq) {
                state = Unknown;
            } else if (header->nlmsg_type == NLMSG_DONE) {
                state = Done;
            } else if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY
                       || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                state = Unknown;
            } else {
                const auto *diag = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
                if (ntohs(diag->id.idiag_sport) != port || diag->idiag_inode == 0)
                    continue;
                const QHostAddress own = localAddressOf(family, *diag);
                const bool wildcard = own == QHostAddress::AnyIPv4 || own == QHostAddress::AnyIPv6;
                if (wildcard || sameAddress(own, address))
                    owners->append(diag->idiag_uid);
            }
        }
    }
    if (state != Done)
        t_diagSocket.reset();
    return state == Done;
}

// The answer to one exact query on the kept socket: the record, or false for
// an error (none found), another query's answer or no answer in time.
bool readDiagRecord(int fd, quint32 sequence, inet_diag_msg *record)
{
    alignas(nlmsghdr) char answer[1024];
    const ssize_t received = ::recv(fd, answer, sizeof answer, MSG_TRUNC);
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    if (received <= 0 || received > ssize_t(sizeof answer) || !NLMSG_OK(header, received)
        || header->nlmsg_seq != sequence) {
        t_diagSocket.reset();
        return false;
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return false;
    std::memcpy(record, NLMSG_DATA(header), sizeof *record);
    return true;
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

bool LoopbackPeerOwner::askKernelUdp(const QHostAddress &address, quint16 port, QVector<uint> *owners)
{
    QVector<uint> found;
    for (const int family : { AF_INET, AF_INET6 }) {
        if (!askKernelUdpFor(family, address, port, &found))
            return false;
    }
    *owners = found;
    return true;
}

QVector<uint> LoopbackPeerOwner::udpSocketOwners(const QHostAddress &address, quint16 port)
{
    QVector<uint> owners;
    if (askKernelUdp(address, port, &owners))
        return owners;
    // Kernels without sock_diag for UDP: the table.
    return udpPortOwners(address, port);
}

bool LoopbackPeerOwner::udpReceiverOwner(quint32 from, quint16 fromPort, quint32 to, quint16 toPort, uint *uid)
{
    DiagRequest message = diagRequest(AF_INET, IPPROTO_UDP, 0, t_diagSocket.nextSequence());
    // The kernel looks the socket up as it would for a datagram from "src" to
    // "dst", as it does on receiving one.
    message.request.id.idiag_src[0] = htonl(from);
    message.request.id.idiag_sport = htons(fromPort);
    message.request.id.idiag_dst[0] = htonl(to);
    message.request.id.idiag_dport = htons(toPort);
    const int fd = sendOnKeptSocket(message);
    if (fd < 0)
        return false;
    inet_diag_msg record {};
    if (!readDiagRecord(fd, message.header.nlmsg_seq, &record) || record.idiag_inode == 0
        || ntohs(record.id.idiag_sport) != toPort)
        return false;
    *uid = record.idiag_uid;
    return true;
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

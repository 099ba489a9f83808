/*
 * Serves several Modbus TCP masters from a single loop. serve() polls the listening socket
 * together with the connected clients, readClient() appends incoming bytes to that client's own
 * buffer, and handleFrames() cuts complete requests out of it for the core to answer. One
 * libmodbus context, made in prepare() and freed in finish(), is lent the socket of whichever
 * client is being answered. In m_clients an fd below 0 marks a free slot, and fill counts the
 * bytes not handled yet.
 */
#include "ServerModBusTcp.h"

#include "NetServerDriver.h"
#include "PanelDebug.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int IdlePollMs = 100;
constexpr int HeaderLength = 7;

int word(const quint8 *p)
{
    return (p[0] << 8) | p[1];
}

} // namespace

ServerModBusTcp::ServerModBusTcp(RegisterMemory &memory)
    : m_core(memory)
{
}

ServerModBusTcp::~ServerModBusTcp()
{
    // The loop uses the clients and the context, so it has to end before these members are
    // destroyed.
    stop();
}

void ServerModBusTcp::setDriver(NetServerDriver *driver)
{
    if (!isStarted())
        m_driver = driver;
}

unsigned short ServerModBusTcp::localPort() const
{
    return m_driver ? m_driver->localPort() : 0;
}

void ServerModBusTcp::setIdleLimitMs(int ms)
{
    if (!isStarted())
        m_idleLimitMs = ms > 0 ? ms : DefaultIdleLimitMs;
}

int ServerModBusTcp::clientLimit() const
{
    // Needs a driver to be set. The result stays within 1 to 16: a driver number of 0 gives 1, and
    // 40 gives 16. The lower bound guarantees slotForNewClient() at least one slot to look at.
    return qBound(1, m_driver->maxClients(), int(MaxClients));
}

bool ServerModBusTcp::prepare()
{
    if (!m_driver || m_driver->protocol() != NetGlobal::TCP || !m_driver->open())
        return false;
    // The context only builds the answers; sockets are handed to it per client.
    m_ctx = modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT);
    if (!m_ctx) {
        // The driver is already listening here, so a failed start has to close it again.
        m_driver->close();
        return false;
    }
    return true;
}

void ServerModBusTcp::finish()
{
    for (Client &c : m_clients)
        closeClient(c);
    if (m_ctx) {
        modbus_set_socket(m_ctx, -1);
        modbus_free(m_ctx);
        m_ctx = nullptr;
    }
    m_driver->close();
}

void ServerModBusTcp::serve()
{
    pollfd fds[MaxClients + 1];
    // Runs parallel to fds: owners[i] is the client behind fds[i]. Index 0 belongs to the
    // listening socket and has no owner, so the client loop starts at 1.
    Client *owners[MaxClients + 1];
    while (!stopRequested()) {
        int n = 0;
        fds[n++] = pollfd{ m_driver->fd(), POLLIN, 0 };
        for (Client &c : m_clients) {
            if (c.fd >= 0) {
                owners[n] = &c;
                fds[n++] = pollfd{ c.fd, POLLIN, 0 };
            }
        }
        // The 100 ms limit also bounds how long a stop request or an expired partial request goes
        // unnoticed on a quiet network.
        if (::poll(fds, nfds_t(n), IdlePollMs) <= 0) {
            dropStalledClients();
            continue;
        }
        // Clients are read before a new one is accepted, because acceptClient() may close a
        // connection and reuse its slot. In the other order, owners[i] could hold the new socket
        // while the events still belong to the old one.
        for (int i = 1; i < n; ++i) {
            // Error and hang-up events go the same way as data: recv() then reports the end or the
            // error, and the slot is freed.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
                readClient(*owners[i]);
        }
        if (fds[0].revents & POLLIN)
            acceptClient();
        dropStalledClients();
    }
}

void ServerModBusTcp::dropStalledClients()
{
    const auto now = std::chrono::steady_clock::now();
    for (Client &c : m_clients) {
        // An idle client with an empty buffer is left alone here; the limit applies to a request
        // that has begun but is not complete.
        if (c.fd >= 0 && c.fill > 0 && now - c.frameStart > std::chrono::milliseconds(PartialFrameMs))
            closeClient(c);
    }
}

void ServerModBusTcp::acceptClient()
{
    sockaddr_in peer = {};
    socklen_t peerLength = sizeof peer;
    const int fd = ::accept4(m_driver->fd(), reinterpret_cast<sockaddr *>(&peer), &peerLength,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Checked before a slot is sought, so that a master not on the list cannot push out a
    // connected one. The address is passed in host byte order.
    if (!m_allowedMasters.allows(ntohl(peer.sin_addr.s_addr))) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        PANEL_WARNING << "Modbus TCP slave: master" << text << "is not an allowed master, closed";
        ::close(fd);
        return;
    }
    Client *slot = slotForNewClient();
    if (!slot) {
        ::close(fd);   // every slot serves a master that keeps polling
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // A master that reboots or loses its cable never closes its connection:
    // probing finds it, so its slot does not stay taken for good.
    const int idle = KeepAliveIdleS;
    // With 30 s of silence and then 3 probes 10 s apart, a vanished master is found after about 60
    // s.
    const int interval = KeepAliveIntervalS;
    const int probes = KeepAliveProbes;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof(probes));
    slot->fd = fd;
    slot->fill = 0;
    // Counting from the accept gives a new connection the full idle limit to make its first
    // request.
    slot->lastRequest = std::chrono::steady_clock::now();
}

ServerModBusTcp::Client *ServerModBusTcp::slotForNewClient()
{
    Client *idlest = nullptr;
    for (int i = 0; i < clientLimit(); ++i) {
        Client &c = m_clients[size_t(i)];
        if (c.fd < 0)
            return &c;
        if (!idlest || c.lastRequest < idlest->lastRequest)
            idlest = &c;
    }
    // Reached when no slot within the limit is free, so idlest is set. With a limit of 3000 ms, a
    // longest idle time of 2900 ms refuses the newcomer, while 3500 ms gives it the slot.
    const auto idleFor = std::chrono::steady_clock::now() - idlest->lastRequest;
    if (idleFor < std::chrono::milliseconds(m_idleLimitMs))
        return nullptr;
    PANEL_WARNING << "Modbus TCP slave: all" << clientLimit() << "connections in use; the one without a request for"
                  << std::chrono::duration_cast<std::chrono::seconds>(idleFor).count()
                  << "s is closed for a new master";
    closeClient(*idlest);
    return idlest;
}

void ServerModBusTcp::readClient(Client &client)
{
    // The space left is never 0: a full buffer of 260 bytes holds at least one complete request,
    // which handleFrames() has already removed. A size of 0 would make recv() return 0 and be
    // taken for a closed connection.
    const ssize_t n = ::recv(client.fd, client.buffer + client.fill, size_t(MaxFrame - client.fill), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closeClient(client);
        return;
    }
    if (n < 0)
        return;
    // Set at the first byte and not renewed by later pieces, so a request arriving in a trickle
    // still runs into the time limit.
    if (client.fill == 0)
        client.frameStart = std::chrono::steady_clock::now();
    client.fill += int(n);
    if (!handleFrames(client))
        closeClient(client);
}

// Answers every complete request in the client's buffer; false when the
// stream is beyond repair (the connection is then closed).
bool ServerModBusTcp::handleFrames(Client &client)
{
    while (client.fill >= HeaderLength) {
        const int protocol = word(client.buffer + 2);
        const int length = word(client.buffer + 4); // unit id + PDU
        if (protocol != 0 || length < 2 || length > MaxFrame - HeaderLength + 1)
            return false;
        // The length field counts the unit id, which is also the last of the 7 header bytes. A
        // length of 6 therefore means 12 bytes in all with a PDU of 5; the largest accepted
        // length, 254, gives exactly MaxFrame.
        const int total = HeaderLength - 1 + length;
        if (client.fill < total)
            return true;
        modbus_set_socket(m_ctx, client.fd);
        const bool sent = m_core.answer(m_ctx, client.buffer, HeaderLength, length - 1, 0, false);
        // The context must not keep a descriptor that closeClient() may close and the system may
        // then hand out again.
        modbus_set_socket(m_ctx, -1);
        if (!sent)
            return false;
        client.fill -= total;
        // Bytes of a following request move to the front, and its time limit starts afresh. The
        // ranges can overlap, hence memmove().
        std::memmove(client.buffer, client.buffer + total, size_t(client.fill));
        client.frameStart = std::chrono::steady_clock::now();
        client.lastRequest = client.frameStart;
    }
    return true;
}

void ServerModBusTcp::closeClient(Client &client)
{
    if (client.fd >= 0)
        ::close(client.fd);
    client.fd = -1;
    client.fill = 0;
}

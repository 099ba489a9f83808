/*
 * Moves bytes over one TCP connection without waiting past the caller's deadline. The calls work
 * on a non-blocking socket and leave every wait to waitFor, which polls for the time left.
 * Received bytes land in m_buffer and are handed out from there; close empties it too, so no
 * leftover of an old connection is read on a new one. A failed connect closes the socket itself,
 * while a failed send or receive leaves that to the caller.
 */
#include "S7TcpTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Clamped at 0 because poll takes a negative timeout as "wait forever"; a passed deadline thus
// still gives one check without waiting.
int millisecondsLeft(S7Transport::Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<long long>(0, std::min<long long>(left.count(), 0x7FFFFFFF)));
}

} // namespace

S7TcpTransport::~S7TcpTransport()
{
    close();
}

void S7TcpTransport::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_begin = m_end = 0;
}

int S7TcpTransport::waitFor(short events, Deadline deadline) const
{
    // A signal may interrupt poll, so the time left is worked out anew on each round and the
    // deadline does not stretch.
    for (;;) {
        pollfd p{ m_fd, events, 0 };
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        // An error or hang-up on the socket also counts as ready; the caller's next socket call
        // reports the cause.
        if (ready > 0)
            return 0;
        if (ready == 0)
            return ETIMEDOUT;
        if (errno != EINTR)
            return errno;
    }
}

int S7TcpTransport::connect(const char *address, uint16_t port, Deadline deadline)
{
    close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (address == nullptr || ::inet_pton(AF_INET, address, &peer.sin_addr) != 1)
        return EINVAL;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return errno;
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int result = 0;
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        result = errno == EINPROGRESS ? waitFor(POLLOUT, deadline) : errno;
        if (result == 0) {
            // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for an
            // established connection.
            socklen_t len = sizeof result;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &result, &len) != 0)
                result = errno;
        }
    }
    if (result != 0)
        close();
    return result;
}

int S7TcpTransport::sendAll(const uint8_t *data, size_t size, Deadline deadline)
{
    if (m_fd < 0)
        return ENOTCONN;
    while (size > 0) {
        const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        if (const int waited = waitFor(POLLOUT, deadline))
            return waited;
    }
    return 0;
}

int S7TcpTransport::recvExact(uint8_t *buffer, size_t size, Deadline deadline)
{
    if (m_fd < 0)
        return ENOTCONN;
    while (size > 0) {
        if (m_begin < m_end) {
            const size_t n = std::min(size, m_end - m_begin);
            std::memcpy(buffer, m_buffer + m_begin, n);
            m_begin += n;
            buffer += n;
            size -= n;
            continue;
        }
        // Nothing buffered: the answer is on its way, so wait first and then
        // take whatever has come, as much as the buffer holds.
        if (const int waited = waitFor(POLLIN, deadline))
            return waited;
        const ssize_t n = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
        if (n > 0) {
            m_begin = 0;
            m_end = size_t(n);
            continue;
        }
        // The peer closed before size bytes had come; those already copied stay in the caller's
        // buffer.
        if (n == 0)
            return ECONNRESET;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
    }
    return 0;
}

/*
 * Carries length-prefixed frames over one TCP socket. open() connects without blocking, to bound
 * the wait, then switches the socket to blocking with time-outs. write() sends a frame, and
 * readFrame() collects the header, learns the length from it and collects the rest through fill().
 * Received bytes lie between m_begin and m_end of one buffer, and what follows a frame waits there
 * for the next read. A failed connection is closed at once, so isOpen() tells the caller whether
 * to connect again.
 */
#include "PlcTransferLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

timeval timeOf(int ms)
{
    timeval t;
    t.tv_sec = ms / 1000;
    // 1500 ms becomes 1 s and 500000 µs; the microseconds must stay below one million.
    t.tv_usec = (ms % 1000) * 1000;
    return t;
}

} // namespace

PlcTransferLink::~PlcTransferLink()
{
    close();
}

void PlcTransferLink::config(quint16 port, const QByteArray &ip, int connectMs, int readMs)
{
    m_port = port;
    m_ip = ip;
    // Zero must not reach the socket options, where it means waiting without end.
    m_connectMs = connectMs > 0 ? connectMs : 3000;
    m_readMs = readMs > 0 ? readMs : 3000;
}

bool PlcTransferLink::open()
{
    if (isOpen())
        return true;
    m_begin = 0;
    m_end = 0;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (!connectWithin() || !setSocketWaits()) {
        close();
        return false;
    }
    return true;
}

bool PlcTransferLink::connectWithin()
{
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_port);
    if (m_port == 0 || ::inet_pton(AF_INET, m_ip.constData(), &peer.sin_addr) != 1)
        return false;
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    // The deadline is set once, so a signal that interrupts poll does not start the wait afresh.
    const QDeadlineTimer deadline(m_connectMs);
    for (;;) {
        pollfd p { m_fd, POLLOUT, 0 };
        const int n = ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (n > 0)
            break;
        if (n == 0 || errno != EINTR)
            return false;
    }
    // The socket turns writable when a connect fails as well; SO_ERROR tells the two apart.
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool PlcTransferLink::setSocketWaits()
{
    // From here on the socket blocks: the waits are the socket's own
    // time-outs, so that a send or a read is one call, not a poll and a call.
    const int flags = ::fcntl(m_fd, F_GETFL);
    const int one = 1;
    const timeval readWait = timeOf(m_readMs);
    // Sending gets at least 100 ms even when the read time-out is shorter: 20 ms for reads still
    // gives 100 here.
    const timeval sendWait = timeOf(qMax(m_readMs, 100));
    return flags >= 0 && ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) == 0
        && ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0
        && ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &readWait, sizeof readWait) == 0
        && ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &sendWait, sizeof sendWait) == 0;
}

void PlcTransferLink::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_begin = 0;
    m_end = 0;
}

int PlcTransferLink::failLink()
{
    close();
    return -1;
}

int PlcTransferLink::write(const void *data, int length)
{
    if (!isOpen())
        return -1;
    const auto *bytes = static_cast<const char *>(data);
    int done = 0;
    while (done < length) {
        // A send may take part of the frame, so the loop goes on from `done`. MSG_NOSIGNAL turns a
        // broken connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(m_fd, bytes + done, size_t(length - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The send time-out ran out with the peer's window shut: a hung peer.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        failLink();
        break;
    }
    return done;
}

int PlcTransferLink::readFrame(uchar *out, int capacity, int headerBytes, FrameLength frameLength, int limit)
{
    if (headerBytes <= 0 || headerBytes > kBufferSize)
        return -1;
    const QDeadlineTimer deadline(m_readMs);
    bool failed = false;
    int total = -1;
    // Header and body share one deadline, so a frame that trickles in cannot stretch the wait to
    // twice the read time-out.
    if (fill(headerBytes, deadline, &failed)) {
        total = frameLength(m_buffer + m_begin, limit);
        // The lower bound also catches the -1 of a refused header, before the length is used to
        // wait or copy.
        if (total < headerBytes || total > capacity || total > kBufferSize || !fill(total, deadline, &failed))
            total = -1;
    }
    if (total < 0) {
        // What came of a broken or refused frame is no start of the next one.
        m_begin = 0;
        m_end = 0;
        return failed ? -2 : -1;
    }
    std::memcpy(out, m_buffer + m_begin, size_t(total));
    // With 30 bytes held and a frame of 20, the last 10 stay for the next call, which may then
    // need no read at all.
    m_begin += total;
    if (m_begin == m_end) {
        m_begin = 0;
        m_end = 0;
    }
    return total;
}

bool PlcTransferLink::fill(int count, const QDeadlineTimer &deadline, bool *failed)
{
    // The frame must lie in one piece: with m_begin at 8000, a frame of 522 would pass the end at
    // 8192, so the held bytes move to the front first. readFrame() keeps `count` within the
    // buffer, so it fits after that.
    if (m_begin + count > kBufferSize)
        compact();
    while (pending() < count) {
        // Nothing of the answer held yet: the wait is the read itself, for
        // the socket's time-out, which is the answer's whole time.
        const int n = pending() == 0 ? receiveBlocking(deadline) : receiveWithin(deadline);
        if (n <= 0) {
            *failed = n < 0;
            return false;
        }
        m_end += n;
    }
    return true;
}

int PlcTransferLink::receiveBlocking(const QDeadlineTimer &deadline)
{
    if (!isOpen())
        return -1;
    const ssize_t n = ::recv(m_fd, m_buffer + m_end, size_t(kBufferSize - m_end), 0);
    if (n > 0)
        return int(n);
    // Zero bytes mean that the peer has closed its side, not that time ran out.
    if (n == 0)
        return failLink();
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return 0;
    // A signal cut the wait short: the rest of the time is waited by poll.
    if (errno == EINTR)
        return receiveWithin(deadline);
    return failLink();
}

int PlcTransferLink::receiveWithin(const QDeadlineTimer &deadline)
{
    if (!isOpen() || m_end >= kBufferSize)
        return -1;
    for (;;) {
        pollfd p { m_fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failLink();
        if (ready == 0)
            return 0;
        // Readiness from poll is no promise of data; MSG_DONTWAIT keeps a false wake-up from
        // blocking for the socket's own time-out, past the deadline.
        const ssize_t n = ::recv(m_fd, m_buffer + m_end, size_t(kBufferSize - m_end), MSG_DONTWAIT);
        if (n > 0)
            return int(n);
        if (n == 0)
            return failLink();
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return failLink();
        // After a false wake-up the loop polls again while time is left, and otherwise reports a
        // time-out with the link still open.
        if (deadline.hasExpired())
            return 0;
    }
}

void PlcTransferLink::compact()
{
    // The count is taken before the indexes change, and memmove is needed because the old and new
    // places may overlap.
    const int held = pending();
    if (held > 0 && m_begin > 0)
        std::memmove(m_buffer, m_buffer + m_begin, size_t(held));
    m_begin = 0;
    m_end = held;
}

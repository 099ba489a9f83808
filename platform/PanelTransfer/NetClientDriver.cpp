#include "NetClientDriver.h"
#include "FdWaiter.h"

#include <QtCore/QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

NetClientDriver::NetClientDriver()
{
    m_timeoutMs = 3000;
}

NetClientDriver::~NetClientDriver()
{
    close();
}

void NetClientDriver::config(unsigned short port, const char *ip, int t1, int t2,
                             NetGlobal::eProtocol protocol)
{
    m_port = port;
    m_ip = ip ? QByteArray(ip) : QByteArray();
    m_connectTimeoutMs = t1 > 0 ? t1 : 3000;
    m_protocol = protocol;
    setTimeout(t2 > 0 ? t2 : m_connectTimeoutMs);
}

bool NetClientDriver::isOpen() const
{
    return m_fd >= 0;
}

bool NetClientDriver::open()
{
    if (isOpen())
        return true;
    struct sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_port);
    if (m_port == 0 || ::inet_pton(AF_INET, m_ip.constData(), &peer.sin_addr) != 1)
        return false;
    const bool tcp = m_protocol == NetGlobal::TCP;
    m_fd = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (tcp) {
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // UDP: connect() binds an ephemeral port and filters on the peer
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0)
        return connected();
    if (errno == EINPROGRESS && FdWaiter::waitWritable(m_fd, m_connectTimeoutMs) == FdWaiter::Ready) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return connected();
    }
    close();
    return false;
}

// The connect itself waited with a time limit; a link of blocking calls
// blocks only from here on. A socket that cannot be switched keeps its
// waits: slower, never wrong.
bool NetClientDriver::connected()
{
    if (!m_blockingCalls || m_protocol != NetGlobal::TCP)
        return true;
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return true;
    // A peer that takes nothing more cannot hold a write for ever.
    const int sendMs = qMax(timeout(), 100);
    const timeval sendWait{ sendMs / 1000, (sendMs % 1000) * 1000 };
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &sendWait, sizeof sendWait);
    m_blockingOpen = true;
    m_receiveWaitMs = -1;
    return true;
}

void NetClientDriver::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_answerPending = false;
    m_blockingOpen = false;
}

int NetClientDriver::read(void *buffer, int length)
{
    return receive(buffer, length, timeout());
}

int NetClientDriver::selectRead(void *buffer, int length, int ms)
{
    return receive(buffer, length, ms);
}

int NetClientDriver::receive(void *buffer, int length, int ms)
{
    if (!isOpen())
        return -1;
    if (m_blockingOpen)
        return receiveBlocking(buffer, length, ms);
    // Right after a request its answer cannot be there yet: a read first
    // would only find nothing, one system call more per exchange.
    const FdWaiter::Start start = m_answerPending ? FdWaiter::WaitFirst : FdWaiter::ReadFirst;
    m_answerPending = false;
    const int n = FdWaiter::readSome(m_fd, buffer, length, ms,
                                  m_protocol == NetGlobal::TCP ? FdWaiter::EmptyReadIsEnd : FdWaiter::EmptyReadIsDatagram,
                                  start);
    // a TCP peer that has gone cannot come back on this socket
    if (n < 0 && m_protocol == NetGlobal::TCP)
        close();
    return n;
}

// One receive call that waits itself. The socket's time limit is set only
// when it changes: a caller that waits alike for every answer pays no call
// for it. A signal that cuts the wait short leaves the rest of the time.
int NetClientDriver::receiveBlocking(void *buffer, int length, int ms)
{
    m_answerPending = false;
    if (!buffer || length <= 0)
        return 0;
    QDeadlineTimer deadline;
    bool interrupted = false;
    for (;;) {
        ssize_t n;
        if (ms <= 0) {
            n = ::recv(m_fd, buffer, size_t(length), MSG_DONTWAIT);
        } else {
            if (ms != m_receiveWaitMs && !setReceiveWait(ms)) {
                close();
                return -1;
            }
            n = ::recv(m_fd, buffer, size_t(length), 0);
        }
        if (n > 0)
            return int(n);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        if (n < 0 && errno == EINTR) {
            if (!interrupted) {
                deadline.setRemainingTime(ms);
                interrupted = true;
            }
            if (deadline.hasExpired())
                return 0;
            ms = int(qMax<qint64>(deadline.remainingTime(), 1));
            continue;
        }
        // the peer has gone (0: its end of the stream), or the link failed
        close();
        return -1;
    }
}

bool NetClientDriver::setReceiveWait(int ms)
{
    const timeval wait{ ms / 1000, (ms % 1000) * 1000 };
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return false;
    m_receiveWaitMs = ms;
    return true;
}

int NetClientDriver::write(const void *data, int length)
{
    if (!isOpen())
        return -1;
    const int n = FdWaiter::writeAll(m_fd, data, length, qMax(timeout(), 100), true);
    if (n < 0 && m_protocol == NetGlobal::TCP)
        close();
    m_answerPending = n > 0;
    return n;
}

int NetClientDriver::bytesAvailable() const
{
    int pending = 0;
    if (!isOpen() || ::ioctl(m_fd, FIONREAD, &pending) != 0)
        return 0;
    return pending;
}

void NetClientDriver::flush(flushMod mode)
{
    if (!isOpen() || mode == FlushOutput)
        return;
    // drop whatever a late answer left in the receive queue
    char scrap[512];
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(m_fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n <= 0)
            break;
    }
}

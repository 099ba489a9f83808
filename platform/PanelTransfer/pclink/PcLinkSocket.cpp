/*
 * Puts a connected TCP descriptor behind the driver interface and passes reads and writes to
 * FdWaiter with time limits. A descriptor of -1 means closed, and the other methods test for it
 * first.
 */
#include "PcLinkSocket.h"

#include "FdWaiter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

PcLinkSocket::PcLinkSocket(int fd) : m_fd(fd) {}

PcLinkSocket::~PcLinkSocket()
{
    close();
}

void PcLinkSocket::close()
{
    // Setting -1 afterwards makes a second close, such as the destructor's, harmless to a reused
    // descriptor number.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int PcLinkSocket::read(void *buffer, int length)
{
    if (m_fd < 0)
        return -1;
    return FdWaiter::readSome(m_fd, buffer, length, timeout(), FdWaiter::EmptyReadIsEnd);
}

int PcLinkSocket::write(const void *data, int length)
{
    if (m_fd < 0)
        return -1;
    // A peer that stops reading holds a send at most this long.
    return FdWaiter::writeAll(m_fd, data, length, 10000, true);
}

QString PcLinkSocket::peerAddress() const
{
    sockaddr_in addr {};
    socklen_t len = sizeof(addr);
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
    return QString::fromLatin1(text);
}

bool PcLinkSocket::peerGone() const
{
    if (m_fd < 0)
        return true;
    // POLLRDHUP has to be requested, while poll reports POLLHUP and POLLERR unasked.
    pollfd p{ m_fd, POLLRDHUP, 0 };
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

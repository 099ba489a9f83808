/*
 * Creates, binds and releases the one non-blocking IPv4 socket that a server loop then accepts or
 * receives on. config() only stores values, so it has to come before open(). m_fd is -1 whenever
 * nothing is open.
 */
#include "NetServerDriver.h"

#include "PanelDebug.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

NetServerDriver::~NetServerDriver()
{
    close();
}

void NetServerDriver::config(unsigned short port, int maxClients, int, int, NetGlobal::eProtocol protocol,
                             const char *ip)
{
    m_port = port;
    m_maxClients = maxClients > 0 ? maxClients : 1;
    m_protocol = protocol;
    m_ip = ip ? QByteArray(ip) : QByteArray();
}

bool NetServerDriver::open()
{
    // An open socket is kept as it is, so changed settings count only after close() and a new
    // open().
    if (m_fd >= 0)
        return true;
    const int type = (m_protocol == NetGlobal::UDP ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC | SOCK_NONBLOCK;
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!m_ip.isEmpty() && ::inet_pton(AF_INET, m_ip.constData(), &addr.sin_addr) != 1) {
        ::close(fd);
        return false;
    }
    // UDP has no listen step. For TCP, m_maxClients is just the backlog length here, not a limit
    // on accepted clients.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0
        || (m_protocol == NetGlobal::TCP && ::listen(fd, m_maxClients) != 0)) {
        PANEL_WARNING << "cannot listen on port" << m_port << std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Stored only after each step has succeeded, so isOpen() does not report a half-made socket.
    m_fd = fd;
    return true;
}

void NetServerDriver::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

unsigned short NetServerDriver::localPort() const
{
    if (m_fd < 0)
        return 0;
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

#ifndef NETSERVERDRIVER_H
#define NETSERVERDRIVER_H

#include "NetGlobal.h"
#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>

// The listening side of a network server: port, client limit, protocol and
// the address to bind (none: every interface). open() binds; port 0 takes a
// free port, read back with localPort().
class PANELTRANSFER_EXPORT NetServerDriver
{
public:
    NetServerDriver() = default;
    ~NetServerDriver();
    NetServerDriver(const NetServerDriver &) = delete;
    NetServerDriver &operator=(const NetServerDriver &) = delete;

    // The two unnamed ints are kept for callers' sake and not used.
    void config(unsigned short port, int maxClients, int, int, NetGlobal::eProtocol protocol, const char *ip);
    bool open();
    void close();
    bool isOpen() const { return m_fd >= 0; }

    int fd() const { return m_fd; }
    unsigned short port() const { return m_port; }
    unsigned short localPort() const;
    int maxClients() const { return m_maxClients; }
    NetGlobal::eProtocol protocol() const { return m_protocol; }

private:
    unsigned short m_port = 0;
    int m_maxClients = 1;
    NetGlobal::eProtocol m_protocol = NetGlobal::TCP;
    QByteArray m_ip;
    int m_fd = -1;
};

#endif

#ifndef NETCLIENTDRIVER_H
#define NETCLIENTDRIVER_H

#include "BaseDriver.h"
#include "NetGlobal.h"
#include <QtCore/QByteArray>

// TCP or UDP client of one peer (numeric IPv4 address). TCP: open() connects
// within the connect time-out. UDP: open() binds an ephemeral port and fixes
// the peer, so only its datagrams are read.
class PANELTRANSFER_EXPORT NetClientDriver : public BaseDriver
{
public:
    NetClientDriver();
    ~NetClientDriver() override;

    // t1: connect time-out (ms); t2: read time-out (ms), t1 when not positive.
    // Takes effect at the next open().
    void config(unsigned short port, const char *ip, int t1, int t2, NetGlobal::eProtocol protocol);
    unsigned short port() const { return m_port; }
    const char *ip() const { return m_ip.constData(); }
    int connectTimeout() const { return m_connectTimeoutMs; }
    NetGlobal::eProtocol protocol() const { return m_protocol; }
    // For a TCP link kept by one thread that may wait inside its own calls (a
    // transfer's worker): the socket blocks, and a read waits in the receive
    // call itself with the socket holding its time limit, one system call
    // for an answer instead of a wait and a read. Takes effect at the next
    // open(); UDP links keep their waits.
    void setBlockingCalls(bool on) { m_blockingCalls = on; }
    bool blockingCalls() const { return m_blockingCalls; }

    bool isOpen() const override;
    bool open() override;
    void close() override;
    int read(void *buffer, int length) override;
    int write(const void *data, int length) override;
    void flush(flushMod mode) override;
    // Waits at most `ms` for data and reads up to `length`: bytes, 0 when
    // nothing came, negative on error (a TCP peer that closed: the link is closed).
    int selectRead(void *buffer, int length, int ms);
    // Bytes waiting in the receive queue (0 when closed).
    int bytesAvailable() const;

private:
    bool connected();
    int receive(void *buffer, int length, int ms);
    int receiveBlocking(void *buffer, int length, int ms);
    bool setReceiveWait(int ms);

    QByteArray m_ip;
    unsigned short m_port = 0;
    int m_connectTimeoutMs = 3000;
    NetGlobal::eProtocol m_protocol = NetGlobal::TCP;
    int m_fd = -1;
    bool m_answerPending = false;   // a request went out and nothing was read since
    bool m_blockingCalls = false;
    bool m_blockingOpen = false;    // the open socket blocks
    int m_receiveWaitMs = -1;       // its receive time limit now (-1: none set)
};

#endif

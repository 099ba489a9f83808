#ifndef PCLINKSOCKET_H
#define PCLINKSOCKET_H

#include "BaseDriver.h"

#include <QtCore/QString>

// (internal) One accepted TCP connection of a PC-tool server as a driver:
// owns the descriptor, reads wait at most the time-out.
class PcLinkSocket : public BaseDriver
{
public:
    explicit PcLinkSocket(int fd);
    ~PcLinkSocket() override;

    bool isOpen() const override { return m_fd >= 0; }
    bool open() override { return isOpen(); }
    void close() override;
    int read(void *buffer, int length) override;
    int write(const void *data, int length) override;
    void flush(flushMod) override {}
    // The peer's numeric address.
    QString peerAddress() const;
    // True once the peer has closed or reset the connection (no wait).
    bool peerGone() const;

private:
    int m_fd;
};

#endif

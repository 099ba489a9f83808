#ifndef S7TCPTRANSPORT_H
#define S7TCPTRANSPORT_H

#include "S7Transport.h"

// A non-blocking TCP socket whose waits are polls bounded by the caller's
// deadline; Nagle is off, so a request leaves at once. Reception goes through
// a buffer of its own: one wait and one receive usually take a whole answer,
// which the client then reads header by header without further calls.
class S7TcpTransport : public S7Transport
{
public:
    S7TcpTransport() = default;
    ~S7TcpTransport() override;

    S7TcpTransport(const S7TcpTransport &) = delete;
    S7TcpTransport &operator=(const S7TcpTransport &) = delete;

    int connect(const char *address, uint16_t port, Deadline deadline) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    int sendAll(const uint8_t *data, size_t size, Deadline deadline) override;
    int recvExact(uint8_t *buffer, size_t size, Deadline deadline) override;

private:
    enum { BufferSize = 4096 };

    // Waits for the events until the deadline: 0, ETIMEDOUT or an errno.
    int waitFor(short events, Deadline deadline) const;

    int m_fd = -1;
    size_t m_begin = 0;   // unread bytes of m_buffer: [m_begin, m_end)
    size_t m_end = 0;
    uint8_t m_buffer[BufferSize];
};

#endif

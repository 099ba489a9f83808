#ifndef UAFUZZLINK_H
#define UAFUZZLINK_H

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

// A connected socket pair for the OPC UA stack under fuzz: the stack reads
// from one end what a writer thread puts into the other, as a server would
// send it, and then sees the end of the stream.
class UaFuzzLink
{
public:
    explicit UaFuzzLink(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~UaFuzzLink()
    {
        if (m_writer.joinable())
            m_writer.join();
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
    }
    UaFuzzLink(const UaFuzzLink &) = delete;
    UaFuzzLink &operator=(const UaFuzzLink &) = delete;

    bool isValid() const { return m_fds[0] >= 0; }
    // The stack's end: whoever takes it closes it.
    int stackEnd() const { return m_fds[0]; }
    void startWriting()
    {
        m_writer = std::thread([this] {
            size_t sent = 0;
            while (sent < m_bytes.size()) {
                const ssize_t n = ::send(m_fds[1], m_bytes.data() + sent, m_bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::shutdown(m_fds[1], SHUT_WR);
        });
    }

private:
    std::vector<uint8_t> m_bytes;
    int m_fds[2];
    std::thread m_writer;
};

#endif

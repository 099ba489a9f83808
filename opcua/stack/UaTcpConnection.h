#ifndef UATCPCONNECTION_H
#define UATCPCONNECTION_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The transport of the binary protocol over TCP: the Hello/Acknowledge
// handshake, then whole chunks (8-byte header: type, chunk kind, size) sent
// and received. Our buffers are 64 KiB and our messages at most 16 MiB; the
// limits the server answers with bound what we send.
//
// Threads: one thread receives; senders are serialised by the secure channel
// above; shutdown() may come from any thread and wakes the receiver.
class UaTcpConnection
{
public:
    struct Limits
    {
        uint32_t receiveBufferSize = 65536;
        uint32_t sendBufferSize = 65536;
        uint32_t maxMessageSize = 16 * 1024 * 1024;
        uint32_t maxChunkCount = 0;
    };
    static constexpr size_t HeaderSize = 8;

    UaTcpConnection() = default;
    ~UaTcpConnection();
    UaTcpConnection(const UaTcpConnection &) = delete;
    UaTcpConnection &operator=(const UaTcpConnection &) = delete;

    // Splits "opc.tcp://host:port/path"; false for another scheme or no host.
    static bool parseUrl(const std::string &url, std::string &host, uint16_t &port);
    static std::vector<uint8_t> helloMessage(const Limits &limits, const std::string &endpointUrl);

    // Connects and shakes hands within timeoutMs: Good, or BadTimeout,
    // BadConnectionRejected, BadTcpEndpointUrlInvalid, or the ERR's code.
    uint32_t connect(const std::string &endpointUrl, int timeoutMs);
    // Takes a connected socket (tools and tests), then shakes hands on it.
    void attach(int fd);
    uint32_t handshake(const std::string &endpointUrl, int timeoutMs);
    bool isOpen() const { return m_fd >= 0 && !m_broken.load(); }

    const Limits &ownLimits() const { return m_own; }
    // What the server answered: its receive buffer bounds our chunks, its
    // message size and chunk count our messages (0: no limit).
    const Limits &peerLimits() const { return m_peer; }
    size_t sendChunkSize() const;

    // Sends all bytes (a whole chunk) within timeoutMs.
    bool send(const uint8_t *data, size_t size, int timeoutMs = 10000);
    // The next whole chunk into chunk: Good; BadTimeout when none arrived
    // within waitMs (call again); BadConnectionClosed, BadTcpMessageTooLarge,
    // BadTcpMessageTypeInvalid when the link is lost or broken.
    uint32_t receiveChunk(std::vector<uint8_t> &chunk, int waitMs);

    // Wakes a receiver and refuses further traffic; the socket stays until close().
    void shutdown();
    void close();
    // The reason text of an ERR message, when one ended the link.
    const std::string &errorReason() const { return m_errorReason; }

    // Test seam: our limits before connect().
    void setOwnLimits(const Limits &limits) { m_own = limits; }

private:
    bool takeChunk(std::vector<uint8_t> &chunk, uint32_t &status);
    uint32_t readAcknowledge(int timeoutMs);

    int m_fd = -1;
    std::atomic<bool> m_broken{ false };
    Limits m_own;
    Limits m_peer;
    std::vector<uint8_t> m_in;
    size_t m_inStart = 0;
    std::string m_errorReason;
};

#endif

/*
 * Opens a TCP link to an OPC UA server, agrees on buffer sizes and then moves whole chunks over
 * it. connect resolves the URL, opens a socket and runs handshake, which sends a Hello and waits
 * for the Acknowledge. Incoming bytes gather in m_in, from which takeChunk cuts one chunk at a
 * time for receiveChunk. Waits go through poll against a deadline fixed at the start of the
 * operation, so retries do not extend it. Once m_broken is set, traffic stays refused until
 * connect or attach starts a new link.
 */
#include "UaTcpConnection.h"

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaStatusCodes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Compares exactly three bytes, as the type in a header has no terminator. HEL is absent since
// only a client sends it.
bool knownType(const uint8_t *h)
{
    return std::memcmp(h, "MSG", 3) == 0 || std::memcmp(h, "OPN", 3) == 0 || std::memcmp(h, "CLO", 3) == 0
           || std::memcmp(h, "ERR", 3) == 0 || std::memcmp(h, "ACK", 3) == 0;
}

} // namespace

UaTcpConnection::~UaTcpConnection()
{
    close();
}

bool UaTcpConnection::parseUrl(const std::string &url, std::string &host, uint16_t &port)
{
    static const std::string scheme = "opc.tcp://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('/'));
    std::string portText;
    // An IPv6 address contains colons itself, so it comes in brackets and the port is looked for
    // only after the closing one: "[::1]:4841" gives "::1" and 4841.
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return false;
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':')
                return false;
            portText = rest.substr(close + 2);
        }
    } else {
        const size_t colon = rest.rfind(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos)
            portText = rest.substr(colon + 1);
    }
    if (host.empty())
        return false;
    // The registered OPC UA port, used when the URL has none or ends in a bare colon.
    port = 4840;
    if (!portText.empty()) {
        // Checking for at most five digits first means std::stoul cannot throw; 65536 to 99999 are
        // turned away by the range check.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long value = std::stoul(portText);
        if (value == 0 || value > 65535)
            return false;
        port = uint16_t(value);
    }
    return true;
}

std::vector<uint8_t> UaTcpConnection::helloMessage(const Limits &limits, const std::string &endpointUrl)
{
    std::vector<uint8_t> out;
    UaBinaryEncoder e(out);
    e.writeRaw("HELF", 4);
    // Holds the place of the message size, filled in at offset 4 once the length is known. The
    // size includes the header: an 18-byte URL gives 8 + 5 * 4 + 4 + 18 = 50.
    e.writeUInt32(0);
    e.writeUInt32(0);   // protocol version
    e.writeUInt32(limits.receiveBufferSize);
    e.writeUInt32(limits.sendBufferSize);
    e.writeUInt32(limits.maxMessageSize);
    e.writeUInt32(limits.maxChunkCount);
    e.writeString(endpointUrl);
    e.patchUInt32(4, uint32_t(out.size()));
    return out;
}

uint32_t UaTcpConnection::connect(const std::string &endpointUrl, int timeoutMs)
{
    // Also drops bytes buffered from an earlier link, which would otherwise be read as the start
    // of the new server's answer.
    close();
    m_broken = false;
    m_errorReason.clear();
    std::string host;
    uint16_t port = 0;
    if (!parseUrl(endpointUrl, host, port) || endpointUrl.size() > 4096)
        return UaStatus::BadTcpEndpointUrlInvalid;
    // A timeout of zero or less means 5 seconds. The connection attempts and the handshake share
    // this one deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 5000);

    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return UaStatus::BadTcpEndpointUrlInvalid;
    uint32_t status = UaStatus::BadConnectionRejected;
    // Tries the resolved addresses in order and stops at the first that connects.
    for (addrinfo *a = found; a && m_fd < 0; a = a->ai_next) {
        // Non-blocking, so that the wait for a connection happens in poll, where it can be
        // limited.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p = { fd, POLLOUT, 0 };
            rc = ::poll(&p, 1, msLeft(deadline));
            int error = 0;
            socklen_t length = sizeof error;
            // A socket becomes writable when connecting fails as well as when it succeeds; only
            // SO_ERROR tells the two apart.
            if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                rc = 0;
            } else {
                status = rc == 0 ? UaStatus::BadTimeout : UaStatus::BadConnectionRejected;
                rc = -1;
            }
        }
        if (rc == 0) {
            m_fd = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_fd < 0)
        return status;
    // Small chunks go out at once instead of waiting for earlier data to be acknowledged.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return handshake(endpointUrl, msLeft(deadline));
}

// Takes over the descriptor: close() or the destructor will close it.
void UaTcpConnection::attach(int fd)
{
    close();
    m_broken = false;
    m_errorReason.clear();
    m_fd = fd;
}

uint32_t UaTcpConnection::handshake(const std::string &endpointUrl, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::vector<uint8_t> hello = helloMessage(m_own, endpointUrl);
    if (!send(hello.data(), hello.size(), msLeft(deadline))) {
        // A failed handshake leaves no half-open link; the caller has to connect again.
        close();
        return UaStatus::BadConnectionRejected;
    }
    const uint32_t status = readAcknowledge(msLeft(deadline));
    if (UaStatus::isBad(status))
        close();
    return status;
}

uint32_t UaTcpConnection::readAcknowledge(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> chunk;
    for (;;) {
        const uint32_t status = receiveChunk(chunk, msLeft(deadline));
        // A wait can end slightly early because times are cut to whole milliseconds, so it is
        // repeated while time is left.
        if (status == UaStatus::BadTimeout && msLeft(deadline) > 0)
            continue;
        if (UaStatus::isBad(status))
            return status;
        break;
    }
    // The subtraction cannot wrap, since takeChunk delivers no chunk shorter than its header.
    UaBinaryDecoder d(chunk.data() + HeaderSize, chunk.size() - HeaderSize);
    if (std::memcmp(chunk.data(), "ERRF", 4) == 0) {
        const uint32_t error = d.readUInt32();
        m_errorReason = d.readString();
        // An ERR message ends in a bad status even if it cannot be decoded or carries a code that
        // is not bad.
        return d.ok() && UaStatus::isBad(error) ? error : UaStatus::BadConnectionRejected;
    }
    if (std::memcmp(chunk.data(), "ACKF", 4) != 0)
        return UaStatus::BadTcpMessageTypeInvalid;
    d.readUInt32();   // protocol version
    m_peer.receiveBufferSize = d.readUInt32();
    m_peer.sendBufferSize = d.readUInt32();
    m_peer.maxMessageSize = d.readUInt32();
    m_peer.maxChunkCount = d.readUInt32();
    // A server may lower our sizes, never raise them; 8192 is the least a
    // chunk may be.
    if (!d.ok() || m_peer.receiveBufferSize < 8192 || m_peer.sendBufferSize < 8192
        || m_peer.sendBufferSize > m_own.receiveBufferSize)
        return UaStatus::BadConnectionRejected;
    return UaStatus::Good;
}

// With our 65536 and a server that receives 8192, chunks are at most 8192 bytes. Before a
// handshake the peer's side is just the default.
size_t UaTcpConnection::sendChunkSize() const
{
    return std::min(m_own.sendBufferSize, m_peer.receiveBufferSize);
}

bool UaTcpConnection::send(const uint8_t *data, size_t size, int timeoutMs)
{
    if (m_fd < 0 || m_broken)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that
        // could end the process.
        const ssize_t n = ::send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The socket buffer is full. Waiting goes on until there is room, the deadline passes or
        // shutdown() sets m_broken.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p = { m_fd, POLLOUT, 0 };
            const int left = msLeft(deadline);
            if (left > 0 && ::poll(&p, 1, left) >= 0 && !m_broken)
                continue;
        }
        // Part of the chunk may be on the wire already, and anything sent after it would be taken
        // for its remainder, so the link cannot be used further.
        m_broken = true;
        return false;
    }
    return true;
}

// False means more bytes are needed and leaves status alone. True means a decision: a chunk when
// status is Good, otherwise a bad header. A bad header is not consumed, so later calls report it
// again until close().
bool UaTcpConnection::takeChunk(std::vector<uint8_t> &chunk, uint32_t &status)
{
    const size_t available = m_in.size() - m_inStart;
    if (available < HeaderSize)
        return false;
    const uint8_t *h = m_in.data() + m_inStart;
    // The size is little-endian: bytes 20 01 00 00 (hex) are 0x120 = 288, header included.
    const uint32_t size = uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
    if (!knownType(h) || (h[3] != 'F' && h[3] != 'C' && h[3] != 'A')) {
        status = UaStatus::BadTcpMessageTypeInvalid;
        return true;
    }
    // Checked before waiting for the body, so an oversized chunk is never collected. A size below
    // 8 could not even cover the header.
    if (size < HeaderSize || size > m_own.receiveBufferSize) {
        status = UaStatus::BadTcpMessageTooLarge;
        return true;
    }
    if (available < size)
        return false;
    chunk.assign(h, h + size);
    // Moves the start instead of erasing, so several chunks from one read are taken without
    // shifting the rest each time.
    m_inStart += size;
    if (m_inStart == m_in.size()) {
        m_in.clear();
        m_inStart = 0;
    }
    status = UaStatus::Good;
    return true;
}

uint32_t UaTcpConnection::receiveChunk(std::vector<uint8_t> &chunk, int waitMs)
{
    uint32_t status = UaStatus::Good;
    // Buffered data comes before the link's state, so whole chunks that arrived before the link
    // was lost are still delivered.
    if (takeChunk(chunk, status)) {
        if (UaStatus::isBad(status))
            m_broken = true;
        return status;
    }
    if (m_fd < 0 || m_broken)
        return UaStatus::BadConnectionClosed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        pollfd p = { m_fd, POLLIN, 0 };
        const int rc = ::poll(&p, 1, msLeft(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        // shutdown() wakes the poll; this check ends the wait before another read.
        if (m_broken)
            return UaStatus::BadConnectionClosed;
        if (rc == 0)
            return UaStatus::BadTimeout;
        // Shifts the remainder down only when more than half is used up: with 100000 bytes held
        // and 60000 taken, 40000 move. This keeps the buffer from growing without end while
        // copying little.
        if (m_inStart > 0 && m_inStart * 2 > m_in.size()) {
            m_in.erase(m_in.begin(), m_in.begin() + long(m_inStart));
            m_inStart = 0;
        }
        const size_t old = m_in.size();
        // Makes room for one read, then cuts the buffer back to what really arrived, so no filler
        // is parsed as data.
        m_in.resize(old + 65536);
        const ssize_t n = ::recv(m_fd, m_in.data() + old, 65536, 0);
        m_in.resize(old + (n > 0 ? size_t(n) : 0));
        // Acknowledged at once: a server that holds its next small answer
        // until its last one is acknowledged (Nagle) would otherwise wait for
        // our delayed acknowledgement, some 40 ms, on every exchange.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_broken = true;
            return UaStatus::BadConnectionClosed;
        }
        if (takeChunk(chunk, status)) {
            if (UaStatus::isBad(status))
                m_broken = true;
            return status;
        }
        // A partial chunk stays in m_in, and the next call carries on from there.
        if (msLeft(deadline) == 0)
            return UaStatus::BadTimeout;
    }
}

void UaTcpConnection::shutdown()
{
    // Set before the socket is shut down, so a receiver woken by it already finds the flag. The
    // descriptor stays open because that receiver may still be using it.
    m_broken = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

// Empties the buffer the receive thread works on, so that thread must have stopped first. Calling
// it again does nothing more.
void UaTcpConnection::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_in.clear();
    m_inStart = 0;
}

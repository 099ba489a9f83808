/*
 * Plays a small OPC UA server on one background thread, over a loopback TCP socket. start() opens
 * the listener and launches serve(), which takes one connection at a time and hands it to
 * serveConnection(). There a message is read whole; HEL and OPN are answered on the spot, while a
 * MSG is recorded and goes to the test's handler, which writes the answer. The stop flag is looked
 * at between waits of at most 100 ms, so that stop() can join the thread, and the list of requests
 * is shared under a mutex.
 */
#include "UaScriptedServer.h"

#include "UaMessageHeaders.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True once `size` bytes are in; false when the peer closes, recv fails or a stop comes first.
// Polling before recv keeps a silent peer from blocking the thread past the stop flag. A size of 0
// succeeds without touching the socket, as a message of 8 header bytes alone needs.
bool readAll(int fd, uint8_t *data, size_t size, const std::atomic<bool> &stop)
{
    size_t got = 0;
    while (got < size && !stop) {
        pollfd p = { fd, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return got == size;
}

// send() may take a part of the bytes, so the loop continues where it ended. Without MSG_NOSIGNAL
// a client that has gone would raise SIGPIPE, which by default ends the whole test program.
bool sendAll(int fd, const std::vector<uint8_t> &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

} // namespace

UaScriptedServer::~UaScriptedServer()
{
    stop();
}

// Binding to port 0 lets the kernel pick a free port, read back with getsockname. Handler and port
// are set before the thread exists, so it reads them without a lock.
bool UaScriptedServer::start(Handler handler)
{
    m_handler = std::move(handler);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // Still true after an earlier stop(); serve() would return at once.
    m_stop = false;
    m_thread = std::thread(&UaScriptedServer::serve, this);
    return true;
}

// Joins before closing, so that the thread no longer polls the descriptor when its number becomes
// free. A second call finds nothing to join or close.
void UaScriptedServer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

std::vector<uint32_t> UaScriptedServer::requests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void UaScriptedServer::writeAnswerHeader(UaBinaryEncoder &e, uint32_t encodingId, uint32_t requestHandle,
                                         uint32_t serviceResult)
{
    e.writeNodeId(UaNodeId(0, encodingId));
    e.writeDateTime(uaNow());
    e.writeUInt32(requestHandle);
    e.writeStatusCode(serviceResult);
    e.writeEmptyDiagnosticInfo();
    e.writeInt32(0);
    e.writeNullExtensionObject();
}

// Writes nothing for other requests, so a handler can try this first and then write its own answer
// into the same encoder.
bool UaScriptedServer::answerSession(uint32_t type, uint32_t handle, UaBinaryEncoder &e)
{
    if (type == UaEncodingId::CreateSessionRequest) {
        writeAnswerHeader(e, UaEncodingId::CreateSessionResponse, handle);
        e.writeNodeId(UaNodeId(1, 1));
        e.writeNodeId(UaNodeId(1, 2));
        e.writeDouble(60000);
        e.writeByteString(std::vector<uint8_t>(32, 1));
        e.writeByteString(nullptr, 0);
        e.writeInt32(0);   // endpoints
        e.writeInt32(0);   // software certificates
        e.writeNullString();
        e.writeByteString(nullptr, 0);
        e.writeUInt32(0);
        return true;
    }
    if (type == UaEncodingId::ActivateSessionRequest) {
        writeAnswerHeader(e, UaEncodingId::ActivateSessionResponse, handle);
        e.writeByteString(std::vector<uint8_t>(32, 2));
        e.writeInt32(0);
        e.writeInt32(0);
        return true;
    }
    return false;
}

void UaScriptedServer::serve()
{
    while (!m_stop) {
        pollfd p = { m_listener, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serveConnection(fd);
        ::close(fd);
    }
}

// Returning ends the connection; serve() closes the descriptor. `sequence` numbers the answers of
// this connection, from 1.
void UaScriptedServer::serveConnection(int fd)
{
    uint32_t sequence = 0;
    std::vector<uint8_t> chunk;
    while (!m_stop) {
        uint8_t header[8];
        if (!readAll(fd, header, 8, m_stop))
            return;
        const uint32_t size = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16
                              | uint32_t(header[7]) << 24;
        // The size includes the header: below 8, size - 8 would wrap around to a huge count.
        if (size < 8 || size > (1u << 20))
            return;
        chunk.assign(header, header + 8);
        chunk.resize(size);
        if (!readAll(fd, chunk.data() + 8, size - 8, m_stop))
            return;
        std::vector<uint8_t> out;
        UaBinaryEncoder e(out);
        if (std::memcmp(header, "HEL", 3) == 0) {
            e.writeRaw("ACKF", 4);
            // 28 bytes: the 8 of the header and five 32-bit fields.
            e.writeUInt32(28);
            e.writeUInt32(0);
            e.writeUInt32(65536);
            e.writeUInt32(65536);
            e.writeUInt32(16 * 1024 * 1024);
            e.writeUInt32(0);
        } else if (std::memcmp(header, "OPN", 3) == 0) {
            UaBinaryDecoder d(chunk);
            d.skip(12);
            d.readString();
            d.readByteString();
            d.readByteString();
            d.readUInt32();
            const uint32_t requestId = d.readUInt32();
            d.readNodeId();
            d.readNodeId();   // authentication token
            d.readDateTime();
            const uint32_t handle = d.readUInt32();
            e.writeRaw("OPNF", 4);
            e.writeUInt32(0);
            e.writeUInt32(1);   // channel id
            e.writeString("http://opcfoundation.org/UA/SecurityPolicy#None");
            e.writeByteString(nullptr, 0);
            e.writeByteString(nullptr, 0);
            e.writeUInt32(++sequence);
            e.writeUInt32(requestId);
            writeAnswerHeader(e, UaEncodingId::OpenSecureChannelResponse, handle);
            e.writeUInt32(0);
            e.writeUInt32(1);   // channel
            e.writeUInt32(1);   // token
            e.writeDateTime(uaNow());
            e.writeUInt32(3600000);
            e.writeByteString(nullptr, 0);
            e.patchUInt32(4, uint32_t(out.size()));
        } else if (std::memcmp(header, "MSG", 3) == 0) {
            UaBinaryDecoder d(chunk);
            d.skip(16);
            d.readUInt32();   // sequence number
            const uint32_t requestId = d.readUInt32();
            const UaNodeId type = d.readNodeId();
            d.readNodeId();
            d.readDateTime();
            const uint32_t handle = d.readUInt32();
            // The rest of the request header is read through, so that the handler's decoder stands
            // at the request's own fields.
            d.readUInt32();
            d.readString();
            d.readUInt32();
            d.readExtensionObject();
            {
                // Recorded before the handler runs, so unanswered requests are listed too. The
                // lock is released first, so a handler may call requests().
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(type.numeric());
            }
            e.writeRaw("MSGF", 4);
            e.writeUInt32(0);
            e.writeUInt32(1);
            e.writeUInt32(1);
            e.writeUInt32(0);   // the sequence number, once the answer is sent
            e.writeUInt32(requestId);
            // An unanswered request uses up no sequence number, so the next answer follows without
            // a gap.
            if (!m_handler || !m_handler(type.numeric(), handle, d, e))
                continue;
            e.patchUInt32(4, uint32_t(out.size()));
            e.patchUInt32(16, ++sequence);
        } else {
            return;   // CLO or anything else ends the connection
        }
        if (!sendAll(fd, out))
            return;
    }
}

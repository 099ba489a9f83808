/*
 * Plays the controller's side of the S7 protocol on a loopback TCP port, answering from byte
 * arrays that a test can fill and inspect. One thread accepts connections and starts another for
 * each; that one reads a request, records it, builds the reply, lets the mutator change it and
 * sends it. Memory, request log and mutator are shared with the test under one lock, and a running
 * flag checked between 50 ms polls ends the threads.
 */
#include "ScriptedS7Peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int be16(const QByteArray &b, int i)
{
    return (quint8(b.at(i)) << 8) | quint8(b.at(i + 1));
}

void putBe16(QByteArray &b, int i, int v)
{
    b[i] = char(v >> 8);
    b[i + 1] = char(v);
}

// Puts the TPKT and COTP headers, 7 bytes, before the PDU. The length at bytes 2 and 3 counts the
// whole frame: a setup reply of 12 + 8 bytes gives 27, or 00 1B.
QByteArray dataFrame(const QByteArray &pdu)
{
    QByteArray frame("\x03\x00\x00\x00\x02\xF0\x80", 7);
    frame += pdu;
    putBe16(frame, 2, frame.size());
    return frame;
}

// Copies the request's PDU reference, bytes 4 and 5 after the 7 framing bytes, so the client can
// match the reply. The error bytes 10 and 11 stay zero.
QByteArray ackHeader(const QByteArray &request, int paramLen, int dataLen)
{
    QByteArray h(12, '\0');
    h[0] = char(0x32);
    h[1] = char(0x03);
    h[4] = request.at(7 + 4);
    h[5] = request.at(7 + 5);
    putBe16(h, 6, paramLen);
    putBe16(h, 8, dataLen);
    return h;
}

// TCP may deliver a request in pieces, so it reads on until n bytes are in. False means the peer
// closed, the read failed or stop() was called midway.
bool readExact(int fd, char *buffer, int n, const std::atomic<bool> &running)
{
    while (n > 0 && running.load()) {
        pollfd p{ fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t r = ::recv(fd, buffer, size_t(n), 0);
        if (r <= 0)
            return false;
        buffer += r;
        n -= int(r);
    }
    return n == 0;
}

} // namespace

ScriptedS7Peer::ScriptedS7Peer()
{
    for (int area : { 0x81, 0x82, 0x83 })
        m_memory.insert(key(area, 0), QByteArray(1024, '\0'));
    addDataBlock(1, 1024);
    addDataBlock(2, 1024);
}

ScriptedS7Peer::~ScriptedS7Peer()
{
    stop();
}

bool ScriptedS7Peer::start()
{
    // The port is left at 0, so the system picks a free one and getsockname() reads it back.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), len) != 0
        || ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &len) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // Must precede the thread, whose loop would otherwise see false and end at once.
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

// The listening socket is closed only after the join, since run() polls it until then. That join
// also waits for the connection threads; a second call finds nothing left to do.
void ScriptedS7Peer::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

// Each request takes its own copy, so a change applies from the next request on.
void ScriptedS7Peer::setMutator(Mutator mutator)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mutator = std::move(mutator);
}

QList<QByteArray> ScriptedS7Peer::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void ScriptedS7Peer::clearRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
}

void ScriptedS7Peer::addDataBlock(int db, int size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_memory.insert(key(0x84, db), QByteArray(size, '\0'));
}

QByteArray ScriptedS7Peer::memory(int area, int db, int start, int count) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_memory.value(key(area, db)).mid(start, count);
}

// The block must exist and hold the whole range; equal lengths are exchanged, so its size stays
// the same.
void ScriptedS7Peer::setMemory(int area, int db, int start, const QByteArray &bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    QByteArray &m = m_memory[key(area, db)];
    m.replace(start, bytes.size(), bytes);
}

void ScriptedS7Peer::run()
{
    while (m_running.load()) {
        pollfd p{ m_listen, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        // Each connection on a thread of its own, as a controller serves several clients.
        std::lock_guard<std::mutex> guard(m_lock);
        m_servers.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
    // Joined without holding m_lock, which a connection thread may still need to finish its
    // request.
    for (std::thread &t : m_servers)
        t.join();
    m_servers.clear();
}

void ScriptedS7Peer::serve(int fd)
{
    while (m_running.load()) {
        QByteArray request(4, '\0');
        if (!readExact(fd, request.data(), 4, m_running))
            return;
        // The length includes the 4 bytes already read, hence len - 4 below.
        const int len = be16(request, 2);
        if (len < 7 || len > 4096)
            return;
        request.resize(len);
        if (!readExact(fd, request.data() + 4, len - 4, m_running))
            return;
        Reply reply;
        Mutator mutator;
        {
            // Released before answer(), which locks the same non-recursive mutex. The mutator also
            // runs unlocked and may therefore call memory() or setMemory().
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.append(request);
            mutator = m_mutator;
        }
        reply.bytes = answer(request);
        if (mutator)
            mutator(request, reply);
        // A 27-byte reply with chunk 10 goes out as 10, 10 and 7 bytes. An empty reply sends
        // nothing.
        const int step = reply.chunk > 0 ? reply.chunk : reply.bytes.size();
        for (int i = 0; i < reply.bytes.size(); i += step) {
            ::send(fd, reply.bytes.constData() + i, size_t(qMin(step, reply.bytes.size() - i)), MSG_NOSIGNAL);
            if (reply.chunk > 0)
                ::usleep(200);
        }
        if (reply.close)
            return;
    }
}

QByteArray ScriptedS7Peer::answer(const QByteArray &request)
{
    // A connection request is echoed as a confirm, with only the type and the reference at bytes 6
    // and 7 changed.
    if (request.size() >= 22 && quint8(request.at(5)) == 0xE0) {
        QByteArray cc = request;
        cc[5] = char(0xD0);
        cc[6] = 0x00;
        cc[7] = 0x01;
        return cc;
    }
    if (request.size() < 7 + 12 || quint8(request.at(7)) != 0x32)
        return {};
    const QByteArray pdu = request.mid(7);
    const int function = quint8(pdu.at(10));
    if (function == 0xF0) {
        // The last two of the 8 parameter bytes hold the PDU size; the smaller of the client's and
        // m_pdu is returned.
        QByteArray param = pdu.mid(10, 8);
        putBe16(param, 6, qMin(be16(param, 6), m_pdu));
        return dataFrame(ackHeader(request, 8, 0) + param);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The 24-bit address counts bits, so 00 00 50 is 80 bits, or byte 10.
    auto place = [&](const QByteArray &item, int *area, int *db, int *start, int *amount) {
        *amount = be16(item, 4);
        *db = be16(item, 6);
        *area = quint8(item.at(8));
        *start = ((quint8(item.at(9)) << 16) | (quint8(item.at(10)) << 8) | quint8(item.at(11))) / 8;
    };
    if (function == 0x04) {
        const int count = quint8(pdu.at(11));
        QByteArray data;
        for (int i = 0; i < count; ++i) {
            int area, db, start, amount;
            place(pdu.mid(12 + 12 * i, 12), &area, &db, &start, &amount);
            // Every item starts on an even offset: after a 1-byte item (4 + 1) one zero is added,
            // but none follows the last item.
            if (data.size() % 2 != 0)
                data += '\0';
            // Only area 0x84 has numbered blocks; the others are stored under 0. A missing area or
            // a range past its end yields an error head for that item alone.
            const auto m = m_memory.constFind(key(area, area == 0x84 ? db : 0));
            if (m == m_memory.constEnd()) {
                data += QByteArray("\x0A\x00\x00\x00", 4);
            } else if (start + amount > m->size()) {
                data += QByteArray("\x05\x00\x00\x00", 4);
            } else {
                QByteArray head("\xFF\x04\x00\x00", 4);
                // The length is given in bits, so 10 bytes are announced as 80.
                putBe16(head, 2, amount * 8);
                data += head + m->mid(start, amount);
            }
        }
        QByteArray param("\x04\x00", 2);
        param[1] = char(count);
        return dataFrame(ackHeader(request, 2, data.size()) + param + data);
    }
    if (function == 0x05) {
        int area, db, start, amount;
        // One item is written per request. Its data begins at 28: header 10, function and count 2,
        // item 12, data head 4.
        place(pdu.mid(12, 12), &area, &db, &start, &amount);
        char code = char(0xFF);
        auto m = m_memory.find(key(area, area == 0x84 ? db : 0));
        if (m == m_memory.end())
            code = 0x0A;
        else if (start + amount > m->size())
            code = 0x05;
        else
            m->replace(start, amount, pdu.mid(24 + 4, amount));
        return dataFrame(ackHeader(request, 2, 1) + QByteArray("\x05\x01", 2) + QByteArray(1, code));
    }
    return {};
}

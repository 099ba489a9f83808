/*
 * Serves slave panels from a single-threaded epoll loop that calls handleEvents(). A new
 * connection passes the client limit and the allow list, and then becomes an ExchangeClient owned
 * by m_clients. Received bytes go through receive() to handleFrame(), which treats them as an
 * introduction or as a request for a controller. A request is copied to m_request and exchanged on
 * the master's matching connections, and the answer goes back over the slave's socket. After each
 * batch of events a pending heartbeat mark drops the clients that stayed silent.
 */
#include "NetExchangeServerDriver.h"

#include "BlockFrameDevice.h"
#include "CommConnection.h"
#include "CommRegistry.h"
#include "ExchangeClient.h"
#include "ExchangeForwarder.h"
#include "MultiScreenIntro.h"
#include "SlaveFrameLength.h"

#include <QtCore/QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int FrameBufferSize = 2048;
constexpr int FinsTcpProtocol = 18;
// Start and end of a half-open range: the field is the four bytes 8 to 11, so a request needs at
// least 12 bytes to hold it.
constexpr int FinsZeroFieldStart = 8;
constexpr int FinsZeroFieldEnd = 12;

QString peerText(const sockaddr_in &peer)
{
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

void removeFromEpoll(int epoll, int socket)
{
    if (epoll >= 0 && socket >= 0)
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
}

} // namespace

NetExchangeServerDriver::NetExchangeServerDriver() : m_request(FrameBufferSize)
{
}

NetExchangeServerDriver::~NetExchangeServerDriver()
{
    close();
}

void NetExchangeServerDriver::configure(int port, int clientLimit, int timeout1, int timeout2)
{
    m_port = quint16(port);
    // A requested limit of 10 becomes 8, and one of 0 becomes 1.
    m_clientLimit = std::clamp(clientLimit, 1, MaxClients);
    m_timeout1 = timeout1;
    m_timeout2 = timeout2;
    m_bindAddress = 0;
}

bool NetExchangeServerDriver::isOpen() const
{
    return m_socket != -1;
}

// Undoes a half-finished open: the socket is closed and the fields go back to closed, so isOpen()
// is false and open() can be tried again. The false result lets open() return it directly.
bool NetExchangeServerDriver::fail(OpenError error)
{
    m_openError = error;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_boundPort.store(0);
    return false;
}

bool NetExchangeServerDriver::open()
{
    if (isOpen())
        return true;
    close();
    m_openError = NoError;
    // Non-blocking, because a peer may give up between the epoll event and the accept, which would
    // otherwise hold the loop.
    const int type = (m_protocol == Udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    m_socket = ::socket(AF_INET, type, 0);
    if (m_socket < 0)
        return fail(SocketFailed);
    const int on = 1;
    // Lets the port be bound again soon after a restart, while old connections on it are still in
    // TIME_WAIT.
    if (::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return fail(OptionFailed);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(m_bindAddress);
    address.sin_port = htons(m_port);
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(BindFailed);
    if (m_protocol == Tcp && ::listen(m_socket, m_clientLimit) != 0)
        return fail(ListenFailed);
    socklen_t length = sizeof address;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_boundPort.store(ntohs(address.sin_port));
    return true;
}

void NetExchangeServerDriver::close()
{
    // The fields are reset first, so the driver already reports closed while its clients go. A
    // repeated call finds no clients and no socket and returns without a log line, which open()
    // and the destructor rely on.
    const int socket = m_socket;
    m_socket = -1;
    m_boundPort.store(0);
    for (const auto &c : m_clients) {
        if (c->close())
            log(QStringLiteral("client ") + c->peerAddress() + QStringLiteral(": close."));
    }
    m_clients.clear();
    if (socket < 0)
        return;
    log(QStringLiteral("NetExchangeServer: close."));
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

int NetExchangeServerDriver::read(void *, int)
{
    return 0;
}

int NetExchangeServerDriver::write(const void *, int)
{
    return 0;
}

void NetExchangeServerDriver::flush(flushMod)
{
}

void NetExchangeServerDriver::setTimeout(int ms)
{
    m_timeout2 = ms;
}

void NetExchangeServerDriver::handleEvents(int epoll, const epoll_event *events, int count, char *buffer, int size)
{
    for (int i = 0; events && i < count; ++i) {
        if (!(events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
            continue;
        // Hang-ups and errors on a client's socket also go to receive(), where recv() tells what
        // happened and the client is dropped if need be.
        if (events[i].data.fd == m_socket && m_socket >= 0)
            accept(epoll);
        else
            receive(epoll, events[i].data.fd, buffer, size);
    }
    // Comes after the events, so an exchange finished in this batch still counts for the client.
    heartbeatCheck(epoll);
}

void NetExchangeServerDriver::accept(int epoll)
{
    sockaddr_in peer = {};
    socklen_t length = sizeof peer;
    // Takes one connection per event; epoll is level-triggered here and reports the socket again
    // while others are waiting.
    const int socket = ::accept4(m_socket, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0)
        return;
    // Tested before the client is added: with a limit of 8 the eighth is taken at size 7 and the
    // ninth is closed at size 8.
    if (int(m_clients.size()) >= m_clientLimit) {
        ::close(socket);   // the limit is the number of slaves served, not one more
        return;
    }
    const QString address = peerText(peer);
    // The peer address arrives in network byte order and is turned to host order for the list.
    if (!m_allowList.allows(ntohl(peer.sin_addr.s_addr))) {
        log(QStringLiteral("client ") + address + QStringLiteral(": not an allowed slave, closed."));
        ::close(socket);
        return;
    }
    if (!client(socket, nullptr)) {
        m_clients.push_back(std::make_unique<ExchangeClient>(socket, address));
        log(QStringLiteral("accept client: ") + address);
    }
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.fd = socket;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &event);
}

void NetExchangeServerDriver::receive(int epoll, int socket, char *buffer, int size)
{
    if (!isOpen() || !buffer || size <= 0)
        return;
    std::size_t index = 0;
    ExchangeClient *sender = client(socket, &index);
    if (!sender) {
        // not one of ours (any more): keep it from waking the loop again
        removeFromEpoll(epoll, socket);
        return;
    }
    const ssize_t received = ::recv(socket, buffer, size_t(size), 0);
    if (received > 0) {
        // Framed protocols collect bytes over several receives; for the others one receive is
        // taken as one whole request.
        if (SlaveFrameLength::isFramed(sender->protocolId())) {
            receiveFramed(epoll, index, buffer, int(received), size);
            return;
        }
        // Stray bytes go before the reply: the slave's next frame, sent once
        // it has the reply, must not be taken for one of them.
        discardPending(socket);
        handleFrame(*sender, buffer, int(received), size);
        return;
    }
    // These errors only mean that there is nothing to read now. An orderly end (0 bytes) and other
    // errors fall through to the drop.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    dropClient(epoll, index);
}

// A request is whole when its controller frame's own header or layout says
// so, and the answer-length byte after it has come; however the bytes were
// cut into receives, each request goes on alone.
void NetExchangeServerDriver::receiveFramed(int epoll, std::size_t index, char *buffer, int length, int size)
{
    ExchangeClient &sender = *m_clients[index];
    QByteArray &pending = sender.pending();
    pending.append(buffer, length);
    while (!pending.isEmpty()) {
        const int whole = SlaveFrameLength::of(sender.protocolId(),
                                               reinterpret_cast<const unsigned char *>(pending.constData()),
                                               pending.size());
        if (whole == SlaveFrameLength::NeedMore)
            return;
        // The request has to fit the receive buffer and, without its answer-length byte, m_request
        // too. Once the stream is out of step there is no telling where the next request starts,
        // so the client is dropped.
        if (whole == SlaveFrameLength::OutOfStep || whole > size || whole > int(m_request.size()) + 1) {
            log(QStringLiteral("client: ") + sender.peerAddress() + QStringLiteral(" frame out of step."));
            dropClient(epoll, index);
            return;
        }
        std::copy(pending.constData(), pending.constData() + whole, buffer);
        // Taken out before it is handled, because the answer overwrites `buffer` while the rest
        // waits in `pending`. If 30 bytes hold two requests of 12, two passes leave 6 pending.
        pending.remove(0, whole);
        handleFrame(sender, buffer, whole, size);
        // `sender` and `pending` live in an object owned by m_clients; the loop goes on only while
        // that object is still at this index.
        if (index >= m_clients.size() || m_clients[index].get() != &sender)
            return;
    }
}

void NetExchangeServerDriver::discardPending(int socket)
{
    // one request per receive: whatever else came with it is dropped
    char scrap[256];
    // MSG_DONTWAIT ends the loop once the socket is empty. An end of connection met here is seen
    // again by the next receive().
    while (::recv(socket, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
}

void NetExchangeServerDriver::handleFrame(ExchangeClient &client, char *buffer, int length, int size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(buffer);
    // The shape alone decides, so a client can introduce itself again at any time.
    if (MultiScreenIntro::parse(bytes, length).isFrame())
        introduce(client, bytes, length);
    else
        forward(client, buffer, length, size);
}

void NetExchangeServerDriver::introduce(ExchangeClient &client, const unsigned char *frame, int length)
{
    const MultiScreenIntro intro = MultiScreenIntro::parse(frame, length);
    // Has to come before the match, which asks the client what it wants. A refused client stays
    // connected.
    client.introduce(intro);
    const bool accepted = intro.kind() != MultiScreenIntro::Invalid && hasMatchingConnection(client);
    const unsigned char code = accepted ? MultiScreenIntro::Accepted : MultiScreenIntro::Refused;
    const unsigned char reply[MultiScreenIntro::ReplySize] = { code, code, code };
    sendTo(client, reply, int(sizeof reply));
    log(QStringLiteral("client: ") + client.peerAddress()
        + (accepted ? QStringLiteral(" setInfo success.") : QStringLiteral(" setInfo failed.")));
}

// Without a registry nothing matches, so introductions are refused until pushMasterFlag() has
// supplied one.
bool NetExchangeServerDriver::hasMatchingConnection(const ExchangeClient &client) const
{
    const CommRegistry *registry = m_registry.load();
    if (!registry)
        return false;
    const QVector<CommConnection *> connections = registry->connections();
    return std::any_of(connections.cbegin(), connections.cend(),
                       [&client](const CommConnection *c) { return c && client.matches(*c); });
}

void NetExchangeServerDriver::forward(ExchangeClient &client, char *buffer, int length, int size)
{
    // the last byte is the answer length the slave expects; nothing before it: no request
    const int frameLength = length - 1;
    const CommRegistry *registry = m_registry.load();
    if (frameLength <= 0 || frameLength > int(m_request.size()) || !registry)
        return;
    // Of 13 received bytes, 0 to 11 are the controller frame and byte 12 is the expected length,
    // read unsigned to give 0 to 255.
    const int expected = static_cast<unsigned char>(buffer[frameLength]);
    // The exchange writes its answer over `buffer`, so the request is kept apart for further
    // connections.
    std::copy(buffer, buffer + frameLength, m_request.begin());
    const QVector<CommConnection *> connections = registry->connections();
    // Goes through the connections in registry order. The request is sent on each one that
    // matches, until an exchange fails or a stored answer has served it.
    for (CommConnection *connection : connections) {
        if (!connection || !client.matches(*connection)) {
            log(QStringLiteral("client: ") + client.peerAddress() + QStringLiteral(" match failed."));
            continue;
        }
        if (answerFromCopy(client, *connection, frameLength))
            return;
        if (!forwardTo(client, *connection, frameLength, expected, buffer, size))
            return;
    }
}

bool NetExchangeServerDriver::answerFromCopy(ExchangeClient &client, CommConnection &connection, int frameLength)
{
    // A FINS TCP request with a zero header field asks for the node address
    // handshake, which the master's own link has made already: its last answer is the reply.
    if (client.protocolId() != FinsTcpProtocol || frameLength < FinsZeroFieldEnd)
        return false;
    // Bytes 8 to 11 of 00 00 00 00 are answered from the copy; 00 00 00 02 goes on to the
    // controller.
    if (qFromBigEndian<quint32>(m_request.data() + FinsZeroFieldStart) != 0)
        return false;
    const auto *device = dynamic_cast<const UDRuntime::BlockFrameDevice *>(connection.device());
    if (!device)
        return false;
    const QByteArray copy = device->getAnswerData();
    sendTo(client, copy.constData(), copy.size());
    return true;
}

bool NetExchangeServerDriver::forwardTo(ExchangeClient &client, CommConnection &connection, int frameLength,
                                        int expected, char *buffer, int size)
{
    // A device of another type cannot carry the exchange and counts as a failed one, with 0 bytes
    // answered.
    auto *device = dynamic_cast<UDRuntime::BlockFrameDevice *>(connection.device());
    const int answered = device
        ? ExchangeForwarder::exchange(*device, m_request.data(), frameLength, expected, buffer, size) : 0;
    if (answered <= 0) {
        log(QStringLiteral("client: ") + client.peerAddress() + QStringLiteral(" exchange failed."));
        return false;
    }
    const int sent = sendTo(client, buffer, answered);
    // The controller's answer is what counts, even if the send took no bytes. An introduction does
    // not come through here and does not set the mark.
    client.setAlive(true);
    log(QStringLiteral("client: %1 exchange success. sendlen=%2. receivelen=%3")
            .arg(client.peerAddress()).arg(sent).arg(answered));
    return true;
}

void NetExchangeServerDriver::heartbeatCheck(int epoll)
{
    // Reads and clears the mark in one atomic step, so one mark gives one check and a mark raised
    // meanwhile by the timer's thread is not lost.
    if (!m_heartbeatCheck.exchange(false))
        return;
    // Runs backwards because dropClient() erases the entry: the indexes still to visit do not
    // move.
    for (std::size_t i = m_clients.size(); i-- > 0;) {
        ExchangeClient &c = *m_clients[i];
        // A client gets one check's grace. With checks at 10 s and 20 s, one whose last exchange
        // was at 3 s loses its mark at 10 s and is dropped at 20 s.
        if (c.isAlive()) {
            c.setAlive(false);
            continue;
        }
        log(QStringLiteral("client: ") + c.peerAddress() + QStringLiteral(" heartbeat timeout."));
        dropClient(epoll, i);
    }
}

// Deletes the client, so references to it are dead afterwards and callers must not use them.
void NetExchangeServerDriver::dropClient(int epoll, std::size_t index)
{
    if (index >= m_clients.size())
        return;
    ExchangeClient &c = *m_clients[index];
    const int socket = c.socket();
    // Done while the descriptor is still open: once closed, its number can be given to a new
    // connection.
    removeFromEpoll(epoll, socket);
    if (c.close())
        log(QStringLiteral("client ") + c.peerAddress() + QStringLiteral(": close."));
    m_clients.erase(m_clients.begin() + std::ptrdiff_t(index));
}

// `index` is written only when the socket is found, and may be null. The pointer stays owned by
// m_clients.
ExchangeClient *NetExchangeServerDriver::client(int socket, std::size_t *index) const
{
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i]->socket() == socket) {
            if (index)
                *index = i;
            return m_clients[i].get();
        }
    }
    return nullptr;
}

int NetExchangeServerDriver::sendTo(ExchangeClient &client, const void *data, int length)
{
    if (!client.isOpen() || length <= 0)
        return 0;
    // The flags keep a slow slave from blocking the loop and turn a write to a closed connection
    // into an error instead of a SIGPIPE. The result is the number of bytes the socket took, 0 on
    // failure.
    const ssize_t sent = ::send(client.socket(), data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent < 0 ? 0 : int(sent);
}

void NetExchangeServerDriver::log(const QString &line)
{
    m_log.write(line);
}

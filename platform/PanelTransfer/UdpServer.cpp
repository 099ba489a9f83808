/*
 * Exchanges frames with the IoT module over a loopback UDP socket. start() binds the socket, makes
 * a wake pipe and starts a thread in receive(), which checks a datagram's address, frame and
 * socket owner before it goes to IOTProtocol. stop() writes to the pipe, waits for the thread and
 * only then closes the descriptors. Callers on other threads take m_lock, while the receiving
 * thread reads the descriptors and ports without it, since they don't change while it runs.
 */
#include "UdpServer.h"

#include "IOTFrameCodec.h"
#include "IOTProtocol.h"
#include "LoopbackPeerOwner.h"
#include "PanelDebug.h"

#include <QtCore/QDateTime>
#include <QtCore/QThread>
#include <QtCore/QVector>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

UdpServer *g_server = nullptr;
QMutex g_serverLock;

constexpr qint64 kDropLogIntervalMs = 1000;

// Gives the fallback when the variable is unset, not a number or outside 0 to 65535: 70000 gives
// the fallback, 0 is kept.
quint16 portFromEnvironment(const char *name, quint16 fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 && value <= 0xFFFF ? quint16(value) : fallback;
}

// Leaves -1 behind, the mark for "closed" that start(), stop() and send() test, so a second call
// does nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

UdpServer *UdpServer::instance()
{
    QMutexLocker locker(&g_serverLock);
    if (!g_server)
        g_server = new UdpServer;
    return g_server;
}

void UdpServer::SetClear_s()
{
    // The destructor runs stop() under this lock, so instance() waits until the old thread and
    // socket are gone before it makes a new server.
    QMutexLocker locker(&g_serverLock);
    delete g_server;
    g_server = nullptr;
}

quint16 UdpServer::configuredPort()
{
    return portFromEnvironment("PANEL_IOT_PORT", kDefaultPort);
}

quint16 UdpServer::configuredModulePort()
{
    return portFromEnvironment("PANEL_IOT_MODULE_PORT", kDefaultModulePort);
}

UdpServer::~UdpServer()
{
    stop();
}

bool UdpServer::start(quint16 port, quint16 modulePort)
{
    QMutexLocker locker(&m_lock);
    if (m_fd >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        PANEL_WARNING << "IoT link: no UDP socket:" << std::strerror(errno);
        return false;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // getsockname() fills in the port really bound, which differs from `port` when that is 0;
    // localPort() reports it.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        PANEL_WARNING << "IoT link: 127.0.0.1:" << port << "cannot be bound:" << std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The pipe gives poll() a second thing to wake on: closing a socket that another thread is
    // polling does not reliably end its wait.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        PANEL_WARNING << "IoT link: no wake pipe:" << std::strerror(errno);
        ::close(fd);
        return false;
    }
    // These members are set before the thread starts, because receive() and fromModule() read them
    // without the lock.
    m_fd = fd;
    m_port = ntohs(address.sin_port);
    m_modulePort = modulePort;
    m_thread.reset(QThread::create([this] { receive(); }));
    m_thread->setObjectName(QStringLiteral("IoT link"));
    m_thread->start();
    PANEL_DEBUG << "IoT link on 127.0.0.1:" << m_port << "to the module at 127.0.0.1:" << m_modulePort;
    return true;
}

// The lock is let go before the wait: if code run by deliver() calls send(), it needs m_lock, and
// waiting with the lock held would deadlock.
void UdpServer::stop()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_fd < 0)
            return;
        const char stop = 1;
        if (::write(m_wake[1], &stop, 1) < 0)
            PANEL_WARNING << "IoT link: the receiving thread cannot be woken:" << std::strerror(errno);
    }
    // The thread waits on the socket and the pipe only: it ends at once.
    m_thread->wait();
    m_thread.reset();
    QMutexLocker locker(&m_lock);
    // Closed only after the thread has ended, else it could poll a descriptor number that the
    // system has given to another file.
    closeFd(m_fd);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
    m_port = 0;
}

bool UdpServer::isBound() const
{
    QMutexLocker locker(&m_lock);
    return m_fd >= 0;
}

quint16 UdpServer::localPort() const
{
    QMutexLocker locker(&m_lock);
    return m_port;
}

int UdpServer::send(const char *frame, int size)
{
    QMutexLocker locker(&m_lock);
    if (m_fd < 0)
        return -1;
    sockaddr_in module {};
    module.sin_family = AF_INET;
    module.sin_port = htons(m_modulePort);
    module.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // MSG_DONTWAIT makes a full socket buffer fail with -1 instead of blocking with m_lock held.
    const ssize_t sent =
        ::sendto(m_fd, frame, size_t(size), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&module), sizeof module);
    return sent == ssize_t(size) ? int(sent) : -1;
}

qint64 UdpServer::msSinceModuleFrame() const
{
    const qint64 last = m_lastModuleFrameMs.load();
    return last < 0 ? -1 : monotonicMs() - last;
}

// A command that only reads needs a single owner lookup; when that lookup fails, or for other
// commands, the owners of the sockets at the module's port decide.
bool UdpServer::fromModule(quint16 command) const
{
    const auto trusted = [self = uint(::geteuid())](uint uid) { return uid == self || uid == 0; };
    // One hash probe of the kernel's, where listing the port's sockets walks
    // its whole UDP table: most of a read's round trip on a large machine.
    uint receiver = 0;
    if (IOTProtocol::instance()->onlyReads(command)
        && LoopbackPeerOwner::udpReceiverOwner(INADDR_LOOPBACK, m_port, INADDR_LOOPBACK, m_modulePort, &receiver))
        return trusted(receiver);
    // Any user may send from a loopback port: only a socket of ours (or
    // root's, the board's own services) speaks for the module, and any
    // socket bound there may have sent this.
    const QVector<uint> owners = LoopbackPeerOwner::udpSocketOwners(QHostAddress::LocalHost, m_modulePort);
    // all_of is true for an empty list, so without the first test a port with no known owner would
    // pass.
    return !owners.isEmpty() && std::all_of(owners.cbegin(), owners.cend(), trusted);
}

// Logs at most about once a second and counts the rest. If six datagrams are dropped, five of them
// at once and the last after the interval, the first note says 1 and the second says 5.
void UdpServer::drop(const char *why)
{
    const quint64 dropped = ++m_dropped;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastDropLog < kDropLogIntervalMs)
        return;
    PANEL_DEBUG << "IoT link: datagram dropped," << why << "(" << dropped - m_droppedLogged << "dropped since the last note)";
    m_lastDropLog = now;
    m_droppedLogged = dropped;
}

void UdpServer::receive()
{
    std::vector<char> buffer(size_t(IOTFrameCodec::kMaxFrameBytes) + 1);
    pollfd waits[2] = { { m_fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            PANEL_WARNING << "IoT link: receiving ends:" << std::strerror(errno);
            return;
        }
        // Looked at before the socket, so a steady stream of datagrams can't hold up stop().
        if (waits[1].revents)
            return;
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        // One byte more than a frame may have: a longer datagram shows as such.
        const ssize_t size = ::recvfrom(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&from), &fromLength);
        // A socket reported as ready can still yield nothing, for example after a failed checksum
        // on Linux. Thanks to MSG_DONTWAIT the thread then goes back to poll(), where it also sees
        // the wake pipe.
        if (size < 0)
            continue;
        if (ntohl(from.sin_addr.s_addr) != INADDR_LOOPBACK || ntohs(from.sin_port) != m_modulePort) {
            drop("not from the module's address");
            continue;
        }
        IOTFrameCodec::Header header;
        const IOTFrameCodec::Status status = IOTFrameCodec::decode(buffer.data(), int(size), &header);
        if (status != IOTFrameCodec::Ok) {
            drop(IOTFrameCodec::statusText(status));
            continue;
        }
        // Comes last because it needs the decoded command and asks the system for socket owners,
        // which costs more than the checks above.
        if (!fromModule(header.command)) {
            drop("not from the module's socket");
            continue;
        }
        // Set only after the checks, so a dropped datagram does not make the module look alive.
        m_lastModuleFrameMs = monotonicMs();
        // A view of the buffer: the codec copies it only to queue it.
        IOTPackage package;
        package.command = header.command;
        package.sequence = header.sequence;
        package.flags = header.flags;
        package.payload = QByteArray::fromRawData(buffer.data() + IOTFrameCodec::kHeaderBytes, header.length);
        IOTProtocol::instance()->deliver(package);
    }
}

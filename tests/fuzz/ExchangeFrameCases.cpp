/*
 * Feeds fuzzed frames from a loopback slave socket to a listening exchange server and lets it
 * forward requests to two Modbus devices on scripted lines. One static Master holds the server,
 * devices and epoll descriptor for the whole process, while each input brings its own answer
 * stream and slave connection. After every step that could wake the server, serve() runs its event
 * handler until it falls quiet, so everything happens on one thread in a fixed order.
 */
#include "ExchangeFrameCases.h"

#include "CommConnection.h"
#include "CommRegistry.h"
#include "NetExchangeServerDriver.h"
#include "ProtocolModbusRtu.h"
#include "ProtocolModbusTcp.h"
#include "RecordingDeviceManager.h"
#include "ScriptedLine.h"
#include "UnifiedDevices.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace {

constexpr int BufferSize = 2048;
constexpr int MaxEvents = 16;
constexpr int QuietRounds = 2;

// The master's connections as the exchange server looks them up.
class Connections : public CommRegistry
{
public:
    explicit Connections(QVector<CommConnection *> list) : m_list(std::move(list)) {}
    QVector<CommConnection *> connections() const override { return m_list; }
    // Apart from the connection list, the registry answers with null, false, zero or nothing, so
    // these two connections are all the server can find.
    CommConnection *connection(int) const override { return nullptr; }
    QList<CommDriver *> drivers() const override { return {}; }
    UDRuntime::TagNode *tagNode(int) const override { return nullptr; }
    bool addKnownGroupKey(int) override { return false; }
    bool isKnownGroupKey(int) const override { return false; }
    int incrementErrorCounter(const QByteArray &) override { return 0; }
    void reportConnectionStatus(int, const UDRuntime::Error &) override {}

private:
    QVector<CommConnection *> m_list;
};

// Everything that lives across inputs: the controllers, the master's
// connections to them and the listening exchange server.
struct Master
{
    Master()
    {
        UD::UnifiedDevices::setUd(&manager);
        // The multi-screen log goes to a scratch folder, never the host's /home.
        qputenv("PANEL_ROOT", QDir::tempPath().toUtf8() + "/exchange_frames_fuzz");
        serialLine.setShortName("COM2");
        tcp.setProperty("IP_Address", QStringLiteral("10.0.0.5"));
        tcp.setProperty("Port", 502);
        tcp.setPhysicalDevice(&netLine);
        rtu.setPhysicalDevice(&serialLine);
        tcpConnection.attach(nullptr, &tcp, "PLC", "Modbus TCP", QByteArray());
        rtuConnection.attach(nullptr, &rtu, "Line", "Modbus RTU", QByteArray());
        server = std::make_unique<NetExchangeServerDriver>();
        server->configure(0, 10, -1, -1);
        server->setRegistry(&registry);
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        // With no listener every input would end at connect and test nothing, so the process stops
        // at once.
        if (!server->open() || epoll < 0)
            qFatal("exchange_frames: no listening exchange server");
        epoll_event event = {};
        event.events = EPOLLIN;
        event.data.fd = server->listeningSocket();
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, event.data.fd, &event);
    }

    ~Master()
    {
        // The server goes while the epoll descriptor is still open and the device manager still
        // registered.
        server.reset();
        ::close(epoll);
        // Cleared only if it is still this manager, so that one registered later is left in place.
        if (UD::UnifiedDevices::ud() == &manager)
            UD::UnifiedDevices::setUd(nullptr);
    }

    // Hands whatever is waiting to the server until nothing more comes.
    // Loopback delivers within send() and connect(): no wait is needed.
    void serve()
    {
        std::array<epoll_event, MaxEvents> events = {};
        for (int quiet = 0; quiet < QuietRounds;) {
            const int n = ::epoll_wait(epoll, events.data(), MaxEvents, 0);
            server->handleEvents(epoll, events.data(), n > 0 ? n : 0, buffer.data(), BufferSize);
            // Any event starts the count again. Rounds with 3, 0, 1, 0 and 0 events make five
            // handler calls; the handler also runs on empty rounds, and an epoll error counts as
            // one.
            quiet = n > 0 ? 0 : quiet + 1;
        }
    }

    // Members are declared after what they point to: lines, devices, connections, registry,
    // server. Destruction runs the other way, so keep this order.
    RecordingDeviceManager manager;
    ScriptedLine netLine;
    ScriptedLine serialLine;
    ProtocolModbusTcp tcp{ 1 };
    ProtocolModbusRtu rtu{ 2 };
    CommConnection tcpConnection;
    CommConnection rtuConnection;
    Connections registry{ { &tcpConnection, &rtuConnection } };
    std::unique_ptr<NetExchangeServerDriver> server;
    int epoll = -1;
    std::array<char, BufferSize> buffer = {};
};

Master &master()
{
    static Master m;
    return m;
}

int connectSlave(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Throws the replies away so that they do not pile up in the socket. MSG_DONTWAIT ends the loop
// when nothing is waiting, where a plain recv would block.
void drainReplies(int fd)
{
    char scrap[BufferSize];
    while (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

namespace ExchangeFrameCases {

int runInput(const uint8_t *data, size_t size)
{
    Master &m = master();
    if (size == 0)
        return 0;
    // The length byte is cut to what is there. With 10 bytes and a first byte of 3, the stream is
    // bytes 1 to 3 and the records start at 4; with a first byte of 200, the stream is the other 9
    // and no record follows.
    const size_t streamLength = qMin<size_t>(data[0], size - 1);
    const QByteArray answers(reinterpret_cast<const char *>(data + 1), int(streamLength));
    m.netLine.reset();
    m.netLine.setStream(answers);
    m.serialLine.reset();
    m.serialLine.setStream(answers);

    int slave = connectSlave(m.server->listeningPort());
    if (slave < 0)
        return 0;
    // Lets the server take the new connection before the first frame arrives.
    m.serve();
    // A record needs its flag and length bytes; a single byte left at the end is ignored.
    for (size_t at = 1 + streamLength; at + 2 <= size;) {
        const uint8_t flags = data[at];
        const size_t length = qMin<size_t>(data[at + 1], size - at - 2);
        const char *frame = reinterpret_cast<const char *>(data + at + 2);
        at += 2 + length;
        // The server may have closed its end already, and MSG_NOSIGNAL turns the SIGPIPE that
        // would kill the process into an error. Once the slave is closed, later records send
        // nothing but still run the server.
        if (slave >= 0 && length > 0)
            ::send(slave, frame, length, MSG_NOSIGNAL);
        m.serve();
        if (flags & 1) {
            m.server->raiseHeartbeatCheck();
            m.serve();
        }
        if (slave >= 0) {
            drainReplies(slave);
            if (flags & 2) {
                ::close(slave);
                slave = -1;
                m.serve();
            }
        }
    }
    if (slave >= 0)
        ::close(slave);
    // The server sees the hang-up now, before the next input connects.
    m.serve();
    return 0;
}

} // namespace ExchangeFrameCases

// The free protocols end to end: a project with a "Free UART protocol"
// connection on COM1 (one end of a socat pseudo-terminal pair), a "Free TCP
// protocol" connection to a listening socket on the loopback and a Modbus
// connection, loaded by the device manager with the protocol plug-in. Raw
// bytes go through the connection interface both ways; nothing else is
// ever polled on a free connection.
#include "CommInterFace.h"
#include "CommunicationDevice.h"
#include "ConnectFileReader.h"
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "ProtocolFreeTCP.h"
#include "ProtocolFreeUART.h"
#include "PtyPair.h"
#include "ReadInfo.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "TagDefinition.h"
#include "TagNode.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int UartId = 1;
constexpr int TcpId = 2;
constexpr int ModbusId = 3;
constexpr int WaitMs = 3000;

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

// A list of one row, built element by element: braces around a single
// QJsonArray copy it (under clang) instead of nesting it.
QJsonArray oneRow(const QJsonArray &row)
{
    QJsonArray rows;
    rows.append(row);
    return rows;
}

// A file descriptor the test reads and writes itself: the far end of the
// pseudo-terminal, or the accepted side of the loopback connection.
class FarEnd
{
public:
    ~FarEnd() { reset(-1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int fd() const { return m_fd; }
    int take() { return std::exchange(m_fd, -1); }
    bool send(const QByteArray &bytes) const
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Whatever arrives until `count` bytes are in or the time is up.
    QByteArray receive(int count, int timeoutMs = WaitMs) const
    {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (out.size() < count && clock.elapsed() < timeoutMs) {
            pollfd p{ m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            out.append(chunk, int(n));
        }
        return out;
    }

private:
    int m_fd = -1;
};

} // namespace

class tst_FreeProtocols : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void devicesAreInert();
    void uartBytesBothWays();
    void uartByteByByteReadStopsAtItsLimit();
    void tcpBytesBothWays();
    void otherDriverIsRefused();
    void freeConnectionNeverPolls();

private:
    QJsonObject description(quint16 tcpPort) const;
    QByteArray acceptTheSender(int count);

    PanelRootDir m_root;
    PtyPair m_pty;
    QTemporaryDir m_project;
    FarEnd m_uartPeer;
    FarEnd m_listener;
    FarEnd m_tcpPeer;
    std::vector<std::unique_ptr<FarEnd>> m_otherPeers;   // accepted links that are not the free one's
    std::unique_ptr<RuntimeUDManager> m_manager;
    RuntimeUDRegistry *m_registry = nullptr;
    CommInterFace *m_face = nullptr;
};

QJsonObject tst_FreeProtocols::description(quint16 tcpPort) const
{
    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 100) } } },
        QJsonObject{ { "id", UartId }, { "name", "Script UART" }, { "port", "COM1" }, { "driver", "Free UART protocol" },
                     { "properties", oneRow(pair("timeout", 100)) } },
        QJsonObject{ { "id", TcpId }, { "name", "Script TCP" }, { "port", "Ethernet" }, { "driver", "Free TCP protocol" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", tcpPort),
                                                 pair("timeout", 200) } } },
        QJsonObject{ { "id", ModbusId }, { "name", "PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", tcpPort) } } },
    };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
}

// The Modbus connection watches its link on the same listener, so the free
// connection's socket is the one its bytes come on, whichever was accepted
// first; it becomes m_tcpPeer. Returns what came on it, or all that came on
// any link when none gave `count` bytes (for the failure's message).
QByteArray tst_FreeProtocols::acceptTheSender(int count)
{
    std::vector<QByteArray> received;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < WaitMs) {
        pollfd p{ m_listener.fd(), POLLIN, 0 };
        if (::poll(&p, 1, 20) == 1) {
            auto peer = std::make_unique<FarEnd>();
            peer->reset(::accept(m_listener.fd(), nullptr, nullptr));
            if (peer->fd() >= 0)
                m_otherPeers.push_back(std::move(peer));
        }
        received.resize(m_otherPeers.size());
        for (size_t i = 0; i < m_otherPeers.size(); ++i) {
            received[i] += m_otherPeers[i]->receive(count - received[i].size(), 20);
            if (received[i].size() >= count) {
                m_tcpPeer.reset(m_otherPeers[i]->take());
                m_otherPeers.erase(m_otherPeers.begin() + std::ptrdiff_t(i));
                return received[i];
            }
        }
    }
    QByteArray seen;
    for (const QByteArray &bytes : received)
        seen += bytes;
    return seen;
}

void tst_FreeProtocols::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    m_uartPeer.reset(::open(QFile::encodeName(m_pty.second()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    QVERIFY(m_uartPeer.fd() >= 0);

    // A listening socket on a free port: the panel's connect completes in the
    // kernel, the test accepts it afterwards.
    m_listener.reset(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(m_listener.fd(), reinterpret_cast<sockaddr *>(&address), length) == 0);
    QVERIFY(::listen(m_listener.fd(), 4) == 0);
    QVERIFY(::getsockname(m_listener.fd(), reinterpret_cast<sockaddr *>(&address), &length) == 0);

    HMIMetaInfo::setProjectPath(m_project.path());
    QString error;
    QVERIFY2(ProjectBuilder().build(description(ntohs(address.sin_port)), m_project.path(), &error), qPrintable(error));
    m_manager.reset(createRuntimeUDManager(m_project.path(), nullptr, nullptr, qEnvironmentVariable("PANEL_TEST_BIN")));
    QVERIFY(m_manager);
    m_registry = m_manager->registry();
    m_face = m_manager->commInterFace();

    const QString bin = m_project.filePath(QStringLiteral("runtime.bin"));
    QVERIFY(QResource::registerResource(bin));
    QByteArray bytes;
    {
        QFile file(QStringLiteral(":/connect.dat"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QResource::unregisterResource(bin);
    ConnectFileReader reader(bytes);
    QVERIFY(reader.loadInto(*m_registry, nullptr));
    m_face->startAllConnections();
}

void tst_FreeProtocols::cleanupTestCase()
{
    if (m_face)
        m_face->stopAllConnections();
    m_manager.reset();
    HMIMetaInfo::setProjectPath(QString());
}

void tst_FreeProtocols::devicesAreInert()
{
    ProtocolFreeUART uart(5);
    ProtocolFreeTCP tcp(6);
    QCOMPARE(uart.legacyType(), 34);
    QCOMPARE(tcp.legacyType(), 35);
    QCOMPARE(uart.shortName(), QByteArray("Free UART protocol"));
    QCOMPARE(tcp.fullKey(), QByteArray("BlockFrameDevice.Velanta.Free TCP protocol"));
    UDRuntime::TagNode tag;
    tag.area = 36;
    AddrTypeInfo info;
    QVERIFY(!uart.tagPhysicalInfo(&tag, CmdOP_Read, info));
    unsigned char buffer[8] = {};
    int code = 0;
    QCOMPARE(tcp.recvAnswer(nullptr, buffer, sizeof buffer), 0);
    QVERIFY(!tcp.checkAnswer(nullptr, buffer, 0, &code));
    QVERIFY(!uart.packCmd(nullptr, nullptr, 0, false));
}

void tst_FreeProtocols::uartBytesBothWays()
{
    QCOMPARE(m_face->freeProtocolWrite(UartId, "hello", 5), 5);
    QCOMPARE(m_uartPeer.receive(5), QByteArray("hello"));

    QVERIFY(m_uartPeer.send("world!"));
    char buffer[64] = {};
    QCOMPARE(m_face->freeProtocolRead(UartId, buffer, sizeof buffer, 0), 6);
    QCOMPARE(QByteArray(buffer, 6), QByteArray("world!"));
}

void tst_FreeProtocols::uartByteByByteReadStopsAtItsLimit()
{
    QVERIFY(m_uartPeer.send("0123456789"));
    char buffer[64] = {};
    QCOMPARE(m_face->freeProtocolRead(UartId, buffer, sizeof buffer, 4), 4);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("0123"));
    // The buffer's size limits the count as well.
    QCOMPARE(m_face->freeProtocolRead(UartId, buffer, 3, 10), 3);
    QCOMPARE(QByteArray(buffer, 3), QByteArray("456"));
    // A read that brings no byte ends it short of the count.
    QCOMPARE(m_face->freeProtocolRead(UartId, buffer, sizeof buffer, 10), 3);
    QCOMPARE(QByteArray(buffer, 3), QByteArray("789"));
}

void tst_FreeProtocols::tcpBytesBothWays()
{
    QCOMPARE(m_face->freeProtocolWrite(TcpId, "\x01\x02\x03", 3), 3);
    QCOMPARE(acceptTheSender(3), QByteArray("\x01\x02\x03"));

    QVERIFY(m_tcpPeer.send("answer"));
    char buffer[64] = {};
    // On TCP the count plays no part: one read of what is there.
    QCOMPARE(m_face->freeProtocolRead(TcpId, buffer, sizeof buffer, 2), 6);
    QCOMPARE(QByteArray(buffer, 6), QByteArray("answer"));
}

void tst_FreeProtocols::otherDriverIsRefused()
{
    char buffer[8] = {};
    QCOMPARE(m_face->freeProtocolWrite(ModbusId, "x", 1), -1);
    QCOMPARE(m_face->freeProtocolRead(ModbusId, buffer, sizeof buffer, 1), -1);
}

void tst_FreeProtocols::freeConnectionNeverPolls()
{
    TagDefinition def;
    def.tagId = 11;
    def.dataType = TagType_UInt16;
    def.connectionId = UartId;
    def.byteLength = 2;
    def.cycleTime = 50;
    def.name = QStringLiteral("script tag");
    def.addressText = QStringLiteral("36#10#-1");
    UDRuntime::TagNode *tag = m_registry->createTagNode(def);
    QVERIFY(tag);

    UDRuntime::TagNode *tags[] = { tag };
    UDRuntime::CmdMakeInfo info;
    info.device = m_registry->protocolDevice(UartId);
    info.tags = tags;
    info.tagCount = 1;
    QVector<UDRuntime::CMDContainer *> out;
    QVERIFY(!m_registry->protocolDevice(UartId)->makeCmd(info, out, false));
    QVERIFY(out.isEmpty());

    // Asked for by a screen and by a one-shot read: nothing goes down the line.
    QVector<UDRuntime::TagNode *> page{ tag };
    m_face->activateTags(5, &page, true, false);
    ReadInfo read;
    read.op = CmdOP_OnceRead;
    m_face->readTag(tag, read);
    QVERIFY(m_uartPeer.receive(1, 500).isEmpty());
}

QTEST_GUILESS_MAIN(tst_FreeProtocols)
#include "tst_FreeProtocols.moc"

// Link-list polling on the loopback: the whole road of the panel (the port's
// polling thread CommDriver, the connection CommConnection and
// ProtocolCX405ZLinkTcp with its list defined once and then read with one
// 14-byte read-list request a cycle) reading 60 one-word tags 100 registers
// apart, beside a bare socket loop that sends the same read-list frame and
// reads each answer to its MBAP length (libmodbus cannot receive 0x61),
// against the same slave program. The two roads take turns. Also printed:
// the bytes and round trips one cycle of the same tags takes on
// "MODBUS TCP/IP".
//
//   bench_link_poll [seconds per turn] [turns]   (0.5 s, 12 turns)
#include "AbstractCmd.h"
#include "BenchDeviceManager.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "ModbusTestServer.h"
#include "NetPhyDevice.h"
#include "PanelRootDir.h"
#include "ProtocolCX405ZLinkTcp.h"
#include "ProtocolModbusTcp.h"
#include "ServerCountedTurn.h"
#include "TagNode.h"
#include "TestDeviceManager.h"
#include "ZLinkCmd.h"
#include "../common/LoadAverage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 0.85;
constexpr int TagCount = 60;
constexpr int Spacing = 100;
constexpr int GroupKey = 1;

struct Turn
{
    double cycles = 0;
    double seconds = 0;
    long failures = 0;
    double rate() const { return seconds > 0 ? cycles / seconds : 0; }
};

// One road of the panel: a polling thread, a connection and a device on a TCP link.
class PanelRoad
{
public:
    ~PanelRoad() { close(); }

    bool open(UDRuntime::BlockFrameDevice *device, const char *driver, quint16 port, QString *error)
    {
        m_device.reset(device);
        m_transport.setProperty("ip", QStringLiteral("127.0.0.1"));
        m_transport.setProperty("port", int(port));
        m_transport.setProperty("timeout", 1000);
        m_transport.setProperty("DevType", 2);
        m_device->setProperty("stationNum", 1);
        m_device->setProperty("interval", 5);
        m_device->setProperty("timeout", 1000);
        m_device->setProperty("resendCounts", 0);
        m_device->setPhysicalDevice(&m_transport);
        m_driver.setRegistry(&m_manager);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), "PLC", driver, QByteArray());
        m_manager.addConnection(&m_connection);
        QVector<UDRuntime::TagNode *> list;
        for (int i = 0; i < TagCount; ++i) {
            auto tag = std::make_unique<UDRuntime::TagNode>();
            tag->id = i + 1;
            tag->connectionId = 1;
            tag->dataType = TagType_UInt16;
            tag->count = 1;
            tag->area = driver[0] == 'V' ? 33 : 36;   // the CX405's word area, or holding registers
            tag->address = i * Spacing;
            tag->cycleTime = 0;
            tag->arrayCount = 1;
            tag->indexTagId = -1;
            tag->initData(tag->byteSize());
            m_manager.addTag(tag.get());
            list.append(tag.get());
            m_tags.push_back(std::move(tag));
        }
        if (!m_transport.open()) {
            *error = QStringLiteral("the TCP transport did not connect");
            return false;
        }
        if (!CommDriver::postGroupEvent(&m_manager, GroupKey, true, true, &list, false)) {
            *error = QStringLiteral("the page group was not posted");
            return false;
        }
        m_driver.start();
        QElapsedTimer wait;
        wait.start();
        while (!m_connection.hasGroup(GroupKey) && wait.elapsed() < 5000)
            QThread::msleep(10);
        m_driver.stop(true);
        if (!m_connection.hasGroup(GroupKey)) {
            *error = QStringLiteral("the page group was not planned");
            return false;
        }
        return true;
    }

    const CommConnection::Group *group() const { return m_connection.group(GroupKey); }

    Turn run(double seconds, ModbusTestServer &server, int requestsPerCycle)
    {
        return serverCountedTurn<Turn>(m_driver, server, seconds, requestsPerCycle);
    }

    QByteArray value(int tag) const { return m_tags[size_t(tag)]->readDataCopy(); }

    void close()
    {
        m_driver.stop(true);
        m_connection.releaseAllGroups();
        m_transport.close();
    }

private:
    BenchDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    NetPhyDevice m_transport;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
};

// The reference: a plain socket sending the read-list frame, reading each
// answer to its MBAP length and taking it as any sound client must: its
// transaction, protocol and unit as sent, the length field what came and the
// list's length, function, sequence and counts echoed, then every word
// (most significant byte first) taken out into the values.
class BareLoop
{
public:
    ~BareLoop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(quint16 port, const QByteArray &frame, int answerSize)
    {
        m_frame = frame;
        m_answerSize = answerSize;
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    Turn run(double seconds)
    {
        Turn turn;
        QElapsedTimer timer;
        timer.start();
        const qint64 limit = qint64(seconds * 1e9);
        unsigned char answer[512];
        quint16 transaction = 0;
        while (timer.nsecsElapsed() < limit) {
            m_frame[0] = char(transaction >> 8);
            m_frame[1] = char(transaction);
            ++transaction;
            if (::write(m_fd, m_frame.constData(), size_t(m_frame.size())) != m_frame.size()) {
                ++turn.failures;
                break;
            }
            int got = 0;
            int want = 6;
            while (got < want) {
                const ssize_t n = ::read(m_fd, answer + got, size_t(want - got));
                if (n <= 0)
                    break;
                got += int(n);
                if (got >= 6)
                    want = qMin(6 + ((answer[4] << 8) | answer[5]), int(sizeof answer));
            }
            if (got == want && isAnswer(answer, got))
                turn.cycles += 1;
            else
                ++turn.failures;
        }
        turn.seconds = double(timer.nsecsElapsed()) / 1e9;
        return turn;
    }

private:
    bool isAnswer(const unsigned char *answer, int size)
    {
        const auto *request = reinterpret_cast<const unsigned char *>(m_frame.constData());
        constexpr int Header = 7 + 7;   // MBAP, then function, sequence and the two counts
        if (size != m_answerSize || size < Header || m_frame.size() < Header || std::memcmp(answer, request, 4) != 0
            || answer[6] != request[6] || ((answer[4] << 8) | answer[5]) + 6 != size
            || std::memcmp(answer + 7, request + 7, 7) != 0)
            return false;
        const int words = (size - Header) / 2;
        if (words > int(sizeof m_values / sizeof m_values[0]))
            return false;
        for (int w = 0; w < words; ++w)
            m_values[w] = quint16(answer[Header + 2 * w] << 8 | answer[Header + 2 * w + 1]);
        return true;
    }

    int m_fd = -1;
    int m_answerSize = 0;
    QByteArray m_frame;
    quint16 m_values[256] = {};
};

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_link_poll: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.2, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 12;

    PanelRootDir root;
    ModbusTestServer server;
    const QString preset = ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, Spacing, { 0xA55A });
    if (!root.isValid() || !server.startTcp(1, { preset }))
        return fail(server.errorString());

    // The same tags on plain Modbus TCP: frames and bytes of one cycle.
    int modbusFrames = 0;
    int modbusBytes = 0;
    {
        PanelRoad modbus;
        QString error;
        if (!modbus.open(new ProtocolModbusTcp(1), "MODBUS TCP/IP", server.tcpPort(), &error))
            return fail(error);
        for (UDRuntime::CMDContainer *c : modbus.group()->containers) {
            for (int i = 0; i < c->cmdCount(); ++i) {
                ++modbusFrames;
                modbusBytes += c->cmdAt(i)->sendDataSize() + c->cmdAt(i)->ackLen();
            }
        }
    }

    PanelRoad panel;
    QString error;
    if (!panel.open(new ProtocolCX405ZLinkTcp(1), "Velantra CX405ZlinkTcp", server.tcpPort(), &error))
        return fail(error);
    const CommConnection::Group *group = panel.group();
    if (group->containers.size() != 1 || group->containers.first()->cmdCount() != 2)
        return fail(QStringLiteral("the tags were not planned into one list"));
    const UDRuntime::AbstractCmd *readList = group->containers.first()->cmdAt(1);
    const QByteArray frame(reinterpret_cast<const char *>(readList->sendData()), readList->sendDataSize());

    // Warm-up: the list is defined, then read; tag 1 carries the preset.
    panel.run(0.3, server, 1);
    if (panel.value(1) != QByteArray("\x5A\xA5", 2))
        return fail(QStringLiteral("the answers do not carry the preset register"));
    BareLoop bare;
    if (!bare.open(server.tcpPort(), frame, readList->ackLen()))
        return fail(QStringLiteral("the bare socket did not connect"));
    if (bare.run(0.2).cycles == 0)
        return fail(QStringLiteral("the bare loop takes no answer"));

    std::printf("Link lists on the loopback: %d one-word tags %d registers apart; %d turns of %.1f s\n", TagCount,
                Spacing, turns, seconds);
    std::printf("%-40s %4d request(s), %5d bytes a cycle (request %d + answer %d)\n", "CX405 link, steady state", 1,
                frame.size() + readList->ackLen(), frame.size(), readList->ackLen());
    std::printf("%-40s %4d request(s), %5d bytes a cycle\n", "the same tags on MODBUS TCP/IP", modbusFrames,
                modbusBytes);

    std::vector<double> ratios;
    std::vector<double> panelRates;
    std::vector<double> bareRates;
    long failures = 0;
    for (int i = 0; i < turns; ++i) {
        // Each road goes first every other turn: a trend in the load favours neither.
        Turn p;
        Turn b;
        if (i % 2 == 0) {
            p = panel.run(seconds, server, 1);
            b = bare.run(seconds);
        } else {
            b = bare.run(seconds);
            p = panel.run(seconds, server, 1);
        }
        panelRates.push_back(p.rate());
        bareRates.push_back(b.rate());
        failures += p.failures + b.failures;
        const double ratio = b.rate() > 0 ? p.rate() / b.rate() : 0.0;
        ratios.push_back(ratio);
        std::printf("turn %2d: panel %10.0f cycles/s   bare loop %10.0f cycles/s   ratio %.3f   load %.1f\n", i + 1,
                    p.rate(), b.rate(), ratio, loadAverageNow());
    }
    panel.close();
    const double ratio = ExchangeTurn::median(ratios);
    std::printf("%-40s %10.0f cycles/s\n", "panel road (median)", ExchangeTurn::median(panelRates));
    std::printf("%-40s %10.0f cycles/s\n", "bare loop, same frame (median)", ExchangeTurn::median(bareRates));
    std::printf("%-40s %10.3f   goal >= %.2f\n", "ratio (median of turns)", ratio, GoalRatio);
    std::printf("goal: %s\n", ratio >= GoalRatio ? "met" : "missed");
    if (failures)
        std::printf("failed exchanges: %ld\n", failures);
    printLoadAverage();
    return 0;
}

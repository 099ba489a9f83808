// Modbus TCP polling throughput on the loopback: the whole road of the panel
// (the port's polling thread CommDriver, the connection CommConnection and
// ProtocolModbusTcp through the block-frame engine and the TCP transport)
// reading 2,000 holding registers spread over 500 scattered tags, cycle
// after cycle, beside a bare libmodbus client that sends exactly the frames
// the engine planned, against the same slave program. Also prints how many
// frames one cycle takes beside the least number the Modbus limit of 125
// registers per read allows. The two roads take turns so that both see the
// same machine load.
//
//   bench_tcp_poll [seconds per turn] [turns]
#include "CMDContainer.h"
#include "AbstractCmd.h"
#include "BenchDeviceManager.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "ModbusTestServer.h"
#include "NetPhyDevice.h"
#include "PanelRootDir.h"
#include "ProtocolModbusTcp.h"
#include "ServerCountedTurn.h"
#include "TagNode.h"
#include "TestDeviceManager.h"
#include "../common/LoadAverage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <modbus/modbus.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 0.85;
constexpr int TagCount = 500;
constexpr int RegistersPerTag = 4;          // 2,000 registers in all
constexpr int MaxRegistersPerRead = 125;    // the Modbus limit of one read
constexpr int GroupKey = 1;

struct Frame
{
    int start = 0;
    int count = 0;
};

struct Turn
{
    double cycles = 0;
    double seconds = 0;
    long failures = 0;
    double tagsPerSecond() const { return seconds > 0 ? cycles * TagCount / seconds : 0; }
};

// Tags of four registers with gaps of 0 to 8 registers between them: some
// gaps are bridged inside a block (interval 5), the others start a new one.
std::vector<int> scatteredAddresses()
{
    std::vector<int> addresses;
    quint32 seed = 12345;
    int address = 1000;
    for (int i = 0; i < TagCount; ++i) {
        addresses.push_back(address);
        seed = seed * 1103515245u + 12345u;
        address += RegistersPerTag + int((seed >> 16) % 9);
    }
    return addresses;
}

// The panel's side, run by its own polling thread.
class PanelRoad
{
public:
    ~PanelRoad() { close(); }

    bool open(quint16 port, const std::vector<int> &addresses, QString *error)
    {
        m_transport = std::make_unique<NetPhyDevice>();
        m_transport->setProperty("ip", QStringLiteral("127.0.0.1"));
        m_transport->setProperty("port", int(port));
        m_transport->setProperty("timeout", 1000);
        m_transport->setProperty("DevType", 2);
        m_device = std::make_unique<ProtocolModbusTcp>(1);
        m_device->setProperty("stationNum", 1);
        m_device->setProperty("interval", 5);
        m_device->setProperty("readCount", MaxRegistersPerRead);
        m_device->setProperty("writeCount", 120);
        m_device->setProperty("timeout", 1000);
        m_device->setProperty("resendCounts", 0);
        m_device->setPhysicalDevice(m_transport.get());

        m_driver.setRegistry(&m_manager);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), "PLC", "MODBUS TCP/IP", QByteArray());
        m_manager.addConnection(&m_connection);

        m_tags.reserve(addresses.size());
        QVector<UDRuntime::TagNode *> list;
        for (size_t i = 0; i < addresses.size(); ++i) {
            auto tag = std::make_unique<UDRuntime::TagNode>();
            tag->id = int(i) + 1;
            tag->connectionId = 1;
            tag->dataType = TagType_Int16;
            tag->count = RegistersPerTag;
            tag->area = 36;   // holding registers
            tag->address = addresses[i];
            tag->cycleTime = 0;   // every cycle, as fast as the road goes
            tag->arrayCount = RegistersPerTag;
            tag->indexTagId = -1;
            tag->initData(tag->byteSize());
            m_manager.addTag(tag.get());
            list.append(tag.get());
            m_tags.push_back(std::move(tag));
        }
        if (!m_transport->open()) {
            *error = QStringLiteral("the TCP transport did not connect");
            return false;
        }
        // The service's way: a page group event, planned on the polling thread.
        if (!CommDriver::postGroupEvent(&m_manager, GroupKey, true, true, &list, false)) {
            *error = QStringLiteral("the page group was not posted");
            return false;
        }
        m_driver.start();
        QElapsedTimer wait;
        wait.start();
        while (!m_connection.hasGroup(GroupKey) && wait.elapsed() < 5000)
            QThread::msleep(10);
        if (!m_connection.hasGroup(GroupKey)) {
            *error = QStringLiteral("the page group was not planned");
            return false;
        }
        m_driver.stop(true);
        return true;
    }

    // The frames of one cycle, as the engine planned them.
    std::vector<Frame> frames() const
    {
        std::vector<Frame> out;
        const CommConnection::Group *group = m_connection.group(GroupKey);
        for (UDRuntime::CMDContainer *c : group->containers) {
            for (int i = 0; i < c->cmdCount(); ++i)
                out.push_back({ int(c->cmdAt(i)->start), int(c->cmdAt(i)->count) });
        }
        return out;
    }

    // Polls for the given time; cycles counted by the slave's answers.
    Turn run(double seconds, ModbusTestServer &server, int framesPerCycle)
    {
        return serverCountedTurn<Turn>(m_driver, server, seconds, framesPerCycle);
    }

    QByteArray lastAnswer(int tag) const { return m_tags[size_t(tag)]->readDataCopy(); }

    void close()
    {
        m_driver.stop(true);
        m_connection.releaseAllGroups();
        if (m_transport)
            m_transport->close();
    }

private:
    BenchDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    std::unique_ptr<NetPhyDevice> m_transport;
    std::unique_ptr<ProtocolModbusTcp> m_device;
};

// The reference: libmodbus's own TCP client, sending the planned frames.
class BareClient
{
public:
    ~BareClient()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }

    bool open(quint16 port, const std::vector<Frame> &frames)
    {
        m_frames = frames;
        m_buffer.resize(MaxRegistersPerRead);
        m_ctx = modbus_new_tcp("127.0.0.1", port);
        if (!m_ctx)
            return false;
        modbus_set_slave(m_ctx, 1);
        modbus_set_response_timeout(m_ctx, 1, 0);
        return modbus_connect(m_ctx) == 0;
    }

    Turn run(double seconds)
    {
        Turn turn;
        QElapsedTimer timer;
        timer.start();
        const qint64 limit = qint64(seconds * 1e9);
        long done = 0;
        while (timer.nsecsElapsed() < limit) {
            for (const Frame &f : m_frames) {
                if (modbus_read_registers(m_ctx, f.start, f.count, m_buffer.data()) == f.count)
                    ++done;
                else
                    ++turn.failures;
            }
        }
        turn.seconds = double(timer.nsecsElapsed()) / 1e9;
        turn.cycles = double(done) / double(m_frames.size());
        return turn;
    }

private:
    modbus_t *m_ctx = nullptr;
    std::vector<Frame> m_frames;
    std::vector<uint16_t> m_buffer;
};

// The fewest frames that cover the tags when gaps above the bridging
// interval start a new block and no read exceeds the Modbus limit.
int leastFramesWithGaps(const std::vector<int> &addresses, int interval)
{
    int frames = 0;
    int start = 0;
    int end = 0;
    for (int address : addresses) {
        const int tagEnd = address + RegistersPerTag;
        if (frames == 0 || address - end > interval || tagEnd - start > MaxRegistersPerRead) {
            ++frames;
            start = address;
        }
        end = tagEnd;
    }
    return frames;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_tcp_poll: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.2, QByteArray(argv[1]).toDouble()) : 2.0;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 3;

    PanelRootDir root;
    const std::vector<int> addresses = scatteredAddresses();
    const QString preset = ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, addresses.front(), { 0xA55A });
    ModbusTestServer server;
    if (!root.isValid() || !server.startTcp(1, { preset }))
        return fail(server.errorString());

    PanelRoad panel;
    QString error;
    if (!panel.open(server.tcpPort(), addresses, &error))
        return fail(error);
    const std::vector<Frame> frames = panel.frames();
    if (frames.empty())
        return fail(QStringLiteral("the engine planned no frame"));
    BareClient bare;
    if (!bare.open(server.tcpPort(), frames))
        return fail(QStringLiteral("the libmodbus client did not connect"));

    int registersRead = 0;
    for (const Frame &f : frames)
        registersRead += f.count;
    const int tagRegisters = TagCount * RegistersPerTag;
    const int leastFrames = (tagRegisters + MaxRegistersPerRead - 1) / MaxRegistersPerRead;

    // A short warm-up of both roads; the first tag must carry the preset.
    panel.run(0.3, server, int(frames.size()));
    bare.run(0.2);
    if (panel.lastAnswer(0).left(2) != QByteArray("\x5A\xA5", 2))
        return fail(QStringLiteral("the answers do not carry the preset register"));

    std::printf("Modbus TCP on the loopback: %d tags, %d holding registers, scattered; %d turns of %.1f s\n", TagCount,
                tagRegisters, turns, seconds);
    std::printf("%-34s %6zu   (registers read per cycle: %d)\n", "frames per cycle (engine plan)", frames.size(),
                registersRead);
    std::printf("%-34s %6d   (%d registers / %d per read)\n", "least frames by the Modbus limit", leastFrames,
                tagRegisters, MaxRegistersPerRead);
    std::printf("%-34s %6d   (gaps over 5 registers not bridged)\n", "least frames with the gaps",
                leastFramesWithGaps(addresses, 5));

    std::vector<double> panelRates;
    std::vector<double> bareRates;
    std::vector<double> ratios;
    long failures = 0;
    for (int i = 0; i < turns; ++i) {
        const Turn p = panel.run(seconds, server, int(frames.size()));
        const Turn b = bare.run(seconds);
        panelRates.push_back(p.tagsPerSecond());
        bareRates.push_back(b.tagsPerSecond());
        failures += p.failures + b.failures;
        ratios.push_back(b.tagsPerSecond() > 0 ? p.tagsPerSecond() / b.tagsPerSecond() : 0.0);
        std::printf("turn %d: panel %10.0f tags/s   libmodbus %10.0f tags/s   ratio %.3f   load %.1f\n", i + 1,
                    p.tagsPerSecond(), b.tagsPerSecond(), ratios.back(), loadAverageNow());
    }
    panel.close();

    const double panelRate = ExchangeTurn::median(panelRates);
    const double bareRate = ExchangeTurn::median(bareRates);
    // Each turn pairs the two roads under the same load: the median of the
    // paired ratios is the figure, not the ratio of two medians.
    const double ratio = ExchangeTurn::median(ratios);
    std::printf("%-34s %10.0f tag values/s\n", "panel road (median)", panelRate);
    std::printf("%-34s %10.0f tag values/s\n", "bare libmodbus, same frames (median)", bareRate);
    std::printf("%-34s %10.3f   goal >= %.2f %s\n", "ratio (median of turns)", ratio, GoalRatio, ratio >= GoalRatio ? "(met)" : "(MISSED)");
    if (failures)
        std::printf("failed exchanges: %ld\n", failures);
    std::printf("goal: %s\n", ratio >= GoalRatio ? "met" : "missed");
    printLoadAverage();
    return 0;
}

// FINS reads on the loopback: 100 DM words read again and again through the
// panel's road (ProtocolOmronFINSUdp and ProtocolOmronFINSTcp through the
// block-frame engine, as the polling thread runs them, delays 0) beside
// omron-fins doing the same reads, one request in flight, on the same double
// (tests/support/omron_test_double.py), in alternating turns; the figure is
// the median of the per-turn ratios for each transport.
//
//   bench_fins_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "NetPhyDevice.h"
#include "OneFramePlan.h"
#include "PeerProcess.h"
#include "ProtocolOmronFINSTcp.h"
#include "ProtocolOmronFINSUdp.h"
#include "TagNode.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 1.0;
constexpr int Words = 100;

class PanelRoad
{
public:
    explicit PanelRoad(BenchDeviceManager &manager)
        : m_manager(manager)
    {
    }

    bool open(UDRuntime::BlockFrameDevice *device, int id, int port, int devType, QString *error)
    {
        m_device.reset(device);
        m_link.setProperty("ip", QStringLiteral("127.0.0.1"));
        m_link.setProperty("port", port);
        m_link.setProperty("timeout", 1000);
        m_link.setProperty("DevType", devType);
        m_device->setPhysicalDevice(&m_link);
        m_device->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
        m_device->setProperty("readCount", Words);
        m_device->setProperty("timeout", 1000);
        m_device->setProperty("resendCounts", 0);
        m_device->setProperty("commDelay", 0);
        m_device->setProperty("responseDelay", 0);
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), QByteArray("PLC") + QByteArray::number(id), "Omron", QByteArray());
        m_manager.addConnection(&m_connection);
        m_tag.id = id;
        m_tag.connectionId = id;
        m_tag.dataType = TagType_Int16;
        m_tag.count = Words;
        m_tag.area = 35;   // DM
        m_tag.address = 0;
        m_tag.cycleTime = 0;
        m_tag.arrayCount = Words;
        m_tag.indexTagId = -1;
        m_tag.initData(m_tag.byteSize());
        m_manager.addTag(&m_tag);
        if (!planOneFrame(*m_device, m_tag, m_connection, m_plan)) {
            *error = QStringLiteral("the 100 words did not plan as one frame");
            return false;
        }
        if (!m_link.open()) {
            *error = QStringLiteral("the link did not open");
            return false;
        }
        return true;
    }

    ExchangeTurn run(double seconds)
    {
        UDRuntime::CMDContainer &block = *m_plan.first();
        const ExchangeTurn turn =
            ExchangeTurn::runFor(seconds, [&] { return m_device->handleCmd(block) && m_tag.readError.isOk(); });
        m_manager.clearRecords();
        return turn;
    }

    QByteArray firstWord() const { return m_tag.readDataCopy().left(2); }

    void close()
    {
        m_manager.releaseContainers(m_plan);
        m_driver.setRunFlag(false);
        m_link.close();
    }

private:
    BenchDeviceManager &m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    UDRuntime::TagNode m_tag;
    NetPhyDevice m_link;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

ExchangeTurn nodeTurn(PeerProcess &node, double seconds, QString *firstWord = nullptr)
{
    ExchangeTurn turn;
    const QStringList answer =
        node.request(QStringLiteral("fins %1").arg(seconds), int(seconds * 1000) + 10000).split(QLatin1Char(' '));
    if (answer.size() < 6 || answer[0] != QLatin1String("done")) {
        turn.failures = 1;
        return turn;
    }
    turn.frames = answer[1].toLong();
    turn.seconds = answer[2].toDouble();
    turn.cpuSeconds = answer[3].toDouble() / 1e6;
    turn.failures = answer[4].toLong();
    if (firstWord)
        *firstWord = answer[5];
    return turn;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_fins_read: %s\n", qPrintable(what));
    return 2;
}

struct Transport
{
    const char *name;
    PanelRoad *road;
    PeerProcess *node;
    std::vector<double> ratios, panelRates, nodeRates, panelCpu, nodeCpu;
    long failures = 0;
};

void runTurn(Transport &t, int i, double seconds)
{
    ExchangeTurn p;
    ExchangeTurn n;
    if (i % 2 == 0) {
        p = t.road->run(seconds);
        n = nodeTurn(*t.node, seconds);
    } else {
        n = nodeTurn(*t.node, seconds);
        p = t.road->run(seconds);
    }
    t.ratios.push_back(n.rate() > 0 ? p.rate() / n.rate() : 0);
    t.panelRates.push_back(p.rate());
    t.nodeRates.push_back(n.rate());
    t.panelCpu.push_back(p.cpuMicrosPerFrame());
    t.nodeCpu.push_back(n.cpuMicrosPerFrame());
    t.failures += p.failures + n.failures;
    std::printf("%s turn %2d: panel %7.0f reads/s (%6.1f us CPU)   omron-fins %7.0f reads/s (%6.1f us CPU)   "
                "ratio %.3f\n",
                t.name, i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(), t.ratios.back());
}

void summarise(const Transport &t)
{
    const double ratio = ExchangeTurn::median(t.ratios);
    std::printf("%s panel road (median)      %7.0f reads/s %6.1f us CPU/read (polling thread)\n", t.name,
                ExchangeTurn::median(t.panelRates), ExchangeTurn::median(t.panelCpu));
    std::printf("%s omron-fins (median)      %7.0f reads/s %6.1f us CPU/read (node process)\n", t.name,
                ExchangeTurn::median(t.nodeRates), ExchangeTurn::median(t.nodeCpu));
    std::printf("%s ratio to omron-fins (median) %.3f   goal >= %.2f %s\n", t.name, ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    if (t.failures)
        std::printf("%s failed reads: %ld\n", t.name, t.failures);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;
    if (!QFile::exists(QStringLiteral(PANEL_FINSPEER_DIR "/node_modules/omron-fins/lib/index.js")))
        return fail(QStringLiteral("omron-fins is not installed in the build (the fins_peers step)"));

    PeerProcess omron(QStringLiteral("/usr/bin/python3"),
                      QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("net") });
    if (!omron.start())
        return fail(omron.errorString());
    const int port = omron.readyLine().section(QLatin1Char(' '), 1).toInt();
    omron.request(QStringLiteral("set 82 0 a55a"));

    BenchDeviceManager manager;
    PanelRoad udp(manager);
    PanelRoad tcp(manager);
    QString error;
    if (!udp.open(new ProtocolOmronFINSUdp(1), 1, port, 3, &error) || !tcp.open(new ProtocolOmronFINSTcp(2), 2, port, 2, &error))
        return fail(error);
    qputenv("NODE_PATH", QByteArrayLiteral(PANEL_FINSPEER_DIR "/node_modules"));
    const QString loop = QStringLiteral(PANEL_FINS_READ_LOOP);
    PeerProcess nodeUdp(QStringLiteral("node"), { QStringLiteral("--no-deprecation"), loop, QStringLiteral("udp"),
                                                  QString::number(port) });
    PeerProcess nodeTcp(QStringLiteral("node"), { QStringLiteral("--no-deprecation"), loop, QStringLiteral("tcp"),
                                                  QString::number(port) });
    if (!nodeUdp.start(QStringLiteral("ready"), 15000) || !nodeTcp.start(QStringLiteral("ready"), 15000))
        return fail(QStringLiteral("omron-fins did not connect"));

    QString udpFirst;
    QString tcpFirst;
    udp.run(0.2);
    tcp.run(0.2);
    nodeTurn(nodeUdp, 0.2, &udpFirst);
    nodeTurn(nodeTcp, 0.2, &tcpFirst);
    const QByteArray preset("\x5A\xA5", 2);
    if (udp.firstWord() != preset || tcp.firstWord() != preset || udpFirst != QLatin1String("a55a")
        || tcpFirst != QLatin1String("a55a"))
        return fail(QStringLiteral("the reads do not carry the preset word"));

    std::printf("FINS read of %d DM words on the loopback from one Python double, %d turns of %.1f s\n", Words, turns,
                seconds);
    printLoadAverage();
    Transport tu{ "UDP", &udp, &nodeUdp, {}, {}, {}, {}, {}, 0 };
    Transport tt{ "TCP", &tcp, &nodeTcp, {}, {}, {}, {}, {}, 0 };
    for (int i = 0; i < turns; ++i) {
        runTurn(tu, i, seconds);
        runTurn(tt, i, seconds);
    }
    udp.close();
    tcp.close();
    nodeUdp.writeLine(QStringLiteral("quit"));
    nodeTcp.writeLine(QStringLiteral("quit"));
    omron.writeLine(QStringLiteral("quit"));
    summarise(tu);
    summarise(tt);
    printLoadAverage();
    return 0;
}

// S7 reads on the loopback: 100 words of DB 1 read again and again through
// the panel's road (ProtocolS7300EternetMonitor through the block-frame engine
// and the connection's error handling, on the panel's own S7 client) beside
// nodes7 doing the same reads on the same snap7 server (node-snap7), in the
// same run. The two take short turns, in alternating order, so that both see
// the same machine load; the figure is the median of the per-turn ratios. node-snap7's own client loop
// (whose waits sleep in 1 ms steps) is printed for reference.
//
//   bench_s7_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "OneFramePlan.h"
#include "PanelRootDir.h"
#include "PeerLoopTurn.h"
#include "PeerProcess.h"
#include "PhysicalDevice.h"
#include "ProtocolS7300EternetMonitor.h"
#include "S7TestServer.h"
#include "TagNode.h"
#include "TurnSeries.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 1.0;
constexpr int Words = 100;
constexpr int Db1 = 132 + 1;
constexpr int Slot = 2;   // the S7-300's CPU slot, as the panel connects

// The panel's side: one S7-300 connection with one tag of 100 words, its one
// frame run through handleCmd as the polling thread would, without pauses.
class PanelRoad
{
public:
    bool open(quint16 port, QString *error)
    {
        m_device = std::make_unique<ProtocolS7300EternetMonitor>(1);
        UDRuntime::PhysicalDevice *link = m_device->physicalDevice();
        link->setProperty("ip", QStringLiteral("127.0.0.1"));
        link->setProperty("port", int(port));
        link->setProperty("timeout", 1000);
        m_device->setProperty("readCount", 2 * Words);
        m_device->setProperty("timeout", 1000);
        m_device->setProperty("resendCounts", 0);
        m_device->setProperty("commDelay", 0);
        m_device->setProperty("responseDelay", 0);

        // The engine asks whether the connection's polling thread runs; this
        // bench drives the exchange itself, so the thread only carries the flag.
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), "PLC", "S7", QByteArray());
        m_manager.addConnection(&m_connection);

        m_tag.id = 1;
        m_tag.connectionId = 1;
        m_tag.dataType = TagType_Int16;
        m_tag.count = Words;
        m_tag.area = Db1;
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
        if (!link->open()) {
            *error = QStringLiteral("the S7 client did not connect");
            return false;
        }
        return true;
    }

    ExchangeTurn run(double seconds)
    {
        UDRuntime::CMDContainer &block = *m_plan.first();
        // The CPU time of a turn is the polling thread's here, the whole process's for the node clients.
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
        if (m_device)
            m_device->physicalDevice()->close();
    }

private:
    BenchDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    UDRuntime::TagNode m_tag;
    std::unique_ptr<ProtocolS7300EternetMonitor> m_device;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

// The node clients (bench/s7_read/s7_read_loop.js), one process for both.
class NodeLoops
{
public:
    bool open(quint16 port, QString *error)
    {
        qputenv("NODE_PATH", QFile::encodeName(S7TestServer::nodeModules()));
        m_peer = std::make_unique<PeerProcess>(QStringLiteral("node"),
                                               QStringList{ QStringLiteral(PANEL_S7_READ_LOOP), QString::number(port),
                                                            QString::number(Slot) });
        if (!m_peer->start(QStringLiteral("ready"), 15000)) {
            *error = m_peer->errorString();
            return false;
        }
        return true;
    }

    // client: "nodes7" or "snap7".
    ExchangeTurn run(const char *client, double seconds, QString *firstWord = nullptr)
    {
        return peerLoopTurn(*m_peer, QLatin1String(client), seconds, firstWord);
    }

    void close()
    {
        if (m_peer)
            m_peer->writeLine(QStringLiteral("quit"));
        m_peer.reset();
    }

private:
    std::unique_ptr<PeerProcess> m_peer;
};

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_s7_read: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 20;

    PanelRootDir root;
    S7TestServer server;
    QString error;
    if (!root.isValid())
        return fail(QStringLiteral("no panel root"));
    if (!server.start({ QStringLiteral("1:1024") }) || !server.set(QStringLiteral("DB1"), 0, QByteArray("\xA5\x5A", 2)))
        return fail(server.errorString());

    PanelRoad panel;
    NodeLoops node;
    if (!panel.open(server.port(), &error) || !node.open(server.port(), &error))
        return fail(error);

    // A short warm-up of every road; each must read the preset word.
    QString nodes7First;
    QString snap7First;
    panel.run(0.2);
    node.run("nodes7", 0.2, &nodes7First);
    node.run("snap7", 0.2, &snap7First);
    // The panel holds the word in its own order, the node clients as a number.
    if (panel.firstWord() != QByteArray("\x5A\xA5", 2) || nodes7First != QLatin1String("a55a")
        || snap7First != QLatin1String("a55a"))
        return fail(QStringLiteral("the reads do not carry the preset word (panel %1, nodes7 %2, node-snap7 %3)")
                        .arg(QString::fromLatin1(panel.firstWord().toHex()), nodes7First, snap7First));

    std::printf("S7 read of %d words (DB 1, 200 bytes) on the loopback from one snap7 server, %d turns of %.1f s\n",
                Words, turns, seconds);
    TurnSeries series;
    std::vector<double> snap7Rates, snap7Cpu;
    long snap7Failures = 0;
    for (int i = 0; i < turns; ++i) {
        series.runTurn(i, [&] { return panel.run(seconds); }, [&] { return node.run("nodes7", seconds); });
        const ExchangeTurn s = node.run("snap7", seconds);
        snap7Rates.push_back(s.rate());
        snap7Cpu.push_back(s.cpuMicrosPerFrame());
        snap7Failures += s.failures;
        const ExchangeTurn &p = series.lastPanel();
        const ExchangeTurn &n = series.lastReference();
        std::printf("turn %2d: panel %8.0f req/s (%5.1f us CPU)   nodes7 %8.0f req/s (%5.1f us CPU)   ratio %.3f   "
                    "node-snap7 %6.0f req/s\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(), series.lastRateRatio(),
                    s.rate());
    }
    panel.close();
    node.close();

    const double ratio = series.rateRatio();
    std::printf("%-34s %8.0f requests/s %7.1f us CPU/request (polling thread)\n", "panel road (median)",
                series.panelRate(), series.panelCpu());
    std::printf("%-34s %8.0f requests/s %7.1f us CPU/request (node process)\n", "nodes7 (median)",
                series.referenceRate(), series.referenceCpu());
    std::printf("%-34s %8.0f requests/s %7.1f us CPU/request (node process)\n", "node-snap7 client (median)",
                ExchangeTurn::median(snap7Rates), ExchangeTurn::median(snap7Cpu));
    std::printf("%-34s %8.3f   goal >= %.2f %s\n", "ratio to nodes7 (median of turns)", ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    if (series.failures() + snap7Failures)
        std::printf("failed requests: %ld\n", series.failures() + snap7Failures);
    printLoadAverage();
    return 0;
}

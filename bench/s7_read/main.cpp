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
#include "BlockFrameRoad.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerLoopTurn.h"
#include "PeerProcess.h"
#include "ProtocolS7300EternetMonitor.h"
#include "S7TestServer.h"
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

// The panel's side: one S7-300 connection on the panel's own S7 client.
bool openPanelRoad(BlockFrameRoad &road, quint16 port, QString *error)
{
    BlockFrameRoad::Settings settings;
    settings.port = port;
    settings.area = Db1;
    settings.words = Words;
    settings.readCount = 2 * Words;
    settings.name = "PLC";
    settings.driverName = "S7";
    settings.deviceLink = true;
    settings.linkError = QStringLiteral("the S7 client did not connect");
    return road.open(new ProtocolS7300EternetMonitor(1), settings, error);
}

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

    BenchDeviceManager manager;
    BlockFrameRoad panel(manager);
    NodeLoops node;
    if (!openPanelRoad(panel, server.port(), &error) || !node.open(server.port(), &error))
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

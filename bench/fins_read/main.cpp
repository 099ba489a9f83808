// FINS reads on the loopback: 100 DM words read again and again through the
// panel's road (ProtocolOmronFINSUdp and ProtocolOmronFINSTcp through the
// block-frame engine, as the polling thread runs them, delays 0) beside
// omron-fins doing the same reads, one request in flight, on the same double
// (tests/support/omron_test_double.py), in alternating turns; the figure is
// the median of the per-turn ratios for each transport.
//
//   bench_fins_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "BlockFrameRoad.h"
#include "LoadAverage.h"
#include "PeerLoopTurn.h"
#include "PeerProcess.h"
#include "ProtocolOmronFINSTcp.h"
#include "ProtocolOmronFINSUdp.h"
#include "TurnSeries.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

constexpr double GoalRatio = 1.0;
// Sets the panel's read length and the heading only. The node loops are started with a transport
// and a port but no word count, so changing this alone would leave the two sides reading different
// amounts.
constexpr int Words = 100;

bool openRoad(BlockFrameRoad &road, UDRuntime::BlockFrameDevice *device, int id, int port, int devType, QString *error)
{
    BlockFrameRoad::Settings settings;
    settings.id = id;
    settings.port = port;
    settings.devType = devType;
    settings.area = 35;   // DM
    settings.words = Words;
    settings.driverName = "Omron";
    settings.deviceProperties = { { "IP_Address", QStringLiteral("127.0.0.1") } };
    return road.open(device, settings, error);
}

// Only the warm-up passes firstWord; measured turns leave it null.
ExchangeTurn nodeTurn(PeerProcess &node, double seconds, QString *firstWord = nullptr)
{
    return peerLoopTurn(node, QStringLiteral("fins"), seconds, firstWord);
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_fins_read: %s\n", qPrintable(what));
    return 2;
}

// The road and node are borrowed from main and must outlive this struct; the turn results are its
// own.
struct Transport
{
    const char *name;
    BlockFrameRoad *road;
    PeerProcess *node;
    TurnSeries turns;
};

void runTurn(Transport &t, int i, double seconds)
{
    // Both sides go in as callbacks, so the series starts them. The last figures read below belong
    // to turn i only after this returns.
    t.turns.runTurn(i, [&] { return t.road->run(seconds); }, [&] { return nodeTurn(*t.node, seconds); });
    const ExchangeTurn &p = t.turns.lastPanel();
    const ExchangeTurn &n = t.turns.lastReference();
    std::printf("%s turn %2d: panel %7.0f reads/s (%6.1f us CPU)   omron-fins %7.0f reads/s (%6.1f us CPU)   "
                "ratio %.3f\n",
                t.name, i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(), t.turns.lastRateRatio());
}

void summarise(const Transport &t)
{
    // Taken over the per-turn ratios, so it can differ from the quotient of the two medians
    // printed below. Panel rates 100, 200, 300 against 100, 100, 400 give ratios 1, 2, 0.75 and a
    // median of 1, while the medians alone would give 2.
    const double ratio = t.turns.rateRatio();
    std::printf("%s panel road (median)      %7.0f reads/s %6.1f us CPU/read (polling thread)\n", t.name,
                t.turns.panelRate(), t.turns.panelCpu());
    std::printf("%s omron-fins (median)      %7.0f reads/s %6.1f us CPU/read (node process)\n", t.name,
                t.turns.referenceRate(), t.turns.referenceCpu());
    // A missed goal changes only this text; the exit code stays 0, and 2 is kept for a setup that
    // failed.
    std::printf("%s ratio to omron-fins (median) %.3f   goal >= %.2f %s\n", t.name, ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    if (t.turns.failures())
        std::printf("%s failed reads: %ld\n", t.name, t.turns.failures());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number parses as 0 and is raised to the minimum, 0.1 s or one turn; the
    // defaults apply only when the argument is absent.
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;
    if (!QFile::exists(QStringLiteral(PANEL_FINSPEER_DIR "/node_modules/omron-fins/lib/index.js")))
        return fail(QStringLiteral("omron-fins is not installed in the build (the fins_peers step)"));

    PeerProcess omron(QStringLiteral("/usr/bin/python3"),
                      QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("net") });
    if (!omron.start())
        return fail(omron.errorString());
    // Everything after the first space must be the number: "ready 9600" gives 9600. Both
    // transports use this one port.
    const int port = omron.readyLine().section(QLatin1Char(' '), 1).toInt();
    omron.request(QStringLiteral("set 82 0 a55a"));

    BenchDeviceManager manager;
    BlockFrameRoad udp(manager);
    BlockFrameRoad tcp(manager);
    QString error;
    if (!openRoad(udp, new ProtocolOmronFINSUdp(1), 1, port, 3, &error)
        || !openRoad(tcp, new ProtocolOmronFINSTcp(2), 2, port, 2, &error))
        return fail(error);
    // Set before the node processes start, because a child takes its environment at launch.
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
    // Short unmeasured runs warm up all four sides and fetch the words checked below.
    udp.run(0.2);
    tcp.run(0.2);
    nodeTurn(nodeUdp, 0.2, &udpFirst);
    nodeTurn(nodeTcp, 0.2, &tcpFirst);
    // The panel's road holds the word low byte first, so a55a is compared as 5A A5, while the node
    // loops report it as hex text.
    const QByteArray preset("\x5A\xA5", 2);
    if (udp.firstWord() != preset || tcp.firstWord() != preset || udpFirst != QLatin1String("a55a")
        || tcpFirst != QLatin1String("a55a"))
        return fail(QStringLiteral("the reads do not carry the preset word"));

    std::printf("FINS read of %d DM words on the loopback from one Python double, %d turns of %.1f s\n", Words, turns,
                seconds);
    printLoadAverage();
    Transport tu{ "UDP", &udp, &nodeUdp, {} };
    Transport tt{ "TCP", &tcp, &nodeTcp, {} };
    // UDP and TCP turns interleave, so a drift in machine load touches both. The defaults take
    // about 10 x 2 transports x 2 sides x 0.5 s = 20 s.
    for (int i = 0; i < turns; ++i) {
        runTurn(tu, i, seconds);
        runTurn(tt, i, seconds);
    }
    // The clients stop before the double they read from.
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

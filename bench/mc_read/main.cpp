// MC protocol reads on the loopback: 64 D words (mcprotocol's cap; both send
// a 21-byte request) read again and again through the panel's road
// (ProtocolMelSecTcp through the block-frame engine, as the polling thread
// runs it) beside mcprotocol doing the same reads on the same double
// (tests/support/mc_test_double.py), in alternating turns; the figure is the
// median of the per-turn ratios. The ASCII device is printed for reference.
//
//   bench_mc_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "BlockFrameRoad.h"
#include "LoadAverage.h"
#include "PeerLoopTurn.h"
#include "PeerProcess.h"
#include "ProtocolMelSecAscll.h"
#include "ProtocolMelSecTcp.h"
#include "TurnSeries.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

// Compared with the median of the per-turn rate ratios, panel over mcprotocol, so an equal rate
// counts as met. The verdict is only printed; a missed goal still exits with 0.
constexpr double GoalRatio = 1.0;
constexpr int Words = 64;

// Both roads get the same port, area and word count, so binary and ASCII read the same words from
// the same double; they differ only in the device and the id passed in. On failure the text is
// left in error for the caller to print.
bool openRoad(BlockFrameRoad &road, UDRuntime::BlockFrameDevice *device, int id, int port, QString *error)
{
    BlockFrameRoad::Settings settings;
    settings.id = id;
    settings.port = port;
    settings.devType = 2;
    settings.area = 47;   // D
    settings.words = Words;
    settings.driverName = "MC";
    settings.linkError = QStringLiteral("the link did not connect");
    return road.open(device, settings, error);
}

ExchangeTurn nodeTurn(PeerProcess &node, double seconds, QString *firstWord = nullptr)
{
    return peerLoopTurn(node, QStringLiteral("mc"), seconds, firstWord);
}

// Returns the exit status so that main can leave with "return fail(...)". Status 2 means the
// measurement could not be made.
int fail(const QString &what)
{
    std::fprintf(stderr, "bench_mc_read: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to the lower bound: 0.1 s here, one
    // turn below.
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;
    if (!QFile::exists(QStringLiteral(PANEL_MCPEER_DIR "/node_modules/mcprotocol/mcprotocol.js")))
        return fail(QStringLiteral("mcprotocol is not installed in the build (the mc_peers step)"));

    PeerProcess mc(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_MC_DOUBLE) });
    if (!mc.start())
        return fail(mc.errorString());
    // The port is whatever follows the first space of the double's ready line, so "ready 5007"
    // would give 5007. It is known only once the double has started, which is why the roads and
    // the node process come after it.
    const int port = mc.readyLine().section(QLatin1Char(' '), 1).toInt();
    // Presets the word that the check before the turns expects from all three readers; without it
    // that check would fail.
    mc.request(QStringLiteral("set D 0 a55a"));

    BenchDeviceManager manager;
    BlockFrameRoad binary(manager);
    BlockFrameRoad text(manager);
    QString error;
    if (!openRoad(binary, new ProtocolMelSecTcp(1), 1, port, &error)
        || !openRoad(text, new ProtocolMelSecAscll(2), 2, port, &error))
        return fail(error);
    // Must be set before the node process starts, as a child takes its environment from the parent
    // at its start.
    qputenv("NODE_PATH", QByteArrayLiteral(PANEL_MCPEER_DIR "/node_modules"));
    PeerProcess node(QStringLiteral("node"), QStringList{ QStringLiteral("--no-deprecation"),
                                                          QStringLiteral(PANEL_MC_READ_LOOP), QString::number(port) });
    if (!node.start(QStringLiteral("ready"), 15000))
        return fail(node.errorString());

    // Three short runs outside the series: they exercise each path before the timing and fetch a
    // first word from each for the check below.
    QString nodeFirst;
    binary.run(0.2);
    text.run(0.2);
    nodeTurn(node, 0.2, &nodeFirst);
    // The roads keep the raw bytes, low byte first, so the preset word a55a shows up as 5A A5,
    // while the node side reports it as hex text with the high byte first. A reader that got other
    // data would make the rates meaningless, so this ends the run.
    if (binary.firstWord() != QByteArray("\x5A\xA5", 2) || text.firstWord() != QByteArray("\x5A\xA5", 2)
        || nodeFirst != QLatin1String("a55a"))
        return fail(QStringLiteral("the reads do not carry the preset word (panel %1, mcprotocol %2)")
                        .arg(QString::fromLatin1(binary.firstWord().toHex()), nodeFirst));

    std::printf("MC 3E read of %d D words on the loopback from one Python double, %d turns of %.1f s\n", Words, turns,
                seconds);
    TurnSeries series;
    std::vector<double> textRates, textCpu;
    long textFailures = 0;
    for (int i = 0; i < turns; ++i) {
        series.runTurn(i, [&] { return binary.run(seconds); }, [&] { return nodeTurn(node, seconds); });
        // The ASCII run follows the compared pair and stays outside the series, so its rate never
        // enters the ratio. Its failures are counted apart and added to the series' count at the
        // end.
        const ExchangeTurn t = text.run(seconds);
        textRates.push_back(t.rate());
        textCpu.push_back(t.cpuMicrosPerFrame());
        textFailures += t.failures;
        const ExchangeTurn &p = series.lastPanel();
        const ExchangeTurn &n = series.lastReference();
        std::printf("turn %2d: panel %7.0f req/s (%5.1f us CPU)   mcprotocol %7.0f req/s (%5.1f us CPU)   ratio %.3f"
                    "   ASCII %7.0f req/s\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(), series.lastRateRatio(),
                    t.rate());
    }
    // The roads are closed before the double is told to quit, so that they do not lose their peer
    // while still open.
    binary.close();
    text.close();
    node.writeLine(QStringLiteral("quit"));
    mc.writeLine(QStringLiteral("quit"));
    const double ratio = series.rateRatio();
    std::printf("%-34s %7.0f requests/s %6.1f us CPU/request (polling thread)\n", "panel road, binary (median)",
                series.panelRate(), series.panelCpu());
    std::printf("%-34s %7.0f requests/s %6.1f us CPU/request (node process)\n", "mcprotocol (median)",
                series.referenceRate(), series.referenceCpu());
    std::printf("%-34s %7.0f requests/s %6.1f us CPU/request (polling thread)\n", "panel road, ASCII (median)",
                ExchangeTurn::median(textRates), ExchangeTurn::median(textCpu));
    std::printf("%-34s %7.3f   goal >= %.2f %s\n", "ratio to mcprotocol (median)", ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    // Unlike the rate, equal CPU per request counts as missed here.
    std::printf("%-34s %s\n", "CPU per request below mcprotocol's",
                series.panelCpu() < series.referenceCpu() ? "(met)" : "(MISSED)");
    if (series.failures() + textFailures)
        std::printf("failed requests: %ld\n", series.failures() + textFailures);
    printLoadAverage();
    return 0;
}

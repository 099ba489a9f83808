// EtherNet/IP reads on the loopback: 50 tags (DINT, REAL and INT) as one list through
// the panel's tags device (EipCommonTagsAccess, its engine and our scanner) beside
// st-ethernet-ip reading them as one connected TagGroup, both against the same tag
// controller simulator, in short alternating turns; the figures are medians of the
// per-turn ratios. CPU per read: the panel's process (its polling side and scanner
// thread) beside the node process.
//
//   bench_eip_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "EipTagsRoad.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerLoopTurn.h"
#include "PeerProcess.h"
#include "TurnSeries.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

// Both goals are ratios of panel to reference: at least as many reads per second, at most half the
// CPU time per read.
constexpr double GoalRate = 1.0;
constexpr double GoalCpu = 0.5;
constexpr int Tags = 50;

// Gives main its exit code for a run that could not be set up or that read wrong values; a missed
// goal is only printed.
int fail(const QString &what)
{
    std::fprintf(stderr, "bench_eip_read: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number converts to 0, so the lower bounds turn it into a turn of 0.1 s here
    // and into a single turn below.
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 1.0;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;
    // Checked before any process is started, so a build without the package ends with a clear
    // message and not with a node start that fails later.
    if (!QFileInfo::exists(QStringLiteral(PANEL_EIPPEER_DIR "/node_modules/st-ethernet-ip/package.json")))
        return fail(QStringLiteral("st-ethernet-ip is not installed in the build (the eip_peers step)"));

    PanelRootDir root;
    PeerProcess simulator(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(PANEL_EIP_SIMULATOR), QStringLiteral("--port"), QStringLiteral("0"),
                           QStringLiteral("--tags"), QStringLiteral("none")});
    if (!simulator.start())
        return fail(simulator.errorString());
    const quint16 port = quint16(simulator.readyLine().section(QLatin1Char(' '), 1).toUInt());
    std::vector<EipTagsRoad::Tag> tags;
    QStringList names;
    // The two arrays run in parallel: entry k of each must name the same type, once for the
    // simulator and once for the panel. With i % 3 the 50 tags become 17 DINT, 17 REAL and 16 INT.
    const char *const types[] = {"DINT", "REAL", "INT"};
    const TagDataType panelTypes[] = {TagType_Int32, TagType_Float, TagType_Int16};
    for (int i = 0; i < Tags; ++i) {
        const QString name = QStringLiteral("B%1").arg(i);
        simulator.request(QStringLiteral("add %1 %2").arg(name, QLatin1String(types[i % 3])));
        // Tag Bi holds i + 1, so none is preset to zero and B0 reads 1, which an unfilled buffer
        // would not show.
        simulator.request(QStringLiteral("set %1 %2").arg(name).arg(i + 1));
        tags.push_back({name, QLatin1String(types[i % 3]), panelTypes[i % 3], 1});
        // Keeps the order of the panel's tags, so the first name handed to the node process is B0,
        // the tag the warm-up check compares.
        names << name;
    }

    BenchDeviceManager manager;
    EipTagsRoad panel(manager);
    QString error;
    if (!panel.open(port, tags, false, &error))
        return fail(error);
    // The comparison is one list against one TagGroup; if the panel split the tags over several
    // containers, the two sides would no longer do the same work.
    if (panel.containers() != 1)
        return fail(QStringLiteral("the 50 tags planned as %1 lists").arg(panel.containers()));
    // Has to be in the environment before the node process starts, since node looks there for the
    // package.
    qputenv("NODE_PATH", QByteArrayLiteral(PANEL_EIPPEER_DIR "/node_modules"));
    PeerProcess node(QStringLiteral("node"), QStringList{QStringLiteral(PANEL_EIP_READ_LOOP), QString::number(port)} + names);
    if (!node.start(QStringLiteral("ready"), 30000))
        return fail(node.errorString());

    // A warm-up of both; each must read the preset first tag.
    QString nodeFirst;
    // Both short runs stay outside the series, so the costs of the first reads do not enter the
    // medians.
    panel.run(0.2);
    peerLoopTurn(node, QStringLiteral("read"), 0.2, &nodeFirst);
    // The two sides report the same value in different forms: the panel gives the raw
    // little-endian DINT 01 00 00 00, the node process the text "1".
    if (panel.tag(0)->readDataCopy() != QByteArray::fromHex("01000000") || nodeFirst != QLatin1String("1"))
        return fail(QStringLiteral("the reads do not carry the preset value (panel %1, node %2)")
                        .arg(QString::fromLatin1(panel.tag(0)->readDataCopy().toHex()), nodeFirst));

    std::printf("EtherNet/IP read of %d tags (DINT, REAL, INT) as one list from one simulator, %d turns of %.1f s\n",
                Tags, turns, seconds);
    TurnSeries series;
    for (int i = 0; i < turns; ++i) {
        // Both sides go in as callables together with the turn index, so the series decides which
        // of them runs first.
        series.runTurn(i, [&] { return panel.run(seconds); },
                       [&] { return peerLoopTurn(node, QStringLiteral("read"), seconds); });
        const ExchangeTurn &p = series.lastPanel();
        const ExchangeTurn &n = series.lastReference();
        std::printf("turn %2d: panel %7.0f reads/s (%6.1f us CPU)   st-ethernet-ip %7.0f reads/s (%6.1f us CPU)   "
                    "rate %.3f   CPU %.3f\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(), series.lastRateRatio(),
                    series.lastCpuRatio());
    }
    // Sent only after the last turn, as each reference turn is answered by this same process.
    node.writeLine(QStringLiteral("quit"));
    panel.close();

    // Taken from the ratios of the single turns, not from the two medians printed below, so the
    // figures need not divide into each other. Panel rates 100, 200, 300 beside 100, 100, 400 give
    // ratios 1, 2, 0.75 with median 1, while the medians 200 and 100 would give 2.
    const double rate = series.rateRatio();
    const double cpu = series.cpuRatio();
    std::printf("%-36s %7.0f reads/s %7.1f us CPU/read (process)\n", "panel road (median)", series.panelRate(),
                series.panelCpu());
    std::printf("%-36s %7.0f reads/s %7.1f us CPU/read (node process)\n", "st-ethernet-ip TagGroup (median)",
                series.referenceRate(), series.referenceCpu());
    std::printf("%-36s %7.3f   goal >= %.2f %s\n", "reads/s ratio (median of turns)", rate, GoalRate,
                rate >= GoalRate ? "(met)" : "(MISSED)");
    std::printf("%-36s %7.3f   goal <= %.2f %s\n", "CPU/read ratio (median of turns)", cpu, GoalCpu,
                cpu <= GoalCpu ? "(met)" : "(MISSED)");
    if (series.failures())
        std::printf("failed reads: %ld\n", series.failures());
    printLoadAverage();
    return 0;
}

// Host Link C-mode reads over a socat pseudo-terminal: 10 and 100 DM words
// read again and again through the panel's road (ProtocolOmronHostlink
// through the block-frame engine, as SerialRoad drives it) beside a bare loop
// that writes the same request and reads each answer to its length with
// poll(2), against the same double (tests/support/omron_test_double.py), in
// alternating turns. Figures per size: frames/s and CPU per frame of each,
// and the medians of the per-turn ratios.
//
//   bench_hostlink_exchange [seconds per turn] [turns]
//   bench_hostlink_exchange SECONDS 1 panel|bare WORDS
// The second form runs one side alone for one turn, for a profiler
// (perf stat, strace -c) to count what that side does per frame.
#include "BareSerialLoop.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolOmronHostlink.h"
#include "PtyPair.h"
#include "SerialRoad.h"
#include "TurnSeries.h"

#include <QCoreApplication>
#include <QFile>


#include <cstdio>
#include <vector>

namespace {

constexpr double GoalCpu = 1.25;
constexpr double GoalRate = 0.9;

// "@01RD" address count, FCS, "*", CR, as the device builds it.
QByteArray readRequest(int words)
{
    const QByteArray text = "@01RD0000" + QByteArray::number(words).rightJustified(4, '0');
    quint8 x = 0;
    for (const char c : text)
        x ^= quint8(c);
    return text + QByteArray::number(x, 16).toUpper().rightJustified(2, '0') + "*\r";
}

// The bare loop's judgement of an answer: "@" first, CR last.
bool isAnswer(const char *answer, int size)
{
    return answer[0] == '@' && answer[size - 1] == '\r';
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_hostlink_exchange: %s\n", qPrintable(what));
    return 2;
}

// One size: turns of the panel's road and of the bare loop.
bool measure(const QString &tty, int words, double seconds, int turns)
{
    SerialRoad panel(new ProtocolOmronHostlink(1), "Omron Hostlink");
    QString error;
    if (!panel.open(0, words, 115200, &error, 41)) {
        fail(error);
        return false;
    }
    BareSerialLoop bare;
    if (!bare.open(tty, readRequest(words), ProtocolOmronHostlink::AnswerFrame + 4 * words)) {
        fail(QStringLiteral("the bare loop could not open the pty"));
        return false;
    }
    panel.run(0.2);
    bare.run(0.2, isAnswer);
    if (panel.lastAnswer().left(2) != QByteArray("\x5A\xA5", 2)) {
        fail(QStringLiteral("the panel's road does not read the preset word"));
        return false;
    }
    std::printf("Host Link read of %d DM words (%d-character answer) on a socat pty, %d turns of %.1f s\n", words,
                ProtocolOmronHostlink::AnswerFrame + 4 * words, turns, seconds);
    printLoadAverage();
    TurnSeries series;
    for (int i = 0; i < turns; ++i) {
        series.runTurn(i, [&] { return panel.run(seconds); }, [&] { return bare.run(seconds, isAnswer); });
        const ExchangeTurn &p = series.lastPanel();
        const ExchangeTurn &b = series.lastReference();
        std::printf("%3d words turn %2d: panel %7.0f frames/s (%6.1f us CPU)   bare loop %7.0f frames/s (%6.1f us CPU)"
                    "   rate %.3f cpu %.3f   load %.1f\n",
                    words, i + 1, p.rate(), p.cpuMicrosPerFrame(), b.rate(), b.cpuMicrosPerFrame(),
                    series.lastRateRatio(), series.lastCpuRatio(), loadAverageNow());
    }
    panel.close();
    const double rate = series.rateRatio();
    const double cpu = series.cpuRatio();
    std::printf("%3d words %-30s %7.0f frames/s %7.1f us CPU/frame\n", words, "panel road (median)",
                series.panelRate(), series.panelCpu());
    std::printf("%3d words %-30s %7.0f frames/s %7.1f us CPU/frame\n", words, "bare loop (median)",
                series.referenceRate(), series.referenceCpu());
    std::printf("%3d words %-30s %7.3f   goal >= %.2f %s\n", words, "frames/s ratio to the bare loop", rate, GoalRate,
                rate >= GoalRate ? "(met)" : "(MISSED)");
    std::printf("%3d words %-30s %7.3f   goal <= %.2f %s\n", words, "CPU/frame ratio to the bare loop", cpu, GoalCpu,
                cpu <= GoalCpu ? "(met)" : "(MISSED)");
    printLoadAverage();
    return true;
}

// One side alone, one turn, its frames and CPU per frame.
bool profileOne(const QString &tty, const QByteArray &side, int words, double seconds)
{
    ExchangeTurn turn;
    if (side == "panel") {
        SerialRoad panel(new ProtocolOmronHostlink(1), "Omron Hostlink");
        QString error;
        if (!panel.open(0, words, 115200, &error, 41)) {
            fail(error);
            return false;
        }
        turn = panel.run(seconds);
        panel.close();
    } else {
        BareSerialLoop bare;
        if (!bare.open(tty, readRequest(words), ProtocolOmronHostlink::AnswerFrame + 4 * words))
            return false;
        turn = bare.run(seconds, isAnswer);
    }
    std::printf("%3d words %s alone: %ld frames, %ld failed, %7.0f frames/s, %6.1f us CPU/frame   load %.1f\n", words,
                side.constData(), turn.frames, turn.failures, turn.rate(), turn.cpuMicrosPerFrame(), loadAverageNow());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;

    PanelRootDir root;
    PtyPair pty;
    if (!root.isValid() || !pty.start() || !root.link(QStringLiteral("/dev/ttyS1"), pty.first()))
        return fail(QStringLiteral("no pty: ") + pty.errorString());
    PeerProcess omron(QStringLiteral("/usr/bin/python3"),
                      QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("serial"), pty.second(),
                                   QStringLiteral("1") });
    if (!omron.start())
        return fail(omron.errorString());
    omron.request(QStringLiteral("set 82 0 a55a"));
    if (argc > 4) {
        const bool done = profileOne(pty.first(), QByteArray(argv[3]), qBound(1, QByteArray(argv[4]).toInt(), 255),
                                     seconds);
        omron.writeLine(QStringLiteral("quit"));
        return done ? 0 : 2;
    }
    for (const int words : { 10, 100 }) {
        if (!measure(pty.first(), words, seconds, turns))
            return 2;
    }
    omron.writeLine(QStringLiteral("quit"));
    return 0;
}

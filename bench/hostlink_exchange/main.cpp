// Host Link C-mode reads over a socat pseudo-terminal: 10 and 100 DM words
// read again and again through the panel's road (ProtocolOmronHostlink
// through the block-frame engine, as SerialRoad drives it) beside a bare loop
// that writes the same request, reads each answer to its length with poll(2)
// and checks and decodes it as a sound master must, against the same double (tests/support/omron_test_double.py), in
// turns whose slices alternate. Figures per size: frames/s and CPU per frame
// of each, and the medians of the per-turn ratios.
//
//   bench_hostlink_exchange [seconds per turn] [turns]
//   bench_hostlink_exchange SECONDS 1 panel|bare WORDS
//   bench_hostlink_exchange SECONDS 1 cold WORDS
// The second form runs one side alone for one turn, for a profiler
// (perf stat, strace -c, valgrind) to count what that side does per frame;
// the third takes SECONDS x 1000 frames of each side in turn, the caches
// filled with other data before each, and prints the CPU per frame of both.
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


#include <algorithm>
#include <cstdio>
#include <ctime>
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

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `digits` upper-case hexadecimal digits at p, or -1.
int hexField(const char *p, int digits)
{
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        v = v << 4 | d;
    }
    return v;
}

// The bare loop's judgement, as any sound master takes a read answer: "@",
// the unit and "RD" of the request, end code "00", a good FCS before "*" CR,
// and every word's four hex digits, taken out into the values (the loop
// reads the answer to the request's length). The words go in place, as the
// panel's driver puts them.
bool isAnswer(char *answer, int size)
{
    if (size < ProtocolOmronHostlink::AnswerFrame || (size - ProtocolOmronHostlink::AnswerFrame) % 4 != 0
        || answer[0] != '@' || answer[1] != '0' || answer[2] != '1' || answer[3] != 'R' || answer[4] != 'D'
        || answer[5] != '0' || answer[6] != '0' || answer[size - 2] != '*' || answer[size - 1] != '\r')
        return false;
    int fcs = 0;
    for (int i = 0; i < size - 4; ++i)
        fcs ^= quint8(answer[i]);
    if (hexField(answer + size - 4, 2) != fcs)
        return false;
    const int words = (size - ProtocolOmronHostlink::AnswerFrame) / 4;
    for (int w = 0; w < words; ++w) {
        const int v = hexField(answer + 7 + 4 * w, 4);
        if (v < 0)
            return false;
        answer[2 * w] = char(v);
        answer[2 * w + 1] = char(v >> 8);
    }
    return true;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_hostlink_exchange: %s\n", qPrintable(what));
    return 2;
}

// The largest value over the smallest (of positive values).
double spread(const std::vector<double> &values)
{
    double low = 0, high = 0;
    for (const double v : values) {
        if (v <= 0)
            continue;
        low = low > 0 ? std::min(low, v) : v;
        high = std::max(high, v);
    }
    return low > 0 ? high / low : 0;
}

struct SidesTurn
{
    ExchangeTurn panel;
    ExchangeTurn bare;
};

// One turn: `seconds` of each side, taken in slices that alternate
// (panel-bare, bare-panel, ...), so that both sides meet the same mix of
// the machine's load, which on a shared machine changes within a second.
// No request is in flight at the end of a slice that had no failure; after
// one that had, the line is settled before the next.
SidesTurn interleavedTurn(SerialRoad &panel, BareSerialLoop &bare, double seconds, int turn)
{
    constexpr double Slice = 0.05;
    const int slices = std::max(1, int(seconds / Slice + 0.5));
    SidesTurn sides;
    bare.settle();
    for (int s = 0; s < slices; ++s) {
        const bool panelFirst = (s + turn) % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const ExchangeTurn piece = (k == 0) == panelFirst ? panel.run(seconds / slices)
                                                               : bare.run(seconds / slices, isAnswer);
            ((k == 0) == panelFirst ? sides.panel : sides.bare) += piece;
            if (piece.failures > 0)
                bare.settle();
        }
    }
    return sides;
}

// One size: turns of the panel's road and of the bare loop; false when the
// road could not run. `met` tells whether that size met its goals.
bool measure(const QString &tty, int words, double seconds, const int requestedTurns, bool *met)
{
    int turns = requestedTurns;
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
    std::vector<double> cpuRatios;
    for (int i = 0; i < turns; ++i) {
        const SidesTurn turn = interleavedTurn(panel, bare, seconds, i);
        series.add(turn.panel, turn.bare);
        const ExchangeTurn &p = turn.panel;
        const ExchangeTurn &b = turn.bare;
        std::printf("%3d words turn %2d: panel %7.0f frames/s (%6.1f us CPU)   bare loop %7.0f frames/s (%6.1f us CPU)"
                    "   rate %.3f cpu %.3f   failed %ld/%ld   load %.1f\n",
                    words, i + 1, p.rate(), p.cpuMicrosPerFrame(), b.rate(), b.cpuMicrosPerFrame(),
                    series.lastRateRatio(), series.lastCpuRatio(), p.failures, b.failures, loadAverageNow());
        cpuRatios.push_back(series.lastCpuRatio());
        // Turns that spread more than twofold: as many again, up to three
        // times the turns asked for.
        if (i + 1 == turns && turns < 3 * requestedTurns && spread(cpuRatios) > 2.0) {
            std::printf("%3d words: CPU ratios spread %.2f-fold, %d more turns\n", words, spread(cpuRatios),
                        requestedTurns);
            turns += requestedTurns;
        }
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
    *met = rate >= GoalRate && cpu <= GoalCpu;
    return true;
}

// The CPU time of the calling thread in nanoseconds.
qint64 threadCpuNanos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Both sides frame by frame, each frame after the caches were filled with
// other data, as after a context switch on a loaded machine: the CPU per
// frame of each, the time spent evicting left out.
bool coldFrames(const QString &tty, int words, int frames)
{
    SerialRoad panel(new ProtocolOmronHostlink(1), "Omron Hostlink");
    QString error;
    BareSerialLoop bare;
    if (!panel.open(0, words, 115200, &error, 41)
        || !bare.open(tty, readRequest(words), ProtocolOmronHostlink::AnswerFrame + 4 * words))
        return false;
    std::vector<char> other(8 << 20, 1);
    volatile char sink = 0;
    auto evict = [&] {
        for (size_t i = 0; i < other.size(); i += 64)
            sink = char(sink + other[i]++);
    };
    qint64 panelNs = 0, bareNs = 0;
    long panelFrames = 0, bareFrames = 0;
    for (int i = 0; i < frames; ++i) {
        evict();
        qint64 t0 = threadCpuNanos();
        panelFrames += panel.exchangeOnce() ? 1 : 0;
        panelNs += threadCpuNanos() - t0;
        evict();
        t0 = threadCpuNanos();
        bareFrames += bare.exchange(isAnswer) ? 1 : 0;
        bareNs += threadCpuNanos() - t0;
    }
    std::printf("%3d words, caches evicted before each frame: panel %.1f us CPU/frame (%ld), bare loop %.1f us "
                "(%ld), ratio %.3f   load %.1f\n",
                words, panelNs / 1e3 / frames, panelFrames, bareNs / 1e3 / frames, bareFrames,
                double(panelNs) / double(bareNs), loadAverageNow());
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
    if (argc > 4 && QByteArray(argv[3]) == "cold") {
        const bool done = coldFrames(pty.first(), qBound(1, QByteArray(argv[4]).toInt(), 255), int(seconds * 1000));
        omron.writeLine(QStringLiteral("quit"));
        return done ? 0 : 2;
    }
    if (argc > 4) {
        const bool done = profileOne(pty.first(), QByteArray(argv[3]), qBound(1, QByteArray(argv[4]).toInt(), 255),
                                     seconds);
        omron.writeLine(QStringLiteral("quit"));
        return done ? 0 : 2;
    }
    bool met = true;
    for (const int words : { 10, 100 }) {
        bool sizeMet = false;
        if (!measure(pty.first(), words, seconds, turns, &sizeMet))
            return 2;
        met = met && sizeMet;
    }
    std::printf("goal: %s\n", met ? "met" : "missed");
    omron.writeLine(QStringLiteral("quit"));
    return 0;
}

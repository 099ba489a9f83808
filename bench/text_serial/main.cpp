// Keyence KV text reads over a socat pseudo-terminal: 100 DM words (a
// 601-character answer) read again and again through the panel's road
// (ProtocolKeyence through the block-frame engine, as SerialRoad drives it)
// beside a bare loop that writes the same text, reads each answer to its
// length with poll(2) and checks and decodes it as a sound master must,
// against the same double
// (tests/support/thirdparty_double.py keyence), in alternating slices of each turn.
// Figures: frames/s and CPU per frame of each, and the medians of the
// per-turn ratios.
//
//   bench_text_serial [seconds per turn] [turns]
#include "BareLoopSeries.h"
#include "BareSerialLoop.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolKeyence.h"
#include "PtyPair.h"
#include "SerialRoad.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr double GoalCpu = 1.25;
constexpr double GoalRate = 0.9;
constexpr int Words = 100;
constexpr int AnswerLength = 6 * Words + 1;

// The text the device builds for DM 0, 100 words.
const QByteArray kRequest("RDS DM0000.U 0100\r");

// The bare loop's judgement, as any sound master takes a read answer (the
// text has no checksum): exactly the words asked for, each five decimal
// digits within a word's range, spaces between them and CR LF last; the
// values go in place, as the panel's driver puts them.
bool isAnswer(char *answer, int size)
{
    if (size != AnswerLength || answer[size - 2] != '\r' || answer[size - 1] != '\n')
        return false;
    for (int w = 0; w < Words; ++w) {
        const char *g = answer + 6 * w;
        if (w + 1 < Words && g[5] != ' ')
            return false;
        quint32 v = 0;
        for (int i = 0; i < 5; ++i) {
            if (g[i] < '0' || g[i] > '9')
                return false;
            v = v * 10 + quint32(g[i] - '0');
        }
        if (v > 0xFFFF)
            return false;
        answer[2 * w] = char(v);
        answer[2 * w + 1] = char(v >> 8);
    }
    return true;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_text_serial: %s\n", qPrintable(what));
    return 2;
}

bool measure(const QString &tty, double seconds, int turns)
{
    SerialRoad panel(new ProtocolKeyence(1), "Keyence KV");
    QString error;
    if (!panel.open(0, Words, 115200, &error, 37)) {
        fail(error);
        return false;
    }
    BareSerialLoop bare;
    if (!bare.open(tty, kRequest, AnswerLength)) {
        fail(QStringLiteral("the bare loop could not open the pty"));
        return false;
    }
    panel.run(0.2);
    bare.run(0.2, isAnswer);
    if (panel.lastAnswer().left(2) != QByteArray("\x5A\xA5", 2)) {
        fail(QStringLiteral("the panel's road does not read the preset word"));
        return false;
    }
    std::printf("Keyence KV read of %d DM words (%d-character answer) on a socat pty, %d turns of %.1f s\n", Words,
                AnswerLength, turns, seconds);
    printLoadAverage();
    BareLoopSeries series(GoalRate, GoalCpu);
    series.run(panel, bare, isAnswer, seconds, turns);
    panel.close();
    series.printMedians();
    printLoadAverage();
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
    PeerProcess keyence(QStringLiteral("/usr/bin/python3"),
                        QStringList{ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QStringLiteral("keyence"), pty.second() });
    if (!keyence.start())
        return fail(keyence.errorString());
    keyence.request(QStringLiteral("set DM 0 0xa55a"));
    if (!measure(pty.first(), seconds, turns))
        return 2;
    keyence.writeLine(QStringLiteral("quit"));
    return 0;
}

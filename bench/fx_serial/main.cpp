// FX3U reads over a socat pseudo-terminal: 100 D words (a 404-character
// answer) read again and again through the panel's road (ProtocolFX3U
// through the block-frame engine, as SerialRoad drives it) beside a bare
// loop that writes the same 13-byte request and reads the answer with
// poll(2), against the same double (tests/support/fx_serial_double.py), in
// alternating turns. Figures: frames/s and CPU per frame of each, and the
// medians of the per-turn ratios.
//
//   bench_fx_serial [seconds per turn] [turns]
#include "BareLoopSeries.h"
#include "BareSerialLoop.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolFX3U.h"
#include "PtyPair.h"
#include "SerialRoad.h"

#include <QCoreApplication>
#include <QFile>


#include <cstdio>
#include <vector>

namespace {

constexpr int Words = 100;
constexpr int AnswerSize = 2 * (2 * Words + 2);
constexpr double GoalCpu = 1.5;
constexpr double GoalRate = 0.9;

// STX "E00" address byte-count ETX sum, as the device builds it.
QByteArray readRequest()
{
    const QByteArray text = QByteArray("E00") + QByteArray::number(16384, 16).toUpper().rightJustified(4, '0')
                            + QByteArray::number(2 * Words, 16).toUpper().rightJustified(2, '0') + '\x03';
    quint8 sum = 0;
    for (const char c : text)
        sum = quint8(sum + quint8(c));
    return '\x02' + text + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

// The bare loop's judgement of an answer: STX first, ETX before the sum.
bool isAnswer(const char *answer, int size)
{
    return answer[0] == 0x02 && answer[size - 3] == 0x03;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_fx_serial: %s\n", qPrintable(what));
    return 2;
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
    PeerProcess fx(QStringLiteral("/usr/bin/python3"),
                   QStringList{ QStringLiteral(PANEL_FX_SERIAL_DOUBLE), pty.second(), QStringLiteral("fx3u") });
    if (!fx.start())
        return fail(fx.errorString());
    QByteArray words;
    for (int i = 0; i < Words; ++i)
        words += char(i) + QByteArray(1, char(0x10));
    fx.request(QStringLiteral("set 16384 ") + QString::fromLatin1(words.toHex()));

    SerialRoad panel(new ProtocolFX3U(1), "Mitsubishi FX3U");
    QString error;
    if (!panel.open(0, Words, 115200, &error, 40))
        return fail(error);
    BareSerialLoop bare;
    if (!bare.open(pty.first(), readRequest(), AnswerSize))
        return fail(QStringLiteral("the bare loop could not open the pty"));
    panel.run(0.2);
    bare.run(0.2, isAnswer);
    if (panel.lastAnswer().left(4) != words.left(4))
        return fail(QStringLiteral("the panel's road does not read the preset words"));

    std::printf("FX3U read of %d D words (%d-character answer) on a socat pty, %d turns of %.1f s\n", Words,
                AnswerSize, turns, seconds);
    BareLoopSeries series(GoalRate, GoalCpu);
    series.run(panel, bare, isAnswer, seconds, turns);
    panel.close();
    fx.writeLine(QStringLiteral("quit"));
    series.printMedians();
    printLoadAverage();
    return 0;
}

// Host Link C-mode reads over a socat pseudo-terminal: 10 and 100 DM words
// read again and again through the panel's road (ProtocolOmronHostlink
// through the block-frame engine, as SerialRoad drives it) beside a bare loop
// that writes the same request and reads each answer to its length with
// poll(2), against the same double (tests/support/omron_test_double.py), in
// alternating turns. Figures per size: frames/s and CPU per frame of each,
// and the medians of the per-turn ratios.
//
//   bench_hostlink_exchange [seconds per turn] [turns]
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolOmronHostlink.h"
#include "PtyPair.h"
#include "SerialRoad.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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

// The bare loop: the same request and a read of the answer's length.
class BareLoop
{
public:
    bool open(const QString &tty, int words)
    {
        m_fd = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY);
        if (m_fd < 0)
            return false;
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(m_fd, TCSANOW, &t);
        m_request = readRequest(words);
        m_answerSize = ProtocolOmronHostlink::AnswerFrame + 4 * words;
        return true;
    }
    ~BareLoop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool exchange()
    {
        if (::write(m_fd, m_request.constData(), size_t(m_request.size())) != m_request.size())
            return false;
        int n = 0;
        while (n < m_answerSize) {
            pollfd p{ m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 500) <= 0)
                return false;
            const ssize_t r = ::read(m_fd, m_answer + n, size_t(m_answerSize - n));
            if (r <= 0)
                return false;
            n += int(r);
        }
        return m_answer[0] == '@' && m_answer[m_answerSize - 1] == '\r';
    }

    ExchangeTurn run(double seconds)
    {
        return ExchangeTurn::runFor(seconds, [&] { return exchange(); });
    }

private:
    int m_fd = -1;
    int m_answerSize = 0;
    QByteArray m_request;
    char m_answer[ProtocolOmronHostlink::AnswerFrame + 4 * ProtocolOmronHostlink::MaxWords + 16] = {};
};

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
    BareLoop bare;
    if (!bare.open(tty, words)) {
        fail(QStringLiteral("the bare loop could not open the pty"));
        return false;
    }
    panel.run(0.2);
    bare.run(0.2);
    if (panel.lastAnswer().left(2) != QByteArray("\x5A\xA5", 2)) {
        fail(QStringLiteral("the panel's road does not read the preset word"));
        return false;
    }
    std::printf("Host Link read of %d DM words (%d-character answer) on a socat pty, %d turns of %.1f s\n", words,
                ProtocolOmronHostlink::AnswerFrame + 4 * words, turns, seconds);
    printLoadAverage();
    std::vector<double> rateRatios, cpuRatios, panelRates, bareRates, panelCpu, bareCpu;
    for (int i = 0; i < turns; ++i) {
        ExchangeTurn p;
        ExchangeTurn b;
        if (i % 2 == 0) {
            p = panel.run(seconds);
            b = bare.run(seconds);
        } else {
            b = bare.run(seconds);
            p = panel.run(seconds);
        }
        panelRates.push_back(p.rate());
        bareRates.push_back(b.rate());
        panelCpu.push_back(p.cpuMicrosPerFrame());
        bareCpu.push_back(b.cpuMicrosPerFrame());
        rateRatios.push_back(b.rate() > 0 ? p.rate() / b.rate() : 0);
        cpuRatios.push_back(b.cpuMicrosPerFrame() > 0 ? p.cpuMicrosPerFrame() / b.cpuMicrosPerFrame() : 0);
        std::printf("%3d words turn %2d: panel %7.0f frames/s (%6.1f us CPU)   bare loop %7.0f frames/s (%6.1f us CPU)"
                    "   rate %.3f cpu %.3f\n",
                    words, i + 1, p.rate(), p.cpuMicrosPerFrame(), b.rate(), b.cpuMicrosPerFrame(), rateRatios.back(),
                    cpuRatios.back());
    }
    panel.close();
    const double rate = ExchangeTurn::median(rateRatios);
    const double cpu = ExchangeTurn::median(cpuRatios);
    std::printf("%3d words %-30s %7.0f frames/s %7.1f us CPU/frame\n", words, "panel road (median)",
                ExchangeTurn::median(panelRates), ExchangeTurn::median(panelCpu));
    std::printf("%3d words %-30s %7.0f frames/s %7.1f us CPU/frame\n", words, "bare loop (median)",
                ExchangeTurn::median(bareRates), ExchangeTurn::median(bareCpu));
    std::printf("%3d words %-30s %7.3f   goal >= %.2f %s\n", words, "frames/s ratio to the bare loop", rate, GoalRate,
                rate >= GoalRate ? "(met)" : "(MISSED)");
    std::printf("%3d words %-30s %7.3f   goal <= %.2f %s\n", words, "CPU/frame ratio to the bare loop", cpu, GoalCpu,
                cpu <= GoalCpu ? "(met)" : "(MISSED)");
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
    PeerProcess omron(QStringLiteral("/usr/bin/python3"),
                      QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("serial"), pty.second(),
                                   QStringLiteral("1") });
    if (!omron.start())
        return fail(omron.errorString());
    omron.request(QStringLiteral("set 82 0 a55a"));
    for (const int words : { 10, 100 }) {
        if (!measure(pty.first(), words, seconds, turns))
            return 2;
    }
    omron.writeLine(QStringLiteral("quit"));
    return 0;
}

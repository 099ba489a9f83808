// MP3000 reads on the loopback: 100 registers of M read again and again
// through the panel's road (ProtocolYaskawaMP3000Extension through the
// block-frame engine, as the polling thread runs it, delays 0) beside a bare
// UDP socket loop sending the same datagram and waiting for its answer, one
// request in flight, on the same double (tests/support/thirdparty_double.py
// mp3000), in alternating turns; the figures are the medians of the per-turn
// ratios.
//
//   bench_udp_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "BlockFrameRoad.h"
#include "LoadAverage.h"
#include "PeerProcess.h"
#include "ProtocolYaskawaMP3000Extension.h"
#include "TurnSeries.h"
#include "YaskawaFrames.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The panel road meets the goal when it makes at least 0.9 of the bare loop's reads per second and
// spends at most 1.25 times its CPU time per read; one of the two alone is a miss.
constexpr double GoalRate = 0.9;
constexpr double GoalCpu = 1.25;
constexpr int Words = 100;

// Returns 2 so that main can print and leave in one statement. Only a bench that could not run
// ends this way: a missed goal is printed, and main still returns 0.
int fail(const QString &what)
{
    std::fprintf(stderr, "bench_udp_read: %s\n", qPrintable(what));
    return 2;
}

// The reference: one socket, the request out, its answer in, no more.
class BareUdpLoop
{
public:
    ~BareUdpLoop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Connecting a datagram socket sends nothing; it only fixes the peer, so that send and recv
    // need no address and datagrams from elsewhere are not received. Success here therefore does
    // not show that the double answers; the first exchange in main does.
    bool open(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(quint16(port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
    }

    // Waits at most one second for the answer. True means only that the answer has exactly the
    // expected length; its content is not looked at, which keeps the timed path short. main checks
    // the content once, before the turns.
    bool exchange(const unsigned char *request, int len, int expected)
    {
        if (::send(m_fd, request, size_t(len), 0) != len)
            return false;
        pollfd p{ m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        return ::recv(m_fd, m_answer, sizeof m_answer, 0) == expected;
    }

    // Joins bytes 22 and 23 with the low byte first: 5A A5 gives 0xA55A. It has a meaning only
    // after an exchange has filled the buffer.
    quint16 firstWord() const { return quint16(m_answer[22] | m_answer[23] << 8); }

private:
    int m_fd = -1;
    unsigned char m_answer[2048];
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number converts to 0 and so ends at the lower limit: 0.1 seconds
    // or 1 turn.
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;

    PeerProcess mp3000(QStringLiteral("/usr/bin/python3"),
                       QStringList{ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QStringLiteral("mp3000"),
                                    QStringLiteral("--udp"), QStringLiteral("0") });
    if (!mp3000.start())
        return fail(mp3000.errorString());
    // The double is started with port 0 and names its port in the ready line, after the first
    // space; both the road and the bare loop use that one.
    const int port = mp3000.readyLine().section(QLatin1Char(' '), 1).toInt();
    // 42330 is 0xA55A, two different bytes, so that a swapped byte order shows in the check before
    // the turns.
    mp3000.request(QStringLiteral("set M 0 42330"));

    BenchDeviceManager manager;
    BlockFrameRoad road(manager);
    BlockFrameRoad::Settings settings;
    settings.port = port;
    settings.devType = 3;
    settings.area = 35;   // M
    settings.words = Words;
    settings.driverName = "Yaskawa MP3000-Extension";
    settings.deviceProperties = { { "IP_Address", QStringLiteral("127.0.0.1") } };
    QString error;
    if (!road.open(new ProtocolYaskawaMP3000Extension(1), settings, &error))
        return fail(error);
    BareUdpLoop loop;
    if (!loop.open(port))
        return fail(QStringLiteral("the bare socket did not open"));
    // Built once and sent again unchanged, so the bare loop's figures hold no cost for building
    // frames. The expected length is the bytes before the data plus two per register, 200 for 100
    // registers.
    unsigned char request[64];
    const int requestLen = YaskawaFrames::buildMp3(request, 0, 'M', 0, Words, nullptr);
    const int expected = YaskawaFrames::Mp3ReadDataAt + 2 * Words;

    // A short run first, so that the road holds a value to compare. The road gives the raw bytes
    // 5A A5, the bare loop the joined word; if either differs, nothing is timed.
    road.run(0.2);
    if (road.firstWord() != QByteArray("\x5A\xA5", 2) || !loop.exchange(request, requestLen, expected)
        || loop.firstWord() != 0xA55A)
        return fail(QStringLiteral("the reads do not carry the preset word"));

    std::printf("MP3000 read of %d M registers on the loopback from one Python double, %d turns of %.1f s\n", Words,
                turns, seconds);
    printLoadAverage();
    TurnSeries series;
    for (int i = 0; i < turns; ++i) {
        // Both sides get the same length of time, not the same number of reads, so what is
        // compared is the rate and the CPU time per read.
        series.runTurn(i, [&] { return road.run(seconds); },
                       [&] {
                           return ExchangeTurn::runFor(seconds,
                                                       [&] { return loop.exchange(request, requestLen, expected); });
                       });
        const ExchangeTurn &p = series.lastPanel();
        const ExchangeTurn &r = series.lastReference();
        std::printf("turn %2d: panel %7.0f reads/s (%6.1f us CPU)   bare loop %7.0f reads/s (%6.1f us CPU)   "
                    "ratio %.3f, CPU %.3f   load %.1f\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), r.rate(), r.cpuMicrosPerFrame(), series.lastRateRatio(),
                    series.lastCpuRatio(), loadAverageNow());
    }
    // The road is closed while the double still answers, and only then is the double told to quit.
    road.close();
    mp3000.writeLine(QStringLiteral("quit"));
    // These are medians of the ratios of single turns, so they need not equal the quotient of the
    // two medians printed below.
    const double rate = series.rateRatio();
    const double cpu = series.cpuRatio();
    std::printf("panel road (median)  %7.0f reads/s %6.1f us CPU/read\n", series.panelRate(), series.panelCpu());
    std::printf("bare loop (median)   %7.0f reads/s %6.1f us CPU/read\n", series.referenceRate(),
                series.referenceCpu());
    std::printf("reads/s ratio (median) %.3f (goal >= %.2f), CPU ratio (median) %.3f (goal <= %.2f)\n", rate, GoalRate,
                cpu, GoalCpu);
    std::printf("goal: %s\n", rate >= GoalRate && cpu <= GoalCpu ? "met" : "missed");
    // Failed reads are reported only; they do not change the verdict above.
    if (series.failures())
        std::printf("failed reads: %ld\n", series.failures());
    printLoadAverage();
    return 0;
}

// A program of 0x500000 bytes (10,240 blocks) sent to a controller on
// loopback, played by a thread of this bench that answers each frame with a
// 16-byte reply:
//  - the panel: Bx300DownLoad::start on the GUI thread, the frames on its
//    worker, until finished();
//  - the bare reference: the same frames built with Bx300FileFrame and sent
//    in a plain loop on a blocking socket (no delay, as the driver's), each
//    reply read whole, on a thread of its own as the panel's frames are, and
//    with the same three pauses of 500 ms (after the start, after the last
//    block, after the end frame): a thread that has slept half a second
//    starts its blocks on a cold processor, and only one side paying that
//    made the panel look slower than it is.
// The controller clocks both links alike, from the start frame's arrival to
// the finish frame's reply, and counts out the three gaps in which the
// pauses lie: what each pause really took, not its nominal 500 ms. The
// panel's own start-up (file read, bar shown, worker woken) is printed
// beside.
// Figures: throughput (MB/s) of each, their ratio, and the longest gap of a
// 10 ms timer on the GUI thread during each side's transfer (the bare side's
// shows what the machine's load alone costs the screen). Goals: panel
// throughput >= 0.8 of bare; longest GUI stall <= 50 ms. Offscreen. The turns
// alternate which side goes first.
//
//   bench_program_download [turns]
#include "Bx300DownLoad.h"
#include "Bx300FileFrame.h"
#include "../common/BenchFigures.h"
#include "../common/LoadAverage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using gcode::Bx300DownLoad;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FileSize = 0x500000;
constexpr std::chrono::milliseconds PauseMs{ 500 };
constexpr double GoalThroughput = 0.8;
constexpr double GoalStallMs = 50.0;

bool readAll(int fd, uchar *buffer, int length)
{
    int done = 0;
    while (done < length) {
        const ssize_t n = ::recv(fd, buffer + done, size_t(length - done), 0);
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

bool writeAll(int fd, const uchar *data, int length)
{
    int done = 0;
    while (done < length) {
        const ssize_t n = ::send(fd, data + done, size_t(length - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One link as the controller saw it.
struct LinkTimes
{
    double busyMs = -1;    // start frame in to finish reply out, pauses counted out
    double pausesMs = 0;   // the three gaps counted out
    Clock::time_point startIn;
};

// The controller: accepts links one after another and answers every frame
// with a good 16-byte reply until the link closes; clocks each link.
class Controller
{
public:
    Controller()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            // Named, so that a profile tells the three threads apart.
            pthread_setname_np(pthread_self(), "Controller");
            serve();
        });
    }
    ~Controller()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    int linksServed()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_served;
    }
    // The times of link `n` (counted from 1), once it has closed; busyMs < 0
    // when it did not end with a finish frame or did not close within 10 s.
    LinkTimes waitForLink(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_linkClosed.wait_for(lock, std::chrono::seconds(10), [&] { return m_served >= n; }) || m_served != n)
            return {};
        return m_last;
    }

private:
    void serve()
    {
        while (!m_stop) {
            const int link = ::accept(m_listener, nullptr, nullptr);
            if (link < 0)
                return;
            const LinkTimes times = answer(link);
            ::close(link);
            std::lock_guard<std::mutex> lock(m_lock);
            m_last = times;
            ++m_served;
            m_linkClosed.notify_all();
        }
    }

    LinkTimes answer(int link)
    {
        const int on = 1;
        ::setsockopt(link, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        uchar frame[1024];
        uchar reply[Bx300FileFrame::kShortReplySize];
        const quint32 status = 0;
        // Frame in, reply out, by function; a pause lies between the reply
        // to one and the arrival of the next.
        Clock::time_point in[9], out[9];
        bool seen[9] = {};
        while (readAll(link, frame, Bx300FileFrame::kHeaderSize)) {
            const int rest = Bx300FileFrame::payloadLength(frame) + Bx300FileFrame::kTrailerSize;
            if (rest + Bx300FileFrame::kHeaderSize > int(sizeof frame) || !readAll(link, frame + 9, rest))
                break;
            const quint16 function = Bx300FileFrame::function(frame);
            const int n = Bx300FileFrame::build(reply, sizeof reply, Bx300FileFrame::Download, function, &status, 4);
            const Clock::time_point arrived = Clock::now();
            if (n != int(sizeof reply) || !writeAll(link, reply, n))
                break;
            if (function < 5 || function > 8)
                continue;
            // Data blocks: the first one's arrival, the last one's reply.
            if (!seen[function])
                in[function] = arrived;
            out[function] = Clock::now();
            seen[function] = true;
        }
        if (!seen[5] || !seen[6] || !seen[7] || !seen[8])
            return {};
        LinkTimes times;
        times.pausesMs = msBetween(out[5], in[6]) + msBetween(out[6], in[7]) + msBetween(out[7], in[8]);
        times.busyMs = msBetween(in[5], out[8]) - times.pausesMs;
        times.startIn = in[5];
        return times;
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{ false };
    std::mutex m_lock;
    std::condition_variable m_linkClosed;
    int m_served = 0;
    LinkTimes m_last;
    std::thread m_thread;
};

struct Turn
{
    double ms = -1;          // the controller's busy time, pauses counted out
    double pausesMs = 0;     // what the counted-out gaps took
    double startUpMs = -1;   // panel: start() called to its start frame's arrival
    double stallMs = -1;     // longest gap of the GUI thread's 10 ms timer
    double guiCpuMs = -1;    // what the GUI thread spent meanwhile
};

// A 10 ms timer on the GUI thread while a transfer runs on a worker, for
// either side alike: its longest gap is the screen's longest stall.
class GuiTicker
{
public:
    GuiTicker()
    {
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { lap(); });
        m_clock.start();
        m_cpuAtStart = BenchFigures::threadCpuMs();
        m_tick.start();
    }
    // Stops it, the gap since the last tick counted too.
    void stop(Turn *turn)
    {
        m_tick.stop();
        lap();
        turn->stallMs = double(m_worst);
        turn->guiCpuMs = BenchFigures::threadCpuMs() - m_cpuAtStart;
    }

private:
    void lap()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = qMax(m_worst, now - m_last);
        m_last = now;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    double m_cpuAtStart = 0;
};

Turn panelTurn(const QString &path, Controller &controller)
{
    const int link = controller.linksServed() + 1;
    Bx300DownLoad download(nullptr, QStringLiteral("127.0.0.1"), controller.port());
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&download, &Bx300DownLoad::finished, &loop, [&](bool sent, const QString &) {
        ok = sent;
        loop.quit();
    });
    QString error;
    Turn turn;
    GuiTicker ticker;
    const Clock::time_point called = Clock::now();
    if (!download.start(path, &error))
        return {};
    loop.exec();
    ticker.stop(&turn);
    const LinkTimes times = controller.waitForLink(link);
    if (!ok || times.busyMs < 0)
        return {};
    turn.ms = times.busyMs;
    turn.pausesMs = times.pausesMs;
    turn.startUpMs = msBetween(called, times.startIn);
    return turn;
}

// The plain loop: blocking socket, whole frame out, whole reply in.
bool bareLoop(const QByteArray &file, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    uchar frame[Bx300FileFrame::kOverhead + 2 + 512];
    uchar reply[Bx300FileFrame::kShortReplySize];
    const uchar *bytes = reinterpret_cast<const uchar *>(file.constData());
    auto exchange = [&](int n) {
        return n > 0 && writeAll(fd, frame, n) && readAll(fd, reply, sizeof reply);
    };
    bool ok = exchange(Bx300FileFrame::start(frame, sizeof frame, quint32(file.size()), "bench.nc"));
    std::this_thread::sleep_for(PauseMs);
    for (int at = 0; ok && at < file.size(); at += 512)
        ok = exchange(Bx300FileFrame::data(frame, sizeof frame, bytes + at, qMin(512, file.size() - at)));
    std::this_thread::sleep_for(PauseMs);
    FileCrc32 crc;
    crc.add(bytes, file.size());
    ok = ok && exchange(Bx300FileFrame::end(frame, sizeof frame, crc.value()));
    std::this_thread::sleep_for(PauseMs);
    ok = ok && exchange(Bx300FileFrame::finish(frame, sizeof frame));
    ::close(fd);
    return ok;
}

// The plain loop on a thread of its own, as the panel's frames are, the GUI
// thread ticking meanwhile.
Turn bareTurn(const QByteArray &file, Controller &controller)
{
    const int link = controller.linksServed() + 1;
    QEventLoop loop;
    std::atomic<bool> ok{ false };
    Turn turn;
    GuiTicker ticker;
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "BareLoop");
        ok = bareLoop(file, controller.port());
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    ticker.stop(&turn);
    const LinkTimes times = controller.waitForLink(link);
    if (!ok || times.busyMs < 0)
        return {};
    turn.ms = times.busyMs;
    turn.pausesMs = times.pausesMs;
    return turn;
}

double megabytesPerSecond(double ms)
{
    return ms > 0 ? FileSize / 1048576.0 / (ms / 1000.0) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Nine: on a loaded machine single turns stray far either way.
    const int turns = argc > 1 ? qMax(1, atoi(argv[1])) : 9;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.nc"));
    QByteArray file(FileSize, Qt::Uninitialized);
    for (int i = 0; i < FileSize; ++i)
        file[i] = char("G01 X12.5 Y-3\r\n"[i % 15]);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return 1;
    out.close();
    // The runtime's screen is up before any download: the first widget shown
    // here (fonts, backing store) is not the download's cost.
    {
        QProgressBar warm;
        warm.show();
        QCoreApplication::processEvents();
    }
    Controller controller;
    std::vector<double> panelRates, bareRates, ratios, stalls;
    for (int turn = 0; turn < turns; ++turn) {
        Turn panel, bare;
        const bool panelFirst = turn % 2 == 0;
        if (panelFirst) {
            panel = panelTurn(path, controller);
            bare = bareTurn(file, controller);
        } else {
            bare = bareTurn(file, controller);
            panel = panelTurn(path, controller);
        }
        if (panel.ms < 0 || bare.ms < 0) {
            std::printf("turn %d failed\n", turn + 1);
            return 1;
        }
        const double p = megabytesPerSecond(panel.ms);
        const double b = megabytesPerSecond(bare.ms);
        panelRates.push_back(p);
        bareRates.push_back(b);
        ratios.push_back(p / b);
        stalls.push_back(panel.stallMs);
        std::printf("turn %d (%s first): panel %.2f MB/s (%.0f ms, pauses %.0f ms counted out, start-up %.0f ms), "
                    "bare %.2f MB/s (%.0f ms, pauses %.0f ms), panel/bare %.2f, longest GUI stall %.0f ms "
                    "(bare's %.0f ms), GUI thread CPU %.1f ms (bare's %.1f ms), load %.1f\n",
                    turn + 1, panelFirst ? "panel" : "bare", p, panel.ms, panel.pausesMs, panel.startUpMs, b, bare.ms,
                    bare.pausesMs, p / b, panel.stallMs, bare.stallMs, panel.guiCpuMs, bare.guiCpuMs,
                    loadAverageNow());
    }
    const double ratio = BenchFigures::median(ratios);
    const double stall = BenchFigures::median(stalls);
    std::printf("median: panel %.2f MB/s, bare %.2f MB/s, panel/bare %.2f (goal >= %.1f), longest GUI stall %.0f ms "
                "(goal <= %.0f ms)\n",
                BenchFigures::median(panelRates), BenchFigures::median(bareRates), ratio, GoalThroughput, stall,
                GoalStallMs);
    std::printf("longest GUI stall of all turns: %.0f ms\n", *std::max_element(stalls.begin(), stalls.end()));
    printLoadAverage();
    std::printf("goal: %s\n", ratio >= GoalThroughput && stall <= GoalStallMs ? "met" : "missed");
    return 0;
}

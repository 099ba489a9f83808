// A program of 0x500000 bytes (10,240 blocks) sent to a controller on
// loopback, played by a thread of this bench that answers each frame with a
// 16-byte reply:
//  - the panel: Bx300DownLoad::start on the GUI thread, the frames on its
//    worker, until finished(); its three pauses of 500 ms are counted out;
//  - the bare reference: the same frames built with Bx300FileFrame and sent
//    in a plain loop on a blocking socket, each reply read whole.
// Figures: throughput (MB/s) of each, their ratio, and the longest gap of a
// 10 ms timer on the GUI thread during the panel's transfer. Goals: panel
// throughput >= 0.8 of bare; longest GUI stall <= 50 ms. Offscreen.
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
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using gcode::Bx300DownLoad;

namespace {

constexpr int FileSize = 0x500000;
constexpr double PausesMs = 3 * 500.0;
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

// The controller: accepts links one after another and answers every frame
// with a good 16-byte reply until the link closes.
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
        m_thread = std::thread([this] { serve(); });
    }
    ~Controller()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    void serve()
    {
        uchar reply[Bx300FileFrame::kShortReplySize];
        const quint32 status = 0;
        while (!m_stop) {
            const int link = ::accept(m_listener, nullptr, nullptr);
            if (link < 0)
                return;
            const int on = 1;
            ::setsockopt(link, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            uchar frame[1024];
            while (readAll(link, frame, Bx300FileFrame::kHeaderSize)) {
                const int rest = Bx300FileFrame::payloadLength(frame) + Bx300FileFrame::kTrailerSize;
                if (rest + Bx300FileFrame::kHeaderSize > int(sizeof frame) || !readAll(link, frame + 9, rest))
                    break;
                const int n = Bx300FileFrame::build(reply, sizeof reply, Bx300FileFrame::Download,
                                                    Bx300FileFrame::function(frame), &status, 4);
                if (n != int(sizeof reply) || !writeAll(link, reply, n))
                    break;
            }
            ::close(link);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

struct Turn
{
    double ms = -1;        // transfer time, pauses counted out
    double stallMs = -1;   // longest GUI gap (panel only)
};

Turn panelTurn(const QString &path, quint16 port)
{
    Bx300DownLoad download(nullptr, QStringLiteral("127.0.0.1"), port);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = qMax(worst, clock.elapsed() - last);
        last = clock.elapsed();
    });
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&download, &Bx300DownLoad::finished, &loop, [&](bool sent, const QString &) {
        ok = sent;
        loop.quit();
    });
    QString error;
    clock.start();
    tick.start();
    if (!download.start(path, &error))
        return {};
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6 - PausesMs;
    return ok ? Turn{ ms, double(worst) } : Turn{};
}

Turn bareTurn(const QByteArray &file, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QElapsedTimer clock;
    clock.start();
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    uchar frame[Bx300FileFrame::kOverhead + 2 + 512];
    uchar reply[Bx300FileFrame::kShortReplySize];
    const uchar *bytes = reinterpret_cast<const uchar *>(file.constData());
    auto exchange = [&](int n) {
        return n > 0 && writeAll(fd, frame, n) && readAll(fd, reply, sizeof reply);
    };
    bool ok = exchange(Bx300FileFrame::start(frame, sizeof frame, quint32(file.size()), "bench.nc"));
    for (int at = 0; ok && at < file.size(); at += 512)
        ok = exchange(Bx300FileFrame::data(frame, sizeof frame, bytes + at, qMin(512, file.size() - at)));
    FileCrc32 crc;
    crc.add(bytes, file.size());
    ok = ok && exchange(Bx300FileFrame::end(frame, sizeof frame, crc.value()));
    ok = ok && exchange(Bx300FileFrame::finish(frame, sizeof frame));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ::close(fd);
    return ok ? Turn{ ms, -1 } : Turn{};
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
    const int turns = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.nc"));
    QByteArray file(FileSize, Qt::Uninitialized);
    for (int i = 0; i < FileSize; ++i)
        file[i] = char("G01 X12.5 Y-3\r\n"[i % 15]);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return 1;
    out.close();
    Controller controller;
    std::vector<double> panelRates, bareRates, ratios, stalls;
    for (int turn = 0; turn < turns; ++turn) {
        Turn panel, bare;
        if (turn % 2 == 0) {
            panel = panelTurn(path, controller.port());
            bare = bareTurn(file, controller.port());
        } else {
            bare = bareTurn(file, controller.port());
            panel = panelTurn(path, controller.port());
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
        std::printf("turn %d: panel %.2f MB/s (%.0f ms without pauses), bare %.2f MB/s (%.0f ms), panel/bare %.2f, "
                    "longest GUI stall %.0f ms, load %.1f\n",
                    turn + 1, p, panel.ms, b, bare.ms, p / b, panel.stallMs, loadAverageNow());
    }
    const double ratio = BenchFigures::median(ratios);
    const double stall = BenchFigures::median(stalls);
    std::printf("median: panel %.2f MB/s, bare %.2f MB/s, panel/bare %.2f (goal >= %.1f), longest GUI stall %.0f ms "
                "(goal <= %.0f ms)\n",
                BenchFigures::median(panelRates), BenchFigures::median(bareRates), ratio, GoalThroughput, stall,
                GoalStallMs);
    printLoadAverage();
    std::printf("goal: %s\n", ratio >= GoalThroughput && stall <= GoalStallMs ? "met" : "missed");
    return 0;
}

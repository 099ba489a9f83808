// Controller transfers from a removable disk to a controller on loopback,
// played by a thread of this bench that answers every request at once:
//  - G5M: an 8 MiB program through G5MFileTransfer (operation 13), its
//    512-byte blocks in PlcTransferFrame frames;
//  - BRISK: a 48 MiB program through BriskFileTransfer (operation 15), its
//    6144-byte blocks in the same frames, the program's controller type
//    checked against the controller's before it goes;
//  - BX300: a 4 MiB user file through Bx300DownLoad, 512-byte blocks in
//    Bx300FileFrame frames;
//  - the bare reference of each: the frames the panel's first turn put on
//    the link, replayed in a plain loop on a blocking socket, each answer
//    read whole.
// The rate is the file's bytes over the time from the first data block's
// arrival at the controller to the last one's answer, as the controller
// sees it, so that the questions and the result box of the panel's road
// count for neither. Turns alternate; figures are medians. Goals: the panel
// >= 0.8 of the bare loop's bytes/s; the process's resident size grows by
// at most 4 MiB over a panel turn. Offscreen; the boxes are closed as they
// come (No: the controller is not started again).
//
//   bench_plc_transfer [turns]
#include "BriskFileTransfer.h"
#include "Bx300DownLoad.h"
#include "Bx300FileFrame.h"
#include "G5MFileTransfer.h"
#include "../common/LoadAverage.h"
#include "PanelRootDir.h"
#include "PlcTransferFrame.h"
#include "PlcWaits.h"
#include "../common/BenchFigures.h"
#include "../common/ProcessMemory.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double GoalRate = 0.8;
constexpr long GoalRssKib = 4096;
constexpr int G5mSize = 8 << 20;
constexpr int BriskSize = 48 << 20;
constexpr int Bx300Size = 4 << 20;
// The BRISK controller's model, also the program's controller type.
constexpr char BriskModel[] = "G6M";
constexpr int BriskTypeAt = 35;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

enum class Protocol { G5m, Brisk, Bx300 };

// The controller: accepts links one after another and answers each request
// as a stopped controller that takes every file; it keeps the frames of a
// recording turn and times the data blocks.
class Controller
{
public:
    explicit Controller(Protocol protocol) : m_protocol(protocol)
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

    void begin(bool record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_record = record;
        m_requests.clear();
        m_replyLengths.clear();
        m_firstBlock = 0;
        m_lastBlock = 0;
        m_blockBytes = 0;
    }
    // The recorded frames, taken out.
    std::vector<QByteArray> takeRequests(std::vector<int> *replyLengths)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *replyLengths = std::move(m_replyLengths);
        return std::move(m_requests);
    }
    double blockSeconds() const { return double(m_lastBlock - m_firstBlock) / 1e9; }
    long blockBytes() const { return m_blockBytes; }

private:
    void serve()
    {
        std::vector<uchar> frame(16384);
        uchar reply[512];
        while (!m_stop) {
            const int link = ::accept(m_listener, nullptr, nullptr);
            if (link < 0)
                return;
            noDelay(link);
            for (;;) {
                const int length = readRequest(link, frame.data(), int(frame.size()));
                if (length <= 0)
                    break;
                const qint64 arrived = nowNs();
                int blockLength = 0;
                const int n = answer(frame.data(), length, reply, int(sizeof reply), &blockLength);
                if (n <= 0 || !writeAll(link, reply, n))
                    break;
                if (blockLength > 0) {
                    if (m_firstBlock == 0)
                        m_firstBlock = arrived;
                    m_lastBlock = nowNs();
                    m_blockBytes += blockLength;
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_record) {
                    m_requests.emplace_back(reinterpret_cast<const char *>(frame.data()), length);
                    m_replyLengths.push_back(n);
                }
            }
            ::close(link);
        }
    }

    int readRequest(int link, uchar *frame, int capacity) const
    {
        if (m_protocol != Protocol::Bx300) {
            if (!readAll(link, frame, 2))
                return -1;
            const int total = frame[0] | (frame[1] << 8);
            if (total < PlcTransferFrame::kHeaderSize || total > capacity || !readAll(link, frame + 2, total - 2))
                return -1;
            return total;
        }
        if (!readAll(link, frame, Bx300FileFrame::kHeaderSize))
            return -1;
        const int total = Bx300FileFrame::kOverhead + Bx300FileFrame::payloadLength(frame);
        if (total > capacity || !readAll(link, frame + Bx300FileFrame::kHeaderSize, total - Bx300FileFrame::kHeaderSize))
            return -1;
        return total;
    }

    // The reply to one request; `blockLength` set for a data block.
    int answer(const uchar *frame, int, uchar *reply, int capacity, int *blockLength) const
    {
        if (m_protocol == Protocol::Bx300) {
            const quint16 function = Bx300FileFrame::function(frame);
            if (function == Bx300FileFrame::DownloadData)
                *blockLength = Bx300FileFrame::payloadLength(frame) - 2;
            const uchar status[4] = {};
            return Bx300FileFrame::build(reply, capacity, Bx300FileFrame::Download, function, status, 4);
        }
        const quint8 kind = frame[3];
        const quint16 sequence = quint16(frame[4] | (frame[5] << 8));
        const quint8 command = frame[8];
        const uchar *payload = frame + PlcTransferFrame::kHeaderSize;
        const auto word = [&](quint8 replyCommand, quint32 value) {
            uchar bytes[4];
            qToLittleEndian(value, bytes);
            return PlcTransferFrame::build(reply, capacity, kind, sequence, replyCommand, bytes, 4);
        };
        if (kind == 0 && command == 1) {
            uchar info[PlcTransferFrame::kDeviceInfoSize - PlcTransferFrame::kHeaderSize] = {};
            std::memcpy(info + PlcTransferFrame::kModelOffset - PlcTransferFrame::kHeaderSize,
                        m_protocol == Protocol::Brisk ? BriskModel : "G5M", 3);
            return PlcTransferFrame::build(reply, capacity, kind, sequence, 5, info, int(sizeof info));
        }
        if (kind == 1 && command == 1) {
            const quint32 address = qFromLittleEndian<quint32>(payload);
            const quint32 count = qMin<quint32>(qFromLittleEndian<quint32>(payload + 4), 64);
            uchar value[64] = {};
            // Stopped; a program update done at the first look.
            if (address == G5MFileTransfer::kUpdateState)
                value[0] = 1;
            return PlcTransferFrame::build(reply, capacity, kind, sequence, 5, value, int(count));
        }
        if (kind == 4 && command == 5)
            *blockLength = int(qFromLittleEndian<quint32>(payload + 4));
        if ((kind == 1 && command == 2) || (kind == 4 && (command == 2 || command == 5)) || kind == 128)
            return word(6, 0);
        if (kind == 129 && command == 3)
            return word(3, 1);
        return word(15, kind == 129 ? 0 : 34);
    }

    const Protocol m_protocol;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    bool m_record = false;
    std::vector<QByteArray> m_requests;
    std::vector<int> m_replyLengths;
    std::atomic<qint64> m_firstBlock { 0 };
    std::atomic<qint64> m_lastBlock { 0 };
    std::atomic<long> m_blockBytes { 0 };
    std::thread m_thread;
};

struct Turn
{
    double rate = 0; // bytes/s of the data blocks
    long rssGrowthKib = 0;
    bool ok = false;
};

Turn figures(const Controller &controller, bool ok, long rssBefore)
{
    Turn turn;
    turn.ok = ok && controller.blockSeconds() > 0;
    turn.rate = turn.ok ? double(controller.blockBytes()) / controller.blockSeconds() : 0;
    turn.rssGrowthKib = residentKib() - rssBefore;
    return turn;
}

Turn panelG5m(Controller &controller, const QString &path, bool record)
{
    controller.begin(record);
    const long rss = residentKib();
    G5MFileTransfer transfer;
    transfer.setOperation(G5MFileTransfer::G5mDownload);
    transfer.setFilePath(path);
    transfer.ipAddress = QStringLiteral("127.0.0.1");
    const int result = transfer.execute();
    return figures(controller, result == 0, rss);
}

Turn panelBrisk(Controller &controller, const QString &path, bool record)
{
    controller.begin(record);
    const long rss = residentKib();
    BriskFileTransfer transfer;
    transfer.setOperation(BriskFileTransfer::BriskDownload);
    transfer.setFilePath(path);
    transfer.ipAddress = QStringLiteral("127.0.0.1");
    const int result = transfer.execute();
    return figures(controller, result == 0, rss);
}

Turn panelBx300(Controller &controller, const QString &path, bool record)
{
    controller.begin(record);
    const long rss = residentKib();
    QString error;
    bool ok = false;
    {
        Bx300DownLoad loader(nullptr, QStringLiteral("127.0.0.1"));
        ok = loader.downloadFile(path, error);
    }
    return figures(controller, ok, rss);
}

// The recorded frames in a plain loop on a blocking socket, each answer
// read whole.
Turn bare(Controller &controller, quint16 port, const std::vector<QByteArray> &requests, const std::vector<int> &replyLengths)
{
    controller.begin(false);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    noDelay(fd);
    uchar reply[512];
    for (size_t i = 0; ok && i < requests.size(); ++i) {
        const QByteArray &request = requests[i];
        ok = writeAll(fd, reinterpret_cast<const uchar *>(request.constData()), request.size())
             && replyLengths[i] <= int(sizeof reply) && readAll(fd, reply, replyLengths[i]);
    }
    ::close(fd);
    return figures(controller, ok, residentKib());
}

// `size` bytes of a pattern, `head` over its first bytes.
bool writeFile(const QString &path, int size, const QByteArray &head = QByteArray())
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(65536, Qt::Uninitialized);
    for (int done = 0; done < size; done += block.size()) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(((done + i) * 13 + 5) & 0xFF);
        if (done == 0)
            block.replace(0, head.size(), head);
        if (file.write(block.constData(), qMin(block.size(), size - done)) <= 0)
            return false;
    }
    return true;
}

int fail(const char *what)
{
    std::fprintf(stderr, "bench_plc_transfer: %s\n", what);
    return 2;
}

template <typename Panel>
bool series(const char *name, int size, Controller &controller, Panel panel, int turns)
{
    Turn first = panel(true);
    if (!first.ok) {
        std::fprintf(stderr, "bench_plc_transfer: the %s transfer failed\n", name);
        return false;
    }
    std::vector<int> replyLengths;
    const std::vector<QByteArray> requests = controller.takeRequests(&replyLengths);
    std::vector<double> ratios;
    std::vector<double> panelRates;
    std::vector<double> bareRates;
    long worstRss = 0;
    for (int turn = 0; turn < turns; ++turn) {
        Turn p;
        Turn b;
        if (turn % 2 == 0) {
            p = panel(false);
            b = bare(controller, controller.port(), requests, replyLengths);
        } else {
            b = bare(controller, controller.port(), requests, replyLengths);
            p = panel(false);
        }
        if (!p.ok || !b.ok) {
            std::fprintf(stderr, "bench_plc_transfer: a %s turn failed\n", name);
            return false;
        }
        panelRates.push_back(p.rate);
        bareRates.push_back(b.rate);
        ratios.push_back(p.rate / b.rate);
        worstRss = qMax(worstRss, p.rssGrowthKib);
        std::printf("%s turn %d: panel %.1f MB/s, bare %.1f MB/s, ratio %.3f, resident growth %ld KiB\n", name, turn + 1,
                    p.rate / 1e6, b.rate / 1e6, ratios.back(), p.rssGrowthKib);
        std::fflush(stdout);
    }
    const double ratio = BenchFigures::median(ratios);
    std::printf("%s median (%d bytes, %zu frames): panel %.1f MB/s, bare %.1f MB/s, ratio %.3f; largest resident growth "
                "%ld KiB\n",
                name, size, requests.size(), BenchFigures::median(panelRates) / 1e6, BenchFigures::median(bareRates) / 1e6,
                ratio, worstRss);
    std::printf("%s goal: panel >= %.1f of bare bytes/s: %s; resident growth <= %ld KiB: %s\n", name, GoalRate,
                ratio >= GoalRate ? "met" : "missed", GoalRssKib, worstRss <= GoalRssKib ? "met" : "missed");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PanelRootDir root;
    QApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    if (!root.isValid() || !root.makeDir(QStringLiteral("/mnt/udisk")))
        return fail("no panel root");
    const QString program = root.filePath(QStringLiteral("/mnt/udisk/prog.down"));
    const QString briskProgram = root.filePath(QStringLiteral("/mnt/udisk/brisk.down"));
    const QString userFile = root.filePath(QStringLiteral("/mnt/udisk/user.bin"));
    // A BRISK program names its controller type: a length byte, a byte, the type.
    QByteArray briskHead(BriskTypeAt + 2, '\0');
    briskHead[BriskTypeAt] = char(qstrlen(BriskModel));
    briskHead += BriskModel;
    if (!writeFile(program, G5mSize) || !writeFile(briskProgram, BriskSize, briskHead)
        || !writeFile(userFile, Bx300Size))
        return fail("the disk's files could not be written");
    // The controllers' own pauses are no part of a transfer's rate.
    PlcWaits::scaleForTest(0);
    // Every box the transfers show closed as it comes.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
    });
    closer.start(10);

    Controller g5m(Protocol::G5m);
    Controller brisk(Protocol::Brisk);
    Controller bx300(Protocol::Bx300);
    qputenv("PANEL_BX300_FILE_PORT", QByteArray::number(bx300.port()));
    std::printf("controller transfers from a folder disk to an in-bench controller on loopback, %d turns\n", turns);
    // The G5M and BRISK lines share the transfer port: each series points it at its own controller.
    const auto transferPort = [](const Controller &controller) {
        qputenv("PANEL_PLC_TRANSFER_PORT", QByteArray::number(controller.port()));
    };
    transferPort(g5m);
    bool done = series("G5M", G5mSize, g5m, [&](bool record) { return panelG5m(g5m, program, record); }, turns);
    transferPort(brisk);
    done = series("BRISK", BriskSize, brisk, [&](bool record) { return panelBrisk(brisk, briskProgram, record); }, turns)
        && done;
    done = series("BX300", Bx300Size, bx300, [&](bool record) { return panelBx300(bx300, userFile, record); }, turns)
        && done;
    printLoadAverage();
    return done ? 0 : 2;
}

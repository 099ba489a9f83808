// bench_project_download: a 32 MiB archive sent by the PanelLink tool over
// loopback into the panel's link server (AUTH, PUT, streamed to tmp, fsynced,
// the update's result) beside the reference: socat -u from the file to a
// TCP-LISTEN socat -u writing a file, then sync -f; run alternately, medians,
// the throughput ratio and the server's growth of the peak resident set.
// Goal: at least 0.7 of the reference's throughput, RSS growth at most 4 MiB.
#include "BenchFigures.h"
#include "LoadAverage.h"
#include "NetGlobal.h"
#include "NetServerDriver.h"
#include "PasswordDigest.h"
#include "ServerAutoRun.h"
#include "TransferEvent.h"
#include "../common/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A whole number of the 1 MiB blocks written in main, so the loop there ends after exactly 32
// blocks.
constexpr qint64 kBytes = 32 * 1024 * 1024;
constexpr int kRounds = 9;

// Answers every update at once: only the transfer is measured.
class UpdateAnswer : public QObject
{
public:
    // The object lives in the main thread, so an event posted to it is delivered only while that
    // thread processes events; runWithEvents sees to that during a transfer. Result 0 is set
    // without opening the archive, so its bytes need not form a real zip.
    bool event(QEvent *e) override
    {
        if (e->type() == TransferEvent::transferEvent && static_cast<TransferEvent *>(e)->subType() == TransferEvent::Update) {
            ServerAutoRun::setUpdateResult(0);
            return true;
        }
        return QObject::event(e);
    }
};

// Port 0 lets the system choose. The probe closes on return, which frees the number for socat but
// does not reserve it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits in slices of at most 5 ms with events handled in between. One long waitForFinished would
// block the main thread and leave UpdateAnswer without its events while the tool runs.
bool runWithEvents(QProcess &process)
{
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process.waitForFinished(5);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("PANEL_ROOT", QFile::encodeName(root.path()));
    QDir().mkpath(root.filePath(QStringLiteral("tmp")));
    const QString archive = root.filePath(QStringLiteral("send.zip"));
    {
        // The inner scope destroys the QFile, which flushes and closes it before anything reads
        // the archive.
        QFile out(archive);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        // Xorshift state: it must not start at 0, which would yield only zeros. It carries over
        // from block to block, so the blocks differ.
        quint32 x = 2463534242u;
        for (qint64 written = 0; written < kBytes; written += block.size()) {
            for (int i = 0; i < block.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                block[i] = char(x);
            }
            out.write(block);
        }
    }
    NetGlobal::init();
    ServerAutoRun::setPath(ServerAutoRun::PathTmp, QStringLiteral("/tmp/"));
    // Has to match the password put in PANEL_LINK_PASSWORD below, which the tool inherits through
    // its environment.
    ServerAutoRun::setPassword(ServerAutoRun::UserDownload, PasswordDigest::hash(QStringLiteral("pw")));
    UpdateAnswer receiver;
    NetServerDriver driver;
    driver.config(0, 1, -1, 10000, NetGlobal::TCP, nullptr);
    if (!driver.open()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    ServerAutoRun server(&receiver, 61440);
    server.setDriver(&driver);
    server.start();
    // Leaves the started server time to come up before its port is read.
    QThread::msleep(200);
    const quint16 port = server.localPort();
    qputenv("PANEL_LINK_PASSWORD", "pw");

    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> ratios;
    // Read after the archive is made, so that work is already in the baseline. The server runs
    // inside this process, the tool and both socats in processes of their own.
    const qint64 rssBefore = peakResidentKib();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        // The tool's process start counts in its time, as the start of both socats does in the
        // reference's.
        t.start();
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(PANEL_LINK_TOOL), { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port),
                                                     QStringLiteral("download"), archive });
        if (!runWithEvents(tool)) {
            std::fprintf(stderr, "PanelLink failed: %s\n", tool.readAllStandardOutput().constData());
            return 1;
        }
        ours.push_back(t.nsecsElapsed() / 1e6);

        const quint16 socatPort = freePort();
        const QString received = root.filePath(QStringLiteral("socat.out"));
        // Restarted after the port has been picked, so the probe is not charged to the reference.
        t.restart();
        QProcess listener;
        listener.start(QStringLiteral("socat"), { QStringLiteral("-u"), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(socatPort),
                                                  QStringLiteral("CREATE:%1").arg(received) });
        listener.waitForStarted();
        QProcess sender;
        // waitForStarted tells only that the listener's process runs, not that it listens yet. A
        // refused sender exits with an error and is tried again 5 ms later; these attempts are
        // part of the reference's time.
        for (int attempt = 0; attempt < 200; ++attempt) {
            sender.start(QStringLiteral("socat"), { QStringLiteral("-u"), QStringLiteral("OPEN:%1").arg(archive),
                                                    QStringLiteral("TCP:127.0.0.1:%1").arg(socatPort) });
            if (sender.waitForFinished(30000) && sender.exitCode() == 0)
                break;
            QThread::msleep(5);
        }
        // The sender may be done while the listener still writes; its exit means the file is
        // complete, and only then does sync make sense.
        listener.waitForFinished(30000);
        // Counterpart of the server's fsync: without it the reference would stop the clock with
        // data still in the page cache.
        QProcess::execute(QStringLiteral("sync"), { QStringLiteral("-f"), received });
        reference.push_back(t.nsecsElapsed() / 1e6);
        // Outside the measured time; the next round creates the file anew.
        QFile::remove(received);
        // Throughput ratio of the turn: the reference's time over ours.
        ratios.push_back(reference.back() / ours.back());
        std::printf("turn %d: PanelLink %.1f ms, socat -u + sync -f %.1f ms, throughput ratio %.2f, load %.2f\n", round + 1,
                    ours.back(), reference.back(), ratios.back(), loadAverageNow());
        std::fflush(stdout);
    }
    const qint64 growthKib = peakResidentKib() - rssBefore;
    // The server is stopped before the network layer under it is shut down.
    server.stop();
    NetGlobal::uninit();
    const double mib = double(kBytes) / (1024 * 1024);
    // Milliseconds to MiB/s: a median of 400 ms gives 32 / 0.4 = 80 MiB/s.
    const double a = mib / (BenchFigures::median(ours) / 1000);
    const double b = mib / (BenchFigures::median(reference) / 1000);
    // Median of the ratios of each turn, not b's time over a's: both sides of a turn ran under
    // much the same load. It can therefore differ from the quotient of the two printed rates.
    const double ratio = BenchFigures::median(ratios);
    std::printf("project_download: %.1f MiB/s (median of %d), socat -u + sync -f: %.1f MiB/s, median throughput ratio %.2f, load %.2f\n",
                a, kRounds, b, ratio, loadAverageNow());
    std::printf("server peak RSS growth: %lld KiB\n", growthKib);
    // The growth is in KiB, so 4 MiB is 4 * 1024. A missed goal is only printed; the exit code
    // stays 0.
    std::printf("goal: %s (ratio >= 0.7, RSS growth <= 4 MiB)\n", ratio >= 0.7 && growthKib <= 4 * 1024 ? "met" : "missed");
    return 0;
}

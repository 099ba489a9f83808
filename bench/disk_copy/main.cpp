// The import and export page's screenshot and system-log copies
// (DiskFileActions on the page's worker: each file through a temporary name,
// synced, renamed, stamped with the panel's local time) of 300 files,
// 200 MB in all (150 screenshots, 150 logs), to a disk folder on tmpfs;
// beside it cp of the same files into another folder there, then
// "sync -f" on it. Turns alternate (ours first on even turns); each prints
// both rates in MB/s, the ratio and the load average; the figure is the
// median of the per-turn ratios. Goal: at least 0.7 of cp's MB/s.
//
//   bench_disk_copy [turns]
#include "BenchFigures.h"
#include "DiskActionWorker.h"
#include "DiskFileActions.h"
#include "HMIFunctionType.h"
#include "LoadAverage.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Files = 300;
constexpr qint64 TotalBytes = 200LL * 1024 * 1024;

bool makeFile(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 16, Qt::Uninitialized);
    quint32 x = seed | 1;
    for (char &c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
    return file.error() == QFileDevice::NoError;
}

void clear(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double ours(DiskActionWorker &worker, const QString &disk)
{
    clear(disk);
    QEventLoop loop;
    QObject::connect(&worker, &DiskActionWorker::finished, &loop, &QEventLoop::quit);
    int copied = 0;
    QElapsedTimer timer;
    timer.start();
    worker.post([&worker, &copied, disk] {
        copied += DiskFileActions::copyScreenshots(disk, worker).copied;
        copied += DiskFileActions::copySystemLogs(disk, true, worker).copied;
    });
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return copied == Files ? seconds : -1;
}

double reference(const QStringList &sources, const QString &disk)
{
    clear(disk);
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), sources + QStringList { disk });
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
        return -1;
    QProcess sync;
    sync.start(QStringLiteral("sync"), { QStringLiteral("-f"), disk });
    if (!sync.waitForFinished(-1) || sync.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_disk_copy-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no tmpfs at /dev/shm\n");
        return 1;
    }
    qputenv("PANEL_ROOT", QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString shots = UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory);
    const QString logs = UtilsHelper::HMIFunctionPath(HMIFunction_SystemLog);
    QDir().mkpath(shots);
    QDir().mkpath(logs);
    QStringList sources;
    for (int i = 0; i < Files; ++i) {
        const bool shot = i < Files / 2;
        const QString path = shot ? QStringLiteral("%1/shot%2.png").arg(shots).arg(i)
                                  : QStringLiteral("%1/log%2.txt").arg(logs).arg(i);
        if (!makeFile(path, TotalBytes / Files, quint32(i)))
            return 1;
        sources << path;
    }
    const QString disk = dir.filePath(QStringLiteral("mnt/udisk/export"));
    const QString cpDisk = dir.filePath(QStringLiteral("mnt/cp"));
    DiskActionWorker worker;
    const double megabytes = double(TotalBytes) / (1024 * 1024);
    std::vector<double> ratios;
    for (int turn = 0; turn < turns; ++turn) {
        double o = 0;
        double c = 0;
        if (turn % 2 == 0) {
            o = ours(worker, disk);
            c = reference(sources, cpDisk);
        } else {
            c = reference(sources, cpDisk);
            o = ours(worker, disk);
        }
        if (o <= 0 || c <= 0) {
            std::fprintf(stderr, "turn %d: a copy failed\n", turn + 1);
            return 1;
        }
        ratios.push_back((megabytes / o) / (megabytes / c));
        std::printf("turn %d: page copies %.0f MB/s (%.2f s), cp + sync -f %.0f MB/s (%.2f s), ratio %.2f, load %.1f\n",
                    turn + 1, megabytes / o, o, megabytes / c, c, ratios.back(), loadAverageNow());
        std::fflush(stdout);
    }
    const double ratio = BenchFigures::median(ratios);
    std::printf("%d alternating turns, %d files, %.0f MB to tmpfs\n", int(ratios.size()), Files, megabytes);
    std::printf("median ratio of MB/s, page copies / cp: %.2f (goal >= 0.7)\n", ratio);
    printLoadAverage();
    std::printf("goal: MB/s >= 0.7x cp: %s\n", ratio >= 0.7 ? "met" : "missed");
    return 0;
}

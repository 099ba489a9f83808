// bench_project_update: ProjectUpdate::updateProject on a 32 MiB, 200-file
// project archive (checks, extraction into "<project>.new", swap) beside the
// reference `unzip -qo` into an empty folder followed by `sync -f`, run
// alternately; medians, their ratio, and the growth of the peak resident set.
// Goal: at most 1.5 times the reference, RSS growth at most 16 MiB.
#include "BenchFigures.h"
#include "DataChecker.h"
#include "LoadAverage.h"
#include "ProjectUpdate.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"
#include "VersionFileRecord.h"
#include "../common/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts runtime.db and the 199 pictures; the small version and runtime.ini entries come on top,
// 202 entries in all.
constexpr int kFiles = 200;
constexpr qint64 kTotalBytes = 32 * 1024 * 1024;
constexpr int kRounds = 9;

// Content that compresses about as a project's pictures and tables do.
QByteArray content(int index, qint64 size)
{
    // Every seventh byte is pseudo-random, the others repeat a ramp of 64 values: byte 7 is
    // random, byte 8 is 8, byte 65 is 1. The index shifts the seed, so each file has its own
    // random bytes, and no index used here brings the seed to 0, where xorshift would stick.
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(index);
    for (int i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char((i % 7 == 0) ? (x & 0xFF) : (i & 0x3F));
    }
    return bytes;
}

bool addEntry(QuaZip &zip, const QString &name, const QByteArray &bytes)
{
    QuaZipFile out(&zip);
    if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    out.write(bytes);
    out.close();
    // Asked after close(), which finishes the entry and can itself fail.
    return out.getZipError() == 0;
}

bool makeArchive(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // Integer division: 33,554,432 / 200 = 167,772 bytes a file, 32 bytes short of the total.
    const qint64 each = kTotalBytes / kFiles;
    const QByteArray db = content(0, each);
    // The record describes runtime.db: its CRC is taken over the same bytes that are stored below.
    // Version and stamp equal those main gives the updater as the runtime's, so change both places
    // together.
    VersionFileRecord record;
    record.kind = VersionFileRecord::Project;
    record.version = LongVersionInfo{ 1, 4, 0, 76 };
    record.version.deviceStamp = LongVersionInfo::stampFor(2);
    record.crc = DataChecker::crc32(DataChecker::kCrc32Start, db.constData(), unsigned(db.size()), true);
    bool ok = addEntry(zip, QStringLiteral("version"), record.toBytes()) && addEntry(zip, QStringLiteral("runtime.db"), db)
        && addEntry(zip, QStringLiteral("runtime.ini"), "[General]\nStartScreen=1\n");
    // Starts at 1 because index 0 is the content of runtime.db; the first failed entry ends the
    // loop.
    for (int i = 1; ok && i < kFiles; ++i)
        ok = addEntry(zip, QStringLiteral("pictures/p%1.bin").arg(i), content(i, each));
    // Closing writes the zip's central directory, so the error is read only afterwards.
    zip.close();
    return ok && zip.getZipError() == 0;
}


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("PANEL_ROOT", QFile::encodeName(root.path()));
    const QString archive = root.filePath(QStringLiteral("source.zip"));
    if (!makeArchive(archive)) {
        std::fprintf(stderr, "cannot make the archive\n");
        return 1;
    }
    // Sets a fixed free-space figure, so the run does not depend on what the disk reports.
    UtilsHelper::setFreeSpaceForTest(1024 * 1024 * 1024);
    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> ratios;
    // Taken after the archive is built, whose memory is thus in the baseline. A peak never falls,
    // so the difference at the end is what the rounds added.
    const qint64 rssBefore = peakResidentKib();
    for (int round = 0; round < kRounds; ++round) {
        // A new updater for each round, set up before the clock starts.
        ProjectUpdate update(QStringLiteral("/tmp/"), QStringLiteral("/home/velantra/default/"));
        LongVersionInfo runtime{ 1, 4, 0, 76 };
        runtime.deviceStamp = LongVersionInfo::stampFor(2);
        update.setRuntimeVersion(runtime);
        QElapsedTimer t;
        t.start();
        const int result = update.updateProject(archive);
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (result != 0) {
            std::fprintf(stderr, "update failed: %d\n", result);
            return 1;
        }
        // A folder of its own for each round, made outside the measured time, so unzip finds
        // nothing to overwrite.
        const QString target = root.filePath(QStringLiteral("unzip%1").arg(round));
        QDir().mkpath(target);
        t.restart();
        // execute() blocks until the program ends, so unzip and sync run one after the other and
        // both count, process starts included.
        QProcess::execute(QStringLiteral("unzip"), { QStringLiteral("-qo"), archive, QStringLiteral("-d"), target });
        QProcess::execute(QStringLiteral("sync"), { QStringLiteral("-f"), target });
        reference.push_back(t.nsecsElapsed() / 1e6);
        // After the time is taken, so that the copies do not pile up on the disk.
        QDir(target).removeRecursively();
        // Time over time, so lower is better: 300 ms against 250 ms gives 1.2, within the goal of
        // 1.5.
        ratios.push_back(ours.back() / reference.back());
        std::printf("turn %d: update %.1f ms, unzip -qo + sync -f %.1f ms, ratio %.2f, load %.2f\n", round + 1, ours.back(),
                    reference.back(), ratios.back(), loadAverageNow());
        std::fflush(stdout);
    }
    const qint64 growthKib = peakResidentKib() - rssBefore;
    const double a = BenchFigures::median(ours);
    const double b = BenchFigures::median(reference);
    // Taken over the ratios of the single turns, so it need not equal a / b.
    const double ratio = BenchFigures::median(ratios);
    std::printf("project_update: %.1f ms (median of %d), unzip -qo + sync -f: %.1f ms, median ratio %.2f, load %.2f\n", a, kRounds,
                b, ratio, loadAverageNow());
    std::printf("peak RSS growth: %lld KiB\n", growthKib);
    std::printf("goal: %s (ratio <= 1.5, RSS growth <= 16 MiB)\n",
                ratio <= 1.5 && growthKib <= 16 * 1024 ? "met" : "missed");
    UpdateServerState::setGzmod(0);
    return 0;
}

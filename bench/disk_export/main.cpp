// The import and export page's data-log export (LogRecordExport on the page's
// worker thread) of a wrapped ring of 1,000,000 rows (the write position at
// row 400,000, so the oldest rows are 400,001..1,000,000) with one group
// block of 100,000 rows, to a file on tmpfs; beside it the sqlite3
// command-line shell ("sqlite3 -csv") writing the same rows in ring order to
// the same tmpfs. Turns alternate (ours first on even turns); each prints
// both rates, the ratio and the load average; the figure is the median of
// the per-turn ratios. Also the resident memory the export adds at its peak
// over what the process held before it (sampled every 5 ms), and how late a
// 10 ms timer of the GUI thread fired while the export ran (the display's
// thread must go on). Goals: at least 0.5 of the shell's rows per second,
// growth at most 32 MB, the timer never more than 50 ms late.
//
//   bench_disk_export [turns]
#include "BenchFigures.h"
#include "DataLogRing.h"
#include "DiskActionWorker.h"
#include "HMIMetaInfo.h"
#include "LoadAverage.h"
#include "ResidentPeak.h"
#include "LogRecordExport.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using DataLogRing::countLines;
using DataLogRing::GroupRows;
using DataLogRing::RingRows;
using DataLogRing::Rows;
using DataLogRing::WritePosition;

bool sqlite(const QString &db, const QString &script)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), db });
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    return shell.waitForFinished(-1) && shell.exitCode() == 0;
}

// The log as the runtime's logging thread keeps it.
bool makeLog(const QString &path)
{
    return sqlite(path, DataLogRing::statements().join(QStringLiteral(";\n")) + QStringLiteral(";\n"));
}

struct Turn
{
    double seconds = 0;
    long lines = 0;
    double lateMs = 0;
    double rate() const { return seconds > 0 ? Rows / seconds : 0; }
};

// A 10 ms timer of the GUI thread and how late it fired at worst.
class LateTimer
{
public:
    explicit LateTimer(double *lateMs)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this, lateMs] {
            const qint64 now = m_since.nsecsElapsed();
            *lateMs = std::max(*lateMs, (now - m_last) / 1e6 - 10.0);
            m_last = now;
        });
        m_since.start();
        m_tick.start(10);
    }
    double seconds() const { return m_since.nsecsElapsed() / 1e9; }

private:
    QElapsedTimer m_since;
    QTimer m_tick;
    qint64 m_last = 0;
};

// The page's road: the export on the worker while the GUI thread waits in an
// event loop, a 10 ms timer measuring how late it fires.
Turn ours(DiskActionWorker &worker, const QString &out)
{
    Turn turn;
    bool succeeded = false;
    QEventLoop loop;
    QObject::connect(&worker, &DiskActionWorker::finished, &loop, &QEventLoop::quit);
    LateTimer tick(&turn.lateMs);
    worker.post([&worker, &succeeded, out] {
        LogRecordExport logs(worker, QStringLiteral("UTF-8"));
        logs.exportDataLogs(out);
        succeeded = logs.exportSucceeded();
    });
    loop.exec();
    turn.seconds = tick.seconds();
    const QStringList files = QDir(out).entryList({ QStringLiteral("Tank_local_*.csv") }, QDir::Files);
    turn.lines = succeeded && files.size() == 1 ? countLines(QDir(out).filePath(files.first())) : -1;
    for (const QString &file : files)
        QFile::remove(QDir(out).filePath(file));
    return turn;
}

// The reference road; the GUI thread's timer runs beside it too, for how late
// the machine's load alone makes it.
Turn shell(const QString &logPath, const QString &out)
{
    const QString file = out + QStringLiteral("/shell.csv");
    QProcess sqlite;
    sqlite.setStandardOutputFile(file);
    Turn turn;
    QEventLoop loop;
    QObject::connect(&sqlite, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    LateTimer tick(&turn.lateMs);
    sqlite.start(QStringLiteral("sqlite3"),
                 { QStringLiteral("-csv"), logPath,
                   DataLogRing::ringOrderQuery() });
    loop.exec();
    const bool ok = sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
    turn.seconds = tick.seconds();
    turn.lines = ok ? countLines(file) : -1;
    QFile::remove(file);
    return turn;
}

using BenchFigures::median;

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_disk_export-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no tmpfs at /dev/shm\n");
        return 1;
    }
    // The panel's root: the logs on its flash, the project beside them.
    qputenv("PANEL_ROOT", QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString project = dir.filePath(QStringLiteral("home/velantra/default"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(project);
    QDir().mkpath(dir.filePath(QStringLiteral("home/velantra/log")));
    HMIMetaInfo::setProjectPath(project);
    const QString logPath = UtilsHelper::HMIFunctionPath(0);
    if (!QDir().mkpath(out) || !makeLog(logPath)
        || !sqlite(project + QStringLiteral("/runtime.db"),
                   DataLogRing::projectStatements().join(QStringLiteral(";\n")) + QStringLiteral(";\n"))) {
        std::fprintf(stderr, "cannot make the log on /dev/shm\n");
        return 1;
    }
    DiskActionWorker worker;
    const long expectedOurs = DataLogRing::ExportLines;
    std::vector<double> ratios;
    double late = 0;
    long growthKb = 0;
    const long before = residentKib();
    for (int turn = 0; turn < turns; ++turn) {
        Turn o, s;
        auto runOurs = [&] {
            ResidentPeak peak;
            o = ours(worker, out);
            growthKb = std::max(growthKb, peak.stop() - before);
        };
        if (turn % 2 == 0) {
            runOurs();
            s = shell(logPath, out);
        } else {
            s = shell(logPath, out);
            runOurs();
        }
        if (o.lines != expectedOurs || s.lines != Rows) {
            std::fprintf(stderr, "turn %d: wrong output: export %ld lines (want %ld), shell %ld (want %d)\n", turn + 1,
                         o.lines, expectedOurs, s.lines, Rows);
            return 1;
        }
        late = std::max(late, o.lateMs);
        ratios.push_back(o.rate() / s.rate());
        std::printf("turn %d: export %.0f rows/s (%.2f s, GUI timer at most %.1f ms late), sqlite3 -csv %.0f rows/s "
                    "(%.2f s, the same timer %.1f ms late), ratio %.2f, load %.1f\n",
                    turn + 1, o.rate(), o.seconds, o.lateMs, s.rate(), s.seconds, s.lateMs, ratios.back(),
                    loadAverageNow());
        std::fflush(stdout);
    }

    const double ratio = median(ratios);
    std::printf("%d alternating turns, %d ring rows (wrapped at %d) + %d group rows to tmpfs\n", int(ratios.size()),
                RingRows, WritePosition, GroupRows);
    std::printf("median ratio of rows/s, export / sqlite3 -csv: %.2f (goal >= 0.5)\n", ratio);
    std::printf("resident memory growth at the export's peak: %.1f MB (goal <= 32 MB)\n", growthKb / 1024.0);
    std::printf("10 ms GUI timer at most %.1f ms late during the exports (goal <= 50 ms)\n", late);
    printLoadAverage();
    const bool met = ratio >= 0.5 && growthKb <= 32 * 1024 && late <= 50;
    std::printf("goal: rows/s >= 0.5x sqlite3 -csv, growth <= 32 MB, timer <= 50 ms late: %s\n", met ? "met" : "missed");
    return 0;
}

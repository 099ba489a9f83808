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
#include "DiskActionWorker.h"
#include "HMIMetaInfo.h"
#include "LoadAverage.h"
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
#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RingRows = 1000000;
constexpr int WritePosition = 400000;
constexpr int GroupRows = 100000;
constexpr int Rows = RingRows + GroupRows;

bool sqlite(const QString &db, const QString &script)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), db });
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    return shell.waitForFinished(-1) && shell.exitCode() == 0;
}

// The log as the runtime's logging thread keeps it: the ring's slots
// 1..400,000 hold the newest rows, 400,001.. the oldest.
bool makeLog(const QString &path)
{
    return sqlite(path, QStringLiteral(
        "CREATE TABLE DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,LineCount INTEGER,MaxCount INTEGER,"
        "CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER);\n"
        "CREATE TABLE 'dataLog_1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,Value TEXT,Validity INTEGER,"
        "DateTime TEXT,ValId INTEGER);\n"
        "CREATE TABLE GroupLog_2 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_0 REAL, Tag_1 REAL);\n"
        "INSERT INTO DataLogFileInfo VALUES(1,'Tank',%1,%1,%2,0,0);\n"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) "
        "INSERT INTO dataLog_1 SELECT x, CASE x & 1 WHEN 0 THEN 'hr 0' ELSE 'hr 1' END, "
        "CAST(x - x / 1000 * 1000 AS TEXT) || '.5', 1, strftime('%Y-%m-%d %H:%M:%S', '2024-05-01', "
        "(CASE WHEN x > %2 THEN x - %2 - 1 ELSE x + %1 - %2 - 1 END) || ' seconds'), x FROM n;\n"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%3) "
        "INSERT INTO GroupLog_2 SELECT x, strftime('%Y-%m-%d %H:%M:%S', '2024-05-01', (x * 10) || ' seconds'), "
        "x - x / 1000 * 1000, x - x / 1000 * 1000 + 0.25 FROM n;\n")
        .arg(RingRows).arg(WritePosition).arg(GroupRows));
}

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The highest resident size seen while a road runs.
class ResidentPeak
{
public:
    ResidentPeak()
        : m_peak(residentKb())
        , m_sampler([this] {
            while (!m_done.load()) {
                const long now = residentKb();
                if (now > m_peak.load())
                    m_peak.store(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~ResidentPeak() { stop(); }
    long stop()
    {
        m_done.store(true);
        if (m_sampler.joinable())
            m_sampler.join();
        return std::max(m_peak.load(), residentKb());
    }

private:
    std::atomic<bool> m_done { false };
    std::atomic<long> m_peak;
    std::thread m_sampler;
};

long countLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long lines = 0;
    std::vector<char> buffer(1 << 20);
    qint64 got = 0;
    while ((got = file.read(buffer.data(), qint64(buffer.size()))) > 0)
        lines += std::count(buffer.data(), buffer.data() + got, '\n');
    return lines;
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
                   QStringLiteral("select * from dataLog_1 where RowCount>%1 and RowCount<=%2;"
                                  "select * from dataLog_1 where RowCount>0 and RowCount<=%1;"
                                  "select * from GroupLog_2;").arg(WritePosition).arg(RingRows) });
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
                   QStringLiteral("CREATE TABLE grouprecord (GroupId INTEGER, GroupName TEXT, TagName TEXT, RecordId "
                                  "INTEGER, SqlCreate TEXT);\nINSERT INTO grouprecord VALUES(2,'Both','hr 0 ,hr 1',1,'');\n"))) {
        std::fprintf(stderr, "cannot make the log on /dev/shm\n");
        return 1;
    }
    DiskActionWorker worker;
    // the file's own lines: 10 header lines, the rows, 3 lines of block head
    const long expectedOurs = 10 + Rows + 3;
    std::vector<double> ratios;
    double late = 0;
    long growthKb = 0;
    const long before = residentKb();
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

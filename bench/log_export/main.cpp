// The data-log export of a wrapped ring of 1,000,000 rows (the write position
// at row 400,000, so the oldest rows are 400,001..1,000,000) followed by one
// group block of 100,000 rows, to a file on tmpfs; beside it the sqlite3
// command-line shell ("sqlite3 -csv") writing the same rows in ring order to
// the same tmpfs. Turns alternate (ours first on even turns); each turn prints
// both rates, the ratio and the load average; the figure is the median of the
// per-turn ratios. Also the resident memory the export adds at its peak over
// what the process held before it (sampled every 5 ms). Goal: at least 0.5 of
// the shell's rows per second; the memory growth at most 32 MB.
//
//   bench_log_export [turns]
#include "BenchFigures.h"
#include "DataLogCsvFile.h"
#include "ExportJob.h"
#include "LoadAverage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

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
const char *const LogConnection = "benchlog";
const char *const ProjectConnection = "benchproject";

bool run(QSqlQuery &q, const QString &statement)
{
    if (q.exec(statement))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
    return false;
}

// The log as the data-log thread keeps it: the ring's slots 1..400,000 hold
// the newest rows, 400,001.. the oldest.
bool makeLog(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(LogConnection));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    return run(q, QStringLiteral("CREATE TABLE DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,"
                                 "LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER)"))
        && run(q, QStringLiteral("CREATE TABLE 'dataLog_1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                                 "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER)"))
        && run(q, QStringLiteral("CREATE TABLE GroupLog_2 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_0 REAL, Tag_1 REAL)"))
        && run(q, QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',%1,%1,%2,0,0)").arg(RingRows).arg(WritePosition))
        && run(q, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) "
                                 "INSERT INTO dataLog_1 SELECT x, CASE x & 1 WHEN 0 THEN 'hr 0' ELSE 'hr 1' END, "
                                 "CAST(x - x / 1000 * 1000 AS TEXT) || '.5', 1, "
                                 "strftime('%Y-%m-%d %H:%M:%S', '2024-05-01', "
                                 "(CASE WHEN x > %2 THEN x - %2 - 1 ELSE x + %1 - %2 - 1 END) || ' seconds'), x FROM n")
                      .arg(RingRows).arg(WritePosition))
        && run(q, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) "
                                 "INSERT INTO GroupLog_2 SELECT x, strftime('%Y-%m-%d %H:%M:%S', '2024-05-01', "
                                 "(x * 10) || ' seconds'), x - x / 1000 * 1000, x - x / 1000 * 1000 + 0.25 FROM n")
                      .arg(GroupRows));
}

bool makeProject(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ProjectConnection));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    return run(q, QStringLiteral("CREATE TABLE grouprecord (GroupId INTEGER, GroupName TEXT, TagName TEXT,"
                                 " RecordId INTEGER, SqlCreate TEXT)"))
        && run(q, QStringLiteral("INSERT INTO grouprecord VALUES(2,'Both','hr 0 ,hr 1',1,'')"));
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
    double rate() const { return seconds > 0 ? Rows / seconds : 0; }
};

Turn ours(const QString &out)
{
    ExportJob job;
    job.path = out;
    job.projectDb = QSqlDatabase::database(QLatin1String(ProjectConnection));
    QElapsedTimer timer;
    timer.start();
    const bool ok = DataLogCsvFile::exportDataLogs(job, QSqlDatabase::database(QLatin1String(LogConnection)), 0,
                                                   QStringLiteral("bench"), QString(), QString());
    Turn turn;
    turn.seconds = timer.nsecsElapsed() / 1e9;
    const QString file = out + QStringLiteral("/Tank_local_bench.csv");
    turn.lines = ok ? countLines(file) : -1;
    QFile::remove(file);
    return turn;
}

Turn shell(const QString &logPath, const QString &out)
{
    const QString file = out + QStringLiteral("/shell.csv");
    QProcess sqlite;
    sqlite.setStandardOutputFile(file);
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"),
                 { QStringLiteral("-csv"), logPath,
                   QStringLiteral("select * from dataLog_1 where RowCount>%1 and RowCount<=%2;"
                                  "select * from dataLog_1 where RowCount>0 and RowCount<=%1;"
                                  "select * from GroupLog_2;").arg(WritePosition).arg(RingRows) });
    const bool ok = sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
    Turn turn;
    turn.seconds = timer.nsecsElapsed() / 1e9;
    turn.lines = ok ? countLines(file) : -1;
    QFile::remove(file);
    return turn;
}

using BenchFigures::median;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_log_export-XXXXXX"));
    const QString logPath = dir.filePath(QStringLiteral("datalog.db"));
    const QString out = dir.filePath(QStringLiteral("out"));
    if (!dir.isValid() || !QDir().mkpath(out) || !makeLog(logPath) || !makeProject(dir.filePath(QStringLiteral("runtime.db")))) {
        std::fprintf(stderr, "cannot make the log on /dev/shm\n");
        return 1;
    }

    // the file's own lines: 10 header lines, the rows, 3 lines of block head
    const long expectedOurs = 10 + Rows + 3;
    std::vector<double> ratios;
    long growthKb = 0;
    const long before = residentKb();
    for (int turn = 0; turn < turns; ++turn) {
        Turn o, s;
        auto runOurs = [&] {
            ResidentPeak peak;
            o = ours(out);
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
        ratios.push_back(o.rate() / s.rate());
        std::printf("turn %d: export %.0f rows/s (%.2f s), sqlite3 -csv %.0f rows/s (%.2f s), ratio %.2f, load %.1f\n",
                    turn + 1, o.rate(), o.seconds, s.rate(), s.seconds, ratios.back(), loadAverageNow());
        std::fflush(stdout);
        // turns that spread over 2x say little alone: interleave more of them
        const auto spread = std::minmax_element(ratios.begin(), ratios.end());
        if (turn + 1 == turns && turns < 9 && *spread.second > 2 * *spread.first)
            turns += 2;
    }

    const double ratio = median(ratios);
    std::printf("%d alternating turns, %d ring rows (wrapped at %d) + %d group rows to tmpfs\n", int(ratios.size()),
                RingRows, WritePosition, GroupRows);
    std::printf("median ratio of rows/s, export / sqlite3 -csv: %.2f (goal >= 0.5)\n", ratio);
    std::printf("resident memory growth at the export's peak: %.1f MB (goal <= 32 MB)\n", growthKb / 1024.0);
    printLoadAverage();
    const bool met = ratio >= 0.5 && growthKb <= 32 * 1024;
    std::printf("goal: rows/s >= 0.5x sqlite3 -csv, growth <= 32 MB: %s\n", met ? "met" : "missed");
    return 0;
}

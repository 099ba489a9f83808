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
#include "DataLogRing.h"
#include "DataLogCsvFile.h"
#include "ExportJob.h"
#include "LoadAverage.h"
#include "ResidentPeak.h"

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
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using DataLogRing::countLines;
using DataLogRing::GroupRows;
using DataLogRing::RingRows;
using DataLogRing::Rows;
using DataLogRing::WritePosition;
const char *const LogConnection = "benchlog";
const char *const ProjectConnection = "benchproject";

bool run(QSqlQuery &q, const QString &statement)
{
    if (q.exec(statement))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
    return false;
}

// A database of the statements, on a connection of its own.
bool makeDatabase(const char *connection, const QString &path, const QStringList &statements)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connection));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    return std::all_of(statements.begin(), statements.end(), [&q](const QString &statement) { return run(q, statement); });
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
                   DataLogRing::ringOrderQuery() });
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
    if (!dir.isValid() || !QDir().mkpath(out) || !makeDatabase(LogConnection, logPath, DataLogRing::statements())
        || !makeDatabase(ProjectConnection, dir.filePath(QStringLiteral("runtime.db")), DataLogRing::projectStatements())) {
        std::fprintf(stderr, "cannot make the log on /dev/shm\n");
        return 1;
    }

    const long expectedOurs = DataLogRing::ExportLines;
    std::vector<double> ratios;
    long growthKb = 0;
    const long before = residentKib();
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

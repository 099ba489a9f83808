// A log trend's first query on a data log of 172,800 rows (two tags logged
// every 100 ms for 2.4 hours): a window of 8,641 points of one tag, 86,400
// rows thinned (8,640 kept), walked by LogTrend::query as the query thread
// runs it. Beside it, a bare forward-only QSqlQuery on the same statement
// keeping the same rows (the same thinning; each kept row's time text as it
// stands, its value as a number). Turns alternate which goes first; the
// figures are medians. Also the resident memory the panel's query adds (an
// ASan build's quarantine inflates it) and the GUI thread's takeDataByTime.
//
//   bench_trend_query [turns]
#include "LogTrend.h"
#include "LogTrendData.h"
#include "TrendRecord.h"
#include "TrendTags.h"
#include "TrendTime.h"
#include "../common/LoadAverage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalRatio = 1.3;
constexpr double GoalMemoryMb = 8.0;
constexpr double GoalTakeMs = 2.0;
constexpr int RowsPerTag = 86400;
constexpr int Points = 8641;
constexpr int LogNumber = 1;
constexpr int TagId = 7;
const QString kConnection = QStringLiteral("bench_trend_log");

// The tag service as the log trend sees it: only the data log matters.
class BenchLogTags : public TrendTags
{
public:
    QVariant value(int) override { return 0; }
    int dataType(int) override { return 3; }
    bool arrayDoubles(int, QList<double> *) override { return false; }
    bool write(int, const QVariant &) override { return false; }
    void addTrendManageTag(int) override {}
    QSqlDatabase logDatabase(int) override { return QSqlDatabase::database(kConnection, false); }
    int arrayCount(int) override { return 1; }
    void addXyManageTag(int) override {}
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Two tags every 100 ms, as the logging thread writes them.
bool fillLog(QSqlDatabase &db, const QDateTime &first)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE 'datalog_%1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                               "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER)")
                    .arg(LogNumber))
        || !q.exec(QStringLiteral("CREATE INDEX datalog_%1_index ON datalog_%1 (DateTime)").arg(LogNumber)))
        return false;
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO datalog_%1 (TagName, Value, Validity, DateTime, ValId) VALUES (?,?,1,?,?)")
                  .arg(LogNumber));
    const qint64 t0 = first.toMSecsSinceEpoch();
    for (int i = 0; i < RowsPerTag; ++i) {
        const QString stamp = TrendTime::format(t0 + qint64(i) * 100);
        for (int tag : { TagId, TagId + 1 }) {
            q.bindValue(0, tag == TagId ? QStringLiteral("Ramp") : QStringLiteral("Level"));
            q.bindValue(1, QString::number(50 + 40 * std::sin(i * 0.001 * tag), 'g', 6));
            q.bindValue(2, stamp);
            q.bindValue(3, tag);
            if (!q.exec())
                return false;
        }
    }
    return db.commit();
}

struct PanelTurn
{
    double ms = 0;
    double memoryMb = 0;
    double takeMs = 0;
    int kept = 0;
};

PanelTurn panelQuery(BenchLogTags &tags, const QString &endText)
{
    TrendRecord record;
    record.type = TrendRecord::Log;
    record.own[0] = TagId;
    record.own[8] = LogNumber;
    LogTrend trend(&tags, nullptr);
    trend.read(record);
    trend.setGeometry(true, 0, Points - 1, 0, Points, 0, 200, 1.0);
    trend.data().cancel = false;   // as the tick that queues the query leaves it
    PanelTurn turn;
    const double before = residentMb();
    QElapsedTimer timer;
    timer.start();
    trend.query(endText);
    turn.ms = timer.nsecsElapsed() / 1e6;
    turn.memoryMb = residentMb() - before;
    timer.restart();
    trend.takeDataByTime(endText);
    turn.takeMs = timer.nsecsElapsed() / 1e6;
    turn.kept = trend.data().drawnValues.size();
    return turn;
}

// The same statement walked forward, the same rows kept.
double bareQuery(QSqlDatabase &db, const QString &fromText, const QString &endText, int *kept)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery select(db);
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("select Value,DateTime from datalog_%1 where TagName != '######' and valId = :tag"
                                  " and DateTime between :from and :end order by DateTime ASC limit 86400")
                       .arg(LogNumber));
    select.bindValue(QStringLiteral(":tag"), TagId);
    select.bindValue(QStringLiteral(":from"), fromText);
    select.bindValue(QStringLiteral(":end"), endText);
    select.exec();
    std::vector<QString> times;
    std::vector<double> values;
    const float step = float(RowsPerTag) / float(Points);
    int wanted = 0;
    int at = -1;
    while (wanted < RowsPerTag) {
        bool reached = true;
        while (at < wanted && (reached = select.next()))
            ++at;
        if (!reached)
            break;
        times.push_back(select.value(1).toString());
        values.push_back(select.value(0).toDouble());
        if (float(wanted) > float(RowsPerTag) - step)
            wanted = RowsPerTag - 1;
        wanted = qRound(float(wanted) + step);
    }
    *kept = int(values.size());
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    db.setDatabaseName(dir.filePath(QStringLiteral("datalog.db")));
    // Whole seconds: the window's first point falls on the first row.
    const QDateTime first = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3 * 3600);
    if (!db.open() || !fillLog(db, first)) {
        std::fprintf(stderr, "the log could not be written\n");
        return 1;
    }
    const qint64 endMs = first.toMSecsSinceEpoch() + qint64(Points - 1) * 1000;
    const QString endText = TrendTime::format(endMs);
    const QString fromText = TrendTime::format(first.toMSecsSinceEpoch());
    BenchLogTags tags;
    int bareKept = 0;
    bareQuery(db, fromText, endText, &bareKept);   // both find the pages cached
    std::vector<double> panel;
    std::vector<double> bare;
    std::vector<double> ratios;
    std::vector<double> take;
    double memory = 0;
    int panelKept = 0;
    for (int turn = 0; turn < turns; ++turn) {
        PanelTurn p;
        double b = 0;
        if (turn % 2 == 0) {
            p = panelQuery(tags, endText);
            b = bareQuery(db, fromText, endText, &bareKept);
        } else {
            b = bareQuery(db, fromText, endText, &bareKept);
            p = panelQuery(tags, endText);
        }
        panel.push_back(p.ms);
        bare.push_back(b);
        ratios.push_back(p.ms / std::max(b, 1e-3));
        take.push_back(p.takeMs);
        memory = std::max(memory, p.memoryMb);
        panelKept = p.kept;
        std::printf("turn %d: panel %.1f ms (%d points), bare %.1f ms (%d rows), ratio %.2f, takeDataByTime %.2f ms,"
                    " memory +%.1f MB, load %.1f\n",
                    turn + 1, p.ms, p.kept, b, bareKept, ratios.back(), p.takeMs, p.memoryMb, loadAverageNow());
    }
    const double ratio = median(ratios);
    const double takeMs = median(take);
    std::printf("log trend first query: %.1f ms for %d points; bare forward-only query: %.1f ms for %d rows\n",
                median(panel), panelKept, median(bare), bareKept);
    std::printf("ratio (median of turns) %.2f (goal <= %.1f); memory growth %.1f MB (goal <= %.0f MB);"
                " takeDataByTime %.2f ms (goal <= %.0f ms)\n",
                ratio, GoalRatio, memory, GoalMemoryMb, takeMs, GoalTakeMs);
    printLoadAverage();
    const bool met = ratio <= GoalRatio && memory <= GoalMemoryMb && takeMs <= GoalTakeMs && panelKept == bareKept;
    std::printf("goal: %s\n", met ? "met" : "missed");
    db.close();
    return 0;
}

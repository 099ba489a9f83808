// Log rows per second through the panel's whole road (DataLogThread::addDataLog,
// the queue, one write pass in one transaction) into a data log that is a ring
// of 10,000 rows: first while the ring fills (inserts), then once it is full
// (updates). Beside it, bare prepared SQLite inserts and updates of the same
// rows in one transaction, with the same pragmas, on a file of its own. Then
// producers at rising rates: the first rate at which the 10240-row queue
// drops rows (refresh "Fast", 2000 ms).
//
//   bench_datalog_rows [rounds]
#include "DataLogThread.h"
#include "HMIMetaInfo.h"
#include "LogConfigFile.h"
#include "UtilsHelper.h"
#include "../common/LoadAverage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr double GoalRatio = 0.5;
constexpr int RingRows = 10000;

DataLogInfo row(int i)
{
    DataLogInfo info;
    info.validity = 1;
    info.dataLogId = 1;
    info.tagId = 5;
    info.tagName = QStringLiteral("Temperature");
    info.value = QString::number(i * 0.5, 'g', 6);
    return info;
}

// Rows per second of one batch through the panel's road.
double panelBatch(DataLogThread &thread, int first)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < RingRows; ++i)
        thread.addDataLog(row(first + i));
    if (!thread.writeNow(60000))
        std::fprintf(stderr, "pass did not finish\n");
    return RingRows * 1000.0 / std::max<qint64>(timer.elapsed(), 1);
}

// Rows per second of bare prepared statements in one transaction.
double bareBatch(QSqlDatabase &db, bool update, int first)
{
    QElapsedTimer timer;
    timer.start();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(update ? QStringLiteral("UPDATE 'bare' SET TagName=?,Value=?,Validity=?,DateTime=?,ValId=? WHERE RowCount=?")
                     : QStringLiteral("INSERT INTO 'bare' (RowCount, TagName, Value, Validity, DateTime, ValId) VALUES ( ?,?,?,?,?,?)"));
    for (int i = 0; i < RingRows; ++i) {
        const DataLogInfo r = row(first + i);
        const QDateTime now = UtilsHelper::getCurrentDateTime();
        const QString dateTime = now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
            + now.toString(QStringLiteral("hh:mm:ss.zzz"));
        if (update) {
            q.bindValue(0, r.tagName);
            q.bindValue(1, r.value);
            q.bindValue(2, int(r.validity));
            q.bindValue(3, dateTime);
            q.bindValue(4, r.tagId);
            q.bindValue(5, i + 1);
        } else {
            q.bindValue(0, i + 1);
            q.bindValue(1, r.tagName);
            q.bindValue(2, r.value);
            q.bindValue(3, int(r.validity));
            q.bindValue(4, dateTime);
            q.bindValue(5, r.tagId);
        }
        q.exec();
    }
    q.finish();
    db.commit();
    return RingRows * 1000.0 / std::max<qint64>(timer.elapsed(), 1);
}

QSqlDatabase openBare(const QString &path)
{
    QFile::remove(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    for (const char *pragma : { "PRAGMA main.synchronous=NORMAL;", "PRAGMA main.cache_size=8000;",
                                "PRAGMA main.count_changes=OFF;", "PRAGMA main.page_size=4096;",
                                "PRAGMA main.temp_store=2;" })
        q.exec(QLatin1String(pragma));
    q.exec(QStringLiteral("CREATE TABLE 'bare' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,Value TEXT,"
                          "Validity INTEGER,DateTime TEXT,ValId INTEGER)"));
    q.exec(QStringLiteral("CREATE INDEX bare_index ON bare (DateTime)"));
    return db;
}

// Feeds `rate` rows per second for one second from a thread of its own, while
// the main thread runs the event loop (timer and early-pass requests).
quint64 dropsAt(DataLogThread &thread, int rate)
{
    const quint64 before = thread.droppedRows(false, 1);
    std::unique_ptr<QThread> producer(QThread::create([&thread, rate] {
        QElapsedTimer timer;
        timer.start();
        int sent = 0;
        while (timer.elapsed() < 1000) {
            const int due = int(qint64(rate) * timer.elapsed() / 1000);
            for (; sent < due; ++sent)
                thread.addDataLog(row(sent));
            QThread::usleep(200);
        }
    }));
    producer->start();
    while (!producer->wait(10))
        QCoreApplication::processEvents();
    thread.writeNow(60000);
    return thread.droppedRows(false, 1) - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir root;
    QTemporaryDir project;
    qputenv("PANEL_ROOT", root.path().toUtf8());
    HMIMetaInfo::setProjectPath(project.path());
    HMIMetaInfo::setLogMD5("bench");
    {
        QSettings ini(project.path() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("AlarmLog/LogRefreshRate"), QStringLiteral("Fast"));
    }
    LogConfig log;
    log.id = 1;
    log.name = QStringLiteral("bench");
    log.maxRows = RingRows;
    log.location = QStringLiteral("0");
    log.mode = 2;
    log.enabled = true;
    log.keep = true;
    QFile config(project.path() + QStringLiteral("/log.dat"));
    config.open(QIODevice::WriteOnly);
    config.write(LogConfigFile::join(LogConfigFile::writeDataLogs({ log }), QByteArray()));
    config.close();
    DataLogThread::setConfigFile(config.fileName());
    DataLogThread::initAllDB();
    DataLogThread thread;
    thread.start();
    while (!DataLogThread::isInfoInit())
        QThread::msleep(10);
    QSqlDatabase bare = openBare(root.path() + QStringLiteral("/bare.db"));

    double panelInsert = 0, panelUpdate = 0, bareInsert = 0, bareUpdate = 0;
    for (int r = 0; r < rounds; ++r) {
        // Each round starts from an empty ring on both roads.
        thread.clearLog(1, true);
        QSqlQuery(bare).exec(QStringLiteral("delete from bare"));
        panelInsert = std::max(panelInsert, panelBatch(thread, 0));
        panelUpdate = std::max(panelUpdate, panelBatch(thread, RingRows));
        bareInsert = std::max(bareInsert, bareBatch(bare, false, 0));
        bareUpdate = std::max(bareUpdate, bareBatch(bare, true, RingRows));
    }
    std::printf("insert: panel %.0f rows/s, bare SQLite %.0f rows/s, ratio %.2f (goal >= %.2f)\n", panelInsert,
                bareInsert, panelInsert / bareInsert, GoalRatio);
    std::printf("update: panel %.0f rows/s, bare SQLite %.0f rows/s, ratio %.2f (goal >= %.2f)\n", panelUpdate,
                bareUpdate, panelUpdate / bareUpdate, GoalRatio);

    int firstDropRate = -1;
    for (int rate : { 5000, 10000, 20000, 50000, 100000, 200000, 500000 }) {
        const quint64 dropped = dropsAt(thread, rate);
        std::printf("producer %d rows/s: %llu rows dropped\n", rate, static_cast<unsigned long long>(dropped));
        if (dropped > 0) {
            firstDropRate = rate;
            break;
        }
    }
    std::printf("queue of 10240 rows first drops at %d rows/s\n", firstDropRate);
    thread.stopLogThread();
    bare = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    const bool ok = panelInsert / bareInsert >= GoalRatio && panelUpdate / bareUpdate >= GoalRatio;
    printLoadAverage();
    return ok ? 0 : 1;
}

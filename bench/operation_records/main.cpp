// 10,000 operation records handed to the writer thread with
// addOperationRecord in waves of 256 (each wave waits until the writer wrote
// it), into a ring of 5,000 slots: the ring fills, then every record
// overwrites one. Beside it, the bare road on a file of its own: the same
// pragmas, prepared INSERT while the ring fills and UPDATE after, one
// transaction per 256 rows and a sync after each. The two take turns.
// Goal: the writer reaches at least 0.5 of the bare rate.
//
//   bench_operation_records [turns]
#include "LoadAverage.h"
#include "OperationRecordThread.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times the same rows through two writers. panelRun sets up an OperationRecordThread, hands it
// records wave by wave and blocks on a semaphore that the thread's batchWritten signal releases;
// bareRun writes the same items with plain SQL, one transaction per wave. Each starts from a
// deleted database and keeps its setup out of the timing. main runs them in pairs and compares the
// medians.
constexpr int Records = 10000;
constexpr int Wave = 256;
constexpr int Slots = 5000;

OperationRecordItem item(int i)
{
    return OperationRecordItem{ QStringLiteral("admin"), QStringLiteral("Screen1/item%1").arg(i % 40),
                                QStringLiteral("2026-12-14"), QStringLiteral("10:00:00"),
                                QStringLiteral("Tag'Speed'From '%1' to '%2' ").arg(i).arg(i + 1) };
}

double panelRun(const QString &folder)
{
    QFile::remove(folder + "/panel.db");
    // Written before the writer starts, so that its ring size matches the Slots used by the bare
    // side.
    QFile ini(folder + "/runtime.ini");
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write(QStringLiteral("OperationRecordEnable=true\nOperationRecordCount=%1\n").arg(Slots).toUtf8());
    ini.close();
    OperationRecordThread writer;
    writer.setDatabasePath(folder + "/panel.db");
    writer.setSettingsFile(folder + "/runtime.ini");
    QSemaphore written;
    // The direct connection runs the lambda in the emitting thread. A queued one would wait for an
    // event loop in the main thread, which is blocked in acquire.
    QObject::connect(&writer, &OperationRecordThread::batchWritten, &writer,
                     [&written](int records) { written.release(records); }, Qt::DirectConnection);
    writer.start();
    // Keeps the thread's start-up out of the timing.
    while (!writer.isRecording())
        QThread::msleep(1);
    QElapsedTimer timer;
    timer.start();
    for (int sent = 0; sent < Records; sent += Wave) {
        // 10,000 records make 39 waves of 256 and a last one of 16. Waiting for a full 256 there
        // would block forever.
        const int wave = std::min(Wave, Records - sent);
        for (int i = 0; i < wave; ++i)
            addOperationRecord(item(sent + i));
        // Returns once the reported counts add up to the wave, even if the writer splits it, for
        // example into 200 and 56.
        written.acquire(wave);
    }
    return timer.nsecsElapsed() / 1e6;
}

double bareRun(const QString &folder)
{
    QFile::remove(folder + "/bare.db");
    double ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bare");
        db.setDatabaseName(folder + "/bare.db");
        db.open();
        QSqlQuery query(db);
        for (const char *pragma : { "PRAGMA main.synchronous=0;", "PRAGMA main.cache_size=8000;",
                                    "PRAGMA main.count_changes=OFF;", "PRAGMA main.page_size=4096;",
                                    "PRAGMA main.temp_store=2;" })
            query.exec(pragma);
        query.exec("CREATE TABLE R (RowCount INTEGER PRIMARY KEY, UserName TEXT, ComponentName TEXT, Date TEXT, "
                   "Time TEXT, ActionDescription TEXT, ModifyTime TEXT)");
        QElapsedTimer timer;
        timer.start();
        int slot = 0;
        for (int sent = 0; sent < Records; sent += Wave) {
            QSqlQuery insert(db);
            QSqlQuery update(db);
            insert.prepare("INSERT INTO R VALUES (?,?,?,?,?,?,?)");
            update.prepare("UPDATE R SET UserName=?,ComponentName=?,Date=?,Time=?,ActionDescription=?,ModifyTime=? "
                           "WHERE RowCount=?");
            db.transaction();
            for (int i = sent; i < std::min(sent + Wave, Records); ++i) {
                const OperationRecordItem record = item(i);
                // Runs from 1 to 5000 and wraps: record 4999 gets slot 5000, record 5000 gets slot
                // 1 again and is the first to update.
                slot = slot % Slots + 1;
                const bool fresh = i < Slots;
                QSqlQuery &q = fresh ? insert : update;
                // The slot is bound first for INSERT, where RowCount leads the columns, but last
                // for UPDATE, where it stands in the WHERE clause.
                if (fresh)
                    q.addBindValue(slot);
                for (const QString &value : { record.user, record.component, record.date, record.time, record.action,
                                              record.date + ' ' + record.time })
                    q.addBindValue(value);
                if (!fresh)
                    q.addBindValue(slot);
                q.exec();
            }
            db.commit();
            // With synchronous=0 SQLite does not wait for the disk itself, so the explicit sync
            // adds that cost to each wave.
            UtilsHelper::sync();
        }
        ms = timer.nsecsElapsed() / 1e6;
        db.close();
    }
    // Comes after the inner block, because Qt requires the database and query objects of a
    // connection to be gone before it is removed.
    QSqlDatabase::removeDatabase("bare");
    return ms;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; an even count
// yields the upper middle value, index 2 of 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    std::vector<double> panel, bare, ratios;
    for (int turn = 0; turn < turns; ++turn) {
        panel.push_back(panelRun(dir.path()));
        bare.push_back(bareRun(dir.path()));
        // Both sides write equally many records, so bare time over writer time is the writer's
        // share of the bare rate: 120 ms / 200 ms = 0.6 meets the goal.
        ratios.push_back(bare.back() / panel.back());
        std::printf("turn %d: writer %.0f ms (%.0f records/s), bare %.0f ms (%.0f records/s), ratio %.2f, load %.1f\n",
                    turn + 1, panel.back(), Records * 1000.0 / panel.back(), bare.back(), Records * 1000.0 / bare.back(),
                    ratios.back(), loadAverageNow());
    }
    std::printf("median: writer %.0f ms, bare %.0f ms, rate ratio %.2f (goal >= 0.5)\n", median(panel), median(bare),
                median(ratios));
    std::printf("goal: %s\n", median(ratios) >= 0.5 ? "met" : "missed");
    printLoadAverage();
    return 0;
}

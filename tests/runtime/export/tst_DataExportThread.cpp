/*
 * Exports log databases made by the sqlite3 program and checks the CSV files, status codes and
 * progress messages that come out. A typical test fills a log with makeLog() and ringScript(),
 * starts an export, waits for the thread with waitIdle() and then reads the folder and m_writes.
 * Codes arrive through a status writer that init() installs and cleanup() removes: 4 for a
 * finished export, 12 for a failed one. The files live below a board root made anew for each test.
 */
#include "DataExportThread.h"
#include "HMIMetaInfo.h"
#include "LogFixture.h"
#include "PanelChannel.h"
#include "PanelRootDir.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>

#include <memory>

using namespace LogFixture;

namespace {

struct StatusWrite
{
    int tagId;
    int code;
    qint64 atMs;
};

// SQL for a full ring log: line count, maximum and position all equal rows, sequence number and
// old position are 0. Row i holds i as its row number, so a reader can tell the rows apart. The
// info tables must exist already, which is why makeLog() puts logSchema() in front.
QString ringScript(const char *table, int id, const QString &name, int rows)
{
    // Compares the text, not the pointers; whatever isn't "alarm" makes a data log.
    const bool alarm = QLatin1String(table) == QLatin1String("alarm");
    QString script = alarm ? alarmTable(id) : dataTable(id);
    // arg() fills the lowest number left, so a name containing %4 would itself be changed by the
    // last arg().
    script += QStringLiteral("INSERT INTO %1LogFileInfo VALUES(%2,%3,%4,%4,%4,0,0);\n")
                  .arg(alarm ? QStringLiteral("Alarm") : QStringLiteral("Data")).arg(id).arg(sqlText(name)).arg(rows);
    // This line and the next form one statement: the recursive query counts from 1 to rows, and
    // the INSERT makes a row of each number.
    script += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) ").arg(rows);
    script += alarm ? QStringLiteral("INSERT INTO alarmLog_%1 SELECT i,'Alarm '||i,i,'08:00:00','2024-05-01',1,1,1,0,'PLC',0 FROM n;\n").arg(id)
                    : QStringLiteral("INSERT INTO dataLog_%1 SELECT i,'Level',i,1,'2024-05-01 08:00:00',i FROM n;\n").arg(id);
    return script;
}

} // namespace

class tst_DataExportThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartIsRefused();
    void statusCodes_data();
    void statusCodes();
    void flashOnlyCarriesLocalMark();
    void modeFourIsRowWise();
    void queryExportKeepsFoundRows();
    void alarmProgress_data();
    void alarmProgress();
    void releaseStopsALongExport();

private:
    void makeLog(int location, const QString &script);
    QString outFolder() const { return m_root->filePath(QStringLiteral("/mnt/udisk/LogRecord")); }
    bool waitIdle(int ms = 60000);

    std::unique_ptr<PanelRootDir> m_root;
    // Guards m_writes while the writer appends. The checks read it without the lock and so must
    // come after the export has ended.
    QMutex m_lock;
    QList<StatusWrite> m_writes;
    QElapsedTimer m_clock;
};

void tst_DataExportThread::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(QDir().mkpath(outFolder()));
    m_writes.clear();
    m_clock.start();
    DataExportThread::setStatusWriter([this](int tagId, int code) {
        QMutexLocker locker(&m_lock);
        m_writes.append({ tagId, code, m_clock.elapsed() });
    });
}

void tst_DataExportThread::cleanup()
{
    // The thread goes first: an export stopped by the release still reports 12 through the writer,
    // and its files lie below m_root.
    DataExportThread::releaseInstance();
    DataExportThread::setStatusWriter(nullptr);
    UtilsHelper::setMountedSdCardStatus(false);
    UtilsHelper::setMountedUdiskStatus(false);
    TcpClient::setClean();
    m_root.reset();
}

void tst_DataExportThread::makeLog(int location, const QString &script)
{
    // 1 is the SD card, 2 the USB disk, 0 the panel's own storage, which needs no mounting. The
    // medium is marked mounted before its path is asked for.
    if (location == 1)
        UtilsHelper::setMountedSdCardStatus(true);
    if (location == 2)
        UtilsHelper::setMountedUdiskStatus(true);
    const QString path = UtilsHelper::HMIFunctionPath(location);
    // sqlite3 creates the database file but not the folder it lies in.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QCOMPARE(sqlite(path, logSchema() + script), QString());
}

bool tst_DataExportThread::waitIdle(int ms)
{
    return DataExportThread::instance()->wait(ms);
}

void tst_DataExportThread::secondStartIsRefused()
{
    // Enough rows to keep the first export busy while the next two starts are tried.
    makeLog(0, ringScript("data", 1, QStringLiteral("Tank"), 200000));
    QVERIFY(DataExportThread::startExport(1, outFolder(), QStringLiteral("first"), QStringLiteral("UTF-8"), 5, false,
                                          QString(), QString()));
    QVERIFY(!DataExportThread::startExport(1, outFolder(), QStringLiteral("second"), QStringLiteral("UTF-8"), 6, false,
                                           QString(), QString()));
    QVERIFY(!DataExportThread::startExportSplitDate(2, outFolder(), QString(), QStringLiteral("UTF-8"), 6));
    QVERIFY(waitIdle());
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files), QStringList { QStringLiteral("Tank_local_first.csv") });
    // 10 lines of heading come before the rows.
    QCOMPARE(readCsv(outFolder() + QStringLiteral("/Tank_local_first.csv")).size(), 10 + 200000);
    // The refused starts named tag 6, and nothing was written to it.
    QCOMPARE(m_writes.size(), 1);
    QCOMPARE(m_writes.first().tagId, 5);
    QCOMPARE(m_writes.first().code, 4);
}

void tst_DataExportThread::statusCodes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<int>("tagId");
    QTest::addColumn<int>("code"); // -1: nothing written
    QTest::newRow("done") << 1 << true << 5 << 4;
    // A missing log or an unknown kind doesn't keep startExport() from accepting; the failure
    // shows only as code 12 at the end. With tag 0 or -1 no code is written, even for a good
    // export.
    QTest::newRow("no log") << 1 << false << 5 << 12;
    QTest::newRow("kind 5") << 5 << true << 5 << 12;
    QTest::newRow("no tag") << 1 << true << -1 << -1;
    QTest::newRow("tag 0") << 1 << true << 0 << -1;
}

void tst_DataExportThread::statusCodes()
{
    QFETCH(int, kind);
    QFETCH(bool, withLog);
    QFETCH(int, tagId);
    QFETCH(int, code);
    if (withLog)
        makeLog(0, ringScript("data", 1, QStringLiteral("Tank"), 10));
    QVERIFY(DataExportThread::startExport(kind, outFolder(), QStringLiteral("s"), QStringLiteral("UTF-8"), tagId, false,
                                          QString(), QString()));
    QVERIFY(waitIdle());
    if (code < 0) {
        QVERIFY(m_writes.isEmpty());
        return;
    }
    QCOMPARE(m_writes.size(), 1);
    QCOMPARE(m_writes.first().code, code);
    // the code follows the last file by half a second
    QVERIFY(m_writes.first().atMs >= DataExportThread::kStatusDelayMs);
}

void tst_DataExportThread::flashOnlyCarriesLocalMark()
{
    makeLog(0, ringScript("data", 1, QStringLiteral("Tank"), 3) + ringScript("alarm", 1, QStringLiteral("Alarms"), 3));
    QVERIFY(DataExportThread::startExport(1, outFolder(), QStringLiteral("x"), QStringLiteral("GBK"), 5, false, QString(), QString()));
    QVERIFY(waitIdle());
    // An unknown codec name is no failure: the export still ends with 4. The first export must be
    // over by now, or this start would be refused.
    QVERIFY(DataExportThread::startExport(2, outFolder(), QStringLiteral("x"), QStringLiteral("nonsense"), 5, false, QString(), QString()));
    QVERIFY(waitIdle());
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files, QDir::Name),
             (QStringList { "Alarms_local_x.csv", "Tank_local_x.csv" }));
    QCOMPARE(m_writes.size(), 2);
    QCOMPARE(m_writes.at(0).code, 4);
    QCOMPARE(m_writes.at(1).code, 4);
}

void tst_DataExportThread::modeFourIsRowWise()
{
    makeLog(0, ringScript("data", 1, QStringLiteral("Tank"), 3));
    DataExportSplitDateArgs args;
    args.path = outFolder();
    args.codec = QStringLiteral("UTF-8");
    args.statusTagId = 7;
    // Mode 4 puts the tag in a column of its own, so the fourth line of the file is the heading
    // Row, DateTime, Level.
    QVERIFY(DataExportThread::startExportDataLogsSplitDate(1, 4, args));
    QVERIFY(waitIdle());
    const QStringList files = QDir(outFolder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QList<QStringList> csv = readCsv(outFolder() + QLatin1Char('/') + files.first());
    QCOMPARE(csv.value(3), (QStringList { "Row", "DateTime", "Level" }));
    QCOMPARE(m_writes.value(0).code, 4);

    // Emptied so that the listing at the end holds just the file of mode 3, which is named after
    // the day of its rows.
    QDir(outFolder()).removeRecursively();
    QDir().mkpath(outFolder());
    QVERIFY(DataExportThread::startExportDataLogsSplitDate(1, 3, args));
    QVERIFY(waitIdle());
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files), QStringList { QStringLiteral("Tank_local_2024-05-01.csv") });
}

void tst_DataExportThread::queryExportKeepsFoundRows()
{
    // Two group rows for tag 140, with the values 7 and 8; grouprecord in runtime.db below ties
    // group 3 to log 1, Tank.
    makeLog(0, ringScript("data", 1, QStringLiteral("Tank"), 3)
                   + QStringLiteral("CREATE TABLE GroupLog_3 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_140 REAL);\n"
                                    "INSERT INTO GroupLog_3 VALUES(1,'2024-05-01 08:00:00',7);\n"
                                    "INSERT INTO GroupLog_3 VALUES(2,'2024-05-01 08:00:01',8);\n"));
    const QString project = m_root->filePath(QStringLiteral("/project"));
    QVERIFY(QDir().mkpath(project));
    QCOMPARE(sqlite(project + QStringLiteral("/runtime.db"),
                    QStringLiteral("CREATE TABLE grouprecord (GroupId INTEGER, GroupName TEXT, TagName TEXT,"
                                   " RecordId INTEGER, SqlCreate TEXT);\n"
                                   "INSERT INTO grouprecord VALUES(3,'Batch','Batch',1,'');\n")),
             QString());
    const QString kept = HMIMetaInfo::projectPath();
    HMIMetaInfo::setProjectPath(project);
    QVERIFY(DataExportThread::startExportByQueryParameter(1, outFolder(), QStringLiteral("UTF-8"), 8, 140, 0,
                                                          QStringLiteral("7"), QString(), QString(), QString(),
                                                          QString()));
    QVERIFY(waitIdle());
    // Put back only after the export has ended, as the thread may need the path until then.
    HMIMetaInfo::setProjectPath(kept);
    const QStringList files = QDir(outFolder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QList<QStringList> csv = readCsv(outFolder() + QLatin1Char('/') + files.first());
    QCOMPARE(csv.value(0), QStringList { QStringLiteral("#Tank") });
    // The query value 7 fits the first row; the row with 8 is left out.
    QCOMPARE(csv.last(), (QStringList { "1", "2024-05-01 08:00:00", "7" }));
    QCOMPARE(m_writes.value(0).tagId, 8);
    QCOMPARE(m_writes.value(0).code, 4);
    // Another kind is refused.
    QVERIFY(!DataExportThread::startExportByQueryParameter(2, outFolder(), QStringLiteral("UTF-8"), 8, 140, 0,
                                                           QStringLiteral("7"), QString(), QString(), QString(),
                                                           QString()));
}

void tst_DataExportThread::alarmProgress_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("messages"); // progress values 0 .. messages - 1
    // 10,000 rows give a message per 100 rows, 150 rows one per 2; with 149 there is none, just
    // the result.
    QTest::newRow("10,000 rows") << 10000 << 100;
    QTest::newRow("150 rows") << 150 << 75;
    QTest::newRow("149 rows") << 149 << 0;
}

void tst_DataExportThread::alarmProgress()
{
    QFETCH(int, rows);
    QFETCH(int, messages);
    TcpServer supervisor;
    // Listening comes before TcpClient::instance(), so the client finds a socket to connect to.
    QVERIFY(supervisor.listen(PanelChannel::socketPath()));
    QList<QPair<QString, QByteArray>> received;
    connect(&supervisor, &TcpServer::received, this,
            [&received](const QString &name, const QByteArray &payload) { received.append({ name, payload }); });
    TcpClient::instance();
    makeLog(0, ringScript("alarm", 1, QStringLiteral("Alarms"), rows));
    QVERIFY(DataExportThread::startExport(2, outFolder(), QStringLiteral("p"), QStringLiteral("UTF-8"), -1, true, QString(), QString()));
    QVERIFY(waitIdle());
    // The messages come in through the event loop, so they may still be on their way when the
    // thread has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty() && received.last().first == QLatin1String("exportAlarmResult"), 20000);
    QCOMPARE(received.size(), messages + 1);
    for (int i = 0; i < messages; ++i) {
        QCOMPARE(received.at(i).first, QStringLiteral("exportAlarmProcess"));
        QDataStream in(received.at(i).second);
        setProjectStreamVersion(in);
        qint32 value = -1;
        in >> value;
        QCOMPARE(value, i);
    }
    // The result is a single byte, 1 for success.
    QCOMPARE(received.last().second, QByteArray(1, '\1'));
}

void tst_DataExportThread::releaseStopsALongExport()
{
    makeLog(0, ringScript("data", 1, QStringLiteral("Tank"), 1000000));
    QVERIFY(DataExportThread::startExport(1, outFolder(), QStringLiteral("long"), QStringLiteral("UTF-8"), 5, false,
                                          QString(), QString()));
    // Waits for the first bytes on disk, so the release meets an export in the midst of writing.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(outFolder() + QStringLiteral("/Tank_local_long.csv")).size() > 0, 20000);
    QElapsedTimer timer;
    timer.start();
    DataExportThread::releaseInstance();
    QVERIFY(timer.elapsed() < DataExportThread::kReleaseWaitMs + 1000);
    // a stopped export counts as failed
    QCOMPARE(m_writes.size(), 1);
    QCOMPARE(m_writes.first().code, 12);
}

QTEST_GUILESS_MAIN(tst_DataExportThread)
#include "tst_DataExportThread.moc"

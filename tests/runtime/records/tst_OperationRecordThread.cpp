// The operation-record writer on its own database file: the ring as the
// sqlite3 program reads it while and after the writer works, the settings
// that switch it off, its queue limit, a clear in queue order, a restart and
// a file that cannot be opened.

#include "MessageLog.h"
#include "OperationRecordThread.h"

#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Only the action differs between records. The fixed date and time come back joined as one
// ModifyTime value, which the ring test checks.
OperationRecordItem record(const QString &action)
{
    return OperationRecordItem{ QStringLiteral("admin"), QStringLiteral("Button"), QStringLiteral("2026-12-14"),
                                QStringLiteral("10:00:00"), action };
}

// Holds the writer after it took its first batch until released.
class HeldWriter : public OperationRecordThread
{
public:
    // Both semaphores start at 0, so the writer blocks at its first batch. It counts up "taken" to
    // tell the test, which answers through "release".
    QSemaphore taken;
    QSemaphore release;

    // The thread may still call batchTaken(): it ends before this part of
    // the object goes (the base's destructor would stop it too late).
    ~HeldWriter() override
    {
        // Far more permits than needed, so that batches still taken while the thread winds down do
        // not block and wait() can succeed.
        release.release(1000);
        stop();
        wait(10000);
    }

protected:
    void batchTaken() override
    {
        // Signal first, then block; the other way round the test would wait for a writer that is
        // itself waiting.
        taken.release();
        release.acquire();
    }
};

} // namespace

class tst_OperationRecordThread : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each starts in a fresh folder without
    // a database.
    void init();
    void ring_data();
    void ring();
    void settingsOffEndsWriter();
    void fullQueueDropsRecord();
    void restartKeepsRing();
    void unopenableFileIsLogged();

private:
    void writeSettings(const QString &lines);
    template <class Writer = OperationRecordThread>
    std::unique_ptr<Writer> startWriter();
    QString sql(const QString &statement) const;
    bool waitRows(const QString &statement, const QString &expected) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_ini;
};

void tst_OperationRecordThread::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the temporary folder exists at this point. The "log" folder is not made here.
    m_db = m_dir->path() + QStringLiteral("/log/OperationRecord.db");
    m_ini = m_dir->path() + QStringLiteral("/runtime.ini");
}

// Replaces the whole file. A key left out of the lines is therefore absent, which some tests use
// to get the default.
void tst_OperationRecordThread::writeSettings(const QString &lines)
{
    QFile file(m_ini);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.toUtf8());
}

// The type parameter lets a test start a subclass such as HeldWriter with the same set-up.
template <class Writer>
std::unique_ptr<Writer> tst_OperationRecordThread::startWriter()
{
    auto writer = std::make_unique<Writer>();
    // Both paths are set before start(), so the thread cannot run without them.
    writer->setDatabasePath(m_db);
    writer->setSettingsFile(m_ini);
    writer->start();
    return writer;
}

// Queries through a separate sqlite3 process, thus seeing what another program would see. Rows are
// joined with blanks, giving "1:D 2:B 3:C". Error output is appended, so a failed query cannot
// match and its text shows in the test's message.
QString tst_OperationRecordThread::sql(const QString &statement) const
{
    QProcess p;
    // The timeout makes sqlite3 wait up to five seconds for the writer's lock instead of failing
    // at once.
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-cmd"),
                                         QStringLiteral(".timeout 5000"), m_db, statement });
    if (!p.waitForFinished(15000))
        return QStringLiteral("<sqlite3 timed out>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '))
        + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// Polls about every 50 ms, and errors on the way, such as a table not there yet, just count as no
// match. The deadline is checked between queries, so a slow query can stretch the 15 seconds.
bool tst_OperationRecordThread::waitRows(const QString &statement, const QString &expected) const
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (sql(statement) == expected)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Sorted by slot number, not by age: after a wrap the newest record can stand first.
static const char *const kSlots = "select RowCount||':'||ActionDescription from OperationRecordTable order by RowCount";
static const char *const kInfo = "select LineCount||','||MaxCount||','||CurrPos||','||OldPos from OperationRecordInfo";

void tst_OperationRecordThread::ring_data()
{
    QTest::addColumn<bool>("circular");
    QTest::addColumn<QStringList>("steps"); // "!" clears the ring, anything else is a record
    QTest::addColumn<QString>("slotTexts");
    QTest::addColumn<QString>("info");

    const QStringList abcd{ "A", "B", "C", "D" };
    // With three slots D goes into slot 1 over A. LineCount stays 3 and CurrPos is back at 1.
    QTest::newRow("circular overwrites the oldest") << true << abcd << "1:D 2:B 3:C" << "3,3,1,3";
    // D finds no free slot and is dropped, so CurrPos stays at 3.
    QTest::newRow("stop when full keeps the first") << false << abcd << "1:A 2:B 3:C" << "3,3,3,2";
    // Clearing leaves the old rows in the table: B and C still show, but LineCount is 1 as only E
    // counts.
    QTest::newRow("circular after a clear updates slot 1")
        << true << QStringList{ "A", "B", "C", "!", "E" } << "1:E 2:B 3:C" << "1,3,1,3";
    // D is dropped, the clear makes room again and E lands in slot 1.
    QTest::newRow("stop when full after a clear updates slot 1")
        << false << QStringList{ "A", "B", "C", "D", "!", "E" } << "1:E 2:B 3:C" << "1,3,1,2";
    QTest::newRow("partly filled ring lists what it holds") << true << QStringList{ "A" } << "1:A" << "1,3,1,1";
}

void tst_OperationRecordThread::ring()
{
    QFETCH(bool, circular);
    QFETCH(QStringList, steps);
    QFETCH(QString, slotTexts);
    QFETCH(QString, info);

    writeSettings(QStringLiteral("OperationRecordEnable=true\nOperationRecordMode=%1\nOperationRecordCount=3\n")
                      .arg(circular ? "true" : "false"));
    auto writer = startWriter();
    // The writer turns recording on from its own thread, so records are added only once it says
    // so.
    QTRY_VERIFY_WITH_TIMEOUT(writer->isRecording(), 10000);
    for (const QString &step : qAsConst(steps)) {
        // Clears and records go in one after the other without waiting between them, so the
        // expected rows hold only if both are carried out in queue order.
        if (step == QLatin1String("!"))
            QVERIFY(writer->clearRecord());
        else
            writer->addRecord(record(step));
    }
    QVERIFY2(waitRows(QLatin1String(kInfo), info), qPrintable(sql(QLatin1String(kInfo))));
    // Compared without a wait, so the slots must be visible as soon as the info row is.
    QCOMPARE(sql(QLatin1String(kSlots)), slotTexts);
    QCOMPARE(sql(QStringLiteral("select ModifyTime from OperationRecordTable where RowCount=1")),
             QStringLiteral("2026-12-14 10:00:00"));
}

// The enable key is missing, which counts as off. The thread then ends by itself, and calls made
// afterwards must neither store a record nor accept a clear. The count of 0, not an error, shows
// that the table was created all the same.
void tst_OperationRecordThread::settingsOffEndsWriter()
{
    writeSettings(QStringLiteral("OperationRecordMode=true\n"));
    auto writer = startWriter();
    QVERIFY2(writer->wait(10000), "the writer runs on without recording switched on");
    QVERIFY(!writer->isRecording());
    writer->addRecord(record(QStringLiteral("A")));
    QVERIFY(!writer->clearRecord());
    QCOMPARE(sql(QStringLiteral("select count(*) from OperationRecordTable")), QStringLiteral("0"));
}

// The ring has 1000 slots so that it does not wrap and each stored record stays countable. That
// needs kQueueLimit + 1 to be no more than 1000.
void tst_OperationRecordThread::fullQueueDropsRecord()
{
    writeSettings(QStringLiteral("OperationRecordEnable=true\nOperationRecordCount=1000\n"));
    auto writer = startWriter<HeldWriter>();
    QTRY_VERIFY_WITH_TIMEOUT(writer->isRecording(), 10000);
    writer->addRecord(record(QStringLiteral("first")));
    // Waits until "first" has left the queue. The loop then fills the queue with exactly
    // kQueueLimit records, and one more finds it full.
    QVERIFY(writer->taken.tryAcquire(1, 10000));
    for (int i = 1; i <= OperationRecordThread::kQueueLimit + 1; ++i)
        writer->addRecord(record(QString::number(i)));
    // One permit for the held batch and one for the batch with everything queued meanwhile.
    writer->release.release(2);
    const QString written = QString::number(OperationRecordThread::kQueueLimit + 1);
    QVERIFY2(waitRows(QStringLiteral("select count(*) from OperationRecordTable"), written),
             qPrintable(sql(QStringLiteral("select count(*) from OperationRecordTable"))));
    // Adding 0 makes SQLite compare numbers; as text "99" would beat "100". "first" counts as 0.
    // The maximum equals the limit, so the last record was the one dropped.
    QCOMPARE(sql(QStringLiteral("select max(ActionDescription+0) from OperationRecordTable")),
             QString::number(OperationRecordThread::kQueueLimit));
}

// The second writer must take its position from the file: with slots 1 to 3 full, D goes to slot 1
// and not to the start of an emptied ring. The mode key is left out, and the ring overwrites.
void tst_OperationRecordThread::restartKeepsRing()
{
    writeSettings(QStringLiteral("OperationRecordEnable=true\nOperationRecordCount=3\n"));
    {
        auto writer = startWriter();
        QTRY_VERIFY_WITH_TIMEOUT(writer->isRecording(), 10000);
        for (const char *text : { "A", "B", "C" })
            writer->addRecord(record(QLatin1String(text)));
        writer->stop(); // what is queued is still written
        // The thread has ended before the block destroys it and before a second writer opens the
        // same file.
        QVERIFY(writer->wait(10000));
    }
    QCOMPARE(sql(QLatin1String(kInfo)), QStringLiteral("3,3,3,3"));
    auto writer = startWriter();
    QTRY_VERIFY_WITH_TIMEOUT(writer->isRecording(), 10000);
    writer->addRecord(record(QStringLiteral("D")));
    QVERIFY2(waitRows(QLatin1String(kSlots), QStringLiteral("1:D 2:B 3:C")), qPrintable(sql(QLatin1String(kSlots))));
}

void tst_OperationRecordThread::unopenableFileIsLogged()
{
    writeSettings(QStringLiteral("OperationRecordEnable=true\n"));
    QVERIFY(QDir().mkpath(m_db)); // a folder where the file should be
    // Created before the writer starts, so that a warning from its first steps is caught.
    MessageLog log;
    auto writer = startWriter();
    QVERIFY(writer->wait(10000));
    QVERIFY(!writer->isRecording());
    QVERIFY(!log.messages(QtWarningMsg, QStringLiteral("OperationRecordThread.cpp initDB")).isEmpty());
}

// No widgets are used, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(tst_OperationRecordThread)
#include "tst_OperationRecordThread.moc"

/*
 * Checks at which moments jobs fall due and which job records become jobs in a scheduler. A timing
 * row gives a start time, a tick length and perhaps a clock jump; isDue() plays them to one job
 * and collects the numbers of the ticks that fire, so nothing waits for real time. The record
 * tests turn lists into bytes with JobRecords::write and read them back, whole or damaged. Each
 * test builds its own job or records, and only the last one uses the scheduler's shared instance.
 */
#include "Job.h"
#include "JobRecords.h"
#include "Scheduler.h"

#include <QSignalSpy>
#include <QtTest>

// Time jobs driven through simulated ticks, and the scheduler read from
// job files.
class tst_Jobs : public QObject
{
    Q_OBJECT

private slots:
    void isDue_data();
    void isDue();
    void fileRecords();
    void damagedFileKeepsWholeRecords();
    void noFileNoScheduler();
};

namespace {

// The text needs its milliseconds: one that does not fit the format gives an invalid time, not an
// error.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

} // namespace

void tst_Jobs::isDue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QDateTime>("tagValue");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("jumpAt");    // tick from which the clock is moved
    QTest::addColumn<int>("jumpMs");
    QTest::addColumn<QList<int>>("fired");   // ticks that fire

    // An invalid time, for rows whose job is not bound to a tag.
    const QDateTime none;
    // 2026-01-07 is a Wednesday.
    QTest::newRow("daily 08:30 once in its minute")
        << 4 << "30:8" << none << at("2026-01-07 08:29:30.000") << 100 << 600 << -1 << 0 << QList<int>{ 300 };
    // The third part names tag 77, whose 09:15 replaces the 08:30 of the parameters; its date in
    // 2000 plays no part. Tick 300 of 100 ms is 30 s after 09:14:30. The ticks up to 599 are still
    // in that minute and must not fire again.
    QTest::newRow("daily bound to a tag at 09:15")
        << 4 << "30:8:77" << at("2000-01-01 09:15:00.000") << at("2026-01-07 09:14:30.000") << 100 << 600 << -1 << 0
        << QList<int>{ 300 };
    // Minute 0, hour 10, weekday 3: ten ticks of 1 s lead from 09:59:50 to 10:00:00.
    QTest::newRow("weekly on a Wednesday")
        << 5 << "0:10:3" << none << at("2026-01-07 09:59:50.000") << 1000 << 30 << -1 << 0 << QList<int>{ 10 };
    QTest::newRow("weekly not on a Tuesday")
        << 5 << "0:10:3" << none << at("2026-01-06 09:59:50.000") << 1000 << 30 << -1 << 0 << QList<int>{};
    QTest::newRow("monthly on the 31st")
        << 6 << "0:10:31" << none << at("2026-01-31 09:59:50.000") << 1000 << 30 << -1 << 0 << QList<int>{ 10 };
    QTest::newRow("hourly")
        << 3 << "5" << none << at("2026-01-07 09:04:50.000") << 1000 << 30 << -1 << 0 << QList<int>{ 10 };
    // 2.5 s is 25 ticks of 100 ms, counted from tick 0, which does not fire itself.
    QTest::newRow("every 2.5 s keeps its phase")
        << 1 << "2.5" << none << at("2026-01-07 10:00:00.000") << 100 << 101 << -1 << 0
        << QList<int>{ 25, 50, 75, 100 };
    // The jump at tick 30 makes the period long over, so the job fires at once, but only once and
    // not for each period in the skipped hour. The count starts again there: 30, 55, 80.
    QTest::newRow("every 2.5 s, clock an hour ahead")
        << 1 << "2.5" << none << at("2026-01-07 10:00:00.000") << 100 << 100 << 30 << 3600000
        << QList<int>{ 25, 30, 55, 80 };
    // At tick 30 the last firing lies in the future. The count starts again from there, giving 55
    // and 80; otherwise the job would be silent for an hour.
    QTest::newRow("every 2.5 s, clock an hour back")
        << 1 << "2.5" << none << at("2026-01-07 10:00:00.000") << 100 << 100 << 30 << -3600000
        << QList<int>{ 25, 55, 80 };
    QTest::newRow("zero period: every tick")
        << 1 << "0" << none << at("2026-01-07 10:00:00.000") << 100 << 4 << -1 << 0 << QList<int>{ 1, 2, 3 };
    // "x" is not a number, yet the parameters must be accepted, since this type does not use them.
    QTest::newRow("minute whatever its parameters")
        << 2 << "5:x" << none << at("2026-01-07 10:00:00.000") << 1000 << 130 << -1 << 0 << QList<int>{ 60, 120 };
    // A moment that had passed before the first tick is not made up for.
    QTest::newRow("once in the past never")
        << 0 << "00:00:10:01:01:2020" << none << at("2030-01-01 09:59:59.000") << 100 << 50 << -1 << 0
        << QList<int>{};
    // The parts run from second, minute and hour to the date: 10:00:02 is 20 ticks of 100 ms after
    // the start.
    QTest::newRow("once in the future at its second")
        << 0 << "02:00:10:01:01:2030" << none << at("2030-01-01 10:00:00.000") << 100 << 50 << -1 << 0
        << QList<int>{ 20 };
    // Tick 1 falls at 10:00:02.5, half a second past the due time, and still fires; ticks 2 and 3
    // must not repeat it.
    QTest::newRow("once with a tick 3 s late")
        << 0 << "02:00:10:01:01:2030" << none << at("2030-01-01 09:59:59.500") << 3000 << 4 << -1 << 0
        << QList<int>{ 1 };
    // The six zeros only hold the places: the time comes from tag 77, the seventh part, one second
    // or 10 ticks after the start.
    QTest::newRow("once from a tag")
        << 0 << "0:0:0:0:0:0:77" << at("2030-01-01 10:00:01.000") << at("2030-01-01 10:00:00.000") << 100 << 30
        << -1 << 0 << QList<int>{ 10 };
}

void tst_Jobs::isDue()
{
    QFETCH(int, type);
    QFETCH(QString, parameters);
    QFETCH(QDateTime, tagValue);
    QFETCH(QDateTime, start);
    QFETCH(int, stepMs);
    QFETCH(int, ticks);
    QFETCH(int, jumpAt);
    QFETCH(int, jumpMs);
    QFETCH(QList<int>, fired);

    std::unique_ptr<Job> job = Job::create(type, 7);
    QVERIFY(job);
    // Only tag 77 has a value; another id gets an invalid one.
    job->setTagSource([&](int tagId) { return tagId == 77 ? QVariant(tagValue) : QVariant(); });
    QVERIFY(job->setParameters(parameters.split(':')));
    QList<int> due;
    for (int tick = 0; tick < ticks; ++tick) {
        // Multiplied in 64 bits, so that long runs cannot overflow. From jumpAt on the shift
        // applies to every tick, like a clock that was set once; -1 means no jump.
        QDateTime now = start.addMSecs(qint64(tick) * stepMs);
        if (jumpAt >= 0 && tick >= jumpAt)
            now = now.addMSecs(jumpMs);
        if (job->isDue(now))
            due.append(tick);
    }
    QCOMPARE(due, fired);
}

void tst_Jobs::fileRecords()
{
    // A record is type, id and parameters. Of these seven, only job 8 is a usable time job.
    const QList<JobRecord> records{
        { 10, 1, QString() }, { 10, 2, QString() },                // the second logon job wins
        { 16, 5, QStringLiteral("30:8") }, { -1, 6, QString() },  // unknown types skipped
        { 4, 7, QStringLiteral("30") },                           // a daily job short of its hour
        { 4, 8, QStringLiteral("30:8") }, { 12, 9, QString() },
    };
    const std::unique_ptr<Scheduler> scheduler = Scheduler::fromBytes(JobRecords::write(records));
    QCOMPARE(scheduler->timeJobCount(), 1);
    QVERIFY(scheduler->containsJob(8));
    QVERIFY(!scheduler->containsJob(7));
    QVERIFY(!scheduler->containsJob(2));   // event jobs are not time jobs
    QSignalSpy due(scheduler.get(), &Scheduler::jobScheduledEvent);
    scheduler->slot_logon();
    scheduler->slot_startup();
    scheduler->slot_logoff();
    // Logon gives job 2 and logoff job 9; startup has no job here and must stay silent.
    QCOMPARE(due.count(), 2);
    QCOMPARE(due.at(0).first().toInt(), 2);
    QCOMPARE(due.at(1).first().toInt(), 9);
}

void tst_Jobs::damagedFileKeepsWholeRecords()
{
    QByteArray bytes = JobRecords::write({ { 4, 1, QStringLiteral("30:8") }, { 4, 2, QStringLiteral("31:8") } });
    // Three bytes less cut into the second record, so only the first can be read whole.
    bytes.chop(3);
    QCOMPARE(JobRecords::read(bytes).size(), 1);
    // A text length far beyond the data: no allocation of it, the reading ends.
    QByteArray huge = JobRecords::write({ { 4, 1, QStringLiteral("30:8") } });
    // Byte 8 lies in the text length, after the four bytes each of type and id.
    huge[8] = char(0x7f);
    QCOMPARE(JobRecords::read(huge).size(), 0);
}

void tst_Jobs::noFileNoScheduler()
{
    // With no scheduler to be had, instance() stays null, so its users have to check for that.
    Scheduler::createInstance(nullptr);
    QVERIFY(!Scheduler::instance());
}

QTEST_MAIN(tst_Jobs)
#include "tst_Jobs.moc"

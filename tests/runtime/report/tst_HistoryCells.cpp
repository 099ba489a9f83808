/*
 * Checks the history areas of reports against real SQLite files. The usual path is to write a log,
 * let a ReportManage build a report with one history block, drive its HistoryCellItem through
 * setQuery(), the paging slots and refresh(), then read the outcome from cell texts, page signals
 * and recorded status writes. The tests share one FakeReportTags, so a test that reads a log
 * through it sets the log file before refreshing. The last two tests start the update thread
 * shared by the reports and delete it after their managers are gone.
 */
#include "HistoryCellItem.h"
#include "HistorySqlBuilder.h"
#include "ReportDataUpdateThread.h"
#include "ReportManage.h"
#include "GroupLogFixture.h"
#include "ReportTestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace historyfixture {

constexpr int kGroup = 3;
constexpr int kValueTag = 9;  // REAL
constexpr int kCountTag = 5;  // INTEGER
constexpr int kNameTag = 7;   // TEXT
constexpr int kBatchTag = 4;  // INTEGER, 1 on every record
// Gets no value from the setup: queries write their result code to it, which the tests find again
// in the recorded status writes.
constexpr int kStatusTag = 20;
// Data type code of the count and batch tags; the setup gives 8 to the REAL tag and 10 to the TEXT
// tag.
constexpr int kIntegerType = 4;

// Tag id -1 selects the record's date-time instead of a tag. The aggregate matters to the
// statistics tests; 0, for example, totals the values 1, 2, 2 to 5.
HistoryColumn column(int tagId, int position, int aggregate = 0)
{
    HistoryColumn c;
    c.tagId = tagId;
    c.position = quint16(position);
    c.aggregate = quint8(aggregate);
    return c;
}

// Rows 1 ... 10 of a 12 x 3 grid: date-time, value, count.
HistoryCellDefinition recordBlock()
{
    HistoryCellDefinition d;
    d.groupNumber = kGroup;
    d.firstRow = 1;
    d.firstColumn = 0;
    d.blockRows = 10;
    d.blockColumns = 3;
    // Ascending puts the oldest record of a page on top, even where the page holds the newest
    // records of the log.
    d.ascending = 1;
    d.refreshInterval = 1;
    d.columns = { column(-1, 0), column(kValueTag, 1), column(kCountTag, 2) };
    return d;
}

// The grid has two rows more than the block, so rows 0 and 11 stay free for plain cells; one test
// puts a condition's operand into cell (0, 0).
ReportTemplate reportWith(const HistoryCellDefinition &block)
{
    ReportTemplate t = gridTemplate(12, 3);
    t.history.append(block);
    return t;
}

} // namespace historyfixture

using namespace historyfixture;

// History areas over a real group log: the statements, the live page, the
// paging, the history query with its sampling and status, and statistics.
class tst_HistoryCells : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Tag values and the log file carry over from one test to the next, since init() clears just
    // the recorded writes. Tests that need other values therefore use ids of their own (30, 31,
    // 107).
    FakeReportTags m_tags;
    QStringList blockColumn(const ReportManage &manager, int column) const;

private slots:
    void initTestCase();
    void init();
    void timeRanges_data();
    void timeRanges();
    void conditionNodesBound_data();
    void conditionNodesBound();
    void queryEndStoredOneSecondLater();
    void queryConditions_data();
    void queryConditions();
    void livePageShowsNewest();
    void paging_data();
    void paging();
    void samplingStepPages();
    void sharedStatistics_data();
    void sharedStatistics();
    void emptyRangeBlanksSpecialCellsOnce();
    void unknownRangeSelectsNothing();
    void queryPublishesStatementWithTitles();
    void queryRunsOnTheTick();
    void destroyedManagerLeavesNoQueuedArea();
};

void tst_HistoryCells::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tags.set(kValueTag, 0.0, 8);
    m_tags.set(kCountTag, 0, kIntegerType);
    m_tags.set(kNameTag, QStringLiteral("AB"), 10);
    m_tags.set(kBatchTag, 1, kIntegerType);
}

void tst_HistoryCells::init()
{
    // The lists are cleared directly under the lock. Calling set() or another locking method of
    // the fake here would deadlock, as QMutex is not recursive.
    QMutexLocker lock(&m_tags.mutex);
    m_tags.writes.clear();
    m_tags.statusWrites.clear();
}

// Returns ten texts whatever the page holds: rows without a record give empty strings, which the
// sampling test compares and the condition test strips.
QStringList tst_HistoryCells::blockColumn(const ReportManage &manager, int column) const
{
    QStringList texts;
    for (int row = 1; row <= 10; ++row)
        texts.append(manager.cellText(row, column));
    return texts;
}

void tst_HistoryCells::timeRanges_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("subKind");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // Now is Wednesday 2024-05-15 10:20:30.
    QTest::newRow("last 60 minutes") << 1 << 0 << 1 << 0 << "2024-05-15 09:20:30.000" << "2024-05-15 10:20:30.000";
    // The week starts on Monday the 13th at the given hour and runs up to now, not to a full day.
    QTest::newRow("this week from 6") << 2 << 2 << 1 << 6 << "2024-05-13 06:00:00.000" << "2024-05-15 10:20:30.000";
    // Both ends lie on midnight, so today's records are left out: 8 May to 15 May is seven whole
    // days.
    QTest::newRow("last 7 days") << 2 << 5 << 1 << 0 << "2024-05-08 00:00:00.000" << "2024-05-15 00:00:00.000";
    QTest::newRow("3 months back") << 2 << 6 << 3 << 0 << "2024-02-15 00:00:00.000" << "2024-05-15 00:00:00.000";
    // A month count beyond what is accepted still succeeds, but start and end coincide and the
    // range is empty. This differs from the unknown kinds below, where there is no range at all.
    QTest::newRow("200 months: empty") << 2 << 6 << 200 << 0 << "2024-05-15 00:00:00.000" << "2024-05-15 00:00:00.000";
    QTest::newRow("month 2 from 6") << 2 << 7 << 2 << 6 << "2024-02-01 06:00:00.000" << "2024-03-01 06:00:00.000";
    QTest::newRow("month 13: this month") << 2 << 7 << 13 << 0 << "2024-05-01 00:00:00.000" << "2024-06-01 00:00:00.000";
    QTest::newRow("unknown sub-kind") << 2 << 8 << 1 << 0 << QString() << QString();
    QTest::newRow("unknown kind") << 9 << 0 << 1 << 0 << QString() << QString();
}

void tst_HistoryCells::timeRanges()
{
    QFETCH(int, kind);
    QFETCH(int, subKind);
    QFETCH(int, month);
    QFETCH(int, hour);
    QFETCH(QString, start);
    QFETCH(QString, end);
    HistoryCellDefinition d = recordBlock();
    d.rangeKind = quint8(kind);
    d.rangeSubKind = quint8(subKind);
    d.monthValue = month;
    d.hour = quint8(hour);
    // A range needs neither condition nodes nor a report, and the current time is passed in, which
    // makes the expected stamps exact.
    const HistorySqlBuilder builder(d, {}, nullptr);
    QString from;
    QString to;
    // An empty expected start doubles as the expected failure: timeRange() must then return false
    // and leave both strings empty.
    QCOMPARE(builder.timeRange(QDateTime(QDate(2024, 5, 15), QTime(10, 20, 30)), &from, &to), !start.isEmpty());
    QCOMPARE(from, start);
    QCOMPARE(to, end);
}

void tst_HistoryCells::conditionNodesBound_data()
{
    // Node types as used in these rows: 1 is a literal, 2 a column of the log, 3 a tag's value, 4
    // the text of a report cell and 5 the operator.
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("rows");
    // Tag 7 holds "AB"; the log's odd records are named "AB"; cell (0, 0) holds 20.
    QTest::newRow("tag = literal number") << QList<int> { 3, 5, 1 } << QStringList { "7", "=", "3" } << 0;
    // Of 25 records the odd ones, 1, 3 ... 25, carry "AB", which makes 13.
    QTest::newRow("tag = column") << QList<int> { 3, 5, 2 } << QStringList { "7", "=", "Tag_7" } << 13;
    // The values run from 1 to 25, so 21 ... 25 lie above the cell's 20.
    QTest::newRow("column > cell") << QList<int> { 2, 5, 4 } << QStringList { "Tag_9", ">", "0 x 0" } << 5;
    QTest::newRow("tag text is no SQL") << QList<int> { 3, 5, 2 } << QStringList { "107", "=", "Tag_7" } << 0;
}

void tst_HistoryCells::conditionNodesBound()
{
    QFETCH(QList<int>, types);
    QFETCH(QStringList, texts);
    QFETCH(int, rows);
    // This text has a quote and a condition that is true for every record. Pasted into the
    // statement it would change what is selected; bound as a value it is just a name that no
    // record has.
    m_tags.set(107, QStringLiteral("x' or '1'='1"), 10);
    const QString path = writeLog(m_dir.path(), counting(25));
    QVERIFY(!path.isEmpty());
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, gridTemplate(12, 3));
    manager.setCellText(0, 0, QStringLiteral("20"), -1);
    QList<ReportNode> nodes;
    for (int i = 0; i < types.size(); ++i)
        nodes.append({ qint8(types.at(i)), texts.at(i) });
    const HistorySqlBuilder builder(recordBlock(), nodes, &manager);
    // With these arguments the statement is not cut to one page: one row of the data expects 13
    // records although the block shows ten.
    const HistorySql sql = builder.pageSql(-1, 1, QDateTime::currentDateTime());
    // The tag's current text belongs in the bound values; finding it in the statement would mean
    // it had been pasted in.
    QVERIFY(!sql.text.contains(QLatin1String("AB")));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nodes"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    {
        // The query lives in a scope of its own because it holds on to the connection, which has
        // to be free of users before removeDatabase().
        QSqlQuery query(db);
        QVERIFY2(query.prepare(sql.text), qPrintable(sql.text));
        // Values are bound by position, so the builder must list them in the order of their
        // placeholders in the statement.
        for (const QVariant &value : sql.values)
            query.addBindValue(value);
        QVERIFY(query.exec());
        int found = 0;
        while (query.next())
            ++found;
        QCOMPARE(found, rows);
    }
    db.close();
    // Drops this handle's reference to the connection; Qt warns that a connection is still in use
    // if one is left when it is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("nodes"));
}

void tst_HistoryCells::queryEndStoredOneSecondLater()
{
    HistoryCellItem cell(nullptr);
    cell.setQuery(QStringLiteral("7"), QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-01-31 23:59:59"), 1,
                  kBatchTag, -1, true);
    // Log stamps carry milliseconds. Moving 23:59:59 on to the next midnight lets the comparison
    // reach records within the last second; here it also crosses into February.
    QCOMPARE(cell.query().end, QStringLiteral("2024-02-01 00:00:00"));
    // An end without a time of day is not accepted: it is stored empty and the item then counts as
    // having no query, although start and condition are usable.
    cell.setQuery(QStringLiteral("7"), QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-01-31"), 1,
                  kBatchTag, -1, true);
    QVERIFY(cell.query().end.isEmpty());
    QVERIFY(!cell.hasQuery());
}

void tst_HistoryCells::queryConditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("conditionTag");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("values");
    // Status 4 means that records were found, 12 that there were none or that the condition could
    // not be used.
    QTest::addColumn<int>("status");
    // Values of records 1 ... 6, stamped 00:01 ... 00:06 of 2024-01-01.
    QTest::newRow("decimal: strictly inside one digit")
        << "12.5" << kValueTag << "2024-01-01 23:59:59" << QStringList { "12.45", "12.5", "12.59" } << 4;
    // The counts of the six records are 1, 2, 0, 1, 2, 0, so records 2 and 5 match.
    QTest::newRow("integer equal") << "2" << kCountTag << "2024-01-01 23:59:59" << QStringList { "12.4", "12.59" } << 4;
    // Record 2 is stamped exactly at the end and still belongs to the result; record 3, a minute
    // later, does not.
    QTest::newRow("end second included") << "1" << kBatchTag << "2024-01-01 00:02:00"
                                         << QStringList { "12.3", "12.4" } << 4;
    // The batch column is an integer and this text is not one, so the query must end without
    // records instead of matching the whole log.
    QTest::newRow("quote injection") << "1' or '1'='1" << kBatchTag << "2024-01-01 23:59:59" << QStringList() << 12;
    QTest::newRow("nothing found") << "99.5" << kValueTag << "2024-01-01 23:59:59" << QStringList() << 12;
}

void tst_HistoryCells::queryConditions()
{
    QFETCH(QString, condition);
    QFETCH(int, conditionTag);
    QFETCH(QString, end);
    QFETCH(QStringList, values);
    QFETCH(int, status);
    m_tags.logFile = writeLog(m_dir.path(), { 12.3, 12.4, 12.45, 12.5, 12.59, 12.6 });
    QVERIFY(!m_tags.logFile.isEmpty());
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(recordBlock()));
    HistoryCellItem *cell = manager.historyCells().value(0);
    QVERIFY(cell);
    cell->setQuery(condition, QStringLiteral("2024-01-01 00:00:00"), end, 1, conditionTag, kStatusTag, true);
    // There is no update thread in this test, so refresh() does its work right here and the cells
    // can be read on the next line.
    cell->refresh();
    QStringList shown = blockColumn(manager, 1);
    shown.removeAll(QString());
    QCOMPARE(shown, values);
    QCOMPARE(cell->resultRecords(), values.size());
    // Only the last status counts, since others may come before it. With no write recorded,
    // value() is asked for index -1 and returns a default pair, so the comparison fails instead of
    // reading out of bounds.
    QCOMPARE(m_tags.statusWrites.value(m_tags.statusWrites.size() - 1), qMakePair(kStatusTag, QVariant(status)));
    QVERIFY(cell->queryExecuted());
}

void tst_HistoryCells::livePageShowsNewest()
{
    m_tags.logFile = writeLog(m_dir.path(), counting(25));
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(recordBlock()));
    HistoryCellItem *cell = manager.historyCells().value(0);
    QSignalSpy pages(cell, &HistoryCellItem::sendPageSignal);
    cell->refresh();
    // Of 25 records the newest ten are 16 ... 25, and record 16 is stamped 16 minutes after
    // midnight.
    QCOMPARE(blockColumn(manager, 1).first(), QStringLiteral("16"));
    QCOMPARE(blockColumn(manager, 1).last(), QStringLiteral("25"));
    QCOMPARE(manager.cellText(1, 0), QStringLiteral("2024-01-01 00:16:00"));
    QCOMPARE(pages.count(), 1);
    // Due every refresh interval (1 s) on the 250 ms tick, not before.
    QVERIFY(!cell->isDue(250));
    // The calls add up their elapsed times, so their order matters: 250 + 750 brings the sum to
    // exactly 1000 ms, which is not yet reported as due; the following call is.
    QVERIFY(!cell->isDue(750));
    QVERIFY(cell->isDue(250));
}

void tst_HistoryCells::paging_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("firstShown"); // after each page-next
    QTest::addColumn<QList<bool>>("lastPage");
    // The pages are 1 ... 10, 11 ... 20 and 21 ... 25. A third step has nowhere to go and shows
    // the last page again.
    QTest::newRow("25 records") << 25 << QList<int> { 11, 21, 21 } << QList<bool> { false, true, true };
    // The second page is exactly full, so it must already be reported as the last; a further step
    // may not lead to an empty third page.
    QTest::newRow("20 records: no empty page") << 20 << QList<int> { 11, 11 } << QList<bool> { true, true };
}

void tst_HistoryCells::paging()
{
    QFETCH(int, records);
    QFETCH(QList<int>, firstShown);
    QFETCH(QList<bool>, lastPage);
    m_tags.logFile = writeLog(m_dir.path(), counting(records));
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(recordBlock()));
    HistoryCellItem *cell = manager.historyCells().value(0);
    // Shows the live page, which for 25 records starts at 16. Paging does not go on from there but
    // counts from the oldest record, so the first step leads to 11.
    cell->refresh();
    // Created after the first refresh, so that the live page's signal is not counted and signal i
    // belongs to step i.
    QSignalSpy pages(cell, &HistoryCellItem::sendPageSignal);
    for (int i = 0; i < firstShown.size(); ++i) {
        cell->slot_pageNext();
        cell->refresh();
        QCOMPARE(manager.cellText(1, 1), QString::number(firstShown.at(i)));
        QCOMPARE(pages.count(), i + 1);
        QCOMPARE(pages.at(i).at(1).toBool(), lastPage.at(i));
    }
    // Paging takes the area out of live running; otherwise a later refresh could bring back the
    // newest records.
    QVERIFY(!cell->isRunning());
    cell->slot_pagePrevious();
    cell->refresh();
    // One step back from 21 is 11, which is not the first page; with 20 records it goes from 11 to
    // 1, and the first-page flag must be set.
    QCOMPARE(manager.cellText(1, 1), QString::number(firstShown.last() - 10));
    QCOMPARE(pages.last().at(0).toBool(), firstShown.last() == 11); // back on the first page
}

void tst_HistoryCells::samplingStepPages()
{
    m_tags.logFile = writeLog(m_dir.path(), counting(40));
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(recordBlock()));
    HistoryCellItem *cell = manager.historyCells().value(0);
    // The batch is 1 on all 40 records, so the condition drops nothing and the step of 3 alone
    // picks 1, 4 ... 40, which is 14 records.
    cell->setQuery(QStringLiteral("1"), QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-01-02 00:00:00"), 3,
                   kBatchTag, kStatusTag, true);
    cell->refresh();
    QCOMPARE(blockColumn(manager, 1),
             QStringList({ "1", "4", "7", "10", "13", "16", "19", "22", "25", "28" }));
    cell->slot_pageNext();
    cell->refresh();
    // The second page keeps the step across the page break (28 + 3 = 31). Its four records must
    // also clear the six rows left over from the first page.
    QCOMPARE(blockColumn(manager, 1), QStringList({ "31", "34", "37", "40", "", "", "", "", "", "" }));
}

void tst_HistoryCells::sharedStatistics_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("days");
    QTest::newRow("a week") << "2024-01-07 23:59:59" << 7;
    // The end is stored as 23:00:00, and a part of a day counts as a whole one. The week ends at
    // midnight of 8 January and gives exactly 7.
    QTest::newRow("23 hours") << "2024-01-01 22:59:59" << 1;
}

void tst_HistoryCells::sharedStatistics()
{
    QFETCH(QString, end);
    QFETCH(int, days);
    // The log's own counts are 1, 2 and 0, a total of 3, so the 5 expected below can only come
    // from the shared values.
    m_tags.logFile = writeLog(m_dir.path(), counting(3));
    HistoryCellDefinition d = recordBlock();
    d.statistics = 1;
    d.blockRows = 1;
    d.columns = { column(-1, 0), column(kCountTag, 1, 0), column(kCountTag, 2, 1) };
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(d));
    HistoryCellItem *cell = manager.historyCells().value(0);
    cell->setQuery(QStringLiteral("1"), QStringLiteral("2024-01-01 00:00:00"), end, 1, kBatchTag, -1, true);
    cell->setSharedValues({ { 0, { "1", "2", "2" } }, { 1, { "1", "2", "2" } } }, { kIntegerType });
    cell->refresh();
    QCOMPARE(manager.cellText(1, 0), QString::number(days));
    QCOMPARE(manager.cellText(1, 1), QStringLiteral("5"));
    QCOMPARE(manager.cellText(1, 2), QStringLiteral("1"));

    // Shared columns of other types: the area's own aggregate row instead.
    cell->setQuery(QStringLiteral("1"), QStringLiteral("2024-01-01 00:00:00"), end, 1, kBatchTag, -1, true);
    // Type 8 does not match the integer count column, so 1.5 must not be used and the cell ends up
    // blank. The query is set again first because one that has run is not repeated by itself.
    cell->setSharedValues({ { 0, { "1.5" } } }, { 8 });
    cell->refresh();
    QCOMPARE(manager.cellText(1, 1), QString());
}

void tst_HistoryCells::emptyRangeBlanksSpecialCellsOnce()
{
    m_tags.logFile = writeLog(m_dir.path(), { 3, 5, 9 });
    m_tags.set(30, QStringLiteral("2024-01-01"), 10);
    m_tags.set(31, QStringLiteral("2024-01-01"), 10);
    HistoryCellDefinition d = recordBlock();
    d.statistics = 1;
    d.blockRows = 1;
    // Kind 3 takes the range from the two tags. Both hold the same date, yet the records of that
    // day are found, so the end date is included.
    d.rangeKind = 3;
    d.startTagId = 30;
    d.endTagId = 31;
    d.columns = { column(-1, 0), column(kValueTag, 1, 4), column(kValueTag, 2, 6) };
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(d));
    HistoryCellItem *cell = manager.historyCells().value(0);
    cell->refresh();
    QCOMPARE(manager.cellText(1, 1), QStringLiteral("3"));
    QCOMPARE(manager.cellText(1, 2), QStringLiteral("6"));

    // Moves the range to a year before the log, so that the next refresh finds nothing and has to
    // blank the earlier results.
    m_tags.set(30, QStringLiteral("2023-01-01"), 10);
    m_tags.set(31, QStringLiteral("2023-01-02"), 10);
    cell->refresh();
    QCOMPARE(manager.cellText(1, 1), QString());
    // The marker shows whether the cell is written again: a second refresh with the range still
    // empty must leave it alone, so text put there in the meantime survives.
    manager.setCellText(1, 1, QStringLiteral("kept"), -1);
    cell->refresh();
    QCOMPARE(manager.cellText(1, 1), QStringLiteral("kept"));
}

void tst_HistoryCells::unknownRangeSelectsNothing()
{
    m_tags.logFile = writeLog(m_dir.path(), counting(5));
    HistoryCellDefinition d = recordBlock();
    // No such range kind exists. The area must then stay empty instead of falling back to the five
    // records of the log.
    d.rangeKind = 7;
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.init(1, reportWith(d));
    HistoryCellItem *cell = manager.historyCells().value(0);
    cell->refresh();
    QCOMPARE(cell->rowCount(), 0);
    for (const QString &text : blockColumn(manager, 1))
        QVERIFY(text.isEmpty());
}

void tst_HistoryCells::queryPublishesStatementWithTitles()
{
    {
        // The titles and the table layout are looked up through the default connection, so this
        // in-memory database takes that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table grouprecord (GroupId INTEGER, TagName TEXT, SqlCreate TEXT)")));
        // The stored text is deliberately uneven: a blank before the comma in the titles, doubled
        // quotes, stray spaces and lower-case tag_9. The header and statement below must come out
        // in regular form all the same.
        QVERIFY(q.exec(QStringLiteral("insert into grouprecord values (3, 'Speed ,Level', "
                                      "'CREATE TABLE ''GroupLog_3'' (Id INTEGER PRIMARY KEY,DateTime TEXT  ,"
                                      "tag_9 TEXT,tag_5 TEXT)')")));
        ReportManage mine;
        ReportManage other;
        mine.init(1, reportWith(recordBlock()));
        other.init(2, reportWith(recordBlock()));
        mine.queryHistory(1, QStringLiteral("7"), QStringLiteral("2024-01-01 00:00:00"),
                          QStringLiteral("2024-01-02 00:00:00"), 1, kBatchTag, kStatusTag);
        // The same call goes to a manager set up as report 2. The first argument names report 1,
        // so this one must not publish a statement.
        other.queryHistory(1, QStringLiteral("7"), QStringLiteral("2024-01-01 00:00:00"),
                           QStringLiteral("2024-01-02 00:00:00"), 1, kBatchTag, kStatusTag);
        QCOMPARE(mine.historyHeader(), QStringLiteral(",-1,Speed,Level"));
        // The "##" stays in the published text as an open place for the condition; the values of
        // the query are not filled in.
        QCOMPARE(mine.historySql(), QStringLiteral("select DateTime ,DateTime ,Tag_9 ,Tag_5 from GroupLog_3 where id > 0 "
                                                   "and ## order by  DateTime ASC"));
        QVERIFY(other.historySql().isEmpty());
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_HistoryCells::queryRunsOnTheTick()
{
    m_tags.logFile = writeLog(m_dir.path(), { 12.3, 12.5, 12.7 });
    ReportManage::createUpdateThread(nullptr);
    {
        ReportManage manager;
        manager.setTagAccess(&m_tags);
        manager.setDisplay(true);
        manager.init(1, reportWith(recordBlock()));
        manager.queryHistory(1, QStringLiteral("12.5"), QStringLiteral("2024-01-01 00:00:00"),
                             QStringLiteral("2024-01-01 23:59:59"), 1, kValueTag, kStatusTag);
        // The update thread may be recording a status at this moment, so the list is read under
        // the fake's lock.
        const auto found = [this] {
            QMutexLocker lock(&m_tags.mutex);
            return m_tags.statusWrites.contains(qMakePair(kStatusTag, QVariant(4)));
        };
        // Gives up after 40 ticks, about two seconds of real time. Waiting with qWait() keeps the
        // event loop running, so that results queued for this thread can be delivered.
        for (int tick = 0; tick < 40 && !found(); ++tick) {
            ReportManage::updateAllReports(250);
            QTest::qWait(50);
        }
        QVERIFY(found());
        // The status can be seen before the cell text has arrived, hence the retry. Of the three
        // values only 12.5 lies between 12.4 and 12.6, so the second row stays empty.
        QTRY_COMPARE(manager.cellText(1, 1), QStringLiteral("12.5"));
        QCOMPARE(manager.cellText(2, 1), QString());
        // The query ran once: later ticks leave the area alone until it is reset.
        QVERIFY(manager.historyCells().first()->queryExecuted());
    }
    ReportManage::deleteUpdateThread();
}

void tst_HistoryCells::destroyedManagerLeavesNoQueuedArea()
{
    ReportManage::createUpdateThread(nullptr);
    ReportDataUpdateThread *thread = ReportManage::updateThread();
    QVERIFY(thread);
    {
        ReportManage manager;
        manager.setTagAccess(&m_tags);
        manager.init(1, reportWith(recordBlock()));
        manager.historyCells().first()->slot_pageNext();
        // Replaces the areas while the first one may still be queued. Both ways an area can
        // disappear are covered: a new init() here and the manager's destruction at the end of the
        // scope.
        manager.init(1, reportWith(recordBlock()));
        manager.historyCells().first()->slot_pageNext();
    }
    // An entry left in the queue would point to a deleted area, which the thread would touch on
    // its next round.
    QCOMPARE(thread->queuedHistoryCellCount(), 0);
    ReportManage::deleteUpdateThread();
}

QTEST_MAIN(tst_HistoryCells)
#include "tst_HistoryCells.moc"

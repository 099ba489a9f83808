/*
 * Checks the alarm history model and its filter dialog against a real sqlite alarm log. A typical
 * test writes ring rows and their bookkeeping through the sqlite program, builds a model from a
 * one-view configuration, drives its slots or dialog, then compares the cells or the statement
 * text. One service bed and its database serve the whole run, so a test that reads rows lays them
 * itself first. The alarm manager is replaced before each test row. The test clock offset is
 * global, so a test that shifts it must put it back to 0.
 */
#include "AlarmLogInfo.h"
#include "AlarmLogModel.h"
#include "CalendarLineEdit.h"
#include "FilterDialog.h"
#include "ModalAcceptor.h"
#include "QSSPushButton.h"
#include "AlarmManager.h"
#include "AlarmServiceBed.h"
#include "AlarmViewConfig.h"
#include "DataLogThread.h"
#include "HMIService.h"
#include "ScopedTimeZone.h"
#include "UtilsHelper.h"

#include <QtTest>

#include <memory>

// The history model on the logging thread's alarm log: the rows are laid into
// the ring by the sqlite3 program, as the writer leaves them.
class tst_AlarmLogModel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls the private slots by name and order: initTestCase once, init before each test
    // function and each of its data rows, cleanupTestCase at the end. A slot ending in _data fills
    // the table for the test it is named after and is not a test itself.
    void initTestCase();
    void init();
    void cleanupTestCase();
    void fullRingPages_data();
    void fullRingPages();
    void gradeAndGroupPlacement();
    void countsPerAlarm();
    void occurrences();
    void previousAndNext();
    void resolvedTexts_data();
    void resolvedTexts();
    void failingStatementIsReported();
    void filterDialogChecksEachEdit_data();
    void filterDialogChecksEachEdit();
    void filterDialogHandsTheWindowOver();
    void clearRestartsAtSlotOne_data();
    void clearRestartsAtSlotOne();
    void unknownLogShowsNoStaleRows();
    void zoneChangeKeepsTrueOrder_data();
    void zoneChangeKeepsTrueOrder();

private:
    // Replaces the log's rows: (Number, State, Date, Time) per slot from 1.
    void layRing(const QStringList &rowValues, int lineCount, int currPos);
    // Fills all 1000 slots, with Number equal to the slot, so that a number read back from the
    // model tells which slot it came from.
    void layFullRing(int currPos);
    QList<int> numbers(AlarmLogModel &m) const;

    // Declared before the manager, so that it is destroyed after it.
    AlarmServiceBed m_bed;
    std::unique_ptr<AlarmManager> m_manager;
    // Stands in for the widget that setView() expects; being a member, it outlives the models a
    // single test makes.
    QObject m_view;
};

// The alarm goes into the project before start(). Its id 7 and class 2 are the values the laid
// rows use too.
void tst_AlarmLogModel::initTestCase()
{
    AnalogAlarm a;
    a.id = 7;
    a.classId = 2;
    a.text = QStringLiteral("Level");
    a.secondText = QStringLiteral("check the level");
    m_bed.project.analogAlarms = { a };
    QVERIFY(m_bed.start());
    // Logging begins some time after start(), so this polls instead of checking once.
    QTRY_VERIFY(HMIService::getHMIService()->isAlarmLogging());
    // layFullRing() writes exactly 1000 slots and the page tests count on the wrap at 1000, so
    // another ring size would make their expected numbers meaningless.
    QCOMPARE(m_bed.sqlite("select MaxCount from AlarmLogFileInfo where Id = 1"), QStringLiteral("1000"));
}

// A new manager for each data row keeps filters and page offsets set on one row's model from
// reaching the next. The assignment builds the new manager before it releases the old one, so two
// exist for a moment.
void tst_AlarmLogModel::init()
{
    m_manager = std::make_unique<AlarmManager>();
    m_manager->loadAlarmConfig(AlarmServiceBed::classConfig());
}

// The reverse of the set-up: the manager goes while the logging service still runs, and only then
// is the bed stopped.
void tst_AlarmLogModel::cleanupTestCase()
{
    m_manager.reset();
    m_bed.stop();
}

// Each entry reads Number|State|'Date'|'Time'|GradeId, and the date and time bring their own SQL
// quotes because the text is pasted in as it is. The position in the list gives the slot: entry 0
// becomes RowCount 1. lineCount and currPos are written unchecked, so they must match the rows
// laid.
void tst_AlarmLogModel::layRing(const QStringList &rowValues, int lineCount, int currPos)
{
    QString sql = QStringLiteral("delete from alarmLog_1;");
    for (int i = 0; i < rowValues.size(); ++i)
        sql += QStringLiteral("insert into alarmLog_1(RowCount, Text, Number, State, Date, Time, Category, ClassId, "
                              "GroupId, ConnectName, GradeId) values (%1, 'T', %2, 'PLC', %3);")
                   .arg(i + 1)
                   .arg(rowValues.at(i).section(QLatin1Char('|'), 0, 3).replace(QLatin1Char('|'), QLatin1Char(',')),
                        rowValues.at(i).section(QLatin1Char('|'), 4));
    // The statements above name eleven columns but supply eight values. This puts Category 1,
    // ClassId 2 and GroupId -1 in front of the connection name in each insert at once.
    // "7|1|'2026-01-01'|'10:00:00'|1" as first entry ends as (1, 'T', 7,1,'2026-01-01','10:00:00',
    // 1, 2, -1, 'PLC', 1).
    sql.replace(QStringLiteral(", 'PLC', "), QStringLiteral(", 1, 2, -1, 'PLC', "));
    sql += QStringLiteral("update AlarmLogFileInfo set LineCount = %1, CurrPos = %2 where Id = 1;").arg(lineCount).arg(currPos);
    // The statements select nothing, so no output is expected. A failure here leaves only this
    // helper: the calling test is marked failed but runs on.
    QCOMPARE(m_bed.sqlite(sql), QString());
}

// The time of day is the slot number in seconds: slot 10 gets 00:00:10 and slot 1000 gets
// 00:16:40. With currPos 10, slots 1 to 10 are therefore newer than slot 1000 although their times
// are smaller. The single arg() call replaces %1 in both places and leaves the %02d for sqlite's
// printf.
void tst_AlarmLogModel::layFullRing(int currPos)
{
    // Slots up to currPos are the newest lap (a later day).
    const QString sql = QStringLiteral(
        "delete from alarmLog_1;"
        "with recursive s(n) as (select 1 union all select n + 1 from s where n < 1000) "
        "insert into alarmLog_1(RowCount, Text, Number, State, Date, Time, Category, ClassId, GroupId, ConnectName, "
        "GradeId) select n, 'T', n, 1, case when n <= %1 then '2026-01-02' else '2026-01-01' end, "
        "printf('%02d:%02d:%02d', n / 3600, (n / 60) % 60, n % 60), 1, 2, -1, 'PLC', -1 from s;"
        "update AlarmLogFileInfo set LineCount = 1000, CurrPos = %1 where Id = 1;")
                            .arg(currPos);
    QCOMPARE(m_bed.sqlite(sql), QString());
}

// Sees only the rows the model has loaded, which is one page in the paged tests. The result is
// sorted, so comparing it proves which rows are there but not their order; order needs checks on
// single cells.
QList<int> tst_AlarmLogModel::numbers(AlarmLogModel &m) const
{
    QList<int> out;
    for (int r = 0; r < m.activeRowCount(); ++r)
        out << m.cellData(r, AlarmLogModel::Number).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The panel's zone for a test's span, and the test clock put back after it.
class PanelZone
{
public:
    explicit PanelZone(const QByteArray &posix) : m_zone(posix) {}
    // Runs also when a failed check returns early from the test, so a shifted clock cannot reach
    // the next one. The zone member is destroyed after this body.
    ~PanelZone() { UtilsHelper::setTestClockOffset(0); }
    static void set(const QByteArray &posix) { ScopedTimeZone::set(posix); }

private:
    ScopedTimeZone m_zone;
};

// Both ends are included, and from greater than to gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// Goes through the manager as a configured view would, always under view id 3. In these tests sort
// mode 2 lists newest first, 5 gives one row per alarm with a count, and 6 one row per occurrence.
// Callers do not delete the returned model.
AlarmLogModel *historyModel(int sortMode, int logId = 1)
{
    AlarmViewConfig v;
    v.viewId = 3;
    v.alarmLogId = logId;
    v.alarmSortMode = sortMode;
    AlarmManager::instance()->createAlarmModels(AlarmViewConfig::writeStream({ v }));
    return AlarmManager::historyModel(3);
}

} // namespace

void tst_AlarmLogModel::fullRingPages_data()
{
    QTest::addColumn<int>("currPos");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("expected");
    // A page holds 256 rows, counted back from CurrPos and across the wrap: slots 10 to 1 give 10
    // rows, and slots 1000 down to 755 the other 246. Page 1 goes on at 754 and ends at 499, again
    // 256. With CurrPos 256 the first page ends exactly at slot 1, without a wrap.
    QTest::newRow("CurrPos 10, page 0") << 10 << 0 << range(1, 10) + range(755, 1000);
    QTest::newRow("CurrPos 10, page 1") << 10 << 1 << range(499, 754);
    QTest::newRow("CurrPos 256, page 0") << 256 << 0 << range(1, 256);
}

void tst_AlarmLogModel::fullRingPages()
{
    QFETCH(int, currPos);
    QFETCH(int, page);
    QFETCH(QList<int>, expected);
    layFullRing(currPos);
    AlarmLogModel *m = historyModel(2);
    m->setView(&m_view);
    // A view that is not shown has its updates refused, as previousAndNext() checks, so
    // slot_updateModel() below would return false without this.
    m->setViewShown(true);
    QVERIFY(m->init());
    QVERIFY(m->slot_updateModel(true, true));
    for (int i = 0; i < page; ++i)
        m->slot_viewNext();
    QCOMPARE(numbers(*m), expected);
    if (page == 0 && currPos == 10) {
        // Newest first: the later day's slots lead.
        QCOMPARE(m->cellData(0, AlarmLogModel::Number).toInt(), 10);
        // Rows 0 to 9 hold slots 10 down to 1, so row 10 is the first one from the older lap.
        QCOMPARE(m->cellData(10, AlarmLogModel::Number).toInt(), 1000);
    }
}

// Looks at the statement text instead of rows. Setting the two filters is enough to rebuild the
// statement, with no doSelect() in between. The comparison is exact down to the double spaces, so
// a change in how the model joins its conditions shows up here.
void tst_AlarmLogModel::gradeAndGroupPlacement()
{
    AlarmLogModel *m = historyModel(2);
    m->setView(&m_view);
    m->setViewShown(true);
    m->setGradeFilter(2);
    m->setGroupFilter(5);
    QVERIFY(m->lastStatement().contains(QStringLiteral("alarmlog_1  where  GradeId = 2 and GroupId = 5 and  ClassId in (1,2,3)")));
    // A statement without a where clause gets one, with the same two conditions in the same order.
    QCOMPARE(m->addGradeGroupCondition(QStringLiteral("select x from t")),
             QStringLiteral("select x from t where GradeId = 2 and GroupId = 5"));
    // The day's statement is taken on a full, wrapped ring; it is a union and carries no grade
    // condition even though the grade filter is still set.
    layFullRing(10);
    m->setAccordingDay(true);
    m->doSelect();
    QVERIFY(m->lastStatement().contains(QStringLiteral("union")));
    QVERIFY(!m->lastStatement().contains(QStringLiteral("GradeId =")));
    m->setGradeFilter(QStringLiteral("2"));   // a text clears the restriction
    m->setGroupFilter(QVariant());
    // The day's statement shows no grade in either case, so whether the filter was really cleared
    // can only be seen with the day switched off again.
    m->setAccordingDay(false);
    m->doSelect();
    QVERIFY(!m->lastStatement().contains(QStringLiteral("GradeId =")));
}

// Alarm 7 is activated at 10:00:00, 10:00:01 and 10:00:03, alarm 8 once, which makes two rows with
// 7 on top at a count of 3. The row with state 0 does not add to the count but supplies the G in
// "RG".
void tst_AlarmLogModel::countsPerAlarm()
{
    layRing({ "7|1|'2026-01-01'|'10:00:00'|1", "7|1|'2026-01-01'|'10:00:01'|1", "8|1|'2026-01-01'|'10:00:02'|1",
              "7|1|'2026-01-01'|'10:00:03'|1", "7|0|'2026-01-01'|'10:00:04'|1" },
            5, 5);
    AlarmLogModel *m = historyModel(5);
    QCOMPARE(m->doSelect(), 1);
    QCOMPARE(m->activeRowCount(), 2);
    // Other columns are read from the index of column 0 by asking for Qt::UserRole plus the column
    // number.
    const QModelIndex top = m->activeModel()->index(0, 0);
    QCOMPARE(top.data(AlarmLogModel::CountRole).toInt(), 3);
    QCOMPARE(top.data(Qt::UserRole + AlarmLogModel::Number).toInt(), 7);
    QCOMPARE(m->activeModel()->data(top, Qt::UserRole + AlarmLogModel::State).toString(), QStringLiteral("RG"));
}

// Five log rows become three occurrences: the states 1, 0 and 6 of alarm 7 merge into one, while
// each activation of 8 opens its own because nothing ended the first. The end of 7 is the time of
// its last row, 10:00:09, not that of the state 0 row at 10:00:05.
void tst_AlarmLogModel::occurrences()
{
    layRing({ "7|1|'2026-01-01'|'10:00:00'|1", "7|0|'2026-01-01'|'10:00:05'|1", "7|6|'2026-01-01'|'10:00:09'|1",
              "8|1|'2026-01-01'|'10:01:00'|1", "8|1|'2026-01-01'|'10:02:00'|1" },
            5, 5);
    AlarmLogModel *m = historyModel(6);
    m->doSelect();
    QCOMPARE(m->activeRowCount(), 3);
    QAbstractItemModel *a = m->activeModel();
    // Newest on top: the second activation of 8, the first (no end), then 7.
    QCOMPARE(a->index(0, 0).data(AlarmLogModel::StartRole).toString(), QStringLiteral("2026-01-01 10:02:00"));
    QVERIFY(a->index(1, 0).data(AlarmLogModel::EndRole).isNull());
    const QModelIndex seven = a->index(2, 0);
    QCOMPARE(seven.data(AlarmLogModel::StartRole).toString(), QStringLiteral("2026-01-01 10:00:00"));
    QCOMPARE(seven.data(AlarmLogModel::EndRole).toString(), QStringLiteral("2026-01-01 10:00:09"));
    QCOMPARE(seven.data(Qt::UserRole + AlarmLogModel::State).toString(), QStringLiteral("RGQ"));
}

// The spies are read with takeLast(), so only the latest signal of each button counts and a
// repeated one does no harm. Paging back at page 0 must be silent, and once the view is hidden
// even an update that was accepted before is refused.
void tst_AlarmLogModel::previousAndNext()
{
    layFullRing(10);
    AlarmLogModel *m = historyModel(2);
    m->setView(&m_view);
    m->setViewShown(true);
    QSignalSpy previous(m, &AlarmLogModel::enabledPreviousButton);
    QSignalSpy next(m, &AlarmLogModel::enabledNextButton);
    m->slot_viewPrevios();   // at page 0: nothing
    QCOMPARE(previous.count() + next.count(), 0);
    QVERIFY(m->slot_updateModel(true, false));
    QCOMPARE(previous.takeLast().at(0).toBool(), false);
    QCOMPARE(next.takeLast().at(0).toBool(), true);   // a full page
    m->slot_viewNext();
    QCOMPARE(m->pageOffset(), 1);
    QCOMPARE(previous.takeLast().at(0).toBool(), true);
    QVERIFY(!m->slot_updateModel(false, false));   // a page in the past is left alone
    m->slot_viewPrevios();
    QCOMPARE(m->pageOffset(), 0);
    QCOMPARE(previous.takeLast().at(0).toBool(), false);
    m->setViewShown(false);
    QVERIFY(!m->slot_updateModel(true, true));
}

// The stored form splits at its separator into seven parts, counting the empty one in front. The
// system row shows a sentence built from its argument L1 instead of the stored "old", while the
// tag row keeps the text with the value already filled in. Text with three parts, or with no
// separator, comes back unchanged.
void tst_AlarmLogModel::resolvedTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "plain" << "plain";
    QTest::newRow("system kind 3") << "A@POUND3A@POUNDoldA@POUND__#ARG#__L1A@POUND100001A@POUND3A@POUND0"
                                   << "Log L1 is full.";
    QTest::newRow("tag values kept") << "A@POUND3A@POUNDLevel 5A@POUNDLevel <Tag:x>A@POUND7A@POUND2A@POUND1"
                                     << "Level 5";
    QTest::newRow("wrong part count") << "A@POUND3A@POUNDx" << "A@POUND3A@POUNDx";
}

void tst_AlarmLogModel::resolvedTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(AlarmLogModel::resolveLogText(stored), shown);
}

// An unknown log must end in a warning and an empty model: init() returns false and a later
// doSelect() can still be called and yields 0.
void tst_AlarmLogModel::failingStatementIsReported()
{
    AlarmViewConfig v;
    v.viewId = 4;
    v.alarmLogId = 42;   // a log the writer does not know
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ v }));
    AlarmLogModel *m = AlarmManager::historyModel(4);
    // Has to stand before init(), since it only covers messages that come later. It also demands
    // the warning: the test fails if none matches.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^alarmmodel init:")));
    QVERIFY(!m->init());
    QCOMPARE(m->doSelect(), 0);
    QCOMPARE(m->activeRowCount(), 0);
}

// The seconds are added to the value the end field opens with, for the start and the end field
// alike. The limit itself is accepted: 60 days are 5184000 seconds, and only 5184001 is refused.
// An empty refusal means the edit must go through.
void tst_AlarmLogModel::filterDialogChecksEachEdit_data()
{
    QTest::addColumn<bool>("startField");
    QTest::addColumn<qint64>("secondsFromNow");   // of the panel clock
    QTest::addColumn<QString>("refusal");
    const qint64 day = 86400;
    // A minute ahead: on a loaded machine a second can pass before the field is set.
    QTest::newRow("end a minute in the future") << false << qint64(60)
                                                << "The end time cannot be later than the current time";
    QTest::newRow("start equal to end") << true << qint64(0) << "";
    QTest::newRow("60 days") << true << -60 * day << "";
    QTest::newRow("60 days and a second") << true << -60 * day - 1 << "The time interval cannot exceed 60 days";
    QTest::newRow("start after end") << true << qint64(5) << "The start time cannot be later than the end time";
}

void tst_AlarmLogModel::filterDialogChecksEachEdit()
{
    QFETCH(bool, startField);
    QFETCH(qint64, secondsFromNow);
    QFETCH(QString, refusal);
    // The panel clock a day behind the machine's: the dialog must use it.
    UtilsHelper::setTestClockOffset(-86400 * 1000);
    FilterDialog dialog(historyModel(2));
    CalendarLineEdit *field = startField ? dialog.startField() : dialog.endField();
    const QString before = field->text();
    const QDateTime target = dialog.endField()->dateTime().addSecs(secondsFromNow);
    // Must exist before the edit, because the refusal box comes up inside setDateTime().
    ModalAcceptor acceptor;
    field->setDateTime(target);
    // Put back before the first check, since a failed check returns at once and would leave the
    // clock shifted for the tests that follow.
    UtilsHelper::setTestClockOffset(0);
    if (refusal.isEmpty()) {
        QVERIFY(acceptor.seen().isEmpty());
        QCOMPARE(field->dateTime(), target);
    } else {
        QCOMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("Input error"));
        QVERIFY(acceptor.seen().first().texts.contains(refusal));
        QCOMPARE(field->text(), before);   // the sender is reverted, the other field kept
    }
}

void tst_AlarmLogModel::filterDialogHandsTheWindowOver()
{
    layFullRing(10);
    AlarmLogModel *m = historyModel(2);
    m->setView(&m_view);
    m->setViewShown(true);
    // The panel's day is the ring's newest day.
    UtilsHelper::setTestClockOffset(QDateTime::currentDateTime().msecsTo(QDateTime(QDate(2026, 1, 2), QTime(12, 0))));
    FilterDialog dialog(m);
    ModalAcceptor acceptor;
    dialog.startField()->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 5)));
    dialog.endField()->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 20)));
    UtilsHelper::setTestClockOffset(0);
    QVERIFY(acceptor.seen().isEmpty());
    dialog.openButton()->click();
    QVERIFY(m->filterMode());
    // From the first to the last slot in the window (slots up to 10 are the later day).
    QCOMPARE(numbers(*m), range(11, 20));
    dialog.closeFilterButton()->click();
    QVERIFY(!m->filterMode());
    // Closing the filter loads the ordinary first page again, 256 rows from the full ring.
    QCOMPARE(m->activeRowCount(), 256);
}

void tst_AlarmLogModel::clearRestartsAtSlotOne_data()
{
    QTest::addColumn<int>("logId");
    QTest::addColumn<int>("oldPos");   // the insertion mark the writer left with 40 rows
    QTest::newRow("writing round") << 1 << 40;
    QTest::newRow("stopping when full") << 2 << 39;
}

// The rows go as one job of the logging thread and the ring restarts with
// every count and mark at 0; the next rows land in slots 1 and 2, none lost,
// also in a log that stops when full, whose first row after the clear finds
// no row to overwrite in slot 1.
void tst_AlarmLogModel::clearRestartsAtSlotOne()
{
    QFETCH(int, logId);
    QFETCH(int, oldPos);
    const QString table = QStringLiteral("alarmLog_%1").arg(logId);
    const QString info = QStringLiteral("select LineCount||','||CurrPos||','||SeqNum||','||OldPos from "
                                        "AlarmLogFileInfo where Id = %1").arg(logId);
    // Writes 40 rows and sets the bookkeeping to match, so that the zeros after the clear are a
    // real change. The first arg() puts the table name into every %1.
    QCOMPARE(m_bed.sqlite(QStringLiteral(
                 "delete from %1; with recursive s(n) as (select 1 union all select n + 1 from s where n < 40) "
                 "insert into %1(RowCount, Text, Number, State, Date, Time, Category, ClassId, GroupId, ConnectName, "
                 "GradeId) select n, 'T', n, 1, '2026-01-01', '00:00:01', 1, 2, -1, 'PLC', -1 from s; "
                 "update AlarmLogFileInfo set LineCount = 40, CurrPos = 40, OldPos = %2 where Id = %3;")
                              .arg(table).arg(oldPos).arg(logId)),
             QString());
    AlarmLogModel *m = historyModel(2, logId);
    // 3 - logId is the other one of the logs 1 and 2. The model may only clear the log it was
    // configured for, so its 40 rows must still be there.
    m->clearAlarmDataBase(3 - logId);   // another log: nothing
    QCOMPARE(m_bed.sqlite(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("40"));
    m->clearAlarmDataBase(logId);
    // max() over no rows is null, and joining null with || would make the whole result null, hence
    // the ifnull.
    QCOMPARE(m_bed.sqlite(QStringLiteral("select count(*) || ',' || ifnull(max(RowCount), 0) from %1").arg(table)),
             QStringLiteral("0,0"));
    QCOMPARE(m_bed.sqlite(info), QStringLiteral("0,0,0,0"));
    HMIService *hmi = HMIService::getHMIService();
    // These rows take the real way through the service instead of the sqlite program, because the
    // slots the writer picks after the clear are what is being checked.
    for (int number : { 7, 8 }) {
        AlarmLogInfo row;
        row.classId = 2;
        row.category = 1;
        row.state = 1;
        row.number = number;
        row.groupId = -1;
        row.gradeId = -1;
        row.alarmLogId = logId;
        row.text1 = QStringLiteral("Level");
        row.date = QStringLiteral("2026-01-02");
        row.time = QStringLiteral("00:00:0%1").arg(number);
        hmi->alarmLog(row);
    }
    QCOMPARE(m_bed.sqlite(QStringLiteral("select group_concat(RowCount || ':' || Number) from %1").arg(table)),
             QStringLiteral("1:7,2:8"));
    // Only LineCount and CurrPos are compared; the other two marks are cut off.
    QCOMPARE(m_bed.sqlite(info).section(QLatin1Char(','), 0, 1), QStringLiteral("2,2"));
}

// A view of a log the project does not configure shows nothing, also when
// the default place's database still holds a table of that number (left by
// an earlier project: nothing drops it): the handle of an unknown log is
// invalid, not the default place's connection.
void tst_AlarmLogModel::unknownLogShowsNoStaleRows()
{
    // "where 0" copies the columns of log 1 but none of its rows. The delete covers a table that
    // was already there. The bookkeeping row makes the log look complete, with one row to show.
    QCOMPARE(m_bed.sqlite(QStringLiteral(
                 "create table if not exists alarmLog_99 as select * from alarmLog_1 where 0; delete from alarmLog_99; "
                 "insert into alarmLog_99(RowCount, Text, Number, State, Date, Time, Category, ClassId, GroupId, "
                 "ConnectName, GradeId) values (1, 'T', 5, 1, '2026-01-01', '00:00:01', 1, 2, -1, 'PLC', -1); "
                 "insert or replace into AlarmLogFileInfo(Id, RecordName, LineCount, MaxCount, CurrPos, SeqNum, OldPos) "
                 "values (99, 'old', 1, 1000, 1, 0, 1);")),
             QString());
    // A guard and not a last statement, since a failed check returns early and the table would
    // otherwise stay in the shared database.
    const auto dropStale = qScopeGuard([this] {
        m_bed.sqlite(QStringLiteral("drop table alarmLog_99; delete from AlarmLogFileInfo where Id = 99;"));
    });
    // Log 1 being open shows that the invalid handle for 99 does not simply come from having no
    // connection at all.
    QVERIFY(DataLogThread::alarmDatabase(1).isOpen());
    QVERIFY(!DataLogThread::alarmDatabase(99).isValid());
    AlarmLogModel *m = historyModel(2, 99);
    m->setView(&m_view);
    m->setViewShown(true);
    m->slot_updateModel(false, true);
    QCOMPARE(m->activeRowCount(), 0);
}


void tst_AlarmLogModel::zoneChangeKeepsTrueOrder_data()
{
    QTest::addColumn<int>("mode");   // 0 the day's page, 1 a filter window
    QTest::addColumn<QList<int>>("expected");
    // Row 0 carries no key (read by its texts), rows 1 and 2 were written at
    // UTC+8, 3 and 4 at UTC+1.
    QTest::newRow("day page, newest first") << 0 << QList<int> { 4, 3, 2, 1, 0 };
    // In the panel's zone rows 1 to 4 fall at 11:00, 11:10, 11:20 and 11:30, so 2 and 3 lie in the
    // window. By its text 18:10:00, row 2 would be left out.
    QTest::newRow("window 11:05 to 11:25 at UTC+1") << 1 << QList<int> { 3, 2 };
}

void tst_AlarmLogModel::zoneChangeKeepsTrueOrder()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, expected);
    // 10:00 UTC, which is 18:00 at UTC+8 and 11:00 at UTC+1.
    const qint64 t0 = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 minute = 60000;
    QString sql = QStringLiteral("delete from alarmLog_1;"
                                 "insert into alarmLog_1(RowCount, Text, Number, State, Date, Time, Category, ClassId, "
                                 "GroupId, ConnectName, GradeId) values (1, 'T', 0, 1, '2026-01-01', '09:50:00', 1, 2, "
                                 "-1, 'PLC', -1);");
    // The text is the wall clock at the time of writing, the key the instant in UTC milliseconds.
    // Entry i goes to slot i + 2 with Number i + 1, after the row without a key in slot 1.
    const struct
    {
        const char *time;
        qint64 key;
    } rows[] = { { "18:00:00", t0 }, { "18:10:00", t0 + 10 * minute }, { "11:20:00", t0 + 20 * minute },
                 { "11:30:00", t0 + 30 * minute } };
    for (int i = 0; i < 4; ++i)
        sql += QStringLiteral("insert into alarmLog_1(RowCount, Text, Number, State, Date, Time, Category, ClassId, "
                              "GroupId, ConnectName, GradeId, UtcMs) values (%1, 'T', %2, 1, '2026-01-01', '%3', 1, 2, "
                              "-1, 'PLC', -1, %4);")
                   .arg(i + 2)
                   .arg(i + 1)
                   .arg(QLatin1String(rows[i].time))
                   .arg(rows[i].key);
    sql += QStringLiteral("update AlarmLogFileInfo set LineCount = 5, CurrPos = 5 where Id = 1;");
    QCOMPARE(m_bed.sqlite(sql), QString());

    // POSIX counts the offset westward, so -1 means one hour ahead of UTC. The zone is set before
    // the model reads the rows, and its destructor also puts back the clock shifted below.
    PanelZone zone("<+01>-1");
    // The panel's day is the rows' day.
    UtilsHelper::setTestClockOffset(t0 + 40 * minute - QDateTime::currentMSecsSinceEpoch());
    AlarmLogModel *m = historyModel(2);
    m->setView(&m_view);
    m->setViewShown(true);
    m->setDisplayLeaveAlarm(true);
    if (mode == 0) {
        m->setAccordingDay(true);
    } else {
        m->setFilterStart(QStringLiteral("2026-01-01 11:05:00"));
        m->setFilterEnd(QStringLiteral("2026-01-01 11:25:00"));
        m->setFilterMode(true);
    }
    QVERIFY(m->init());
    m->slot_updateModel(true, true);
    // Collected in display order; numbers() sorts and would hide the order this test is about.
    QList<int> shown;
    for (int r = 0; r < m->activeRowCount(); ++r)
        shown << m->cellData(r, AlarmLogModel::Number).toInt();
    QCOMPARE(shown, expected);
    // The instants in the panel's zone now; the row without a key as stored.
    const int first = expected.indexOf(2);
    QCOMPARE(m->cellData(first, AlarmLogModel::Time).toString(), QStringLiteral("11:10:00"));
    QCOMPARE(m->cellData(first, AlarmLogModel::Date).toString(), QStringLiteral("2026-01-01"));
    if (mode == 0)
        QCOMPARE(m->cellData(4, AlarmLogModel::Time).toString(), QStringLiteral("09:50:00"));
    m->setFilterMode(false);
    m->setAccordingDay(false);
}

// Stands after the class together with the .moc include: the class uses Q_OBJECT inside a .cpp, so
// its generated meta-object code has to be compiled in here.
QTEST_MAIN(tst_AlarmLogModel)
#include "tst_AlarmLogModel.moc"

/*
 * Shows one alarm log, kept as a ring of slots in a database table, to a view. doSelect() reads
 * the ring's state and then either runs a page statement on this query model or folds the rows
 * into the agent model, one item per alarm or per occurrence; activeModel(), activeRowCount() and
 * cellData() hide which of the two holds the rows. The paging slots move m_pageOffset, select
 * again and signal which buttons stay enabled. Stored ids and states become names, letters and
 * colours only when data() is read, through helpers both models share.
 */
#include "AlarmLogModel.h"

#include "AlarmClassInfo.h"
#include "AlarmManager.h"
#include "AlarmTranslate.h"
#include "AnalogAlarm.h"
#include "DataLogThread.h"
#include "DiscreteAlarm.h"
#include "HMIService.h"
#include "RecordTime.h"
#include "SystemAlarmText.h"
#include "UtilsHelper.h"

#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

// The order is that of the positions Text to GradeId by which q.value() and the fold roles read a
// row, so shownColumns() must keep it too. Time and Date stand bare because selectDayPage() takes
// them from an inner select that has already converted them.
const char *const AlarmLogModel::kColumns =
    "Text, ClassId, Number, Time, Date, State, GroupId, ConnectName, Category,GradeId";

namespace {

constexpr int kFirstFoldRole = Qt::UserRole;   // 32 + position

// The letters spell the alarm's history in the order it happened. With the texts I, O and A for
// raised, gone and acknowledged, state 2 gives IAO, state 6 gives IOA and an unknown state an
// empty string.
QString stateLetters(const AlarmClassInfo &c, int state)
{
    switch (state) {
    case 1:
        return c.raisedText;
    case 0:
        return c.raisedText + c.goneText;
    case 2:
        return c.raisedText + c.acknowledgedText + c.goneText;
    case 3:
        return c.raisedText + c.acknowledgedText;
    case 6:
        return c.raisedText + c.goneText + c.acknowledgedText;
    default:
        return QString();
    }
}

// True when some "<Tag:" has a ">" after it. Each "<" is tried in turn, so in "a < b <Tag:x>" the
// first fails and the second matches.
bool hasTagReference(const QString &text)
{
    for (int open = text.indexOf(QLatin1Char('<')); open >= 0; open = text.indexOf(QLatin1Char('<'), open + 1)) {
        if (text.indexOf(QLatin1Char('>'), open + 1) > open && text.midRef(open + 1, 4) == QLatin1String("Tag:"))
            return true;
    }
    return false;
}

// Identifies one alarm in the folds. The number alone is not enough, because analog and discrete
// alarms are looked up apart: discrete alarm 17 of PLC1 gives "2##17##PLC1".
QString foldKey(const QSqlQuery &q)
{
    return QStringLiteral("%1##%2##%3")
        .arg(q.value(AlarmLogModel::Category).toString(), q.value(AlarmLogModel::Number).toString(),
             q.value(AlarmLogModel::ConnectName).toString());
}

// A value of another type, an invalid QVariant included, gives -1, which addGradeGroupCondition()
// takes as no filter.
int filterValue(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toInt();
    default:
        return -1;
    }
}

} // namespace

// The roles from kFirstFoldRole on give a folded row's columns in shown form. Class and state are
// read through the base class, since this override would return a class name or letters, from
// which toInt() gets no id.
QVariant AlarmAgentLogModel::data(const QModelIndex &index, int role) const
{
    const QVariant base = QStandardItemModel::data(index, role);
    if (!index.isValid())
        return base;
    // The stored values, not the shown ones.
    const int classId = QStandardItemModel::data(index, kFirstFoldRole + AlarmLogModel::ClassId).toInt();
    const int state = QStandardItemModel::data(index, kFirstFoldRole + AlarmLogModel::State).toInt();
    if (role == Qt::BackgroundRole) {
        const QVariant colour = AlarmLogModel::backgroundValue(classId, state);
        return colour.isValid() ? colour : base;
    }
    // Standard roles lie below Qt::UserRole, so their position is negative and they fall through
    // to the base value.
    const int position = role - kFirstFoldRole;
    if (position == AlarmLogModel::Text || position == AlarmLogModel::ClassId || position == AlarmLogModel::State
        || position == AlarmLogModel::GroupId || position == AlarmLogModel::GradeId) {
        const QVariant shown = AlarmLogModel::displayValue(position, base, classId, state);
        return shown.isValid() ? shown : base;
    }
    return base;
}

AlarmLogModel::AlarmLogModel(QObject *parent)
    : QSqlQueryModel(parent)
    , m_agentModel(new AlarmAgentLogModel)
{
}

AlarmLogModel::~AlarmLogModel()
{
    // The agent model has no QObject parent, so it must be deleted here; its items go with it.
    delete m_agentModel;
}

// Builds the condition the page statements share: the classes "1", "x" and "3" give "ClassId in
// (1,3)", as an entry that is no number is dropped. A new list takes effect at the next select.
void AlarmLogModel::setAlarmClasses(const QStringList &classes)
{
    m_alarmClasses = classes;
    QStringList ids;
    // Only numbers reach the statement.
    for (const QString &c : classes) {
        bool ok = false;
        const int id = c.toInt(&ok);
        if (ok)
            ids << QString::number(id);
    }
    m_classCondition = QStringLiteral("ClassId in (%1)").arg(ids.join(QLatin1Char(',')));
}

QSqlDatabase AlarmLogModel::database() const
{
    return DataLogThread::alarmDatabase(m_alarmLogId);
}

QString AlarmLogModel::table() const
{
    return QStringLiteral("alarmlog_%1").arg(m_alarmLogId);
}

void AlarmLogModel::logFailure(const char *function, int line, const QSqlQuery &query)
{
    qWarning().noquote() << QStringLiteral("alarmmodel %1:%2").arg(QLatin1String(function)).arg(line)
                         << query.lastError().text();
}

// lineCount is the number of filled slots, maxCount the ring's size and currPos the slot of the
// newest row; once the first two are equal, the slots above currPos hold the older lap. The values
// are fetched by their place in AlarmLogFileInfo, so a column inserted there would shift them.
AlarmLogModel::RingState AlarmLogModel::ringState() const
{
    RingState ring;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("select * from AlarmLogFileInfo where Id = %1").arg(m_alarmLogId))) {
        logFailure("doSelect", __LINE__, q);
        return ring;
    }
    if (q.next()) {
        ring.lineCount = q.value(2).toInt();
        ring.maxCount = q.value(3).toInt();
        ring.currPos = q.value(4).toInt();
    }
    return ring;
}

bool AlarmLogModel::init()
{
    static const char *const headers[] = { QT_TR_NOOP("Text"), QT_TR_NOOP("Name"), QT_TR_NOOP("Number"),
                                           QT_TR_NOOP("Time"), QT_TR_NOOP("Date"), QT_TR_NOOP("State"),
                                           QT_TR_NOOP("GR"),   QT_TR_NOOP("PLC") };
    // QT_TR_NOOP only marks the texts for the translation tools; tr() looks each one up here.
    for (int i = 0; i < 8; ++i)
        setHeaderData(i, Qt::Horizontal, tr(headers[i]), Qt::EditRole);
    setHeaderData(8, Qt::Horizontal, QStringLiteral("Category"), Qt::EditRole);
    setHeaderData(9, Qt::Horizontal, QStringLiteral("Alarm Grade"), Qt::EditRole);
    m_alarmMode = 5;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("select * from AlarmLogFileInfo where Id = %1").arg(m_alarmLogId)) || !q.next()) {
        logFailure("init", __LINE__, q);
        return false;
    }
    return true;
}

// Built for each statement, so a change of the panel's zone shows at the next select.
QString AlarmLogModel::shownColumns()
{
    // Rows keep the wall-clock texts of the zone they were written in; what
    // is shown is their instant in the panel's zone now.
    const int offset = RecordTime::zoneOffsetNow();
    return QStringLiteral("Text, ClassId, Number, %1 as Time, %2 as Date, State, GroupId, ConnectName, Category,GradeId")
        .arg(RecordTime::shownTimeSql(offset), RecordTime::shownDateSql(offset));
}

QString AlarmLogModel::newestFirst()
{
    // RowCount comes last to order rows that share a date and a second.
    return RecordTime::orderSql(QStringLiteral("Date,Time,RowCount"), true);
}

// The day runs from its midnight to one step before the next. Taking both midnights from the
// calendar, not adding 24 hours, keeps the span right on days when the clocks change.
QString AlarmLogModel::shownDayCondition() const
{
    const QDate day = UtilsHelper::getCurrentDate().addDays(-m_pageOffset);
    const qint64 from = RecordTime::key(QDateTime(day, QTime(0, 0)));
    const qint64 to = RecordTime::key(QDateTime(day.addDays(1), QTime(0, 0))) - 1;
    return RecordTime::rangeSql(from, to, QStringLiteral("Date='%1'").arg(shownDay()));
}

QString AlarmLogModel::shownDay() const
{
    return UtilsHelper::getCurrentDate().addDays(-m_pageOffset).toString(QStringLiteral("yyyy-MM-dd"));
}

// Puts the grade and group conditions in front of those the statement has: with grade 2 and group
// 3, "where X" becomes "where GradeId = 2 and GroupId = 3 and X". Without a "where" the condition
// goes at the very end, so such a statement must not carry an order or a limit.
QString AlarmLogModel::addGradeGroupCondition(const QString &statement) const
{
    QString condition;
    if (m_gradeFilter >= 0)
        condition = QStringLiteral(" GradeId = %1").arg(m_gradeFilter);
    if (m_groupFilter >= 0)
        condition += QStringLiteral("%1 GroupId = %2").arg(condition.isEmpty() ? QString() : QStringLiteral(" and"))
                         .arg(m_groupFilter);
    if (condition.isEmpty())
        return statement;
    const QStringList parts = statement.split(QStringLiteral("where"));
    if (parts.size() == 1)
        return statement + QStringLiteral(" where") + condition;
    if (parts.size() == 2)
        return QStringLiteral("%1 where %2 and %3").arg(parts.at(0), condition, parts.at(1));
    return statement;
}

void AlarmLogModel::setPage(const QString &statement)
{
    m_lastStatement = addGradeGroupCondition(statement);
    setQuery(m_lastStatement, database());
}

// The filter window takes precedence over the sort modes, as in isAgentMode(); the two must agree,
// or views would read the model that was not filled. Callers take a result other than 0 as a
// reason to repaint, so the folding modes return 1 even when they find nothing.
int AlarmLogModel::doSelect()
{
    if (m_filterMode)
        return doSelect_filterAlarmLog();
    const RingState ring = ringState();
    if (m_alarmSortMode == 5) {
        selectCounts(ring);
        return 1;
    }
    if (m_alarmSortMode == 6) {
        selectOccurrences(ring);
        return 1;
    }
    if (m_accordingDay)
        selectDayPage(ring);
    else
        selectPlainPage(ring);
    return ring.lineCount;
}

void AlarmLogModel::selectPlainPage(const RingState &ring)
{
    const QString cols = shownColumns();
    const QString t = table();
    const QString cc = m_classCondition;
    // Pages count back from the newest slot, and in a full ring go on past slot 1 at the ring's
    // end. With 1000 slots, pages of 100, currPos 250 and page offset 3, end is 250 - 300 + 1000 =
    // 950 and the page shows slots 851 to 950.
    int end = ring.currPos - m_pageOffset * kPageRows;
    if (end < 0)
        end += ring.maxCount;
    const bool all = m_displayLeaveAlarm;
    QString sql;
    if (ring.lineCount == ring.maxCount && ring.maxCount > 0) {
        int start = end - kPageRows;
        if (end > kPageRows) {
            // A page in the older lap must stop above currPos, where the newest rows end. With 980
            // slots, pages of 100, currPos 30 and page offset 9, end is 110 and start moves from
            // 10 to 30, leaving slots 31 to 110.
            if (end > ring.currPos && start < ring.currPos)
                start = ring.currPos;
            // With raised rows only, a span of slots no longer tells the number of rows, so the
            // limit sizes the page.
            sql = all ? QStringLiteral("select %1 from %2 where %3 and (RowCount > %4 and RowCount <= %5) order by "
                                       "RowCount Desc")
                            .arg(cols, t, cc)
                            .arg(start)
                            .arg(end)
                      : QStringLiteral("select %1 from %2 where %3 and (RowCount >= 1 and RowCount <= %4)  and State "
                                       "= 1 order by RowCount Desc limit %5")
                            .arg(cols, t, cc)
                            .arg(end)
                            .arg(kPageRows);
        } else if (end > ring.currPos) {
            // What is left of the older lap, at most one page: with 950 slots, pages of 100,
            // currPos 30 and page offset 9, end is 80 and slots 31 to 80 remain.
            sql = QStringLiteral("select %1 from %2 where %3 and (RowCount  > %4 and  RowCount <= %5)%6 order by %7")
                      .arg(cols, t, cc)
                      .arg(ring.currPos)
                      .arg(end)
                      .arg(all ? QString() : QStringLiteral(" and State = 1"), newestFirst());
        } else {
            // The page spans the seam between slot 1 and the ring's end. With 1000 slots, pages of
            // 100, currPos 250 and page offset 2, end is 50, start is -50 and lower becomes 950,
            // giving slots 1 to 50 and 951 to 1000. Slot order does not follow age across the
            // seam, hence newestFirst().
            int lower = start + ring.lineCount >= ring.currPos ? start : ring.currPos;
            if (lower <= 0)
                lower += ring.lineCount;
            sql = QStringLiteral("select %1 from %2 where %3 and ((RowCount  > %4 and RowCount <= %5 ) or RowCount <= "
                                 "%6)%7 order by %8")
                      .arg(cols, t, cc)
                      .arg(lower)
                      .arg(ring.lineCount)
                      .arg(end)
                      .arg(all ? QString() : QStringLiteral(" and State = 1"), newestFirst());
        }
    } else if (end <= kPageRows) {
        sql = QStringLiteral("select %1 from %2 where %3 and (RowCount >= 1 and RowCount <= %4)%5 order by RowCount "
                             "Desc")
                  .arg(cols, t, cc)
                  .arg(end)
                  .arg(all ? QString() : QStringLiteral(" and State = 1"));
    } else {
        sql = all ? QStringLiteral("select %1 from %2 where %3 and (RowCount > %4 and RowCount <= %5) order by RowCount "
                                   "Desc")
                        .arg(cols, t, cc)
                        .arg(end - kPageRows)
                        .arg(end)
                  : QStringLiteral("select %1 from %2 where %3 and (RowCount >= 1 and RowCount <= %4) and State = 1 "
                                   "order by RowCount Desc limit %5")
                        .arg(cols, t, cc)
                        .arg(end)
                        .arg(kPageRows);
    }
    setPage(sql);
}

// Shows a whole day at once; m_pageOffset counts days back here, not pages of kPageRows.
void AlarmLogModel::selectDayPage(const RingState &ring)
{
    const QString cols = shownColumns();
    const QString t = table();
    const QString cc = m_classCondition;
    const QString day = shownDayCondition();
    const bool all = m_displayLeaveAlarm;
    if (ring.lineCount != ring.maxCount || ring.maxCount == 0) {
        setPage(QStringLiteral("select %1 from %2 where %3 and RowCount >= 1%4 and %5 order by %6")
                    .arg(cols, t, cc, all ? QString() : QStringLiteral(" and State = 1"), day, newestFirst()));
        return;
    }
    // The newest lap's slots are lifted above the older lap's so that the
    // slot order follows age.
    const QString tabs(8, QLatin1Char('\t'));
    const QString state = all ? QString() : QStringLiteral(" and  State = 1");
    const QString sql = QStringLiteral("select %8 from ( ") + tabs
        + QStringLiteral("   select RowCount+%2  as RowCount, %1, UtcMs from %3 where %4 and RowCount >= 1  and RowCount <= "
                         "%5 and  %6%7   union")
        + tabs
        + QStringLiteral("   select RowCount, %1, UtcMs from %3 where %4 and RowCount > %5 and %6%7 order by %9)  limit %2");
    // arg() fills the lowest markers first, so the calls must follow the order of the numbers;
    // lineCount replaces both %2, as the lift and as the limit. With 1000 slots and currPos 250,
    // slot 250 becomes 1250 and slot 251 stays, so a higher number means a newer row.
    setPage(sql.arg(cols)
                .arg(ring.lineCount)
                .arg(t, cc)
                .arg(ring.currPos)
                .arg(day, state, QLatin1String(kColumns), newestFirst()));
}

// Folds the log into one row per alarm with the number of its raises. A raise creates the alarm's
// item or counts it up and renews its texts; other states only change the State role, and are
// dropped when no raise was read before them. Raised, gone, raised gives a count of 2 and state 1.
void AlarmLogModel::selectCounts(const RingState &ring)
{
    const QString cols = shownColumns();
    const QString t = table();
    QString sql;
    const bool full = ring.lineCount == ring.maxCount && ring.maxCount > 0;
    if (full)
        sql = m_accordingDay ? QStringLiteral("select %1 from %2 where %3 ").arg(cols, t, shownDayCondition())
                             : QStringLiteral("select %1 from %2 ").arg(cols, t);
    else
        sql = m_accordingDay
            ? QStringLiteral("select %1 from %2 where Rowcount <= %3 and %4 ").arg(cols, t).arg(ring.lineCount).arg(shownDayCondition())
            : QStringLiteral("select %1 from %2 where Rowcount <= %3").arg(cols, t).arg(ring.lineCount);
    QSqlQuery q(database());
    QHash<QString, QStandardItem *> byKey;
    QList<QStandardItem *> items;
    if (q.exec(addGradeGroupCondition(sql))) {
        while (q.next()) {
            const QString key = foldKey(q);
            QStandardItem *item = byKey.value(key);
            const int state = q.value(State).toInt();
            if (state == 1 && !item) {
                item = new QStandardItem;
                for (int p = Text; p <= Category; ++p)
                    item->setData(q.value(p), kFirstFoldRole + p);
                item->setData(1, CountRole);
                byKey.insert(key, item);
                items.append(item);
            } else if (state == 1) {
                for (int p : { int(Text), int(Time), int(Date), int(State), int(GroupId), int(ConnectName), int(Category) })
                    item->setData(q.value(p), kFirstFoldRole + p);
                item->setData(item->data(CountRole).toInt() + 1, CountRole);
            } else if (item) {
                item->setData(q.value(State), kFirstFoldRole + State);
            }
        }
    }
    m_agentModel->clear();
    // The stable sort leaves alarms with equal counts in the order their first raise was read.
    std::stable_sort(items.begin(), items.end(), [](const QStandardItem *a, const QStandardItem *b) {
        return a->data(CountRole).toInt() > b->data(CountRole).toInt();
    });
    for (QStandardItem *item : qAsConst(items))
        m_agentModel->appendRow(item);
}

// Folds the log into one row per raise, with its start and end. The first gone or acknowledged row
// ends an open occurrence; a later row of state 2 or 6 moves the end of the alarm's latest
// occurrence. Raised at 10:00, acknowledged at 10:05 and gone at 10:09 ends first at 10:05, then
// at 10:09 in state 2.
void AlarmLogModel::selectOccurrences(const RingState &ring)
{
    m_agentModel->clear();
    // An empty log must stop here: with a ring size of 0 as well, the test below would take it for
    // full.
    if (ring.lineCount < 1)
        return;
    const QString cols = shownColumns();
    const QString t = table();
    const QString dayPart = m_accordingDay ? QStringLiteral(" and %1").arg(shownDayCondition()) : QString();
    QStringList statements;
    if (ring.lineCount == ring.maxCount) {
        // The older lap is read first, so that a raise comes before its end even when its slot
        // number is the higher one.
        statements << QStringLiteral("select %1 from %2 where Rowcount > %3%4").arg(cols, t).arg(ring.currPos).arg(dayPart)
                   << QStringLiteral("select %1 from %2 where Rowcount <= %3%4").arg(cols, t).arg(ring.currPos).arg(dayPart);
    } else {
        statements << addGradeGroupCondition(
            QStringLiteral("select %1 from %2 where Rowcount <= %3%4").arg(cols, t).arg(ring.lineCount).arg(dayPart));
    }
    QHash<QString, QStandardItem *> open;
    QList<QStandardItem *> all;
    for (const QString &sql : qAsConst(statements)) {
        QSqlQuery q(database());
        if (!q.exec(sql)) {
            logFailure("doSelect", __LINE__, q);
            continue;
        }
        while (q.next()) {
            const QString key = foldKey(q);
            const int state = q.value(State).toInt();
            const QString time = QStringLiteral("%1 %2").arg(q.value(Date).toString(), q.value(Time).toString());
            if (state == 1) {
                // A second raise with no end in between leaves the earlier item in the list
                // without an end time.
                open.remove(key);
                auto *item = new QStandardItem;
                for (int p = Text; p <= GradeId; ++p)
                    item->setData(q.value(p), kFirstFoldRole + p);
                item->setData(1, CountRole);
                item->setData(time, StartRole);
                open.insert(key, item);
                all.append(item);
            } else if ((state == 0 || state == 3) && open.contains(key)) {
                QStandardItem *item = open.take(key);
                for (int p : { int(Time), int(Date), int(State), int(GroupId), int(ConnectName), int(Category) })
                    item->setData(q.value(p), kFirstFoldRole + p);
                item->setData(time, EndRole);
            } else if ((state == 2 || state == 6) && !open.contains(key)) {
                // Searching backwards finds the alarm's latest occurrence. The key is built from
                // the item's stored roles and must match foldKey() exactly.
                for (int i = all.size() - 1; i >= 0; --i) {
                    QStandardItem *item = all.at(i);
                    const QString itemKey = QStringLiteral("%1##%2##%3")
                                                .arg(item->data(kFirstFoldRole + Category).toString(),
                                                     item->data(kFirstFoldRole + Number).toString(),
                                                     item->data(kFirstFoldRole + ConnectName).toString());
                    if (itemKey == key) {
                        item->setData(time, EndRole);
                        item->setData(state, kFirstFoldRole + State);
                        break;
                    }
                }
            }
        }
    }
    for (int i = all.size() - 1; i >= 0; --i)
        m_agentModel->appendRow(all.at(i));
}

// Slots start at 1, so 0 can stand for both no match and a failed statement.
int AlarmLogModel::firstSlot(const QString &sql) const
{
    QSqlQuery q(database());
    if (!q.exec(sql)) {
        logFailure("doSelect_filterAlarmLog", __LINE__, q);
        return 0;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

// Finds the slots at both ends of the time window, then pages back from the last one. An
// unreadable bound or an empty window clears the model yet returns 1, so callers still repaint.
int AlarmLogModel::doSelect_filterAlarmLog()
{
    const RingState ring = ringState();
    const QString t = table();
    const QString cc = m_classCondition;
    const QString state = m_displayLeaveAlarm ? QString() : QStringLiteral("and State = 1");
    // The window bounds reach the statement only as the date and time the
    // model formats itself.
    const QDateTime start = QDateTime::fromString(m_filterStart, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime endAt = QDateTime::fromString(m_filterEnd, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!start.isValid() || !endAt.isValid()) {
        clear();
        return 1;
    }
    const QString sd = start.toString(QStringLiteral("yyyy-MM-dd"));
    const QString st = start.toString(QStringLiteral("hh:mm:ss"));
    const QString ed = endAt.toString(QStringLiteral("yyyy-MM-dd"));
    const QString et = endAt.toString(QStringLiteral("hh:mm:ss"));
    const bool full = ring.lineCount == ring.maxCount && ring.maxCount > 0;
    int first = 0;
    int last = 0;
    // The window is the panel's zone now: keyed rows compare by their
    // instant (a whole second at the end), older rows by their texts.
    const QString fromHere = RecordTime::rangeSql(
        RecordTime::key(start), 0,
        QStringLiteral("(Date = '%1' and Time >= '%2') or (Date > '%1' and Date <= '%3')").arg(sd, st, ed));
    const QString upToHere = RecordTime::rangeSql(
        0, RecordTime::key(endAt) + 999,
        QStringLiteral("(Date = '%2' and Time <= '%3') or (Date >= '%1' and Date < '%2')").arg(sd, ed, et));
    const QString firstSql = QStringLiteral("select RowCount from %1 where %2 and %3 ").arg(t, cc, fromHere);
    const QString lastSql = QStringLiteral("select RowCount from %1 where %2 and %3 ").arg(t, cc, upToHere);
    if (full) {
        // The window's start is sought in the older lap first and its end in the newest lap first.
        // With 1000 slots and currPos 250, a window over the seam may have first 900 and last 60.
        first = firstSlot(firstSql + QStringLiteral("and RowCount > %1 %2 limit 1").arg(ring.currPos).arg(state));
        if (!first)
            first = firstSlot(firstSql + QStringLiteral("and RowCount <= %1 %2 limit 1").arg(ring.currPos).arg(state));
        last = firstSlot(lastSql
                         + QStringLiteral("and RowCount <= %1 %2 order by RowCount Desc limit 1").arg(ring.currPos).arg(state));
        if (!last)
            last = firstSlot(lastSql
                             + QStringLiteral("and RowCount > %1 %2 order by RowCount Desc limit 1").arg(ring.currPos).arg(state));
    } else {
        first = firstSlot(firstSql + QStringLiteral("%1 limit 1").arg(state));
        last = firstSlot(lastSql + QStringLiteral("%1 order by RowCount Desc limit 1").arg(state));
    }
    if (!first || !last) {
        clear();
        return 1;
    }
    int end = last - m_pageOffset * kPageRows;
    if (end < 0)
        end += ring.maxCount;
    const QString cols = shownColumns();
    QString sql;
    // An end below first means the window wraps. With first 900, last 60, 1000 slots and pages of
    // 100, page offset 0 joins slots 900 to 1000 with 1 to 60 and the limit keeps the newest 100;
    // offset 1 has end 960 and takes slots 900 to 960 in the last branch.
    if (full && end < first && end <= kPageRows)
        sql = QStringLiteral("select %1 from %2 where %3 and ((RowCount >= %4 and RowCount <= %5 ) or RowCount <= %6) %7 "
                             "order by %8 limit %9")
                  .arg(cols, t, cc)
                  .arg(first)
                  .arg(ring.lineCount)
                  .arg(end)
                  .arg(state, newestFirst())
                  .arg(kPageRows);
    else if (full && end < first)
        sql = QStringLiteral("select %1 from %2 where %3 and RowCount <= %4 %5 order by RowCount Desc limit %6")
                  .arg(cols, t, cc)
                  .arg(end)
                  .arg(state)
                  .arg(kPageRows);
    else
        sql = QStringLiteral("select %1 from %2 where %3 and (RowCount >= %4 and RowCount <= %5) %6 order by RowCount "
                             "Desc limit %7")
                  .arg(cols, t, cc)
                  .arg(first)
                  .arg(end)
                  .arg(state)
                  .arg(kPageRows);
    setPage(sql);
    return ring.lineCount;
}

bool AlarmLogModel::isAgentMode() const
{
    return !m_filterMode && (m_alarmSortMode == 5 || m_alarmSortMode == 6);
}

// The answer changes with the sort and filter modes, so a caller must ask again after either
// changes.
QAbstractItemModel *AlarmLogModel::activeModel()
{
    return isAgentMode() ? static_cast<QAbstractItemModel *>(m_agentModel) : this;
}

int AlarmLogModel::activeRowCount() const
{
    return isAgentMode() ? m_agentModel->rowCount() : rowCount();
}

// Both branches give the shown form, for ClassId the class name. A folded row has only column 0,
// so there the position becomes a role.
QVariant AlarmLogModel::cellData(int row, int position) const
{
    if (isAgentMode())
        return m_agentModel->data(m_agentModel->index(row, 0), kFirstFoldRole + position);
    return data(index(row, position), Qt::DisplayRole);
}

// Alarms both acknowledged and gone share colour 3, whichever came first. An invalid result tells
// the caller to keep the base value.
QVariant AlarmLogModel::backgroundValue(int classId, int state)
{
    const AlarmClassInfo *c = AlarmManager::alarmClass(classId);
    if (!c)
        return QVariant();
    int colour = -1;
    switch (state) {
    case 1:
        colour = 0;
        break;
    case 0:
        colour = 1;
        break;
    case 3:
        colour = 2;
        break;
    case 2:
    case 6:
        colour = 3;
        break;
    default:
        return QVariant();
    }
    QColor result;
    result.setNamedColor(c->colours[colour]);
    return result;
}

// An invalid result means that the stored value is shown as it is. An unknown class gives -1
// instead, which writeClassToTag() turns into an empty text.
QVariant AlarmLogModel::displayValue(int position, const QVariant &value, int classId, int state)
{
    switch (position) {
    case Text:
        return resolveLogText(value.toString());
    case ClassId: {
        const AlarmClassInfo *c = AlarmManager::alarmClass(classId);
        return c ? QVariant(alarmTranslateText(c->name)) : QVariant(-1);
    }
    case State: {
        const AlarmClassInfo *c = AlarmManager::alarmClass(classId);
        return c ? QVariant(stateLetters(*c, state)) : QVariant();
    }
    case GroupId:
    case GradeId: {
        const auto lookup = position == GroupId ? &AlarmManager::groupName : &AlarmManager::gradeName;
        const AlarmNameRecord *r = lookup(value.toInt());
        // An id without a record falls back to the record looked up under -1. Only the text
        // "<Undefined>" is translated here; other names are shown as written.
        if (!r)
            r = lookup(-1);
        if (!r)
            return QVariant();
        return r->text == QLatin1String("<Undefined>") ? alarmTranslateText(r->text) : r->text;
    }
    default:
        return QVariant();
    }
}

// Only the display and background roles change; Qt::EditRole still gives the stored value. Class
// and state are read through the base class, because this override would return names in place of
// ids.
QVariant AlarmLogModel::data(const QModelIndex &index, int role) const
{
    const QVariant base = QSqlQueryModel::data(index, role);
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::BackgroundRole))
        return base;
    const int classId = QSqlQueryModel::data(this->index(index.row(), ClassId)).toInt();
    const int state = QSqlQueryModel::data(this->index(index.row(), State)).toInt();
    if (role == Qt::BackgroundRole) {
        const QVariant colour = backgroundValue(classId, state);
        return colour.isValid() ? colour : base;
    }
    const QVariant shown = displayValue(index.column(), base, classId, state);
    return shown.isValid() ? shown : base;
}

// A stored text may carry its parts behind marks: an empty part 0, the kind, a finished text, the
// raw text, the alarm number and, by kind, more. Kind 1 needs five parts, kind 2 six and kind 3
// seven; with another count, or without the mark in front, the text is returned whole.
QString AlarmLogModel::resolveLogText(const QString &stored)
{
    static const QString mark = QStringLiteral("A@POUND");
    if (!stored.startsWith(mark))
        return stored;
    const QStringList parts = stored.split(mark);
    const int kind = parts.value(1).toInt();
    const int needed = kind == 1 ? 5 : kind == 2 ? 6 : kind == 3 ? 7 : -1;
    if (parts.size() != needed)
        return stored;
    const QString raw = parts.at(3);
    const int number = parts.at(4).toInt();
    if (kind == 3 && parts.at(6) != QLatin1String("0"))
        return parts.at(2);
    const bool system = kind == 1 ? raw.contains(QLatin1String("__#ARG#__")) : parts.at(5).toInt() == 3;
    const QString fresh = system ? composeSystemAlarmText(raw, number) : alarmTranslateText(raw);
    // A fresh text that still holds a tag reference would show the bare placeholder, so the
    // finished text stands in for it.
    return hasTagReference(fresh) ? parts.at(2) : fresh;
}

// The bound is the shown day's first instant for "<" and its last for ">", so the day's own rows
// do not count. Rows without a key compare by their Date text, whose year-month-day form sorts
// like the dates. A failure counts as 0, and the button for that direction goes off.
int AlarmLogModel::countDays(const char *comparison) const
{
    const QDate day = UtilsHelper::getCurrentDate().addDays(-m_pageOffset);
    const bool before = qstrcmp(comparison, "<") == 0;
    const qint64 bound = before ? RecordTime::key(QDateTime(day, QTime(0, 0)))
                                : RecordTime::key(QDateTime(day.addDays(1), QTime(0, 0))) - 1;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("select count(*) from %1 where (%2 is not null and %2 %3 %4) or (%2 is null and Date %3 '%5');")
                    .arg(table(), RecordTime::column(), QLatin1String(comparison), QString::number(bound), shownDay()))
        || !q.next())
        return 0;
    return q.value(0).toInt();
}

// Without a reset it selects only at page offset 0 and otherwise returns false, so live alarms do
// not shift an older page being read. In day mode the buttons depend on rows before and after the
// day; otherwise a full page suggests that more follow.
bool AlarmLogModel::slot_updateModel(bool isResetPage, bool mustUpdat)
{
    if (!m_view || !m_viewShown)
        return false;
    if (isResetPage)
        m_pageOffset = 0;
    else if (m_pageOffset != 0)
        return false;
    // Taken before the select, because a model that has just become empty needs a repaint too.
    const int before = activeRowCount();
    const int selected = doSelect();
    if (mustUpdat || selected != 0 || before != 0)
        emit enableUpdate();
    if (!m_accordingDay || m_filterMode) {
        emit enabledPreviousButton(false);
        emit enabledNextButton(activeRowCount() == kPageRows);
    } else {
        emit enabledPreviousButton(countDays("<") > 0);
        emit enabledNextButton(countDays(">") > 0);
    }
    return true;
}

// Next moves to older rows here; in the day slots below, previous does.
void AlarmLogModel::slot_viewNext()
{
    ++m_pageOffset;
    doSelect();
    emit enabledPreviousButton(true);
    emit enabledNextButton(activeRowCount() >= kPageRows);
}

void AlarmLogModel::slot_viewPrevios()
{
    if (m_pageOffset < 1)
        return;
    --m_pageOffset;
    doSelect();
    if (m_pageOffset == 0)
        emit enabledPreviousButton(false);
    emit enabledNextButton(true);
}

void AlarmLogModel::slot_updateModelAccordingDay(bool isResetPage, bool mustUpdat)
{
    if (m_view && !m_viewShown)
        return;
    // A true result means page offset 0, the current day, so next goes off.
    if (slot_updateModel(isResetPage, mustUpdat))
        emit enabledNextButton(false);
}

// Steps back one calendar day, which may be a day without rows.
void AlarmLogModel::slot_viewPreviosAccordingDay()
{
    ++m_pageOffset;
    if (countDays("<") == 0) {
        emit enabledPreviousButton(false);
        emit enabledNextButton(true);
    }
    emit enabledNextButton(true);
    const int before = activeRowCount();
    if (doSelect() != 0 || before != 0)
        emit enableUpdate();
}

void AlarmLogModel::slot_viewNextAccordingDay()
{
    // Checked with the old offset, before the step: when no row is later than the shown day, the
    // page stays.
    if (countDays(">") == 0)
        return;
    --m_pageOffset;
    if (m_pageOffset < 1)
        emit enabledNextButton(false);
    emit enabledPreviousButton(true);
    const int before = activeRowCount();
    if (doSelect() != 0 || before != 0)
        emit enableUpdate();
}

// The flag is set first, because doSelect() and isAgentMode() read it. Both paths ask for a reset
// to page 0, as an offset may count days in one mode and pages in the other.
void AlarmLogModel::setFilterMode(bool on)
{
    m_filterMode = on;
    if (m_accordingDay && !on) {
        emit enabledPreviousButton(true);
        slot_updateModelAccordingDay(true, false);
    } else {
        slot_updateModel(true, false);
    }
}

// Selects at the current page offset, whether or not the view is shown.
void AlarmLogModel::setGradeFilter(const QVariant &value)
{
    m_gradeFilter = filterValue(value);
    if (doSelect() != 0)
        emit enableUpdate();
}

void AlarmLogModel::setGroupFilter(const QVariant &value)
{
    m_groupFilter = filterValue(value);
    if (doSelect() != 0)
        emit enableUpdate();
}

// A notice for another log's id is ignored. Both models are emptied here as well, so the old rows
// leave the view.
void AlarmLogModel::clearAlarmDataBase(int ret)
{
    if (ret != m_alarmLogId)
        return;
    // The rows go on the logging thread's own connection, with the ring
    // state, as one job: a reader connection never deletes.
    if (HMIService *hmi = HMIService::getHMIService())
        hmi->clearAlarmLogRows(m_alarmLogId);
    m_agentModel->clear();
    clear();
}

void AlarmLogModel::writeToTag(int tagId, const QVariant &value) const
{
    // A tag id of -1 stands for no tag, so the callers need not check for it.
    if (tagId == -1)
        return;
    if (HMIService *hmi = HMIService::getHMIService())
        hmi->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

// Writes the number of filled slots in the whole log, not of the rows the current page or filter
// shows.
void AlarmLogModel::setTotalNumTagValue(int tagId)
{
    writeToTag(tagId, ringState().lineCount);
}

// Built from the shown cells, so the tag gets the time in the panel's zone.
void AlarmLogModel::writeDateTimeToTag(int tagId, int row)
{
    if (row < 0 || row >= activeRowCount())
        return;
    writeToTag(tagId, QDateTime::fromString(cellData(row, Date).toString() + QLatin1Char(' ')
                                                + cellData(row, Time).toString(),
                                            QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void AlarmLogModel::writeClassToTag(int tagId, int row)
{
    if (row < 0 || row >= activeRowCount())
        return;
    const QString name = cellData(row, ClassId).toString();
    writeToTag(tagId, name == QLatin1String("-1") ? QString() : name);
}

void AlarmLogModel::writeTextToTag(int tagId, int row)
{
    if (row >= 0 && row < activeRowCount())
        writeToTag(tagId, cellData(row, Text).toString());
}

// Discrete alarms are set apart by adding 20000: discrete alarm 17 is written as 20017, analog or
// system alarm 17 as 17. An unknown category or a negative result writes 0.
void AlarmLogModel::writeNumberToTag(int tagId, int row)
{
    if (row < 0 || row >= activeRowCount())
        return;
    const int category = cellData(row, Category).toInt();
    int number = cellData(row, Number).toInt();
    number = category == 2 ? number + 20000 : (category == 1 || category == 3) ? number : 0;
    writeToTag(tagId, number < 0 ? 0 : number);
}

// Only analog and discrete alarms have an info text; a system alarm, an alarm not found or a row
// out of range gives an empty string.
QString AlarmLogModel::infoText(int row) const
{
    HMIService *hmi = HMIService::getHMIService();
    if (!hmi || row < 0 || row >= activeRowCount())
        return QString();
    const int category = cellData(row, Category).toInt();
    const int number = cellData(row, Number).toInt();
    if (category == 1) {
        const AnalogAlarm *a = hmi->analogAlarmInfo(number);
        return a ? a->infoText() : QString();
    }
    if (category == 2) {
        const DiscreteAlarm *d = hmi->discreteAlarmInfo(number);
        return d ? d->infoText() : QString();
    }
    return QString();
}

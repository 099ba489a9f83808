// The system-alarm rows of the live alarm model: which models show which
// system alarms, the pairing of connection failure and recovery, automatic
// clearing, the timed removals and the end of system events.
#include "AlarmModel.h"

#include "AlarmClassInfo.h"
#include "AlarmManager.h"
#include "HMIMetaInfo.h"
#include "SystemAlarmLifetime.h"
#include "SystemAlarmText.h"
#include "UtilsHelper.h"

#include <QDateTime>

#include <limits>

namespace {

// Turns an arriving system alarm into a new or refreshed row and takes rows away again through
// paired alarms, timers or dismissal. applySystemAlarm filters by class, mode and model kind,
// writes the row, and then hands over to slot_autoClearDismissedSysAlarms, which may remove the
// very row just written. m_dismissedKeys records which alarms of a raise and end pair have been
// handled, so it has to change together with the rows. Rows are found by scanning their cells, so
// a row number holds only until the next insert, move, trim or removal.
constexpr int kFailureId = 100003;
constexpr int kRecoveryId = 100004;
constexpr int kMaxOccurrences = 65535;
// Serves as both the displayed state and the flag that ackDismissedRow tests, so markDismissed and
// that test must use the same text.
const char kDismissed[] = "CD";

bool isConnectionState(int id)
{
    return id == kFailureId || id == kRecoveryId;
}

} // namespace

// With a separate window, id 100003 is refused by kind 0 and taken by kind 1; without one it is
// the other way round. Other kinds take it in both cases.
bool AlarmModel::showsSystemAlarm(int id) const
{
    if (!m_alarmClasses.contains(QStringLiteral("3")) || m_alarmMode == 1)
        return false;
    const bool separate = HMIMetaInfo::separateSystemAlarmWindow();
    switch (m_modelKind) {
    case 0:
        return !separate || !isConnectionState(id);
    case 1:
        return separate && isConnectionState(id);
    default:
        return true;
    }
}

// The content's head enters the key only when there is no connection name. "PLC1" with id 100003
// gives "PLC1@@@@@@100003", whatever the error content, while an empty name with content "A##B"
// and id 7 gives "@@@A@@@7".
QString AlarmModel::systemAlarmKey(const QString &connectName, const QString &content, int id)
{
    const QString head = connectName.isEmpty() ? content.section(QStringLiteral("##"), 0, 0) : QString();
    return connectName + QStringLiteral("@@@") + head + QStringLiteral("@@@") + QString::number(id);
}

int AlarmModel::rowOfSystemKey(const QString &key, int id) const
{
    const QStringList parts = key.split(QStringLiteral("@@@"));
    for (int r = 0; r < rowCount(); ++r) {
        if (hasSystemKey(r, parts, id))
            return r;
    }
    return -1;
}

// `parts`: the key split at "@@@"; fewer than three parts match no row.
bool AlarmModel::hasSystemKey(int row, const QStringList &parts, int id) const
{
    if (parts.size() < 3 || cellText(row, NumberColumn) != QString::number(id)
        || cellText(row, PlcColumn) != parts.at(0))
        return false;
    // With a connection name, number and name are enough, so rows with different contents match
    // the same key. Without one, the content up to the first "##" has to match as well.
    return !parts.at(0).isEmpty() || roleText(row, ValuesRole).section(QStringLiteral("##"), 0, 0) == parts.at(1);
}

// Stricter than rowOfSystemKey: the whole content must match, so the same condition with another
// error code gets a row of its own.
int AlarmModel::rowOfSystemContent(int id, const QString &content) const
{
    const QString number = QString::number(id);
    for (int r = 0; r < rowCount(); ++r) {
        if (cellText(r, NumberColumn) == number && roleText(r, ValuesRole) == content)
            return r;
    }
    return -1;
}

// The count belongs to the content alone, so alarms with different ids but equal content share it.
// It stops at 65535 instead of growing further.
void AlarmModel::countSystemOccurrence(int row, const QString &content)
{
    int &count = m_systemCounts[content];
    count = qMin(count + 1, kMaxOccurrences);
    setCell(row, TotalColumn, QString::number(count));
}

void AlarmModel::applySystemAlarm(int id, const QString &connectName, const QString &content)
{
    if (!showsSystemAlarm(id))
        return;
    // The lookup comes before any insert, which could shift the row. Kind 1 skips it, so a
    // repeated connection alarm takes the new-row branch and the pairing there runs on each
    // arrival.
    const int row = m_modelKind == 1 ? -1 : rowOfSystemContent(id, content);
    const AlarmClassInfo *system = AlarmManager::alarmClass(AlarmClassInfo::kSystemClassId);
    if (!system)
        return;
    // The clock is read once so that the date, time and stamp cells agree.
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    const QString date = now.date().toString(Qt::ISODate);
    const QString time = now.time().toString(Qt::TextDate);
    const QString stamp = QStringLiteral("%1 %2").arg(date, time);
    const QString text = composeSystemAlarmText(content, id);
    // Writes only the cells that are the same for new and repeated alarms. Start, end and count
    // are left to the branches, which is how a refreshed row keeps its first start time.
    auto fillRow = [&](int r) {
        setCell(r, TextColumn, text);
        setRole(r, KindRole, QStringLiteral("9"));
        setRole(r, ValuesRole, content);
        setRole(r, StateCodeRole, QStringLiteral("0"));
        setCell(r, NameColumn, QStringLiteral("3"));
        setCell(r, NumberColumn, QString::number(id));
        setCell(r, TimeColumn, time);
        setCell(r, DateColumn, date);
        setCell(r, StateColumn, system->raisedText);
        setCell(r, GroupColumn, QStringLiteral("-1"));
        setCell(r, PlcColumn, connectName);
        setCell(r, GradeColumn, QStringLiteral("-1"));
    };
    // An event list adds a row for each arrival. A repeat copies the start from the row found
    // earlier and sets its own time as the end; a first arrival has no end.
    if (m_alarmMode == 4) {
        const QString start = row >= 0 ? cellText(row, StartColumn) : stamp;
        const int pos = insertPosition();
        insertEmptyRow(pos);
        fillRow(pos);
        setRole(pos, IdRole, -1);
        setCell(pos, StartColumn, start);
        if (row >= 0)
            setCell(pos, EndColumn, stamp);
        trim();
    } else if (row < 0) {
        const int pos = insertPosition();
        insertEmptyRow(pos);
        fillRow(pos);
        setRole(pos, IdRole, -1);
        setCell(pos, StartColumn, stamp);
        countSystemOccurrence(pos, content);
        m_systemAlarmIds.append(id);
        // Count and deadline are written while pos is still valid; trim may remove rows
        // afterwards.
        noteSystemEvent(pos, id);
        trim();
        if (m_modelKind == 1 && HMIMetaInfo::separateSystemAlarmWindow()) {
            // The opposite state of the same connection gives way to the new one. The contains
            // test also keeps an empty name out of removeRowsOf, where it would match every text.
            if (m_connectionStates.contains(connectName) && isConnectionState(id)) {
                const int other = id == kFailureId ? kRecoveryId : kFailureId;
                // Removing by key and value drops all equal pairs. If "PLC1" failed twice, the
                // table holds 100003 twice, and one recovery clears both before 100004 is
                // inserted.
                m_connectionStates.remove(connectName, other);
                removeRowsOf(connectName, other);
            }
            if (!connectName.isEmpty() && isConnectionState(id))
                m_connectionStates.insert(connectName, id);
            // One connection still in failure stops the countdown for the whole window. An empty
            // table counts as recovered.
            bool allRecovered = true;
            for (int state : qAsConst(m_connectionStates))
                allRecovered = allRecovered && state == kRecoveryId;
            if (allRecovered)
                m_commDeleteTimer.start(HMIMetaInfo::sysAlarmKeepTime());
            else
                m_commDeleteTimer.stop();
        }
        // Starting a running timer restarts it, so each new row gives the earlier ones the full
        // keep time again. A repeat that only refreshes its row does not.
        if (!HMIMetaInfo::sysAlarmWinBeClosedManually())
            m_systemDeleteTimer.start(HMIMetaInfo::sysAlarmKeepTime());
    } else if (m_alarmMode == 0 || m_alarmMode == 2 || m_alarmMode == 3) {
        // Here the end column holds the time of the latest arrival. Modes other than 0, 2 and 3
        // leave an existing row as it is.
        fillRow(row);
        setCell(row, EndColumn, stamp);
        countSystemOccurrence(row, content);
        // Must precede the move below, after which row may point at a different alarm.
        noteSystemEvent(row, id);
        if (m_alarmSortMode == 2 || m_alarmSortMode == 4)
            moveToTop(row);
        else if (m_alarmSortMode == 3)
            sink(row);
    }
    slot_autoClearDismissedSysAlarms(connectName, content, id, false);
    afterChange();
}

void AlarmModel::removeRowsOf(const QString &connectName, int id)
{
    const QString number = QString::number(id);
    // Runs from the bottom so that a removal does not shift rows still to be visited.
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (cellText(r, NumberColumn) == number && cellText(r, TextColumn).contains(connectName))
            removeRow(r);
    }
}

void AlarmModel::slot_autoClearDismissedSysAlarms(const QString &connectName, const QString &content, int id)
{
    slot_autoClearDismissedSysAlarms(connectName, content, id, false);
}

// Lets the two alarms of a pair cancel each other. Say m_clearPairs maps 10 to 11: alarm 10 stores
// its key; when 11 arrives, the rows and key of 10 go, then those of 11 too unless isCycleClear is
// set. Where ended conditions are marked instead, the rows of 10 stay and change state.
void AlarmModel::slot_autoClearDismissedSysAlarms(const QString &connectName, const QString &content, int id,
                                                   bool isCycleClear)
{
    if (!HMIMetaInfo::autoClearSysAlarm() || !m_alarmClasses.contains(QStringLiteral("3"))
        || !(m_alarmMode == 0 || m_alarmMode == 2 || m_alarmMode == 3))
        return;
    // The map runs from the raising id to the ending id. An id that is both is treated as raising.
    const bool isRaise = m_clearPairs.contains(id);
    // Several conditions may end with the same alarm (a connection failed or set off line).
    const QList<int> raiseIds = m_clearPairs.keys(id);
    const bool isClear = !raiseIds.isEmpty();
    if (!isRaise && !isClear)
        return;
    const QString key = systemAlarmKey(connectName, content, id);
    // A repeat of the alarm handled last stops here. The opposite alarm drops this key again,
    // which lets the next one through.
    if (m_dismissedKeys.contains(key))
        return;
    m_dismissedKeys.insert(key);
    if (marksDismissedSystemAlarms()) {
        const AlarmClassInfo *system = AlarmManager::alarmClass(AlarmClassInfo::kSystemClassId);
        if (isRaise) {
            // Forgetting the end's key allows the next end to be handled. Only the row with this
            // exact content returns to the raised state; other rows of the key keep theirs.
            m_dismissedKeys.remove(systemAlarmKey(connectName, content, m_clearPairs.value(id)));
            const int row = rowOfSystemContent(id, content);
            if (row >= 0) {
                setCell(row, StateColumn, system ? system->raisedText : QString());
                setRole(row, StateCodeRole, QStringLiteral("0"));
            }
        } else {
            for (int raiseId : raiseIds) {
                const QString raiseKey = systemAlarmKey(connectName, content, raiseId);
                // Without this the next raise would be taken for a repeat and its row would not be
                // set back to raised.
                m_dismissedKeys.remove(raiseKey);
                markDismissed(raiseKey, raiseId);
            }
        }
        return;
    }
    if (isRaise) {
        removeSystemRowByKey(connectName, content, m_clearPairs.value(id));
    } else {
        for (int raiseId : raiseIds)
            removeSystemRowByKey(connectName, content, raiseId);
        // The key of the ending alarm was stored above, so this call finds it and removes both the
        // alarm's own row and the key.
        if (!isCycleClear)
            removeSystemRowByKey(connectName, content, id);
    }
}

// Every row of the key (one per error code the condition came with) waits
// for its acknowledgement.
void AlarmModel::markDismissed(const QString &key, int id)
{
    const QStringList parts = key.split(QStringLiteral("@@@"));
    for (int r = 0; r < rowCount(); ++r) {
        if (!hasSystemKey(r, parts, id))
            continue;
        setCell(r, StateColumn, QString::fromLatin1(kDismissed));
        setRole(r, StateCodeRole, QStringLiteral("1"));
    }
}

// A condition that ended is kept for acknowledgement ("CD") only where the
// system class is one that is acknowledged: the live models show
// acknowledgement states for such classes alone, so elsewhere its end
// removes it, as the end of any other alarm of such a class does.
bool AlarmModel::marksDismissedSystemAlarms() const
{
    const AlarmClassInfo *system = AlarmManager::alarmClass(AlarmClassInfo::kSystemClassId);
    return m_modelKind == 2 && (m_alarmMode == 0 || m_alarmMode == 3) && system && system->beepUntilAcknowledged;
}

// The general lists (kind 0) and the connection window (kind 1) have timed
// removals of their own, and an event list keeps every row.
bool AlarmModel::expiresSystemEvents() const
{
    return m_modelKind == 2 && m_alarmMode != 4;
}

// An event stays for the keep time after its last arrival; a standing
// condition waits for the alarm that reports its end.
void AlarmModel::noteSystemEvent(int row, int id)
{
    if (!expiresSystemEvents() || SystemAlarmLifetime::isStanding(id))
        return;
    // A repeated arrival overwrites the deadline and so extends the stay. A negative keep time
    // counts as zero. At clock 10000 with a keep time of 5000 the deadline is 15000.
    setRole(row, ExpiryRole, m_clock.elapsed() + qMax(0, HMIMetaInfo::sysAlarmKeepTime()));
    armEventExpiry();
}

// One timer serves all rows and is set to the earliest deadline. With deadlines 12000 and 15000 at
// clock 10000 it runs for 2000 ms. Call this whenever a deadline is written or expired rows are
// removed.
void AlarmModel::armEventExpiry()
{
    qint64 next = -1;
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant deadline = item(r, TextColumn) ? item(r, TextColumn)->data(ExpiryRole) : QVariant();
        if (deadline.isValid() && (next < 0 || deadline.toLongLong() < next))
            next = deadline.toLongLong();
    }
    if (next < 0) {
        m_eventExpiryTimer.stop();
        return;
    }
    // An overdue deadline gives 0, so the timer fires at the next turn of the event loop; the
    // upper bound keeps the value within int.
    m_eventExpiryTimer.start(int(qBound<qint64>(0, next - m_clock.elapsed(), std::numeric_limits<int>::max())));
}

void AlarmModel::slot_expireSystemEvents()
{
    const qint64 now = m_clock.elapsed();
    bool removed = false;
    for (int r = rowCount() - 1; r >= 0; --r) {
        // Rows without a deadline, such as standing conditions, give an invalid value and are
        // skipped.
        const QVariant deadline = item(r, TextColumn) ? item(r, TextColumn)->data(ExpiryRole) : QVariant();
        if (deadline.isValid() && deadline.toLongLong() <= now) {
            removeRow(r);
            removed = true;
        }
    }
    // Rows with later deadlines still need the timer, so it is set again even if nothing was
    // removed.
    armEventExpiry();
    if (removed)
        afterChange();
}

// Does nothing unless the key is stored, so an alarm that never passed through
// slot_autoClearDismissedSysAlarms keeps its rows. The key goes last, once no row matches it.
void AlarmModel::removeSystemRowByKey(const QString &connectName, const QString &content, int id)
{
    const QString key = systemAlarmKey(connectName, content, id);
    if (!HMIMetaInfo::autoClearSysAlarm() || !m_dismissedKeys.contains(key))
        return;
    // Every row of the key: a connection that failed with several error codes
    // has a row for each, and its return ends them all.
    for (int row = rowOfSystemKey(key, id); row >= 0; row = rowOfSystemKey(key, id)) {
        if (m_modelKind == 0)
            m_systemAlarmIds.removeOne(id);
        // The connection name is read from the row, so this has to happen before the row is
        // removed.
        if (m_modelKind == 1 && isConnectionState(id))
            m_connectionStates.remove(cellText(row, PlcColumn), id);
        removeRow(row);
    }
    m_dismissedKeys.remove(key);
}

// Returns true only when the signal was emitted. The row is not changed here; ordinary alarms and
// conditions that have not ended give false.
bool AlarmModel::ackDismissedRow(int row)
{
    if (!HMIMetaInfo::autoClearSysAlarm() || roleText(row, KindRole) != QLatin1String("9")
        || cellText(row, StateColumn) != QLatin1String(kDismissed))
        return false;
    const QString content = roleText(row, ValuesRole);
    const int id = cellText(row, NumberColumn).toInt();
    if (content.isEmpty() || id < 0)
        return false;
    emit ackDismissedSysAlarm(cellText(row, PlcColumn), content, id);
    return true;
}

// Accepts only ids that raise a condition, that is, keys of m_clearPairs. It drops the stored key
// of the matching end, so a later end of the same condition is handled again, and removes the
// first row of the key.
void AlarmModel::dismissSystemAlarm(const QString &connectName, const QString &content, int id)
{
    if (!HMIMetaInfo::autoClearSysAlarm() || content.isEmpty() || id < 0 || !m_clearPairs.contains(id)
        || m_alarmMode == 4 || m_alarmMode == 5)
        return;
    m_dismissedKeys.remove(systemAlarmKey(connectName, content, m_clearPairs.value(id)));
    const int row = rowOfSystemKey(systemAlarmKey(connectName, content, id), id);
    if (row >= 0)
        removeRow(row);
    afterChange();
}

void AlarmModel::clearConnectionFailures(int, const QString &connectName)
{
    if (m_modelKind != 1)
        return;
    // Recovery entries stay in the table. The timer starts below only if no connection has any
    // state left.
    if (m_connectionStates.contains(connectName)) {
        removeRowsOf(connectName, kFailureId);
        m_connectionStates.remove(connectName, kFailureId);
    }
    if (m_connectionStates.isEmpty())
        m_commDeleteTimer.start(HMIMetaInfo::sysAlarmKeepTime());
}

void AlarmModel::slot_deleteSysAlarm()
{
    if (m_modelKind != 0 || m_systemAlarmIds.isEmpty())
        return;
    // Every id leaves the list, found or not: a row gone by the trim or another
    // removal must not keep the loop going.
    while (!m_systemAlarmIds.isEmpty()) {
        const QString number = QString::number(m_systemAlarmIds.takeFirst());
        for (int r = 0; r < rowCount(); ++r) {
            // The kind is checked too because an ordinary alarm may carry the same number. The
            // list gets one id per inserted row, so each id removes at most one row.
            if (cellText(r, NumberColumn) == number && roleText(r, KindRole) == QLatin1String("9")) {
                removeRow(r);
                break;
            }
        }
    }
    afterChange();
}

void AlarmModel::slot_deleteCommunicationAlarm()
{
    if (m_modelKind != 1)
        return;
    clearRows();
    afterChange();
}

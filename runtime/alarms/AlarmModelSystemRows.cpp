// The system-alarm rows of the live alarm model: which models show which
// system alarms, the pairing of connection failure and recovery, automatic
// clearing and the timed removal.
#include "AlarmModel.h"

#include "AlarmClassInfo.h"
#include "AlarmManager.h"
#include "HMIMetaInfo.h"
#include "SystemAlarmText.h"
#include "UtilsHelper.h"

#include <QDateTime>

namespace {

constexpr int kFailureId = 100003;
constexpr int kRecoveryId = 100004;
constexpr int kMaxOccurrences = 65535;
const char kDismissed[] = "CD";

bool isConnectionState(int id)
{
    return id == kFailureId || id == kRecoveryId;
}

} // namespace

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

QString AlarmModel::systemAlarmKey(const QString &connectName, const QString &content, int id)
{
    const QString head = connectName.isEmpty() ? content.section(QStringLiteral("##"), 0, 0) : QString();
    return connectName + QStringLiteral("@@@") + head + QStringLiteral("@@@") + QString::number(id);
}

int AlarmModel::rowOfSystemKey(const QString &key, int id) const
{
    const QStringList parts = key.split(QStringLiteral("@@@"));
    if (parts.size() < 3)
        return -1;
    const QString number = QString::number(id);
    for (int r = 0; r < rowCount(); ++r) {
        if (cellText(r, NumberColumn) != number || cellText(r, PlcColumn) != parts.at(0))
            continue;
        if (parts.at(0).isEmpty() && roleText(r, ValuesRole).section(QStringLiteral("##"), 0, 0) != parts.at(1))
            continue;
        return r;
    }
    return -1;
}

int AlarmModel::rowOfSystemContent(int id, const QString &content) const
{
    const QString number = QString::number(id);
    for (int r = 0; r < rowCount(); ++r) {
        if (cellText(r, NumberColumn) == number && roleText(r, ValuesRole) == content)
            return r;
    }
    return -1;
}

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
    const int row = m_modelKind == 1 ? -1 : rowOfSystemContent(id, content);
    const AlarmClassInfo *system = AlarmManager::alarmClass(AlarmClassInfo::kSystemClassId);
    if (!system)
        return;
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    const QString date = now.date().toString(Qt::ISODate);
    const QString time = now.time().toString(Qt::TextDate);
    const QString stamp = QStringLiteral("%1 %2").arg(date, time);
    const QString text = composeSystemAlarmText(content, id);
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
        trim();
        if (m_modelKind == 1 && HMIMetaInfo::separateSystemAlarmWindow()) {
            if (m_connectionStates.contains(connectName) && isConnectionState(id)) {
                const int other = id == kFailureId ? kRecoveryId : kFailureId;
                m_connectionStates.remove(connectName, other);
                removeRowsOf(connectName, other);
            }
            if (!connectName.isEmpty() && isConnectionState(id))
                m_connectionStates.insert(connectName, id);
            bool allRecovered = true;
            for (int state : qAsConst(m_connectionStates))
                allRecovered = allRecovered && state == kRecoveryId;
            if (allRecovered)
                m_commDeleteTimer.start(HMIMetaInfo::sysAlarmKeepTime());
            else
                m_commDeleteTimer.stop();
        }
        if (!HMIMetaInfo::sysAlarmWinBeClosedManually())
            m_systemDeleteTimer.start(HMIMetaInfo::sysAlarmKeepTime());
    } else if (m_alarmMode == 0 || m_alarmMode == 2 || m_alarmMode == 3) {
        fillRow(row);
        setCell(row, EndColumn, stamp);
        countSystemOccurrence(row, content);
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
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (cellText(r, NumberColumn) == number && cellText(r, TextColumn).contains(connectName))
            removeRow(r);
    }
}

void AlarmModel::slot_autoClearDismissedSysAlarms(const QString &connectName, const QString &content, int id)
{
    slot_autoClearDismissedSysAlarms(connectName, content, id, false);
}

void AlarmModel::slot_autoClearDismissedSysAlarms(const QString &connectName, const QString &content, int id,
                                                   bool isCycleClear)
{
    if (!HMIMetaInfo::autoClearSysAlarm() || !m_alarmClasses.contains(QStringLiteral("3"))
        || !(m_alarmMode == 0 || m_alarmMode == 2 || m_alarmMode == 3))
        return;
    const bool isRaise = m_clearPairs.contains(id);
    const int raiseId = m_clearPairs.key(id, -1);
    const bool isClear = raiseId >= 0;
    if (!isRaise && !isClear)
        return;
    const QString key = systemAlarmKey(connectName, content, id);
    if (m_dismissedKeys.contains(key))
        return;
    m_dismissedKeys.insert(key);
    const AlarmClassInfo *system = AlarmManager::alarmClass(AlarmClassInfo::kSystemClassId);
    if (m_modelKind == 2 && (m_alarmMode == 0 || m_alarmMode == 3)) {
        if (isRaise) {
            m_dismissedKeys.remove(systemAlarmKey(connectName, content, m_clearPairs.value(id)));
            const int row = rowOfSystemContent(id, content);
            if (row >= 0) {
                setCell(row, StateColumn, system ? system->raisedText : QString());
                setRole(row, StateCodeRole, QStringLiteral("0"));
            }
        } else {
            const QString raiseKey = systemAlarmKey(connectName, content, raiseId);
            m_dismissedKeys.remove(raiseKey);
            const int row = rowOfSystemKey(raiseKey, raiseId);
            if (row >= 0) {
                setCell(row, StateColumn, QString::fromLatin1(kDismissed));
                setRole(row, StateCodeRole, QStringLiteral("1"));
            }
        }
        return;
    }
    if (isRaise) {
        removeSystemRowByKey(connectName, content, m_clearPairs.value(id));
    } else {
        removeSystemRowByKey(connectName, content, raiseId);
        if (!isCycleClear)
            removeSystemRowByKey(connectName, content, id);
    }
}

void AlarmModel::removeSystemRowByKey(const QString &connectName, const QString &content, int id)
{
    const QString key = systemAlarmKey(connectName, content, id);
    if (!HMIMetaInfo::autoClearSysAlarm() || !m_dismissedKeys.contains(key))
        return;
    const int row = rowOfSystemKey(key, id);
    if (row >= 0) {
        if (m_modelKind == 0)
            m_systemAlarmIds.removeOne(id);
        if (m_modelKind == 1 && isConnectionState(id))
            m_connectionStates.remove(cellText(row, PlcColumn), id);
        removeRow(row);
    }
    m_dismissedKeys.remove(key);
}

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

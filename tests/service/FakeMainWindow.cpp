/*
 * Records what the service reports, for tests to query afterwards. The slots append to lists in
 * order of arrival, the lookups read the value list from its end, and clear() empties all the
 * lists so that a test can wait for fresh reports.
 */
#include "FakeMainWindow.h"

FakeMainWindow::ValueReport FakeMainWindow::last(int tagId) const
{
    for (int i = values.size() - 1; i >= 0; --i) {
        if (values.at(i).tagId == tagId)
            return values.at(i);
    }
    return ValueReport{ -1, -1, QVariant() };
}

bool FakeMainWindow::hasValue(int tagId, const QVariant &value) const
{
    const ValueReport report = last(tagId);
    // The id check rejects the -1 placeholder that last() returns for a tag without reports.
    // Values are compared as text, so a number 5 equals the string "5".
    return report.tagId == tagId && report.value.toString() == value.toString();
}

bool FakeMainWindow::hasReport(int tagId, int state, const QVariant &value) const
{
    const ValueReport report = last(tagId);
    return report.tagId == tagId && report.state == state && report.value.toString() == value.toString();
}

void FakeMainWindow::clear()
{
    values.clear();
    alarms.clear();
    systemAlarms.clear();
    systemAlarmTexts.clear();
}

void FakeMainWindow::slot_tagValueChanged(int tagId, int state, const QVariant value, const QByteArray)
{
    values.append(ValueReport{ tagId, state, value });
}

void FakeMainWindow::slot_arrayTagValueChanged(int, const QVariant, bool)
{
}

void FakeMainWindow::slot_alarmStateChanged(int id, int state)
{
    alarms.append(qMakePair(id, state));
}

void FakeMainWindow::slot_systemAlarmActivated(int id, const QString &connectName, const QString &content)
{
    systemAlarms.append(id);
    systemAlarmTexts.append(connectName + QLatin1Char('|') + content);
}

void FakeMainWindow::slot_tagErrorType(int, int)
{
}

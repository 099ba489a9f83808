/*
 * Passes events about tags, alarms, logs and scheduled jobs on to the objects that react to them.
 * The slots keep no data of their own: they look up a relay by id, or ask the service which
 * managers use a tag, and forward the event. Where a relay or manager is absent, that delivery is
 * skipped. Tag changes arrive by two slots with different receivers, so a new receiver has to be
 * attached to the one that carries the changes it needs.
 */
#include "MainWindow.h"

#include "AlarmLogObj.h"
#include "AlarmManager.h"
#include "AnalogObj.h"
#include "DataLogObj.h"
#include "DataView.h"
#include "DiscreteObj.h"
#include "HMIService.h"
#include "JobObj.h"
#include "PieManager.h"
#include "RecipeManager.h"
#include "TagObj.h"
#include "TrendManager.h"
#include "XyManager.h"

void MainWindow::slot_tagValueChanged(int tagId, int state, const QVariant value, const QByteArray baRawdata)
{
    TagObj *relay = tagRelay(tagId);
    HMIService *service = HMIService::getHMIService();
    if (!relay || !service)
        return;
    // Must be read before relay() is called, since that call hands over the new link state and the
    // comparison below needs the old one.
    const bool wasOffline = relay->isOffline();
    relay->relay(tagId, value, state, service->tagLinkState(tagId), service->tagDataType(tagId) == TagType_Bit,
                 baRawdata);
    // Pie slices read their tags through the pie manager, which hears only
    // stored changes: a link that goes or comes back reaches them here.
    if (relay->isOffline() != wasOffline && service->isPieManageTag(tagId)) {
        if (PieManager *pies = PieManager::instance())
            pies->slot_tagValueChanged(tagId, 0);
    }
    if (service->isRecipeTextTag(tagId)) {
        if (RecipeManager *recipes = RecipeManager::instance())
            recipes->slot_tagValueChanged(tagId, value.toInt());
    }
}

void MainWindow::slot_tagErrorType(int tagId, int error)
{
    if (TagObj *relay = tagRelay(tagId))
        relay->emitUpdateState(error);
}

void MainWindow::slot_systemAlarmActivated(int id, const QString &connectionName, const QString &content)
{
    AlarmManager::addSystemAlarm(id, connectionName, content);
}

void MainWindow::slot_alarmStateChanged(int id, int state)
{
    if (m_alarmManager)
        m_alarmManager->slot_handleAlarm(id, state);
}

void MainWindow::slot_arrayTagValueChanged(int tagId, const QVariant value, bool isUpdateFromPLC)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    const int number = value.toInt();
    // The recipe manager hears of a change from either side, while the trend, pie and XY managers
    // below are told only of values that came from the PLC.
    if (service->isRecipeManageTag(tagId)) {
        if (RecipeManager *recipes = RecipeManager::instance())
            recipes->slot_tagValueChanged(tagId, number);
    }
    if (isUpdateFromPLC && service->isTrendManageTag(tagId)) {
        if (TrendManager *trends = TrendManager::instance())
            trends->slot_tagValueChanged(tagId, number);
    }
    if (isUpdateFromPLC && service->isPieManageTag(tagId)) {
        if (PieManager *pies = PieManager::instance())
            pies->slot_tagValueChanged(tagId, number);
    }
    // A tag with an array count of 1 is finished here; the XY manager receives just the others.
    if (service->tagArrayNum(tagId) == 1)
        return;
    XyManager *xy = XyManager::instance();
    // Either the manager's own list or the service may claim the tag; one of them is enough.
    if (xy && (xy->containsTag(tagId) || service->isXyManageTag(tagId)) && isUpdateFromPLC)
        xy->slot_tagValueChanged(tagId, number);
}

void MainWindow::slot_dataLogDBCreated()
{
    // Pruning has to come first, because the loop uses each pointer without testing it.
    m_polled.dataViews.prune();
    for (DataView *view : m_polled.dataViews.items())
        view->dataLogDBCreated();
}

void MainWindow::slot_clearDataLogFinished(int logId)
{
    m_polled.dataViews.prune();
    for (DataView *view : m_polled.dataViews.items())
        view->dataLogCleared(logId);
}

void MainWindow::slot_overflow(bool alarm, int logId)
{
    // Alarm logs and data logs are looked up separately, so the flag decides which of the two the
    // id belongs to.
    if (alarm) {
        if (AlarmLogObj *relay = alarmLogRelay(logId))
            relay->emitOverflow();
    } else if (DataLogObj *relay = dataLogRelay(logId)) {
        relay->emitOverflow();
    }
}

void MainWindow::slot_jobScheduledEvent(int jobId)
{
    if (JobObj *relay = jobRelay(jobId))
        relay->trigger();
}

namespace {

// At most one of the two pointers is set by the callers; with neither, nothing is emitted. The
// kind is 1 for activation, 2 for deactivation and 3 for acknowledgement.
void emitAlarmEvent(AnalogObj *analog, DiscreteObj *discrete, int kind)
{
    if (analog)
        analog->emitEvent(kind);
    else if (discrete)
        discrete->emitEvent(kind);
}

} // namespace

void MainWindow::slot_activate(bool analog, int id)
{
    // Only the lookup that matches the flag is made, so an id used by both an analog and a
    // discrete alarm reaches the right one.
    emitAlarmEvent(analog ? analogRelay(id) : nullptr, analog ? nullptr : discreteRelay(id), 1);
}

void MainWindow::slot_deactivate(bool analog, int id)
{
    emitAlarmEvent(analog ? analogRelay(id) : nullptr, analog ? nullptr : discreteRelay(id), 2);
}

void MainWindow::slot_acknowledge(bool analog, int id)
{
    emitAlarmEvent(analog ? analogRelay(id) : nullptr, analog ? nullptr : discreteRelay(id), 3);
}

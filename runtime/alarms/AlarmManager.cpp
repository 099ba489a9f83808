/*
 * Keeps the current state of discrete and analog alarms in one buffer keyed by id, and turns
 * accepted events into signals, log rows, beeper changes and updates for the live views. Events
 * enter at slot_handleAlarm; an analog raise with a delay waits in m_delays until slot_timeout has
 * counted it down. Acknowledgements come back from the live models through slot_ackAlarm. System
 * alarms go a separate way, from addSystemAlarm in whatever thread calls it to the handler's
 * queue. Load the classes before createAlarmModels, because the first class load creates the
 * handler that receives the model list.
 */
#include "AlarmManager.h"

#include "AlarmConfigRecord.h"
#include "AlarmLogInfo.h"
#include "AlarmLogModel.h"
#include "AlarmModel.h"
#include "AlarmViewConfig.h"
#include "AnalogAlarm.h"
#include "DiscreteAlarm.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "ThreadSystemAlarmHandler.h"
#include "TimerThread.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace {

// Read by addSystemAlarm from any thread.
std::atomic<AlarmManager *> s_instance{nullptr};

// The static look-ups hand out a pointer into the manager's table, or none.
template<typename Value>
const Value *findIn(const QHash<int, Value> &table, int id)
{
    // The pointer is good only until the table next changes, so callers look an entry up again
    // after an insert, an erase or a signal.
    const auto it = table.constFind(id);
    return it == table.cend() ? nullptr : &it.value();
}
// The enable map may be set before the manager exists.
QMap<int, bool> &enableMap()
{
    // A function-local static is built on first use, so setSystemAlarmEnableMap can fill it before
    // a manager exists and the constructor can copy it later.
    static QMap<int, bool> map;
    return map;
}

// Analog delays are counted in these ticks: a delay of 5 runs out on the fifth tick.
constexpr int kDelayTickMs = 100;
constexpr int kTimerStopWaitMs = 10000;

// Log State codes of buffer states 0..5.
int logStateOf(int bufferState)
{
    // These are the codes the analog and acknowledge paths write directly: an acknowledged alarm
    // that is still present is logged as 3, one that goes after its acknowledgement as 2, and one
    // acknowledged after it has gone as 6.
    static const int codes[] = { 1, 0, 3, 2, 6, 0 };
    return bufferState >= 0 && bufferState <= 5 ? codes[bufferState] : 0;
}

// Discrete transitions: new state by old state and event code, -1 ignored.
int discreteTransition(int oldState, int code)
{
    // Rows are the old state, columns the event code. Event 0 raises, 1 reports the condition
    // gone, 2 leads to state 2 from any row, and 3 depends on the row. For example, state 0 with
    // event 1 gives 1, and event 3 then gives 4. State 2 with event 0 gives -1, so raising an
    // acknowledged alarm that is still present changes nothing.
    static const int table[6][4] = {
        { 0, 1, 2, 5 }, { 0, -1, 2, 4 }, { -1, 3, 2, 3 }, { 0, -1, 2, -1 }, { 0, -1, 2, 4 }, { 0, -1, 2, -1 },
    };
    if (oldState < 0 || oldState > 5 || code < 0 || code > 3)
        return -1;
    return table[oldState][code];
}

HMIService *service()
{
    return HMIService::getHMIService();
}

} // namespace

AlarmManager::AlarmManager(QObject *parent)
    : QObject(parent)
    , m_delayTimer(new TimerThread(kDelayTickMs, false, this))
{
    // Queued delivery runs slot_timeout from the manager's event loop, where the buffer and
    // countdowns are also changed, so they need no lock. A tick already queued when the timer
    // stops can still arrive; with no countdowns left it does nothing.
    connect(m_delayTimer, &TimerThread::timeout, this, &AlarmManager::slot_timeout, Qt::QueuedConnection);
    m_systemAlarmEnabled = enableMap();
    // The newest manager is the project's (a project reload makes a new one).
    s_instance = this;
}

AlarmManager::~AlarmManager()
{
    // The timer thread ends first so that no new ticks are produced while the tables and models
    // are torn down.
    stopDelayTimer();
    // The queue thread hands entries to the models: it ends before any model.
    if (m_handler)
        m_handler->stop(true);
    m_handler.reset();
    qDeleteAll(m_liveModels);
    m_liveModels.clear();
    qDeleteAll(m_retiredModels);
    m_retiredModels.clear();
    // History models are also children of this object. Deleting them here takes them out of the
    // child list, so QObject's destructor does not delete them again.
    qDeleteAll(m_historyModels);
    m_historyModels.clear();
    // During a reload the newer manager may already have taken over the pointer, and it must then
    // stay in place.
    if (s_instance == this)
        s_instance = nullptr;
}

AlarmManager *AlarmManager::instance()
{
    return s_instance;
}

void AlarmManager::loadAlarmConfig(const QVariant &config)
{
    // Only the grades start afresh here. Groups and classes are merged by id: a record with a
    // known id replaces the old one, and the others stay.
    m_grades.clear();
    bool damaged = false;
    const AlarmConfigRecord record = AlarmConfigRecord::read(config, &damaged);
    if (damaged)
        qWarning() << "alarm configuration damaged: the records before the damage are kept";
    for (const AlarmNameRecord &g : record.groups)
        m_groups.insert(g.id, g);
    for (const AlarmNameRecord &g : record.grades)
        m_grades.insert(g.id, g);
    // A hash is first turned back into the byte form of the class list, so both kinds of
    // configuration go through loadAlarmClasses.
    if (config.type() == QVariant::Hash)
        loadAlarmClasses(AlarmClassInfo::writeList(record.classes));
    else
        loadAlarmClasses(config.toByteArray());
}

void AlarmManager::loadAlarmClasses(const QByteArray &bytes)
{
    for (const AlarmClassInfo &c : AlarmClassInfo::readList(bytes))
        m_classes.insert(c.classId, c);
    // The handler is started once, on the first load. Later loads update the class table but leave
    // the running thread and the log id it was started with.
    if (m_handler)
        return;
    m_handler = std::make_unique<ThreadSystemAlarmHandler>();
    // Without a system class the system alarms are queued but not logged.
    const AlarmClassInfo *system = alarmClass(AlarmClassInfo::kSystemClassId);
    m_handler->start(system ? system->alarmLogId : -1, AlarmClassInfo::kSystemClassId);
}

void AlarmManager::createAlarmModels(const QByteArray &viewConfig)
{
    bool damaged = false;
    const QList<AlarmViewConfig> views = AlarmViewConfig::readStream(viewConfig, &damaged);
    if (damaged)
        qWarning() << "alarm view configuration damaged: the views before the damage are kept";
    for (const AlarmViewConfig &v : views) {
        // A view with a log id reads the log back through a history model; -1 marks a live view
        // fed from the buffer.
        if (v.alarmLogId != -1) {
            auto *history = new AlarmLogModel(this);
            // A replaced history model can be deleted at once, because only live models are handed
            // to the queue thread.
            delete m_historyModels.value(v.viewId);
            m_historyModels.insert(v.viewId, history);
            // The mode, sort mode and log id have no setter in the history model and are reached
            // through its Qt properties, so these strings must match the declared property names
            // exactly.
            history->setProperty("alarmMode", v.alarmMode);
            history->setProperty("alarmClasses", v.alarmClasses);
            history->setProperty("alarmSortMode", v.alarmSortMode);
            history->setProperty("alarmLogId", v.alarmLogId);
            continue;
        }
        AlarmModel *model = new AlarmModel;
        // The queue thread may hold the old model's pointer until it ends.
        if (AlarmModel *old = m_liveModels.take(v.viewId))
            m_retiredModels.append(old);
        m_liveModels.insert(v.viewId, model);
        connect(model, &AlarmModel::ackAlarm, this, &AlarmManager::slot_ackAlarm);
        connect(model, &AlarmModel::ackAlarmGroup, this, &AlarmManager::slot_ackAlarmGroup);
        if (v.viewId > 1 && HMIMetaInfo::autoClearSysAlarm())
            connect(model, &AlarmModel::ackDismissedSysAlarm, this, &AlarmManager::slot_ackDismissedSysAlarm);
        model->setProperty("alarmMode", v.alarmMode);
        model->setProperty("alarmClasses", v.alarmClasses);
        model->setProperty("alarmSortMode", v.alarmSortMode);
        model->setProperty("alarmLogId", v.alarmLogId);
        // View 0 is kind 0, views 1 and 100000 are kind 1, and the others, such as view 7, are
        // kind 2. Only kind 2 models are asked to dismiss system alarms in
        // slot_ackDismissedSysAlarm.
        model->setModelKind(v.viewId == 0 ? 0 : (v.viewId == 1 || v.viewId == 100000) ? 1 : 2);
    }
    // The queue thread gets the finished list under its lock, never the table
    // while it is filled.
    if (m_handler)
        m_handler->setModels(m_liveModels.values());
}

void AlarmManager::setSystemAlarmEnableMap(const QMap<int, bool> &enabled)
{
    // The shared map is kept for a manager created later; a running manager gets its own copy
    // below.
    enableMap() = enabled;
    if (AlarmManager *manager = s_instance.load())
        manager->m_systemAlarmEnabled = enabled;
}

void AlarmManager::addSystemAlarm(int id, const QString &connectionName, const QString &content)
{
    AlarmManager *manager = s_instance;
    if (!manager) {
        PANEL_DEBUG << "system alarm without alarm manager" << id << connectionName << content;
        return;
    }
    // The manager's tables belong to its own thread, so a call from another thread is posted there
    // and returns before the alarm is handled.
    if (QThread::currentThread() != manager->thread()) {
        QPointer<AlarmManager> guard(manager);
        // The strings are captured by value because the lambda runs after the caller has returned.
        // The guard is tested at that time, so a manager deleted in between is not touched.
        QMetaObject::invokeMethod(
            manager,
            [guard, id, connectionName, content] {
                if (guard)
                    guard->addSystemAlarmHere(id, connectionName, content);
            },
            Qt::QueuedConnection);
        return;
    }
    manager->addSystemAlarmHere(id, connectionName, content);
}

void AlarmManager::addSystemAlarmHere(int id, const QString &connectionName, const QString &content)
{
    // An id missing from the map counts as enabled, so with an empty map no system alarm is
    // suppressed.
    const bool enabled = m_systemAlarmEnabled.value(id, true);
    if (m_handler) {
        const int type = HMIMetaInfo::deviceType();
        if (enabled)
            m_handler->addAlarm(id, connectionName, content);
        else if (HMIMetaInfo::isIotDeviceType(type) && (id == 100003 || id == 100004))
            m_handler->reportDisabledSystemAlarm(id, connectionName, content);
    }
    // With a separate system alarm window, a disabled 100004 still clears the connection failures
    // of that connection from live view 1.
    if (!enabled && id == 100004 && HMIMetaInfo::separateSystemAlarmWindow()) {
        if (AlarmModel *model = m_liveModels.value(1))
            model->clearConnectionFailures(id, connectionName);
    }
    // The slot is called by name and queued, so each live model does its clearing on a later pass
    // of its event loop, after this method has gone on.
    if (!enabled && id == 100004 && HMIMetaInfo::autoClearSysAlarm()) {
        for (AlarmModel *model : qAsConst(m_liveModels))
            QMetaObject::invokeMethod(model, "slot_autoClearDismissedSysAlarms", Qt::QueuedConnection,
                                      Q_ARG(QString, connectionName), Q_ARG(QString, content), Q_ARG(int, id));
    }
    // Listeners are told about disabled alarms too; the enable map only controls what goes to the
    // handler and the models.
    emit systemAlarmAdded(id, connectionName, content);
}

AlarmModel *AlarmManager::liveModel(int viewId)
{
    return s_instance ? s_instance.load()->m_liveModels.value(viewId) : nullptr;
}

AlarmLogModel *AlarmManager::historyModel(int viewId)
{
    return s_instance ? s_instance.load()->m_historyModels.value(viewId) : nullptr;
}

const AlarmClassInfo *AlarmManager::alarmClass(int classId)
{
    const AlarmManager *manager = s_instance;
    return manager ? findIn(manager->m_classes, classId) : nullptr;
}

const AlarmNameRecord *AlarmManager::groupName(int id)
{
    const AlarmManager *manager = s_instance;
    return manager ? findIn(manager->m_groups, id) : nullptr;
}

const AlarmNameRecord *AlarmManager::gradeName(int id)
{
    const AlarmManager *manager = s_instance;
    return manager ? findIn(manager->m_grades, id) : nullptr;
}

const AlarmBufferEntry *AlarmManager::bufferEntry(int id)
{
    const AlarmManager *manager = s_instance;
    return manager ? findIn(manager->m_buffer, id) : nullptr;
}

void AlarmManager::slot_handleAlarm(int id, int state)
{
    if (id < 0)
        return;
    if (AlarmBufferEntry::isAnalogId(id))
        handleAnalogAlarm(id, state);
    else
        handleDiscreteAlarm(id, state);
}

void AlarmManager::stampNow(AlarmBufferEntry &entry) const
{
    // One clock reading feeds all three fields, so the date, the time and the millisecond instant
    // cannot fall on different sides of a second or of midnight.
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    entry.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    entry.time = now.toString(QStringLiteral("hh:mm:ss"));
    entry.utcMs = now.toMSecsSinceEpoch();
}

void AlarmManager::handleDiscreteAlarm(int id, int code)
{
    HMIService *hmi = service();
    const DiscreteAlarm *def = hmi ? hmi->discreteAlarmInfo(AlarmBufferEntry::numberOf(id)) : nullptr;
    // An unknown definition or a code outside 0..3 ends here, before the buffer, the counters or
    // the beeper are touched.
    if (!def || code < 0 || code > 3)
        return;
    bool raisedAgain = true;
    int logState = 0;
    auto it = m_buffer.find(id);
    if (it == m_buffer.end()) {
        AlarmBufferEntry e;
        e.id = id;
        e.category = AlarmBufferEntry::Discrete;
        e.state = quint8(code);
        e.classId = def->classId;
        e.groupId = def->groupId;
        e.gradeId = def->gradeId;
        stampNow(e);
        // An alarm first seen with code 0 or 2 counts as one activation; one first seen with 1 or
        // 3 starts at 0.
        e.count = (code == 0 || code == 2) ? 1 : 0;
        it = m_buffer.insert(id, e);
        m_lastEvents.insert(id, code);
        m_activationCounts.insert(id, e.count);
        // A new entry takes its state straight from the event code and its log code from this
        // table, not from logStateOf. The two differ for 3: it is logged as 1 here, while
        // logStateOf(3) gives 2.
        static const int createCodes[] = { 1, 0, 3, 1 };
        logState = createCodes[code];
    } else {
        AlarmBufferEntry &e = it.value();
        const int old = e.state;
        // Chooses the signal sent for codes 2 and 3. Code 2 on state 0 or 1 is an acknowledgement,
        // while on a higher state it is reported as an activation. Code 3 is an acknowledgement
        // only on state 1 and otherwise a deactivation. A new entry keeps the initial true, so it
        // is never reported as acknowledged.
        raisedAgain = code == 2 ? old > 1 : code == 3 ? old != 1 : true;
        const int next = discreteTransition(old, code);
        if (next < 0)
            return;
        // Records that the condition has gone. updateBeeperOnEvent lets the beeper stop only when
        // these records are 1.
        if ((old == 0 && next == 1) || (old == 2 && next == 3))
            m_lastEvents.insert(id, 1);
        if (code == 0 && !m_lastEvents.isEmpty())
            m_lastEvents.remove(id);
        e.state = quint8(next);
        stampNow(e);
        if (next != 2 && code == 0) {
            // Each accepted raise adds one activation and the count stays at kMaxCount once it
            // gets there. The map keeps the number for writeLog; the entry carries a copy.
            const int count = qMin(m_activationCounts.value(id) + 1, int(AlarmBufferEntry::kMaxCount));
            m_activationCounts.insert(id, count);
            e.count = count;
        }
        logState = logStateOf(next);
    }
    // Both beeper checks scan m_buffer, so they run after the new state has been stored. The
    // second has the last word when both settings are on.
    updateBeeperOnAcknowledge();
    countBufferEvent();
    updateBeeperOnEvent(id, code);
    writeLog(it.value(), logState);
    const int number = AlarmBufferEntry::numberOf(id);
    switch (code) {
    case 0:
        emit activate(false, number);
        break;
    case 1:
        emit deactivate(false, number);
        break;
    case 2:
        raisedAgain ? emit activate(false, number) : emit acknowledge(false, number);
        break;
    default:
        raisedAgain ? emit deactivate(false, number) : emit acknowledge(false, number);
        break;
    }
    if (m_handler)
        m_handler->addAlarm(id);
}

void AlarmManager::handleAnalogAlarm(int id, int code)
{
    HMIService *hmi = service();
    const AnalogAlarm *def = hmi ? hmi->analogAlarmInfo(AlarmBufferEntry::numberOf(id)) : nullptr;
    if (!def)
        return;
    // A condition gone within its delay was never raised: no row, no signal.
    if (code == 1 && cancelCountdown(id))
        return;
    // The count and the entry are saved before anything changes, so that cancelCountdown can put
    // them back if the condition goes within its delay.
    const bool hadCount = m_activationCounts.contains(id);
    const int countBefore = m_activationCounts.value(id);
    const bool hadEntry = m_buffer.contains(id);
    const AlarmBufferEntry before = m_buffer.value(id);
    if (!hadCount)
        m_activationCounts.insert(id, 1);
    else if (code == 0)
        m_activationCounts.insert(id, qMin(countBefore + 1, int(AlarmBufferEntry::kMaxCount)));
    int logState = 0;
    auto it = m_buffer.find(id);
    if (it == m_buffer.end()) {
        AlarmBufferEntry e;
        e.id = id;
        e.category = AlarmBufferEntry::Analog;
        e.state = quint8(code);
        e.classId = def->classId;
        e.groupId = def->groupId;
        e.gradeId = def->gradeId;
        stampNow(e);
        e.count = m_activationCounts.value(id);
        it = m_buffer.insert(id, e);
        m_lastEvents.insert(id, code);
        logState = code == 0 ? 1 : 0;
    } else {
        AlarmBufferEntry &e = it.value();
        // Once acknowledged, a present alarm reacts only to the condition going; further raises
        // leave the entry as it is.
        if (e.state == AlarmBufferEntry::RaisedAcknowledged) {
            if (code != 1)
                return;
            e.state = AlarmBufferEntry::AcknowledgedGone;
            m_lastEvents.insert(id, 1);
            logState = 2;
        } else if (code == 0) {
            e.state = AlarmBufferEntry::Raised;
            m_lastEvents.remove(id);
            logState = 1;
        } else if (code == 1 && e.state == AlarmBufferEntry::Raised) {
            e.state = AlarmBufferEntry::RaisedGone;
            m_lastEvents.insert(id, 1);
            logState = 0;
        } else {
            return;
        }
        stampNow(e);
        e.count = m_activationCounts.value(id);
    }
    updateBeeperOnAcknowledge();
    countBufferEvent();
    updateBeeperOnEvent(id, code);
    const int delay = def->delay();
    // The log row of a delayed raise is held back and written by raiseDelayedAnalogAlarm, so a
    // raise cancelled in time leaves no row. Other changes are logged at once.
    if (!(logState == 1 && delay != 0))
        writeLog(it.value(), logState);
    // Without a delay, or for anything but a raise, listeners and the queue are told immediately.
    // A delayed raise skips this and goes on to the countdown.
    if (delay == 0 || code != 0) {
        if (code == 0)
            emit activate(true, AlarmBufferEntry::numberOf(id));
        else if (code == 1)
            emit deactivate(true, AlarmBufferEntry::numberOf(id));
        if (m_handler)
            m_handler->addAlarm(id);
        return;
    }
    // A second raise during the countdown neither restarts it nor replaces the saved values, so
    // cancelling goes back to the state before the first raise.
    if (!m_delays.contains(id)) {
        Countdown c;
        c.ticks = delay;
        c.hadEntry = hadEntry;
        c.before = before;
        c.hadCount = hadCount;
        c.countBefore = countBefore;
        m_delays.insert(id, c);
    }
    startDelayTimer();
}

// Undoes a raise whose delay is still running and returns false when there is none. If an entry
// that was gone with count 3 is raised again, it becomes raised with count 4; cancelling restores
// the old state, the count 3 and the old timestamp. An alarm that had no entry before disappears
// from the buffer.
bool AlarmManager::cancelCountdown(int id)
{
    auto it = m_delays.find(id);
    if (it == m_delays.end())
        return false;
    const Countdown c = it.value();
    m_delays.erase(it);
    if (c.hadEntry)
        m_buffer.insert(id, c.before);
    else
        m_buffer.remove(id);
    if (c.hadCount)
        m_activationCounts.insert(id, c.countBefore);
    else
        m_activationCounts.remove(id);
    if (!c.hadEntry)
        m_lastEvents.remove(id);
    if (m_delays.isEmpty())
        stopDelayTimer();
    return true;
}

void AlarmManager::startDelayTimer()
{
    // One timer serves all countdowns. A countdown that joins a running timer may get its first
    // tick early, so its delay can be up to one tick shorter.
    if (m_delayTimerRunning)
        return;
    m_delayTimer->startThread();
    m_delayTimerRunning = true;
}

void AlarmManager::stopDelayTimer()
{
    if (!m_delayTimerRunning)
        return;
    m_delayTimer->quit();
    // The calling thread blocks here until the timer thread ends, for at most kTimerStopWaitMs.
    if (!m_delayTimer->wait(kTimerStopWaitMs))
        qWarning() << "alarm delay timer did not stop";
    m_delayTimerRunning = false;
}

void AlarmManager::slot_timeout()
{
    // A slot called from below may run a nested event loop that delivers the next tick. That tick
    // is dropped, not handled in the middle of this one.
    if (m_inTimeout)
        return;
    m_inTimeout = true;
    // Due ids are collected first and raised after the loop, because slots connected to activate
    // may add or cancel countdowns and would disturb the iterator.
    QList<int> due;
    for (auto it = m_delays.begin(); it != m_delays.end();) {
        // A countdown of 3 goes to 2, then 1, and falls due on the third tick; one of 1 falls due
        // on the first.
        if (--it.value().ticks > 0) {
            ++it;
            continue;
        }
        due.append(it.key());
        it = m_delays.erase(it);
    }
    for (int id : qAsConst(due))
        raiseDelayedAnalogAlarm(id);
    if (m_delays.isEmpty())
        stopDelayTimer();
    m_inTimeout = false;
}

void AlarmManager::raiseDelayedAnalogAlarm(int id)
{
    auto it = m_buffer.find(id);
    // A clear removed the entry during the countdown: nothing is left to raise.
    if (it == m_buffer.end())
        return;
    emit activate(true, AlarmBufferEntry::numberOf(id));
    // The entry is stamped again, so the log and the views show when the delay ran out and not
    // when the condition first appeared.
    stampNow(it.value());
    writeLog(it.value(), 1);
    enqueueToModels(it.value());
}

void AlarmManager::countBufferEvent()
{
    // Counts accepted changes, not entries, so one alarm that keeps coming and going can reach the
    // limit alone. After the signal the counter goes on from kBufferEventRestart.
    if (++m_bufferEvents >= kBufferEventLimit) {
        emit exceedAlarmBuffer();
        m_bufferEvents = kBufferEventRestart;
    }
}

void AlarmManager::updateBeeperOnAcknowledge()
{
    if (!HMIMetaInfo::beepACKEnabled())
        return;
    for (const AlarmBufferEntry &e : qAsConst(m_buffer)) {
        // Relies on Raised and RaisedGone being the lowest states: these are the unacknowledged
        // ones, and a higher state no longer asks for the beeper.
        if (e.state > AlarmBufferEntry::RaisedGone)
            continue;
        const AlarmClassInfo *c = alarmClass(e.classId);
        // One unacknowledged alarm of such a class is enough to keep the beeper on; it stops only
        // when the whole buffer has been searched without finding one.
        if (c && c->beepUntilAcknowledged) {
            UtilsHelper::StartBeeper();
            return;
        }
    }
    UtilsHelper::StopBeeper();
}

// Starts the beeper on a raise and stops it only once all buffered alarms are over. With one alarm
// gone and another still raised, the loop returns at the raised one and the beeper goes on.
void AlarmManager::updateBeeperOnEvent(int id, int code)
{
    if (!HMIMetaInfo::beepAlarmAutoStop())
        return;
    if (code == 0 && m_buffer.contains(id))
        UtilsHelper::StartBeeper();
    if (m_buffer.isEmpty())
        return;
    for (const AlarmBufferEntry &e : qAsConst(m_buffer)) {
        const bool over = e.state == AlarmBufferEntry::RaisedGone || e.state == AlarmBufferEntry::AcknowledgedGone
            || e.state == AlarmBufferEntry::GoneAcknowledged;
        // A missing record reads as -1 and counts as not gone, which matters because a repeated
        // raise removes the record.
        if (!over || m_lastEvents.value(e.id, -1) != 1)
            return;
    }
    for (int last : qAsConst(m_lastEvents)) {
        if (last != 1)
            return;
    }
    UtilsHelper::StopBeeper();
}

void AlarmManager::writeLog(const AlarmBufferEntry &entry, int logState)
{
    HMIService *hmi = service();
    if (!hmi || !hmi->isAlarmLogging())
        return;
    const bool analog = entry.category == AlarmBufferEntry::Analog;
    const int number = AlarmBufferEntry::numberOf(entry.id);
    QString text;
    QString connectName;
    int classId = 0;
    int groupId = 0;
    int gradeId = 0;
    if (analog) {
        const AnalogAlarm *def = hmi->analogAlarmInfo(number);
        if (!def)
            return;
        text = def->text;
        connectName = def->connectName;
        classId = def->classId;
        groupId = def->groupId;
        gradeId = def->gradeId;
    } else {
        const DiscreteAlarm *def = hmi->discreteAlarmInfo(number);
        if (!def)
            return;
        text = def->text;
        connectName = def->connectName;
        classId = def->classId;
        groupId = def->groupId;
        gradeId = def->gradeId;
    }
    const AlarmClassInfo *c = alarmClass(classId);
    // The class supplies the log id, so an alarm whose class is not loaded gets no row.
    if (!c)
        return;
    QString values;
    AlarmLogInfo row;
    row.classId = quint8(c->classId);
    row.category = entry.category;
    row.state = quint8(logState);
    // text1 receives the text with tag values filled in, while text2 below keeps the configured
    // text. The values used come back in the extra argument, and fourth records whether there were
    // any.
    row.text1 = hmi->fromTagValue(text, false, &values, true).toString();
    row.fourth = values.isEmpty() ? 0 : 1;
    row.number = number;
    row.groupId = groupId;
    row.alarmLogId = c->alarmLogId;
    row.gradeId = gradeId;
    // This column carries the number of activations, taken from the map and not from the entry.
    row.reserved = m_activationCounts.value(entry.id);
    row.text2 = text;
    row.connectName = connectName;
    row.date = entry.date;
    row.time = entry.time;
    row.utcMs = entry.utcMs;
    hmi->alarmLog(row);
}

void AlarmManager::enqueueToModels(const AlarmBufferEntry &entry)
{
    for (AlarmModel *model : qAsConst(m_liveModels))
        model->enqueueAlarmEvent(&entry);
}

void AlarmManager::emitAcknowledge(int id)
{
    emit acknowledge(AlarmBufferEntry::isAnalogId(id), AlarmBufferEntry::numberOf(id));
}

void AlarmManager::slot_ackAlarm(int id)
{
    auto it = m_buffer.find(id);
    if (it == m_buffer.end())
        return;
    AlarmBufferEntry &e = it.value();
    int logState = 0;
    // Only the two unacknowledged states can be acknowledged. A second acknowledgement of the same
    // alarm returns below without a signal or another log row.
    if (e.state == AlarmBufferEntry::Raised) {
        e.state = AlarmBufferEntry::RaisedAcknowledged;
        logState = 3;
    } else if (e.state == AlarmBufferEntry::RaisedGone) {
        e.state = AlarmBufferEntry::GoneAcknowledged;
        logState = 6;
    } else {
        return;
    }
    emitAcknowledge(id);
    stampNow(e);
    updateBeeperOnAcknowledge();
    countBufferEvent();
    // The entry may move in the hash while signals run: look it up again.
    if (const AlarmBufferEntry *entry = bufferEntry(id)) {
        writeLog(*entry, logState);
        enqueueToModels(*entry);
    }
}

void AlarmManager::slot_ackAlarmGroup(int groupId)
{
    // The ids are collected first because slot_ackAlarm changes entries and emits signals, which
    // must not happen while the buffer is being walked.
    QList<int> ids;
    for (const AlarmBufferEntry &e : qAsConst(m_buffer)) {
        if (e.groupId == groupId)
            ids.append(e.id);
    }
    for (int id : qAsConst(ids))
        slot_ackAlarm(id);
}

void AlarmManager::slot_ackDismissedSysAlarm(const QString &connectName, const QString &content, int id)
{
    if (content.isEmpty() || id < 0 || !HMIMetaInfo::autoClearSysAlarm())
        return;
    for (AlarmModel *model : qAsConst(m_liveModels)) {
        if (model->modelKind() == 2)
            model->dismissSystemAlarm(connectName, content, id);
    }
}

void AlarmManager::slot_logDatabaseCreated(int ret, bool isUpdateWin)
{
    for (AlarmLogModel *model : qAsConst(m_historyModels)) {
        // Day views and paged views refresh through different slots. A non-zero ret first goes to
        // clearAlarmDataBase for day views, and isUpdateWin decides only for paged views whether
        // they return to the first page.
        if (model->accordingDay()) {
            if (ret != 0)
                model->clearAlarmDataBase(ret);
            model->slot_updateModelAccordingDay(false, true);
        } else {
            model->slot_updateModel(isUpdateWin, true);
        }
    }
}

void AlarmManager::clickResetedAlarmBuffer()
{
    QList<int> ids;
    for (const AlarmBufferEntry &e : qAsConst(m_buffer)) {
        if (e.state == AlarmBufferEntry::RaisedGone)
            ids.append(e.id);
    }
    for (int id : qAsConst(ids)) {
        AlarmBufferEntry &e = m_buffer[id];
        e.state = AlarmBufferEntry::GoneAcknowledged;
        // Marks entries acknowledged by this reset. clearResetedAlarmBuffer removes only these, so
        // alarms acknowledged one by one through slot_ackAlarm stay.
        e.resetAcknowledged = true;
        emitAcknowledge(id);
        stampNow(m_buffer[id]);
        countBufferEvent();
        writeLog(m_buffer[id], 6);
        enqueueToModels(m_buffer[id]);
    }
    if (HMIMetaInfo::beepACKEnabled() && !m_buffer.isEmpty() && m_lastEvents.size() == m_buffer.size())
        UtilsHelper::StopBeeper();
}

// Erases the entries the predicate selects but always keeps system entries. The event counter is
// rebuilt as the number of entries kept: with 10 entries and 4 removed it ends at 6.
void AlarmManager::removeEntries(const std::function<bool(const AlarmBufferEntry &)> &remove)
{
    m_bufferEvents = 0;
    for (auto it = m_buffer.begin(); it != m_buffer.end();) {
        if (it.value().category == AlarmBufferEntry::System || !remove(it.value())) {
            ++m_bufferEvents;
            ++it;
            continue;
        }
        const int id = it.key();
        for (AlarmModel *model : qAsConst(m_liveModels))
            model->removeAlarm(id);
        // The count is set to 0 and its key kept, so the next raise of this alarm counts as 1
        // again.
        m_activationCounts.insert(id, 0);
        it = m_buffer.erase(it);
    }
}

void AlarmManager::clearActionedAlarmBuffer()
{
    // Takes states 1 to 4, so an alarm in state 0, still present and unacknowledged, survives.
    removeEntries([](const AlarmBufferEntry &e) { return e.state >= 1 && e.state <= 4; });
}

void AlarmManager::clearResetedAlarmBuffer()
{
    removeEntries([](const AlarmBufferEntry &e) {
        return e.state == AlarmBufferEntry::GoneAcknowledged && e.resetAcknowledged;
    });
}

void AlarmManager::clearAlarmBuffer()
{
    // Unlike removeEntries, this drops system entries as well and asks no predicate.
    m_buffer.clear();
    for (AlarmModel *model : qAsConst(m_liveModels))
        model->clearRows();
    m_bufferEvents = 0;
    for (auto it = m_activationCounts.begin(); it != m_activationCounts.end(); ++it)
        it.value() = 0;
}

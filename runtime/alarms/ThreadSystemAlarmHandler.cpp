/*
 * Queues alarms in two ring buffers and hands them to the alarm models on a thread of its own. The
 * addAlarm overloads fill the rings under m_queueLock and wake run(), which takes at most one
 * entry from each ring, waits for the pages' pre-read and passes both to the models. A repeat of a
 * waiting entry raises its count instead of using another slot. System alarms are also logged and
 * reported on the caller's thread before they are queued.
 */
#include "ThreadSystemAlarmHandler.h"

#include "AlarmLogInfo.h"
#include "AlarmModel.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "SystemAlarmText.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QDebug>
#include <QDateTime>
#include <cstdio>

namespace {

void printEnqueueFail()
{
    std::fputs("ThreadSystemAlarmHandler::addAlarm() enqueue fail!!\n", stdout);
    std::fflush(stdout);
}

} // namespace

ThreadSystemAlarmHandler::ThreadSystemAlarmHandler(QObject *parent)
    : QThread(parent)
    , m_systemRing(kSystemRing)
    , m_eventRing(kEventRing)
{
}

ThreadSystemAlarmHandler::~ThreadSystemAlarmHandler()
{
    stop(true);
}

void ThreadSystemAlarmHandler::start(int alarmLogId, int classId)
{
    // Taken over even while the thread runs, so a second call changes the log and class of later
    // system alarms without a restart.
    m_systemLogId = alarmLogId;
    m_systemClassId = classId;
    if (m_running)
        return;
    // Must be true before the thread starts, because run() returns as soon as it finds it false.
    m_running = true;
    QThread::start(QThread::InheritPriority);
}

void ThreadSystemAlarmHandler::stop(bool wait)
{
    {
        // Without the lock the flag could change between run()'s test and its wait, and the
        // wake-up would be lost.
        QMutexLocker locker(&m_queueLock);
        m_running = false;
        m_wake.wakeAll();
    }
    {
        QMutexLocker locker(&m_queueLock);
        // Done before the wait below, since run() cannot end while a model's dispatchEvents has
        // not returned.
        for (const QPointer<AlarmModel> &model : qAsConst(m_models)) {
            if (model)
                model->releaseHandOver();
        }
    }
    // isRunning() is false already while Qt still ends the thread (its
    // finished() slots, deferred deletions, thread-local clean-up): only a
    // wait() says the thread is gone (at once when it never ran).
    if (wait && !QThread::wait(kStopWaitMs))
        qWarning() << "alarm queue thread did not stop in time";
}

void ThreadSystemAlarmHandler::setModels(const QList<AlarmModel *> &models)
{
    // A dispatch already under way goes on with its own copy of the old list.
    QMutexLocker locker(&m_queueLock);
    m_models.clear();
    for (AlarmModel *m : models)
        m_models.append(m);
}

int ThreadSystemAlarmHandler::waitingEvents() const
{
    QMutexLocker locker(&m_queueLock);
    // Adding the ring size keeps the difference positive after a wrap: in a ring of 8, read 6 and
    // write 1 give (1 - 6 + 8) % 8 = 3.
    return (m_eventWrite - m_eventRead + kEventRing) % kEventRing;
}

int ThreadSystemAlarmHandler::waitingSystemAlarms() const
{
    QMutexLocker locker(&m_queueLock);
    return (m_systemWrite - m_systemRead + kSystemRing) % kSystemRing;
}

void ThreadSystemAlarmHandler::addAlarm(int id)
{
    QMutexLocker locker(&m_queueLock);
    // m_pending maps an id to the slot of its waiting entry, so a repeat is found without a scan.
    // Events are queued even while the thread is stopped, unlike system alarms.
    auto pending = m_pending.constFind(id);
    if (pending != m_pending.cend()) {
        ++m_eventRing[size_t(pending.value())].count;
    } else if ((m_eventWrite + 1) % kEventRing == m_eventRead) {
        // Equal indexes mean an empty ring, so one slot stays free: it holds kEventRing - 1
        // entries, and a further new id is dropped.
        printEnqueueFail();
        return;
    } else {
        m_eventRing[size_t(m_eventWrite)] = EventSlot{ id, 1 };
        m_pending.insert(id, m_eventWrite);
        m_eventWrite = (m_eventWrite + 1) % kEventRing;
    }
    m_wake.wakeAll();
}

void ThreadSystemAlarmHandler::addAlarm(int id, const QString &connectName, const QString &content)
{
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    AlarmLogInfo row;
    row.classId = quint8(m_systemClassId);
    row.category = 3;
    row.state = 1;
    row.number = id;
    row.groupId = -1;
    row.alarmLogId = m_systemLogId;
    row.gradeId = -1;
    // text1 is composed now, in the language of this moment; text2 keeps the raw content with its
    // marks.
    row.text1 = composeSystemAlarmText(content, id);
    row.text2 = content;
    row.connectName = connectName;
    row.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    row.time = now.toString(QStringLiteral("hh:mm:ss"));
    row.utcMs = now.toMSecsSinceEpoch();
    reportToIot(row);
    // A negative log id means that system alarms are not logged.
    if (m_systemLogId >= 0) {
        if (HMIService *hmi = HMIService::getHMIService())
            hmi->alarmLog(row);
    }
    // The hash only speeds up the search below; different texts can share one, so the strings are
    // compared as well.
    SystemAlarmRecord record{ content, connectName, id, 1, qHash(content) ^ qHash(connectName) };
    QMutexLocker locker(&m_queueLock);
    // Tested after the report and the log entry, so a stopped thread costs only the hand-over to
    // the models.
    if (!m_running)
        return;
    for (int i = m_systemRead; i != m_systemWrite; i = (i + 1) % kSystemRing) {
        SystemAlarmRecord &waiting = m_systemRing[size_t(i)];
        if (waiting.key == record.key && waiting.id == id && waiting.content == content
            && waiting.connectName == connectName) {
            ++waiting.count;
            return;
        }
    }
    if ((m_systemWrite + 1) % kSystemRing == m_systemRead) {
        printEnqueueFail();
        return;
    }
    m_systemRing[size_t(m_systemWrite)] = record;
    m_systemWrite = (m_systemWrite + 1) % kSystemRing;
    m_wake.wakeAll();
}

void ThreadSystemAlarmHandler::reportDisabledSystemAlarm(int id, const QString &connectName, const QString &content)
{
    // This alarm is only reported: it enters neither the log nor a ring, and its content is sent
    // as given, without composing.
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    AlarmLogInfo row;
    row.state = 9;
    row.number = id;
    row.text1 = content;
    row.text2 = content;
    row.connectName = connectName;
    row.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    row.time = now.toString(QStringLiteral("hh:mm:ss"));
    row.utcMs = now.toMSecsSinceEpoch();
    reportToIot(row);
}

void ThreadSystemAlarmHandler::reportToIot(const AlarmLogInfo &row)
{
    if (!HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType()))
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The order and widths here are the message layout: the number takes four bytes, the state
    // one. QDataStream would write big-endian by default.
    out << qint32(row.number) << row.connectName << row.text1 << row.date << row.time << qint8(row.state);
    IOTFunCode::instance()->slot_SendUpPLCErr(&bytes);
}

// The caller must hold m_queueLock. One call can yield a record, an event id or both; an id of -1
// stands for no event.
bool ThreadSystemAlarmHandler::takeOne(SystemAlarmRecord *record, bool *hasRecord, int *id)
{
    *hasRecord = false;
    *id = -1;
    if (m_systemRead != m_systemWrite) {
        *record = m_systemRing[size_t(m_systemRead)];
        // Frees the strings of the slot, which would otherwise live until the slot is used again.
        m_systemRing[size_t(m_systemRead)] = SystemAlarmRecord();
        m_systemRead = (m_systemRead + 1) % kSystemRing;
        *hasRecord = true;
    }
    if (m_eventRead != m_eventWrite) {
        *id = m_eventRing[size_t(m_eventRead)].id;
        m_eventRead = (m_eventRead + 1) % kEventRing;
        // From here on the same id gets a new slot; a stale entry would make addAlarm count up a
        // slot that has already been taken.
        m_pending.remove(*id);
        if (m_pending.isEmpty())
            m_pending.squeeze();
    }
    return *hasRecord || *id >= 0;
}

void ThreadSystemAlarmHandler::waitForPreRead()
{
    // Entries wait until the first values of the pages are read; stop ends
    // the wait at once.
    QMutexLocker locker(&m_queueLock);
    // The end of the pre-read does not signal m_wake here, so the state is tested again at least
    // every kPreReadPauseMs.
    while (m_running && HMIMetaInfo::preReadType() == 1 && !HMIMetaInfo::preReadFinished())
        m_wake.wait(&m_queueLock, kPreReadPauseMs);
}

void ThreadSystemAlarmHandler::dispatch(const SystemAlarmRecord *record, int id)
{
    waitForPreRead();
    QList<QPointer<AlarmModel>> models;
    {
        // The list is copied so that the models are called without the lock, and alarms can be
        // added meanwhile.
        QMutexLocker locker(&m_queueLock);
        models = m_models;
    }
    for (const QPointer<AlarmModel> &model : qAsConst(models)) {
        // A stop between two models ends the round, and the remaining models do not get this
        // entry.
        if (!m_running)
            return;
        // The manager joins this thread before it deletes a model, so the
        // pointer stays valid for the hand-over.
        if (AlarmModel *m = model.data())
            m->dispatchEvents(record, id, true, m_running);
    }
}

void ThreadSystemAlarmHandler::run()
{
    // The queue lock guards the rings and is the lock the wake-up condition
    // waits under, and the predicate is tested under it: an entry added
    // between a pass and the wait is never missed.
    while (true) {
        SystemAlarmRecord record;
        bool hasRecord = false;
        int id = -1;
        {
            QMutexLocker locker(&m_queueLock);
            while (m_running && !takeOne(&record, &hasRecord, &id))
                m_wake.wait(&m_queueLock);
            // Entries still waiting stay in the rings and are handed over if the thread is started
            // again.
            if (!m_running)
                return;
        }
        // Called with the lock released, because dispatch() takes it again itself.
        dispatch(hasRecord ? &record : nullptr, id);
        // Gives the GUI thread room between hand-overs.
        QThread::yieldCurrentThread();
    }
}

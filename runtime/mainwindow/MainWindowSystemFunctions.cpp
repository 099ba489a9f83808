// The main window's system functions of the tag service: the event entries
// that queue to the system-call thread, the Direct_ bodies and the JS_ twins
// that scripts call on their own threads; and the hand-over of GUI work from
// script threads to the GUI thread.
#include "MainWindow.h"

#include "CanvasItem.h"
#include "CommInterFace.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "JobObj.h"
#include "Scheduler.h"
#include "ScriptCall.h"
#include "GuiCallRoad.h"
#include "ScriptCallGate.h"
#include "ScriptLibrary.h"
#include "ScriptNumberFormat.h"
#include "ScriptThread.h"
#include "ShortVersionInfo.h"
#include "TagFunctions.h"
#include "OperationRecordThread.h"
#include "ReadInfo.h"
#include "RecipeManager.h"
#include "ScriptUtilities.h"
#include "UserModel.h"
#include "UtilsHelper.h"
#include "VelScriptEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QSignalMapper>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace {

constexpr int kFreeBufferBytes = 2560;

// On a script thread whose call gate is closed (the main window's teardown
// began): true, and the calling script ends here. Its thread is stopping,
// and a script looping over calls would else outlive the window it calls.
bool refusedAtGate(ScriptThread *thread)
{
    ScriptCallGate *gate = thread ? thread->callGate() : nullptr;
    if (!gate || !gate->isClosed())
        return false;
    if (VelScriptEngine *engine = thread->engine())
        engine->abortEvaluation();
    return true;
}

// The tag service for one call. On a script thread the call passes its
// thread's gate and counts there until it ends, so the teardown never deletes
// the service under it; at a closed gate there is no service, and the script
// ends (refusedAtGate). Other threads (GUI, system calls) call unchecked.
class ServiceUse
{
public:
    ServiceUse()
    {
        auto *thread = qobject_cast<ScriptThread *>(QThread::currentThread());
        ScriptCallGate *gate = thread ? thread->callGate() : nullptr;
        if (gate && !gate->enter()) {
            refusedAtGate(thread);
            return;
        }
        m_gate = gate;
        m_service = HMIService::getHMIService();
    }
    ~ServiceUse()
    {
        if (m_gate)
            m_gate->leave();
    }
    ServiceUse(const ServiceUse &) = delete;
    ServiceUse &operator=(const ServiceUse &) = delete;

    operator HMIService *() const { return m_service; }
    HMIService *operator->() const { return m_service; }

private:
    ScriptCallGate *m_gate = nullptr;
    HMIService *m_service = nullptr;
};

// The tag functions on the service, for the full expression that calls one.
class GuardedTagFunctions
{
public:
    GuardedTagFunctions() : m_functions(m_use) {}
    TagFunctions *operator->() { return &m_functions; }

private:
    const ServiceUse m_use;
    TagFunctions m_functions;
};

GuardedTagFunctions tagFunctions()
{
    return GuardedTagFunctions();
}

TagDataType typeOf(int tagId)
{
    const ServiceUse service;
    return service ? service->tagDataType(tagId) : TagType_None;
}

// The engine of the script thread that calls, or null off a script thread.
QScriptEngine *callingEngine()
{
    auto *thread = qobject_cast<ScriptThread *>(QThread::currentThread());
    return thread ? thread->engine() : nullptr;
}

void queue(const char *name, const QString &text)
{
    const ServiceUse use;
    if (HMIService *service = use)
        service->addSystemCall({ QStringLiteral("Direct_%1:%2").arg(QLatin1String(name), text) });
}

// A GUI call handed over from another thread with its function: one cell per
// call, which the GUI thread may keep past a caller that gave up on it.
class GuiFunctionCall : public GuiCallCell
{
public:
    explicit GuiFunctionCall(const std::function<void()> &call)
        : m_call(call)
    {
    }

protected:
    void run() override { m_call(); }

private:
    const std::function<void()> m_call;
};

} // namespace

// ---- queued event entries -------------------------------------------------------------------

void MainWindow::InvertBit(const QString &text) { queue("InvertBit", text); }
void MainWindow::InvertBitInTag(const QString &text) { queue("InvertBitInTag", text); }
void MainWindow::ResetBit(const QString &text) { queue("ResetBit", text); }
void MainWindow::ResetBitInTag(const QString &text) { queue("ResetBitInTag", text); }
void MainWindow::SetBit(const QString &text) { queue("SetBit", text); }
void MainWindow::SetBitInTag(const QString &text) { queue("SetBitInTag", text); }
void MainWindow::SetValue(const QString &text) { queue("SetValue", text); }
void MainWindow::DecreaseValue(const QString &text) { queue("DecreaseValue", text); }
void MainWindow::IncreaseValue(const QString &text) { queue("IncreaseValue", text); }
void MainWindow::InverseLinearScaling(const QString &text) { queue("InverseLinearScaling", text); }
void MainWindow::LinearScaling(const QString &text) { queue("LinearScaling", text); }
void MainWindow::Random(const QString &text) { queue("Random", text); }
void MainWindow::InvertMultHLBytes(const QString &text) { queue("InvertMultHLBytes", text); }

void MainWindow::CalculationSystemCall(const QString &text)
{
    // The service's thread only runs Direct_ functions: a request naming any
    // other slot is refused there.
    const ServiceUse use;
    if (HMIService *service = use)
        service->addSystemCall({ text });
}

// ---- the work -------------------------------------------------------------------------------

void MainWindow::Direct_InvertBit(const QString &text) { tagFunctions()->invertBit(text); }
void MainWindow::Direct_InvertBitInTag(const QString &text) { tagFunctions()->invertBitInTag(text); }
void MainWindow::Direct_ResetBit(const QString &text) { tagFunctions()->resetBit(text); }
void MainWindow::Direct_ResetBitInTag(const QString &text) { tagFunctions()->resetBitInTag(text); }
void MainWindow::Direct_SetBit(const QString &text) { tagFunctions()->setBit(text); }
void MainWindow::Direct_SetBitInTag(const QString &text) { tagFunctions()->setBitInTag(text); }
void MainWindow::Direct_SetValue(const QString &text) { tagFunctions()->setValue(text); }
void MainWindow::Direct_DecreaseValue(const QString &text) { tagFunctions()->decreaseValue(text); }
void MainWindow::Direct_IncreaseValue(const QString &text) { tagFunctions()->increaseValue(text); }
void MainWindow::Direct_InverseLinearScaling(const QString &text) { tagFunctions()->inverseLinearScaling(text); }
void MainWindow::Direct_LinearScaling(const QString &text) { tagFunctions()->linearScaling(text); }
void MainWindow::Direct_Random(const QString &text) { tagFunctions()->random(text); }
int MainWindow::Direct_ReadArray(const QString &text) { return tagFunctions()->readArray(text); }
int MainWindow::Direct_WriteArray(const QString &text) { return tagFunctions()->writeArray(text); }
void MainWindow::Direct_InvertMultHLBytes(const QString &text) { tagFunctions()->invertMultHLBytes(text); }
void MainWindow::UpdateTag(const QString &text) { tagFunctions()->updateTag(text); }
void MainWindow::UpdateTagDateTime(const QString &text) { tagFunctions()->updateTagDateTime(text); }
void MainWindow::GetTimeStamp(const QString &text) { tagFunctions()->getTimeStamp(text); }

// ---- script twins ---------------------------------------------------------------------------

void MainWindow::JS_InvertBit(int tagId)
{
    if (tagId >= 1 && typeOf(tagId) == TagType_Bit)
        tagFunctions()->invertBit(QString::number(tagId));
}

void MainWindow::JS_SetBit(int tagId)
{
    if (tagId >= 1 && typeOf(tagId) == TagType_Bit)
        tagFunctions()->writeAndReread(tagId, QVariant(true));
}

void MainWindow::JS_ResetBit(int tagId)
{
    if (tagId >= 1 && typeOf(tagId) == TagType_Bit)
        tagFunctions()->writeAndReread(tagId, QVariant(false));
}

void MainWindow::JS_InvertBitInTag(int tagId, int bit)
{
    if (tagId >= 1)
        Direct_InvertBitInTag(QStringLiteral("%1,%2").arg(tagId).arg(bit));
}

void MainWindow::JS_ResetBitInTag(int tagId, int bit)
{
    if (tagId >= 1)
        Direct_ResetBitInTag(QStringLiteral("%1,%2").arg(tagId).arg(bit));
}

void MainWindow::JS_SetBitInTag(int tagId, int bit)
{
    if (tagId >= 1)
        Direct_SetBitInTag(QStringLiteral("%1,%2").arg(tagId).arg(bit));
}

void MainWindow::JS_SetValue(int tagId, QScriptValue txt)
{
    QString value;
    if (tagId >= 1 && ScriptNumberFormat::format(txt, typeOf(tagId), true, &value))
        Direct_SetValue(QStringLiteral("%1,").arg(tagId) + value);
}

void MainWindow::JS_SetValue(int tagId, int offSet, QScriptValue txt)
{
    JS_SetValue(tagId + offSet, txt);
}

void MainWindow::JS_IncreaseValue(int tagId, QScriptValue txt, int autoReset)
{
    QString step;
    if (tagId >= 1 && ScriptNumberFormat::format(txt, typeOf(tagId), false, &step))
        Direct_IncreaseValue(QStringLiteral("%1,%2,%3").arg(tagId).arg(step).arg(autoReset));
}

void MainWindow::JS_DecreaseValue(int tagId, QScriptValue txt, int autoReset)
{
    QString step;
    if (tagId >= 1 && ScriptNumberFormat::format(txt, typeOf(tagId), false, &step))
        Direct_DecreaseValue(QStringLiteral("%1,%2,%3").arg(tagId).arg(step).arg(autoReset));
}

void MainWindow::JS_LinearScaling(int tagYId, QScriptValue a, int tagXId, QScriptValue b)
{
    if (tagXId < 1 || tagYId < 1)
        return;
    const TagDataType type = typeOf(tagYId);
    QString factor;
    QString offset;
    if (ScriptNumberFormat::format(a, type, false, &factor) && ScriptNumberFormat::format(b, type, false, &offset))
        Direct_LinearScaling(QStringLiteral("%1,%2,%3,%4").arg(tagYId).arg(factor).arg(tagXId).arg(offset));
}

void MainWindow::JS_InverseLinearScaling(int tagXId, int tagYId, QScriptValue a, QScriptValue b)
{
    if (tagXId < 1 || tagYId < 1)
        return;
    const TagDataType type = typeOf(tagXId);
    QString offset;
    QString divisor;
    if (ScriptNumberFormat::format(a, type, false, &offset) && ScriptNumberFormat::format(b, type, false, &divisor))
        Direct_InverseLinearScaling(QStringLiteral("%1,%2,%3,%4").arg(tagXId).arg(tagYId).arg(offset, divisor));
}

void MainWindow::JS_Random(int tagId)
{
    if (tagId >= 1)
        Direct_Random(QString::number(tagId));
}

QScriptValue MainWindow::JS_ReadArray(int tagSource, int index, int count, int tagTarget)
{
    return QScriptValue(
        Direct_ReadArray(QStringLiteral("%1,%2,%3,%4").arg(tagSource).arg(index).arg(count).arg(tagTarget)));
}

QScriptValue MainWindow::JS_WriteArray(int tagSource, int tagTarget, int index, int count)
{
    return QScriptValue(
        Direct_WriteArray(QStringLiteral("%1,%2,%3,%4").arg(tagSource).arg(tagTarget).arg(index).arg(count)));
}

void MainWindow::JS_InvertMultHLBytes(int sourceTagId, int targetTagId, QScriptValue count, QScriptValue swapMode)
{
    Direct_InvertMultHLBytes(QStringLiteral("%1,%2,%3,%4")
                                 .arg(sourceTagId)
                                 .arg(targetTagId)
                                 .arg(count.toUInt32())
                                 .arg(swapMode.toString()));
}

QScriptValue MainWindow::JS_IsWriteCompleted(int tagId)
{
    const ServiceUse use;
    HMIService *service = use;
    return QScriptValue(!service || service->isWriteCompleted(tagId) != 0);
}

int MainWindow::JS_FreeOut(int connectionId, QScriptValue txt)
{
    if (!txt.isArray())
        return -1;
    QByteArray bytes;
    QScriptValueIterator it(txt);
    while (it.hasNext()) {
        it.next();
        if (it.flags() & QScriptValue::SkipInEnumeration)
            continue;
        if (!it.value().isNumber())
            break;
        bytes.append(char(it.value().toUInt16() & 0xff));
    }
    const ServiceUse use;
    HMIService *service = use;
    CommInterFace *links = service ? service->commInterFace() : nullptr;
    return links ? links->freeProtocolWrite(connectionId, bytes.constData(), bytes.size()) : -1;
}

QScriptValue MainWindow::JS_FreeIn(int connectionId, int rLen)
{
    QScriptEngine *engine = callingEngine();
    if (!engine)
        return QScriptValue();
    QScriptValue array = engine->newArray();
    const ServiceUse use;
    HMIService *service = use;
    CommInterFace *links = service ? service->commInterFace() : nullptr;
    if (!links)
        return array;
    QByteArray buffer(kFreeBufferBytes, '\0');
    const int read = links->freeProtocolRead(connectionId, buffer.data(), kFreeBufferBytes, rLen);
    for (int i = 0; i < qMin(read, kFreeBufferBytes); ++i)
        array.setProperty(quint32(i), QScriptValue(int(quint8(buffer.at(i)))));
    return array;
}

// ---- scripts --------------------------------------------------------------------------------

int MainWindow::scriptEngineIndex(const QString &name) const
{
    const int index = m_project.scriptEngines.value(name, 0);
    return index >= 0 && index < kScriptEngines ? index : 0;
}

void MainWindow::execScript(const QString &text)
{
    // Timer items and jobs run their scripts behind events of the operator;
    // canvas items draw with the main engine, where their globals live.
    int priority = 1;
    bool canvas = false;
    if (QThread::currentThread() == thread()) {
        if (auto *mapper = qobject_cast<QSignalMapper *>(sender())) {
            if (QObject *object = mapper->mapping(text)) {
                if (object->inherits("TimerItem")) {
                    priority = 0;
                } else if (object->inherits("JobObj")) {
                    const int jobId = m_jobRelays.key(static_cast<JobObj *>(object), 0);
                    Scheduler *scheduler = Scheduler::instance();
                    priority = scheduler && scheduler->containsJob(jobId) ? 0 : 1;
                } else if (object->inherits("CanvasItem")) {
                    canvas = true;
                }
            }
        }
    }
    const ServiceUse use;
    HMIService *service = use;
    QString name;
    const QString call = ScriptCall::build(
        text, [service](int tagId) { return service ? service->tagValue(tagId) : QVariant(); }, &name);
    if (name.isEmpty() || !m_scriptLibrary)
        return;
    const QString program = m_scriptLibrary->program(name) + call;
    const int index = canvas ? 0 : scriptEngineIndex(name);
    ScriptThread *scriptThread = m_scriptThreads[size_t(index)];
    if (!scriptThread)
        return;
    // Older projects name no engines to start: their threads start on demand.
    if (HMIMetaInfo::projectVersion() < VERSION_0_9_0_4 && !scriptThread->isRunning())
        scriptThread->start();
    scriptThread->addRequest(program, name, priority);
}

namespace {

ScriptThread *callingScriptThread()
{
    return qobject_cast<ScriptThread *>(QThread::currentThread());
}

} // namespace

void MainWindow::JS_Delay(int ms)
{
    if (ScriptThread *thread = callingScriptThread())
        thread->waitForStop(qBound(0, ms, 180000));
}

int MainWindow::JS_SetInterval(QScriptValue expression, int delay)
{
    ScriptThread *thread = callingScriptThread();
    return thread ? thread->engine()->slot_setInterval(expression, delay) : -1;
}

void MainWindow::JS_ClearInterval(int timerId)
{
    if (ScriptThread *thread = callingScriptThread())
        thread->engine()->slot_clearInterval(timerId);
}

int MainWindow::JS_SetTimeout(QScriptValue expression, int delay)
{
    ScriptThread *thread = callingScriptThread();
    return thread ? thread->engine()->slot_setTimeout(expression, delay) : -1;
}

void MainWindow::JS_ClearTimeout(int timerId)
{
    if (ScriptThread *thread = callingScriptThread())
        thread->engine()->slot_clearTimeout(timerId);
}

int MainWindow::JS_SetSingleTimer(QScriptValue expression, int delay)
{
    ScriptThread *thread = callingScriptThread();
    return thread ? thread->engine()->slot_setSingleTimer(expression, delay) : -1;
}

// ---- script utilities -----------------------------------------------------------------------

QScriptValue MainWindow::JS_SmartTags(int tagId, bool blocking)
{
    const ServiceUse use;
    HMIService *service = use;
    if (!service)
        return QScriptValue();
    if (blocking || HMIMetaInfo::scriptVarBlockEnabled()) {
        ReadInfo info;
        info.op = 103;
        info.priority = 1;
        info.wait = true;
        service->requestTagRead(tagId, info);
    }
    const QVariant value = service->tagValue(tagId);
    switch (service->tagDataType(tagId)) {
    case TagType_Float:
    case TagType_Double:
        return QScriptValue(value.toDouble());
    case TagType_String:
    case TagType_WString:
        return QScriptValue(value.toString());
    case TagType_Bit:
        return QScriptValue(value.toString() != QLatin1String("#####") && value.toBool());
    case TagType_UInt32:
    case TagType_UInt32Kind:
    case TagType_UInt16:
    case TagType_UInt8:
        return QScriptValue(uint(quint32(value.toULongLong())));
    case TagType_Int32:
    case TagType_Int16:
    case TagType_Int8:
        return QScriptValue(int(qint32(value.toLongLong())));
    default:
        break;
    }
    QScriptEngine *engine = callingEngine();
    return engine ? engine->toScriptValue(value) : QScriptValue();
}

void MainWindow::JS_AddCRC16(QScriptValue array)
{
    ScriptUtilities::addCrc16(array);
}

void MainWindow::JS_AddCheckSum(QScriptValue array)
{
    ScriptUtilities::addCheckSum(array);
}

QScriptValue MainWindow::JS_SwapByte(QScriptValue txt) { return QScriptValue(uint(ScriptUtilities::swapByte(txt.toInt32()))); }
QScriptValue MainWindow::JS_SwapWord(QScriptValue txt) { return QScriptValue(uint(ScriptUtilities::swapWord(txt.toInt32()))); }
QScriptValue MainWindow::JS_LowByte(QScriptValue txt) { return QScriptValue(uint(ScriptUtilities::lowByte(txt.toInt32()))); }
QScriptValue MainWindow::JS_HighByte(QScriptValue txt) { return QScriptValue(uint(ScriptUtilities::highByte(txt.toInt32()))); }
QScriptValue MainWindow::JS_LowWord(QScriptValue txt) { return QScriptValue(uint(ScriptUtilities::lowWord(txt.toInt32()))); }
QScriptValue MainWindow::JS_HighWord(QScriptValue txt) { return QScriptValue(uint(ScriptUtilities::highWord(txt.toInt32()))); }

QScriptValue MainWindow::JS_GetAllDataRecord(int recipeId)
{
    QScriptEngine *engine = callingEngine();
    if (!engine)
        return QScriptValue();
    QScriptValue array = engine->newArray();
    // The project database belongs to the GUI thread; the names come back
    // under a lock, which also orders them after the box's making.
    struct Names
    {
        QMutex lock;
        QStringList list;
    };
    auto names = std::make_shared<Names>();
    names->lock.lock();
    names->lock.unlock();
    const auto read = [names, recipeId] {
        const QStringList list = RecipeManager::allDataRecordNames(recipeId).toStringList();
        QMutexLocker guard(&names->lock);
        names->list = list;
    };
    if (!runOnGuiThread(read))
        read();
    names->lock.lock();
    const QStringList shown = names->list;
    names->lock.unlock();
    for (int i = 0; i < shown.size(); ++i)
        array.setProperty(quint32(i), QScriptValue(shown.at(i)));
    return array;
}

bool MainWindow::JS_Logon(int userGroupId, int setTime)
{
    // The user model, its signals and its registers belong to the GUI thread;
    // the script waits there for the logon.
    if (runOnGuiThread([=] { JS_Logon(userGroupId, setTime); }))
        return true;
    // A script raises rights without credentials, as projects rely on: the
    // operation record keeps every such logon.
    const int before = userModel()->currentGroupNumber();
    userModel()->logonGroup(userGroupId, setTime);
    if (m_operationRecordThread && before != userGroupId) {
        const QDateTime now = UtilsHelper::getCurrentDateTime();
        OperationRecordItem record;
        record.user = userModel()->currentUserName();
        record.component = QStringLiteral("Script");
        record.date = now.toString(QStringLiteral("yyyy-MM-dd"));
        record.time = now.toString(QStringLiteral("hh:mm:ss"));
        record.action = QStringLiteral("Logon group %1").arg(userGroupId);
        m_operationRecordThread->addRecord(record);
    }
    return true;
}

QScriptValue MainWindow::JS_GetGroupNumber()
{
    // The user model is the GUI thread's (made there on first use); the
    // number comes back through a shared cell that a late answer cannot
    // outlive, under a lock of its own (Qt's event queue hands the cell over
    // out of the race checker's sight).
    struct Answer
    {
        QMutex lock;
        int group = 0;
    };
    auto answer = std::make_shared<Answer>();
    const auto take = [answer] {
        const int group = userModel()->currentGroupNumber();
        QMutexLocker guard(&answer->lock);
        answer->group = group;
    };
    {
        QMutexLocker publish(&answer->lock);
    }
    if (!runOnGuiThread(take))
        take();
    QMutexLocker guard(&answer->lock);
    return QScriptValue(answer->group);
}

// ---- jobs -----------------------------------------------------------------------------------

void MainWindow::checkJobs()
{
    Scheduler *scheduler = Scheduler::instance();
    if (scheduler && scheduler->hasTimeJobs())
        scheduler->slot_timeout(UtilsHelper::getCurrentDateTime());
}

// ---- files ----------------------------------------------------------------------------------

void MainWindow::keepNewestFiles(const QString &folder, int keep)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (int i = 0; i < files.size() - qMax(keep, 0); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

// ---- GUI calls from other threads -----------------------------------------------------------

bool MainWindow::runOnGuiThread(const std::function<void()> &call)
{
    // Before anything of this window: a script kept past the teardown must
    // not reach it.
    if (refusedAtGate(qobject_cast<ScriptThread *>(QThread::currentThread())))
        return true;
    if (QThread::currentThread() == thread())
        return false;
    // Bounded, and no longer once the teardown began: it stops the script
    // threads after closing the road, and never waits for a call that
    // cannot run.
    m_guiRoad->call(std::make_shared<GuiFunctionCall>(call), kGuiCallWaitMs);
    return true;
}

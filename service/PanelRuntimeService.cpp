/*
 * Brings the panel's tag service up and down and joins its helpers: the writer and reader for tag
 * access, the register server for internal memory, the device manager for connections, and the
 * page object for screens and recipes. Device updates enter through a static callback that lands
 * in the reader, while register changes pass through the tag handle thread to the refresher. The
 * order in init and in the destructor matters, because the helpers hold plain pointers and
 * references to each other. Look-ups made before init find no device manager and answer with null,
 * -1 or an empty value.
 */
#include "PanelRuntimeService.h"

#include "BoardPtp.h"
#include "CloneTagNodeSingleton.h"
#include "DataLogThread.h"
#include "PanelDebug.h"
#include "PowerDownLink.h"
#include "CommInterFace.h"
#include "HMIMetaInfo.h"
#include "PRO_RuntimeServer.h"
#include "PanelServiceHooks.h"
#include "RetainedDataFile.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "RuntimeServer.h"
#include "ServiceConnections.h"
#include "SystemCallThread.h"
#include "TagHandleThread.h"
#include "InternalTagRefresher.h"
#include "IotConnectionReport.h"
#include "MultiScreenTools.h"
#include "StatusThread.h"
#include "TagNode.h"
#include "TagReader.h"
#include "TagValueConverter.h"
#include "TagWriter.h"
#include "ThreadDisposal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <atomic>

#include <cstdio>

namespace {

constexpr int LogTimerMs = 1000;
// Stands in for a page id when tags are activated that belong to no screen, so they are not tied
// to a page being shown.
constexpr int AlwaysActivePage = -1;
// Value of a node's area for which loadTagTable prefers the retained memory over the start value.
constexpr int RetainedArea = 2;
constexpr int PowerDownPriority = 51;
constexpr int SupplyRestoredAlarm = 100027;
constexpr int PowerDownLinkAlarm = 100028;
// Wait in milliseconds between the end of a power-down sequence and the supply counting as back.
// It is read when the timer starts, so a change applies from the next wait on.
std::atomic<int> s_supplyBackMs { 10000 };
// Power-down sequences under way on the watcher thread: the supply is not
// back while one runs (its end starts the wait again).
std::atomic<int> s_dropsRunning { 0 };
// Shared by all waits that take the destructor's deadline, not granted to each: if the connections
// use 7000 ms, the exchange has 3000 ms left.
constexpr int TeardownWaitMs = 10000;

} // namespace

// The hooks come first because the writer and the reader keep using them, and the reader also
// needs the writer. No device or register object exists yet; init makes those.
PanelRuntimeService::PanelRuntimeService(const QString &projectPath, QObject *mainWindow, QObject *alarmManager,
                                         const QList<int> &alwaysActiveTagIds,
                                         const QHash<int, QList<int>> &screenTags)
    : HMIService(projectPath, mainWindow, alarmManager, alwaysActiveTagIds, screenTags),
      m_hooks(new PanelServiceHooks(*this)),
      m_writer(new TagWriter(*m_hooks)),
      m_reader(new TagReader(*m_hooks, *m_writer, this)),
      m_statusLink(*this)
{
}

// Threads that do not end in time decide what is deleted. A status or tag handle thread still
// running keeps the register server, and a polling or exchange thread still running keeps the
// device manager. The two cases are judged separately, so one hung thread does not hold back the
// other half.
PanelRuntimeService::~PanelRuntimeService()
{
    // One time limit for the whole teardown: every thread is asked to stop
    // first (an exchange in progress is cut by its transport), then each is
    // waited for until the same deadline.
    const QDeadlineTimer deadline(TeardownWaitMs);
    // Polling threads call back into the reader, the exchange forwards on
    // the connections: they end first.
    const bool pollingEnded = stopConnections(deadline);
    // Comes after the connections were asked to stop, and its result counts as much as theirs:
    // either one failing keeps the device manager.
    const bool exchangeEnded = MultiScreenTools::destroy(deadline);
    // Ends the source of queued system calls while the service can still take the alarms that
    // thread reports.
    stopSystemCallThread();
    m_runtimeServer.reset();
    // What changed since the last save survives the teardown.
    writeRetainTagData();
    // stopConnections has already asked this thread to stop; here the outcome is read again and
    // the object is handed over for disposal. The thread holds a reference to the register server,
    // so this must come before the server is reset.
    const bool statusEnded = stopStatusThread();
    const bool tagHandlingEnded = stopTagHandling();
    if (statusEnded && tagHandlingEnded) {
        m_registerServer.reset();
    } else {
        PANEL_WARNING << "a thread of the register server still runs: the server is kept";
        (void)m_registerServer.release();
    }
    // Built on the registry and the register server by reference or pointer, so it goes before the
    // device manager that owns the registry.
    m_connections.reset();
    // The log tables refer to tag nodes, which go with the device manager, so they are dropped
    // first.
    deleteLogTables();
    const bool devicesFree = exchangeEnded && pollingEnded;
    if (devicesFree) {
        m_manager.reset();
    } else if (m_manager) {
        // Threads still run the devices' code on the manager's objects: the
        // manager, its connection table and the plug-ins stay; only the way
        // back into this service is cut.
        PANEL_WARNING << "threads still use the devices: the device manager and its plug-ins are kept";
        // Must precede the release: the callback data is the reader, which is deleted just below,
        // and a polling thread that still runs would otherwise call into it.
        m_manager->setCallback(nullptr, nullptr);
        (void)m_manager.release();
    }
    // The reader works through the hooks and the writer: it goes before them.
    delete m_reader;
    m_reader = nullptr;
    // The cloned nodes are cleared only when no device thread can still be working with them.
    if (devicesFree)
        UDRuntime::CloneTagNodeSingleton::setClean();
}

// ---- start-up ---------------------------------------------------------------

void PanelRuntimeService::init()
{
    // The manager doubles as the mark that init has run, so a second call changes nothing.
    if (m_manager)
        return;   // a service is brought up once
    MultiScreenTools *multiScreen = MultiScreenTools::instance();
    // The connection reader takes runtime.ini from the shared settings.
    if (!projectPath().isEmpty())
        HMIMetaInfo::setProjectPath(projectPath());
    // The reader is passed as the callback data, and commCallBack receives it back with each
    // update. Everything below that uses registry() needs this object first.
    m_manager.reset(createRuntimeUDManager(projectPath(), &PanelRuntimeService::commCallBack, m_reader));
    m_longTagRecord = false;
    // Must come before the retained data is read: it sets m_powerDownLink, which decides whether
    // the link or a file is the source.
    startPowerDownLink();
    const QByteArray retained = readRWRetainData();
    // Starts out with the retained bytes, so loadTagTable can read them back as ordinary
    // registers.
    m_registerServer.reset(new PRO_RuntimeServer(retained, nullptr));
    RuntimeUDRegistry *reg = registry();
    reg->setSlaveHost(m_registerServer.get());
    reg->setSystemAlarmHandler([this](int id, const QString &name, const QString &content) {
        raiseSystemAlarmQueued(id, name, content);
    });
    startSystemCallThread();
    initHisdata();
    // Needs both the registry and the register server, and precedes the tag table, whose nodes are
    // created through the registry.
    initConnection();
    if (multiScreen->isMaster())
        multiScreen->pushMasterFlag(1, reg);
    // The flag is 1 when nothing was retained. Retained tags then get their start values instead
    // of what the memory holds.
    loadTagTable(retained.isEmpty() ? 1 : 0, retained);
    reg->buildDeviceTrees();
    initAlarm();
    initGroup();
    m_logTimer = new QTimer(this);
    connect(m_logTimer, &QTimer::timeout, this, &HMIService::slot_logCycle);
    m_logTimer->start(LogTimerMs);
    // Follows the tag table, so the start values are already in the registers when the refresh
    // callback is attached.
    startTagHandling();
    // Polling begins only now, when nodes, alarms, groups and the refresher are in place to
    // receive values.
    reg->startAllConnections();
    activateAlwaysActiveTags();
    raiseDisabledConnectionAlarms();
    initIndex2ScreenIds();
}

void PanelRuntimeService::initConnection()
{
    m_connections.reset(new ServiceConnections(*registry(), m_registerServer.get()));
    m_connections->load(QStringLiteral(":/connect.dat"));
    // A negative version means there is none to take over, and the base class keeps its default of
    // 2.
    if (m_connections->dataVersion() >= 0)
        setProjectDataVersion(m_connections->dataVersion());
}

// Creates the tag nodes and then gives each tag its first value. Internal tags are written to
// register memory with the retained or start value, and device tags with an initial value get a
// write through the writer. The retained bytes themselves are not used here, since the register
// server already holds them.
void PanelRuntimeService::loadTagTable(int retainEmpty, const QByteArray &)
{
    TagTable &table = tagTable();
    if (!QFile::exists(QStringLiteral(":/Tags.dat"))) {
        // The host registers the project's runtime.bin before it creates the service.
        PANEL_WARNING << "no tag table \":/Tags.dat\": runtime.bin not registered as a resource"
                         " (QResource::registerResource) before createHMIService; the service runs without tags";
        return;
    }
    table.loadFile(QStringLiteral(":/Tags.dat"), HMIMetaInfo::projectVersion());
    RuntimeUDRegistry *reg = registry();
    table.createNodes([reg](const TagDefinition &def) { return reg->createTagNode(def); });
    loadLogTables();
    WriteInfo startWrite = TagWriter::standardWrite();
    for (const TagDefinition &def : table.definitions()) {
        UDRuntime::TagNode *node = tagNode(def.tagId);
        // Leaves out definitions for which no node was made, or whose id leads to a node of
        // another tag.
        if (!node || node->id < 0 || node->id != def.tagId)
            continue;
        if (node->internal) {
            if (node->arrayCount > 1)
                continue;   // internal arrays keep what the memory holds
            m_registerServer->registerIndexedTag(node);
            // Serves as the fallback: it is replaced below only when a retained value could
            // actually be read.
            QVariant start = node->startValue;
            if (node->area == RetainedArea && !retainEmpty) {
                // The retained value wins over the start value; a 1-byte or
                // odd-length tag still reads all of its bytes.
                QByteArray bytes(TagValueConverter::wordCount(node->byteSize()) * 2, '\0');
                RegAddr addr;
                addr.area = node->area;
                addr.address = node->address;
                addr.bit = node->bitOffset;
                // The count is in 16-bit registers while the buffer is in bytes. The buffer is
                // always even, so 6 bytes give exactly 3 registers.
                addr.count = bytes.size() / 2;
                addr.indexed = node->indexed;
                addr.indexOffset = node->indexOffset;
                const int got = readInternalRegisters(addr, bytes.data(), bytes.size());
                // A failed or empty read returns 0 or less and leaves the start value in place.
                // Otherwise the conversion uses the bytes actually read.
                if (got > 0)
                    start = TagValueConverter::toValue(bytes.constData(), got, int(node->dataType),
                                                       node->byteSize());
            }
            writeTagValue(def.tagId, start, startWrite);
        } else if (!def.initialValue.isEmpty()) {
            WriteInfo once = startWrite;
            // init starts the connections only after this table is loaded, so waiting here for a
            // controller's answer would hold up the start.
            once.wait = false;
            once.mustWrite = true;
            m_writer->writeDevice(def.tagId, def.initialValue, once);
        }
    }
}

// Builds the path from a register change to a tag value. The register server gets a raw pointer to
// the refresher, so stopTagHandling must detach it before the refresher is deleted.
void PanelRuntimeService::startTagHandling()
{
    // Register changes reach the internal tags through the tag handle
    // thread; the refresher applies the values on this thread.
    m_refresher.reset(new InternalTagRefresher(*m_hooks));
    m_registerServer->setRefreshCallback(&InternalTagRefresher::refreshCallback, m_refresher.get());
    RuntimeUDRegistry *reg = registry();
    // The thread finds nodes by id through the registry pointer, which the device manager owns. It
    // therefore has to stop before that manager is deleted.
    m_tagHandle.reset(new TagHandleThread(m_registerServer.get(), [reg](int id) { return reg->tagNode(id); }));
    m_tagHandle->startHandling();
}

// Returns false when the thread could not be ended. The caller must then keep the register server,
// because the thread and the callback left in place still refer to it.
bool PanelRuntimeService::stopTagHandling()
{
    // Detaches from the register server first.
    if (m_tagHandle && !m_tagHandle->stop()) {
        // A refresh still runs through the refresher: both stay with it.
        ThreadDisposal::dispose(m_tagHandle.release());
        (void)m_refresher.release();
        // The refresh callback stays set on this path, which is why the refresher is let go
        // without being deleted.
        return false;
    }
    // The order is thread, callback, refresher: after the first two nothing can reach the
    // refresher any more.
    m_tagHandle.reset();
    if (m_registerServer)
        m_registerServer->setRefreshCallback(nullptr, nullptr);
    m_refresher.reset();
    return true;
}

// True also when no status thread was ever started. The object goes to ThreadDisposal in either
// case, so m_status is empty afterwards, and the result only tells whether the thread has ended.
bool PanelRuntimeService::stopStatusThread()
{
    if (!m_status)
        return true;
    const bool ended = m_status->stop();
    ThreadDisposal::dispose(m_status.release());
    return ended;
}

// Splits the list by kind: internal tags are registered one by one with the register server, and
// device tags are collected and activated in a single call. Unknown ids are skipped. The register
// server must exist, which init ensures.
void PanelRuntimeService::activateAlwaysActiveTags()
{
    QVector<UDRuntime::TagNode *> deviceTags;
    for (int tagId : alwaysActiveTagIds()) {
        UDRuntime::TagNode *node = tagNode(tagId);
        if (!node || node->id < 0)
            continue;
        if (node->internal)
            m_registerServer->registerTag(true, node);
        else
            deviceTags.append(node);
    }
    if (!deviceTags.isEmpty())
        deviceInterface()->activateTags(AlwaysActivePage, &deviceTags, true, false);
}

void PanelRuntimeService::raiseDisabledConnectionAlarms()
{
    if (m_connections)
        m_connections->raiseDisabledAlarms(
            [this](int id, const QString &name, const QString &content) { handleSystemAlarm(id, name, content); });
}

// With AutoConnection a call from the service's own thread runs at once, and one from another
// thread is queued. The strings are captured by value because the caller's may be gone by the time
// a queued call runs.
void PanelRuntimeService::raiseSystemAlarmQueued(int id, const QString &connectName, const QString &content)
{
    // Connections report from their polling threads too: the signal leaves
    // from the service's thread.
    QMetaObject::invokeMethod(
        this, [this, id, connectName, content] { handleSystemAlarm(id, connectName, content); },
        Qt::AutoConnection);
}

// Static, as the device side takes a plain function pointer. The data pointer is the reader that
// init registered, not this service.
void PanelRuntimeService::commCallBack(void *callbackData, const TagUpdateInfo *info)
{
    TagReader::commCallBack(callbackData, info);
}

// Null before init and once the manager is gone. Callers reachable at those times have to check
// it.
RuntimeUDRegistry *PanelRuntimeService::registry() const
{
    return m_manager ? m_manager->registry() : nullptr;
}

CommInterFace *PanelRuntimeService::deviceInterface() const
{
    return m_manager ? m_manager->commInterFace() : nullptr;
}

// Form without a result for the base class. It uses the registry's own waiting time, while the
// destructor calls the other form to learn whether the threads ended.
void PanelRuntimeService::stopConnections()
{
    stopConnections(QDeadlineTimer(RuntimeUDRegistry::StopWaitMs));
}

// True only when the status thread, the exchange and the connections have all ended. After false
// the caller must keep the device objects, since a thread may still be using them. An early return
// also leaves the connections asked to stop but not waited for.
bool PanelRuntimeService::stopConnections(QDeadlineTimer deadline)
{
    // The exchange forwards slaves' requests on the connections: both are
    // asked to stop first, then the exchange is waited for before the
    // connections go.
    MultiScreenTools::requestStop();
    RuntimeUDRegistry *reg = registry();
    if (reg)
        reg->requestStopAll();
    // The status thread reads the connections' port settings each pass.
    if (m_status && !m_status->stop())
        return false;
    MultiScreenTools *exchange = MultiScreenTools::existing();
    if (exchange && !exchange->stopThread(deadline))
        return false;   // it still forwards on them: they stay
    // Without a registry there are no connections to wait for, which counts as success.
    return !reg || reg->stopAllConnections(deadline);
}

QString PanelRuntimeService::connectionPortName(int connectionId) const
{
    const RuntimeUDRegistry *reg = registry();
    return reg ? reg->portName(connectionId) : QString();
}

// ---- tags -----------------------------------------------------------------------

UDRuntime::TagNode *PanelRuntimeService::tagNode(int tagId)
{
    const RuntimeUDRegistry *reg = registry();
    return reg ? reg->tagNode(tagId) : nullptr;
}

// Gives -1 for an empty name, an unknown name, or a call before init. Callers can treat any
// negative id as no tag.
int PanelRuntimeService::tagIdByName(const QString &name)
{
    const RuntimeUDRegistry *reg = registry();
    if (!reg || name.isEmpty())
        return -1;
    const UDRuntime::TagNode *node = reg->tagNodeByName(name);
    return node ? node->id : -1;
}

// Takes the value the node holds and asks for no read, so it is as old as the last update. An
// unknown name gives an invalid QVariant.
QVariant PanelRuntimeService::tagValueByName(const QString &name)
{
    const RuntimeUDRegistry *reg = registry();
    if (!reg || name.isEmpty())
        return QVariant();
    const UDRuntime::TagNode *node = reg->tagNodeByName(name);
    return node ? node->value() : QVariant();
}

// ---- reads and writes --------------------------------------------------------------

int PanelRuntimeService::writeTagValue(int tagId, const QVariant &value, const WriteInfo &info)
{
    // The writer and the reader exist from construction on, so these forwards need no null check,
    // unlike those to the register server or the connections.
    return m_writer->writeTagValue(tagId, value, info);
}

int PanelRuntimeService::writeTagValues(const QList<int> &tagIds, const QList<QVariant> &values,
                                        const WriteInfo &info)
{
    return m_writer->writeTagValues(tagIds, values, info);
}

int PanelRuntimeService::setTagBit(int tagId, int bit, bool value)
{
    return m_writer->setTagBit(tagId, bit, value);
}

int PanelRuntimeService::setArrayTagValue(int tagId, const QList<QVariant> &values, int count, bool forceOnline,
                                          bool deviceOnly)
{
    return m_writer->setArrayTagValue(tagId, values, count, forceOnline, deviceOnly);
}

void PanelRuntimeService::rewriteTagValue(int tagId)
{
    m_writer->rewriteTagValue(tagId);
}

int PanelRuntimeService::requestTagRead(int tagId, const ReadInfo &info)
{
    return m_reader->requestTagRead(tagId, info);
}

void PanelRuntimeService::requestTagReadForced(int tagId, int priority)
{
    m_reader->requestTagReadForced(tagId, priority);
}

int PanelRuntimeService::requestTagByName(const QString &name)
{
    return m_reader->requestTagByName(name);
}

int PanelRuntimeService::readTags(const QList<int> &tagIds, const ReadInfo &info)
{
    return m_reader->readTags(tagIds, info);
}

int PanelRuntimeService::refreshTag(int tagId, const ReadInfo &info)
{
    return m_reader->refreshTag(tagId, info);
}

int PanelRuntimeService::refreshTags(const QList<int> &tagIds, const ReadInfo &info)
{
    return m_reader->refreshTags(tagIds, info);
}

int PanelRuntimeService::cancelUpdateReads(const QList<int> &tagIds)
{
    return m_reader->cancelUpdateReads(tagIds);
}

void PanelRuntimeService::reapplyTagValue(int tagId)
{
    m_reader->reapplyTagValue(tagId);
}

int PanelRuntimeService::isWriteCompleted(int tagId)
{
    // Write completion is asked of the reader, which was given the writer when it was constructed.
    return m_reader->isWriteCompleted(tagId);
}

int PanelRuntimeService::waitTagWritten(int tagId)
{
    return m_reader->waitTagWritten(tagId);
}

bool PanelRuntimeService::isArrayTagFinishReading(int tagId)
{
    return m_reader->isArrayTagFinishReading(tagId);
}

bool PanelRuntimeService::isArrayTagFinishWritting(int tagId)
{
    return m_reader->isArrayTagFinishWritting(tagId);
}

int PanelRuntimeService::arrayTagDoubles(int tagId, QList<double> *values)
{
    return m_reader->arrayTagDoubles(tagId, values);
}

int PanelRuntimeService::arrayTagValue(int tagId, QList<QVariant> &values)
{
    return m_reader->arrayTagValue(tagId, values);
}

void PanelRuntimeService::slot_tagReadSuccess(int tagId)
{
    // The slot only passes the event on, so the bookkeeping for finished and failed reads stays in
    // the reader.
    m_reader->tagReadSuccess(tagId);
}

void PanelRuntimeService::slot_tagReadErrorToItem(int errorKind, int tagId)
{
    m_reader->tagReadErrorToItem(errorKind, tagId);
}

// ---- tag block copies ----------------------------------------------------------------

int PanelRuntimeService::readTagBytes(int tagId, int offset, int count, QByteArray *out)
{
    return m_blockCopier->readTagBytes(tagId, offset, count, out);
}

int PanelRuntimeService::writeTagBytes(int tagId, int offset, int count, QByteArray *data)
{
    return m_blockCopier->writeTagBytes(tagId, offset, count, data);
}

int PanelRuntimeService::readArray(int srcTag, int srcOffset, int count, int dstTag)
{
    return m_blockCopier->readArray(srcTag, srcOffset, count, dstTag);
}

int PanelRuntimeService::writeArray(int srcTag, int dstTag, int dstOffset, int count)
{
    return m_blockCopier->writeArray(srcTag, dstTag, dstOffset, count);
}

int PanelRuntimeService::invertMultHLBytes(int srcTag, int dstTag, int count, const QString &order)
{
    // A zero or negative count returns 0 before the lock is taken.
    if (count <= 0)
        return 0;
    // Held until the whole conversion is done, so two threads calling this cannot mix their work.
    // The other block copies do not take this lock.
    QMutexLocker lock(&m_serviceLock);
    return m_blockCopier->invertMultHLBytes(srcTag, dstTag, count, order);
}

// ---- system calls -------------------------------------------------------------------

void PanelRuntimeService::startSystemCallThread()
{
    // A second start keeps the running thread and its queued calls.
    if (m_systemCallThread)
        return;
    m_systemCallThread = new SystemCallThread(mainWindow());
    // Connected before the thread starts, so no early alarm is lost. With this as the context
    // object, a signal emitted on the other thread is handled on the service's thread.
    connect(m_systemCallThread, &SystemCallThread::systemAlarm, this,
            [this](int id, const QString &name, const QString &content) { handleSystemAlarm(id, name, content); });
    m_systemCallThread->start();
}

void PanelRuntimeService::addSystemCall(const QStringList &calls)
{
    // Calls that arrive before the start or after the stop are dropped without a message.
    if (m_systemCallThread)
        m_systemCallThread->addSystemCalls(calls);
}

void PanelRuntimeService::stopSystemCallThread()
{
    SystemCallThread *thread = m_systemCallThread;
    // The member is cleared before disposal, so a call arriving during it finds no thread, and a
    // second stop does nothing.
    m_systemCallThread = nullptr;
    if (thread)
        SystemCallThread::dispose(thread);
}

// ---- register memory and retained data --------------------------------------------------

int PanelRuntimeService::readInternalRegisters(RegAddr &addr, void *buf, int bytes)
{
    // Gives -1 when there is no register server. loadTagTable relies on failures not being
    // positive.
    return m_registerServer ? m_registerServer->readRegisters(addr, buf, bytes) : -1;
}

int PanelRuntimeService::writeInternalRegisters(RegAddr &addr, const void *buf, int bytes, bool system)
{
    return m_registerServer ? m_registerServer->writeRegisters(addr, buf, bytes, system) : -1;
}

void PanelRuntimeService::startPowerDownLink()
{
    // False selects file storage, and stays so on boards without the link or when its start fails.
    m_powerDownLink = false;
    if (!HMIMetaInfo::A40iNewSDKHasPTP())
        return;
    // Cleared before the handler is registered, so a drop reported right after registration is not
    // wiped out.
    DataLogThread::powerDownFlag = 0;
    if (vel_ptp_init_pthread(&PanelRuntimeService::powerDownHandler, PowerDownPriority) >= 0) {
        m_powerDownLink = true;
        return;
    }
    // Without the link the project still runs: the retained area is kept in
    // files, as on boards that have no link.
    PANEL_WARNING << "vel_ptp_init error";
    handleSystemAlarm(PowerDownLinkAlarm, QString(), QStringLiteral("__#ARG#__"));
}

// Runs on the link's watcher thread and takes no argument, so it finds the service through the
// singleton. Each hook copes with a null service: nothing is saved, and the logging counts as not
// running.
int PanelRuntimeService::powerDownHandler()
{
    auto *service = qobject_cast<PanelRuntimeService *>(HMIService::getHMIService());
    PowerDownLink::Hooks hooks;
    hooks.saveRetained = [service] {
        if (service)
            service->writeRetainTagData();
    };
    hooks.logThreadRunning = [service] {
        DataLogThread *log = service ? service->getDataExportThread() : nullptr;
        return log && log->isRunning();
    };
    // Raised before the sequence begins, so a supply timer left from an earlier drop that fires
    // meanwhile does not report the supply as back.
    ++s_dropsRunning;
    const int result = PowerDownLink::run(hooks);
    // Lowered before the wait is queued; otherwise the timer could find this finished sequence
    // still counted.
    --s_dropsRunning;
    // A panel still running a while after the drop has its supply back: the
    // logging stopped for the drop must not stay stopped for good.
    if (service)
        QMetaObject::invokeMethod(service, &PanelRuntimeService::startSupplyWait, Qt::QueuedConnection);
    return result;
}

// Reached by a queued call because the timer belongs to the service's thread. Starting a running
// timer begins its wait anew: if one drop ends at 0 s and another at 4 s, with 10000 ms set, the
// supply counts as back at 14 s.
void PanelRuntimeService::startSupplyWait()
{
    if (!m_supplyTimer) {
        m_supplyTimer = new QTimer(this);
        m_supplyTimer->setSingleShot(true);
        connect(m_supplyTimer, &QTimer::timeout, this, &PanelRuntimeService::supplyRestored);
    }
    m_supplyTimer->start(s_supplyBackMs.load());
}

void PanelRuntimeService::setSupplyBackMs(int ms)
{
    s_supplyBackMs = ms;
}

void PanelRuntimeService::supplyRestored()
{
    // Another drop has begun since the timer started. Its own end queues a new wait, so returning
    // here loses nothing.
    if (s_dropsRunning.load() > 0)
        return;
    // Cleared before the log is written, because the log thread holds back while the flag is set.
    DataLogThread::powerDownFlag = 0;
    // The log thread waits for the flag; the rows queued meanwhile go now.
    if (DataLogThread *log = getDataExportThread())
        log->writeLog(true);
    handleSystemAlarm(SupplyRestoredAlarm, QString(), QStringLiteral("__#ARG#__"));
}

// An A40i board that does not keep retained data has no place for it.
static bool retainedDataRefused()
{
    // Both conditions are needed: a board of another type without the retain setting still loads
    // and saves its data.
    return !HMIMetaInfo::rwRetain() && HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType());
}

// An empty result means nothing usable was retained, and init then has the tags take their start
// values. The source is the link when it is up, else the file.
QByteArray PanelRuntimeService::readRWRetainData()
{
    if (retainedDataRefused())
        return QByteArray();
    if (!m_powerDownLink)
        return RetainedDataFile().load();
    QByteArray image(RetainedDataFile::ImageBytes, '\0');
    const int got = vel_ptp_read(image.size(), image.data());
    // A short read is reported but not yet refused: the bytes that came are still offered to the
    // decoder, which decides whether they hold usable data.
    if (got != image.size())
        PANEL_WARNING << "readRWRetainData ptp_read error ret is" << got;
    QByteArray retained;
    if (got > 0 && !RetainedDataFile::decodeImage(image.left(got), &retained))
        retained.clear();
    return retained;
}

void PanelRuntimeService::writeRetainTagData()
{
    // The power-down hook calls this on the watcher thread while the service's thread may be
    // saving too. The lock keeps check, copy, store and mark together.
    QMutexLocker lock(&m_retainLock);
    if (retainedDataRefused()) {
        std::printf("HMIMetaInfo::rwRetain() error \n");
        return;
    }
    // Skips the store when nothing has changed since the last successful save, and also when init
    // has not made the register server yet.
    if (!m_registerServer || !m_registerServer->retainedChanged())
        return;
    // The changed mark clears only once the copy is stored: a save that
    // fails (full disk, I/O error) is tried again at the next one.
    quint64 mark = 0;
    // The mark is filled in together with the copy and handed back after a successful store, which
    // ties the confirmation to the state that was copied.
    const QByteArray retained = m_registerServer->retainedData(&mark);
    if (!m_powerDownLink) {
        RetainedDataFile file;
        if (file.save(retained))
            m_registerServer->retainedSaved(mark);
        else
            PANEL_WARNING << "writeRetainTagData" << file.errorString();
        return;
    }
    const QByteArray image = RetainedDataFile::encodeImage(retained);
    const int written = vel_ptp_write(image.size(), image.constData(), 0);
    // Only a complete write counts. A partial one leaves the data marked as changed, so the next
    // save writes the whole image again.
    if (written == image.size())
        m_registerServer->retainedSaved(mark);
    else
        PANEL_WARNING << "writeRetainTagData ptp_read write ret is" << written;
}

// ---- runtime server; the IoT link's hooks answer nothing until the link is built -------------

void PanelRuntimeService::startRuntimeServer()
{
    // Runs once, and only after init has made the register server that the status thread refers
    // to.
    if (m_status || !m_registerServer)
        return;
    m_status.reset(new StatusThread(*m_registerServer, m_statusLink));
    m_status->start();
    m_runtimeServer.reset(new RuntimeServer(this));
    m_runtimeServer->start();
}

void PanelRuntimeService::iot_get_connections(QByteArray *out)
{
    if (!out)
        return;
    const RuntimeUDRegistry *reg = registry();
    // Appends to what the caller already has in the array. Before init the report is a single zero
    // byte rather than nothing.
    out->append(reg ? IotConnectionReport::build(*reg) : QByteArray(1, '\0'));
}

bool PanelRuntimeService::iot_det_all_ip(int address)
{
    const RuntimeUDRegistry *reg = registry();
    // The cast keeps the bits and drops the sign: an address with its top bit set arrives as a
    // negative int, so -1 is compared as 4294967295.
    return reg && IotConnectionReport::usesAddress(*reg, quint32(address));
}

void PanelRuntimeService::setRuntimeServerData(quint16 *data)
{
    // A null pointer is ignored and leaves the block set earlier in use.
    if (data)
        m_statusLink.setIotValueBlock(data);
}

void PanelRuntimeService::runtimeServerRequest(const QString &, const QByteArray &)
{
}

void PanelRuntimeService::runtimeServerNotify(const QString &, const QVariant &)
{
}

// ---- connections --------------------------------------------------------------------------

int PanelRuntimeService::setComPortOffline(int port, int offline)
{
    CommInterFace *face = deviceInterface();
    // Without a device interface nothing is switched and the answer is 0.
    return face ? face->setComPortOffline(port, offline) : 0;
}

void PanelRuntimeService::stop_or_start_all_connection(unsigned char action, bool flag)
{
    qDebug("Remote Debug stop_or_start_all_connection start");
    if (CommInterFace *face = deviceInterface())
        face->stopOrStartConnections(action, flag);
    qDebug("Remote Debug stop_or_start_all_connection end");
}

bool PanelRuntimeService::isModbusSlaveOnPort(int port)
{
    return m_registerServer && m_registerServer->isSlaveRunningOnPort(port);
}

int PanelRuntimeService::reIntmodbusConfig(int port, const UD::OldConnectCfg &cfg)
{
    return m_registerServer ? m_registerServer->reconfigureSerialSlave(port, cfg) : 0;
}

void PanelRuntimeService::setHMIStationID(int connectionId, int station)
{
    const RuntimeUDRegistry *reg = registry();
    QByteArray driver;
    QByteArray port;
    // Driver and port name together pick the slave, so an unknown connection, or a call before
    // init, changes nothing.
    if (!reg || !m_registerServer || !reg->driverAndPort(connectionId, driver, port))
        return;
    m_registerServer->setSlaveStation(driver, port, connectionId, station);
}

QList<int> PanelRuntimeService::connectionsOfPort(int port)
{
    return m_connections ? m_connections->connectionsOfPort(port) : QList<int>();
}

int PanelRuntimeService::connectionPort(int id)
{
    // Before init no connection has a port, and -1 says so, as connectionIdByName does for names.
    return m_connections ? m_connections->connectionPort(id) : -1;
}

int PanelRuntimeService::connectionIdByName(const QString &name)
{
    return m_connections ? m_connections->connectionIdByName(name) : -1;
}

UD::OldConnectCfg PanelRuntimeService::connectionInfo(int id)
{
    // Before init this is a default-constructed configuration, so a caller cannot tell from the
    // call itself that nothing was found.
    return m_connections ? m_connections->connectionInfo(id) : UD::OldConnectCfg();
}

int PanelRuntimeService::connectionDriverType(int id)
{
    return m_connections ? m_connections->connectionDriverType(id) : ServiceConnections::NoDriverType;
}

// ---- pages and recipes: PageTags does the work ----------------------------------------------

void PanelRuntimeService::readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait)
{
    m_pages.readRecipeTags(tagIds, splitArrays, wait);
}

int PanelRuntimeService::recipeTagsReady(int recipeId, int)
{
    // Ready here means connected. It does not say that the values have been read, which
    // isRecipeReadFinished and recipeReadState answer. The second argument has no effect.
    return isRecipeConnected(recipeId) ? 1 : 0;
}

bool PanelRuntimeService::isRecipeConnected(int recipeId)
{
    return m_pages.isRecipeConnected(recipeId);
}

bool PanelRuntimeService::isRecipeWriteFinished(int recipeId)
{
    return m_pages.isRecipeWriteFinished(recipeId);
}

bool PanelRuntimeService::isRecipeReadFinished(int recipeId)
{
    return m_pages.isRecipeReadFinished(recipeId);
}

int PanelRuntimeService::recipeReadState(int recipeId)
{
    return m_pages.recipeReadState(recipeId);
}

void PanelRuntimeService::activatePageTags(int pageId)
{
    m_pages.activatePageTags(pageId);
}

void PanelRuntimeService::reactivatePageTags(int pageId)
{
    m_pages.reactivatePageTags(pageId);
}

void PanelRuntimeService::deactivatePageTags(int pageId)
{
    m_pages.deactivatePageTags(pageId);
}

void PanelRuntimeService::releasePageTags(int pageId)
{
    m_pages.releasePageTags(pageId);
}

void PanelRuntimeService::slot_setBindPagesOfPageId(int pageId, QVector<int> vecBindPagesId)
{
    m_pages.setBindPages(pageId, vecBindPagesId);
}

// The page object works out the new state first, and the base class then gets copies of it that
// other threads can read. Both are copied, since activating a screen may change the popup as well.
void PanelRuntimeService::slot_activateScreen(int pageId, bool popup)
{
    m_pages.activateScreen(pageId, popup);
    setCurrentScreen(m_pages.currentScreen());
    setCurrentPopup(m_pages.currentPopup());
}

void PanelRuntimeService::slot_popupAboutToShow(int pageId, bool popup)
{
    m_pages.popupAboutToShow(pageId, popup);
    // Only the popup is copied, as the screen below stays current. With screen 5 and popup 12,
    // getCurrentPageId gives 12 and getCurrentPageIdWithoutPupop gives 5.
    setCurrentPopup(m_pages.currentPopup());
}

void PanelRuntimeService::slot_popupAboutToHide(int pageId, bool popup)
{
    m_pages.popupAboutToHide(pageId, popup);
    // The popup is taken from the page object instead of being set to -1 here, so that object
    // decides what is current after the hide. Once it reports -1, getCurrentPageId falls back to
    // the screen.
    setCurrentPopup(m_pages.currentPopup());
}

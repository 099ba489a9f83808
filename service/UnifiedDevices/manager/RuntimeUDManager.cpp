/*
 * Runs the process-wide device manager: it registers the built-in transport factories, loads the
 * plug-ins, and lends frames and containers to the polling threads. A factory passes from
 * registerObject into both the device registry and the core's table, and leaves both through
 * unregisterObject. Frames and containers are taken with newCmd and newContainer, and handing back
 * a container also hands back its frames. Tag results travel from tagUpdated through notifyService
 * to one callback, on the reporting thread. Teardown order matters: threads stop first, then
 * factories and plug-ins go, and the registry is freed last.
 */
#include "RuntimeUDManager.h"

#include "CloneTagNodeSingleton.h"
#include "CommConnection.h"
#include "CommInterFace.h"
#include "CommunicationDeviceFactory.h"
#include "PhysicalDeviceFactory.h"
#include "RuntimeUDRegistry.h"
#include "TLoger.h"
#include "TagNode.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <mutex>

namespace {

const char kSourceFile[] = "UnifiedDevices/RuntimeUDManager";

// Every operation other than the three reads counts as a write result. The choice also decides in
// tagUpdated which of the node's two errors is reported.
int updateKind(CmdOPType op)
{
    if (op == CmdOP_Read)
        return TagUpdateInfo::CyclicRead;
    if (op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead)
        return TagUpdateInfo::OnceRead;
    return TagUpdateInfo::WriteResult;
}

// A frame from the pool is handed out as new: no block, no bytes, no owner.
void resetFrame(UDRuntime::AbstractCmd *cmd)
{
    cmd->setContainer(nullptr);
    // The qualified call runs AbstractTag's own reset, even where the frame's class overrides it.
    cmd->AbstractTag::reset();
    cmd->setSendDataSize(0);
    cmd->setAckLen(0);
    cmd->clear();
}

void resetLinkFrame(ZLinkCmd *cmd)
{
    resetFrame(cmd);
    cmd->sequence = -1;
    cmd->updating = false;
    cmd->longHeader = false;
    cmd->flags = 0;
}

// Beyond the core's reset, the fields a planner might not set again go back
// to their first values, so that no plan inherits an urgent priority or a
// page flag from the container's previous life.
void resetContainer(UDRuntime::CMDContainer *container)
{
    container->reset();
    container->setCommDev(nullptr);
    container->setConnection(nullptr);
    container->setPriority(1);
    container->setCycleTime(100);
    container->forceCycle(false);
    container->setMustWrite(false);
    container->setPageFlag(false);
    container->appendedTag = nullptr;
    if (!container->itemTags.isEmpty())
        container->itemTags.clear();
}

} // namespace

// The connection interface receives the registry's raw pointer, so the registry must be
// constructed before it. The order of the members in the class ensures that.
RuntimeUDManager::RuntimeUDManager(const QString &basePath, const QString &pluginFolder)
    : m_basePath(basePath)
    , m_pluginFolder(pluginFolder.isEmpty() ? QCoreApplication::applicationDirPath() : pluginFolder)
    , m_log(new TLoger)
    , m_registry(new RuntimeUDRegistry)
    , m_commInterFace(new CommInterFace(m_registry.get()))
{
    // Plug-ins loaded below must find this manager.
    UD::UnifiedDevices::setUd(this);
    // The log gets its levels and file name before the steps below, which can report failures.
    setUpLog();
    registerPhysicalFactories();
    loadAllPlugins();
}

RuntimeUDManager::~RuntimeUDManager()
{
    // The interface holds a pointer to the registry, so it goes before anything happens to the
    // registry.
    m_commInterFace.reset();
    // The protocol devices' code lives in the plug-ins: they go (with their
    // threads) before the plug-ins are unloaded, also when the service did
    // not stop the connections itself.
    if (!m_registry->stopAllConnections()) {
        // A thread still runs the plug-ins' code on the registry's objects:
        // both stay, and so do the factories it may still look up.
        log(UD::LogError, QStringLiteral("polling threads still run at teardown: plug-ins stay loaded, "
                                         "the connection table is kept"));
        (void)m_registry.release();
        return;
    }
    // The built-in factories are members of this object, so they are unregistered without being
    // deleted. unregisterObject also uses the registry, which therefore has to outlive this step.
    for (ComPhysicalFactory &factory : m_comFactories)
        unregisterObject(&factory, false);
    unregisterObject(&m_netFactory, false);
    unloadPlugins();
    if (UD::UnifiedDevices::ud() == this)
        UD::UnifiedDevices::setUd(nullptr);
    m_registry.reset();
}

QString RuntimeUDManager::protocolPluginName()
{
    return QStringLiteral("libVelantraUDRuntime.") + pluginSuffix();
}

void RuntimeUDManager::setUpLog()
{
    m_log->setLevelName(UD::LogError, "ERROR");
    m_log->setLevelName(UD::LogWarning, "Warning");
    m_log->setLevelName(UD::LogDebug, "debug");
    m_log->setFileName(UtilsHelper::boardPath(m_basePath + QStringLiteral("/UnifiedDevices.log")));
    m_log->setEchoMod(1);
}

// For i = 0 the factory gets port 1 and the short name COM1; the third and last becomes COM3. Port
// and names are set before registerObject, so a factory is complete by the time others can find
// it.
void RuntimeUDManager::registerPhysicalFactories()
{
    for (int i = 0; i < int(m_comFactories.size()); ++i) {
        ComPhysicalFactory &factory = m_comFactories[i];
        const QByteArray name = "COM" + QByteArray::number(i + 1);
        factory.setPort(i + 1);
        factory.setShortName(name);
        factory.setFullKey("PhysicalDeviceFactory.Velantra." + name);
        if (!registerObject(&factory))
            return;
    }
    m_netFactory.setShortName("Ethernet");
    m_netFactory.setFullKey("PhysicalDeviceFactory.Velantra.Ethernet");
    registerObject(&m_netFactory);
}

void RuntimeUDManager::loadAllPlugins()
{
    loadPlugins(m_pluginFolder);
    loadOnePlugin(m_pluginFolder + QLatin1Char('/') + protocolPluginName());
}

// The lock spans the search and both insertions, so two threads cannot both find a key free and
// enter it. It is not recursive: code called from here must not register or unregister objects
// itself.
bool RuntimeUDManager::registerObject(UD::AbstractObject *object)
{
    if (object == nullptr)
        return false;
    QMutexLocker locker(&m_managerLock);
    const QString key = object->registryKey();
    if (findObject(key.toUtf8().constData()) != nullptr) {
        log(UD::LogWarning, QStringLiteral("object %1 is exists").arg(key), QLatin1String(kSourceFile),
            QStringLiteral("registerObject"), 81);
        return false;
    }
    if (!enterInRegistry(object))
        return false;
    if (!UD::UnifiedDevices::registerObject(object)) {
        log(UD::LogWarning, QStringLiteral("UnifiedDevices::registerObject %1 failed").arg(key),
            QLatin1String(kSourceFile), QStringLiteral("registerObject"), 98);
        // The registry has already accepted the object, so that entry is taken back and a failed
        // registration leaves no trace in its tables.
        m_registry->removeFactory(object);
        return false;
    }
    return true;
}

bool RuntimeUDManager::enterInRegistry(UD::AbstractObject *object)
{
    if (auto *factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(object))
        return m_registry->addDeviceFactory(factory);
    if (auto *factory = dynamic_cast<UDRuntime::PhysicalDeviceFactory *>(object))
        return m_registry->addPhysicalFactory(factory);
    // Objects that are neither kind of factory have no place in the registry; they count as
    // accepted and go to the core's table alone.
    return true;
}

void RuntimeUDManager::unregisterObject(UD::AbstractObject *object, bool deleteIt)
{
    if (object == nullptr)
        return;
    QMutexLocker locker(&m_managerLock);
    // The registry lets go first, because the core call may delete the object when deleteIt is
    // set.
    m_registry->removeFactory(object);
    UD::UnifiedDevices::unregisterObject(object, deleteIt);
}

void RuntimeUDManager::log(UD::LogType type, const QString &text)
{
    // The text is passed as an argument to a fixed format, so a percent sign in it is printed and
    // not taken as a placeholder.
    m_log->log(type, "%s", text.toUtf8().constData());
}

void RuntimeUDManager::sleep(int ms)
{
    UtilsHelper::sleep(ms);
}

void RuntimeUDManager::updateDeviceError(int connectionId, const UDRuntime::Error &error,
                                         UDRuntime::CMDContainer *container)
{
    if (CommConnection *connection = m_registry->connection(connectionId))
        connection->onError(error, container);
}

void RuntimeUDManager::tagUpdated(CmdOPType op, UDRuntime::TagNode *node)
{
    if (node == nullptr)
        return;
    const int kind = updateKind(op);
    const UDRuntime::Error error = kind == TagUpdateInfo::WriteResult ? node->writeError : node->readError;
    notifyService(kind, node->id, &error);
    // A clone is released only after the report, since its id and error are read from the node
    // above.
    UDRuntime::CloneTagNodeSingleton *clones = UDRuntime::CloneTagNodeSingleton::instance();
    if (clones->isExist(node))
        clones->releaseCloneTagNode(&node);
}

void RuntimeUDManager::setCallback(TagUpdateCallback callback, void *callbackData)
{
    // Exclusive: once this returns no call of the old callback is running.
    std::unique_lock<std::shared_mutex> lock(m_callbackLock);
    m_callback = callback;
    m_callbackData = callbackData;
}

// The lock is shared, so several threads can be inside the callback at once. The callback must not
// call setCallback: that would wait for the shared lock its own thread still holds.
void RuntimeUDManager::notifyService(int kind, int id, const UDRuntime::Error *error)
{
    std::shared_lock<std::shared_mutex> lock(m_callbackLock);
    if (m_callback == nullptr)
        return;
    // The record lives on this stack, so the callback must copy whatever it wants to keep after it
    // returns.
    TagUpdateInfo info;
    info.kind = kind;
    info.id = id;
    if (error != nullptr) {
        info.errorKind = error->kind;
        info.errorCode = error->code;
    }
    m_callback(m_callbackData, &info);
}

bool RuntimeUDManager::isDeviceRunning(int connectionId)
{
    const CommConnection *connection = m_registry->connection(connectionId);
    return connection != nullptr && connection->isPolling();
}

// Only the link type selects the link pool; any other type yields a plain frame. Taking and
// counting happen under the pool lock, while the reset can follow outside it because the frame
// then belongs to this caller alone. The pool hands out the last returned object first, so the
// reset is what clears its former content. With 1024 frames to a page, the 1025th plain frame out
// at the same time makes the pool allocate a second page.
UDRuntime::AbstractCmd *RuntimeUDManager::newCmd(int cmdType)
{
    if (cmdType == ZLinkCmd::LinkCmdType) {
        ZLinkCmd *cmd = nullptr;
        {
            std::lock_guard<QMutex> locker(m_poolLock);
            cmd = m_linkFrames.take();
            ++m_framesInUse;
        }
        resetLinkFrame(cmd);
        return cmd;
    }
    UDRuntime::AbstractCmd *cmd = nullptr;
    {
        std::lock_guard<QMutex> locker(m_poolLock);
        cmd = m_plainFrames.take();
        ++m_framesInUse;
    }
    resetFrame(cmd);
    return cmd;
}

// The caller must not touch the frame afterwards: once the lock is released, another thread may be
// given it.
void RuntimeUDManager::releaseCmd(UDRuntime::AbstractCmd *cmd)
{
    if (cmd == nullptr)
        return;
    cmd->setContainer(nullptr);
    const int type = cmd->cmdType();
    std::lock_guard<QMutex> locker(m_poolLock);
    --m_framesInUse;
    if (type == 0) {
        m_plainFrames.give(cmd);
        return;
    }
    if (type == ZLinkCmd::LinkCmdType) {
        // The class is checked as well as the type number, because the link pool may hold nothing
        // but ZLinkCmd objects.
        if (auto *link = dynamic_cast<ZLinkCmd *>(cmd)) {
            m_linkFrames.give(link);
            return;
        }
    }
    // A frame some device made itself: kept, never handed out again.
    m_foreignFrames[type].append(cmd);
}

UDRuntime::CMDContainer *RuntimeUDManager::newContainer()
{
    UDRuntime::CMDContainer *container = nullptr;
    {
        std::lock_guard<QMutex> locker(m_poolLock);
        container = m_containers.take();
        ++m_containersInUse;
    }
    resetContainer(container);
    return container;
}

void RuntimeUDManager::releaseContainer(UDRuntime::CMDContainer *&container)
{
    if (container == nullptr)
        return;
    // The frames go back before the pool lock is taken below, since releaseCmd locks the same
    // non-recursive mutex itself and would otherwise deadlock.
    for (int i = 0; i < container->cmdCount(); ++i)
        releaseCmd(container->cmdAt(i));
    // This has to precede give(), after which another thread may own the container. It also keeps
    // an idle container from holding on to its device, connection or appended tag.
    resetContainer(container);
    {
        std::lock_guard<QMutex> locker(m_poolLock);
        m_containers.give(container);
        --m_containersInUse;
    }
    container = nullptr;
}

void RuntimeUDManager::releaseContainers(QVector<UDRuntime::CMDContainer *> &containers)
{
    for (UDRuntime::CMDContainer *container : qAsConst(containers)) {
        // releaseContainer nulls the pointer it is given, so it works on a copy while the list is
        // walked as const.
        UDRuntime::CMDContainer *released = container;
        releaseContainer(released);
    }
    containers.clear();
}

int RuntimeUDManager::containersInUse() const
{
    std::lock_guard<QMutex> locker(m_poolLock);
    return m_containersInUse;
}

int RuntimeUDManager::framesInUse() const
{
    std::lock_guard<QMutex> locker(m_poolLock);
    return m_framesInUse;
}

RuntimeUDManager *createRuntimeUDManager(const QString &basePath, TagUpdateCallback callback, void *callbackData,
                                         const QString &pluginFolder)
{
    auto *manager = new RuntimeUDManager(basePath, pluginFolder);
    // The callback is installed after construction, so nothing reported while the plug-ins load
    // reaches the service.
    manager->setCallback(callback, callbackData);
    return manager;
}

void destroyRuntimeUDManager()
{
    // The cast yields null when no manager is set or it is of another class, and deleting null
    // does nothing.
    delete dynamic_cast<RuntimeUDManager *>(UD::UnifiedDevices::ud());
}

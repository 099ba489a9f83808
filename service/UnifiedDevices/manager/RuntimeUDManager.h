#ifndef RUNTIMEUDMANAGER_H
#define RUNTIMEUDMANAGER_H

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "ComPhysicalFactory.h"
#include "NetPhysicalFactory.h"
#include "ObjectPool.h"
#include "RuntimeUnifiedDevices.h"
#include "TagUpdateInfo.h"
#include "ZLinkCmd.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>

#include <array>
#include <memory>
#include <shared_mutex>

class CommInterFace;
class RuntimeUDRegistry;
class TLoger;

// The runtime's device manager, the one UDRuntime::UnifiedDevices of the
// process: it owns the device registry and the connection interface,
// registers the built-in transport factories and loads the device plug-ins,
// pools the frames and containers of every polling thread, and forwards
// every tag and connection change to the service through one callback.
//
// Threads: registration runs under the manager lock; the pools under one
// pool lock shared by every polling thread; tagUpdated and notifyService
// call the callback on the calling thread.
class RuntimeUDManager : public UDRuntime::UnifiedDevices
{
public:
    // pluginFolder: where the device plug-ins and the protocol plug-in lie;
    // empty means the program's own folder.
    RuntimeUDManager(const QString &basePath, const QString &pluginFolder = QString());
    ~RuntimeUDManager() override;

    using UD::UnifiedDevices::log;

    bool registerObject(UD::AbstractObject *object) override;
    void unregisterObject(UD::AbstractObject *object, bool deleteIt = false) override;
    void log(UD::LogType type, const QString &text) override;

    void sleep(int ms) override;
    void updateDeviceError(int connectionId, const UDRuntime::Error &error, UDRuntime::CMDContainer *container) override;
    void tagUpdated(CmdOPType op, UDRuntime::TagNode *node) override;
    bool isDeviceRunning(int connectionId) override;
    UDRuntime::AbstractCmd *newCmd(int cmdType) override;
    void releaseCmd(UDRuntime::AbstractCmd *cmd) override;
    UDRuntime::CMDContainer *newContainer() override;
    void releaseContainer(UDRuntime::CMDContainer *&container) override;
    void releaseContainers(QVector<UDRuntime::CMDContainer *> &containers) override;

    // Any thread; after it returns the previous callback is never called
    // again (the service detaches before it goes).
    void setCallback(TagUpdateCallback callback, void *callbackData);
    // Kind 3 (connection status) and the tag results go out through here.
    void notifyService(int kind, int id, const UDRuntime::Error *error);

    CommInterFace *commInterFace() const { return m_commInterFace.get(); }
    RuntimeUDRegistry *registry() const { return m_registry.get(); }
    const QString &basePath() const { return m_basePath; }
    const QString &pluginFolder() const { return m_pluginFolder; }

    // Pool figures, for the service's diagnostics and the tests.
    int containersInUse() const;
    int framesInUse() const;

    static QString protocolPluginName();

private:
    void setUpLog();
    void registerPhysicalFactories();
    void loadAllPlugins();
    bool enterInRegistry(UD::AbstractObject *object);

    QString m_basePath;
    QString m_pluginFolder;
    QMutex m_managerLock;
    std::unique_ptr<TLoger> m_log;

    mutable QMutex m_poolLock;   // every pool operation of every thread
    ObjectPool<UDRuntime::CMDContainer, 1024> m_containers;
    ObjectPool<UDRuntime::AbstractCmd, 1024> m_plainFrames;
    ObjectPool<ZLinkCmd, 512> m_linkFrames;
    QMap<int, QVector<UDRuntime::AbstractCmd *>> m_foreignFrames;
    int m_containersInUse = 0;
    int m_framesInUse = 0;

    std::array<ComPhysicalFactory, 3> m_comFactories;
    NetPhysicalFactory m_netFactory;
    std::unique_ptr<RuntimeUDRegistry> m_registry;
    std::unique_ptr<CommInterFace> m_commInterFace;
    std::shared_mutex m_callbackLock;   // polling threads share it while they call back
    TagUpdateCallback m_callback = nullptr;
    void *m_callbackData = nullptr;
};

// The only way the service makes the manager; the caller owns it.
RuntimeUDManager *createRuntimeUDManager(const QString &basePath, TagUpdateCallback callback, void *callbackData,
                                         const QString &pluginFolder = QString());
// Deletes the process-wide manager (the one UD::UnifiedDevices::ud() returns).
void destroyRuntimeUDManager();

#endif

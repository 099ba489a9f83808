/*
 * Holds one process-wide set of object pointers and version records behind static accessors. The
 * pointers are atomics, set and read without a lock, while the records and the device stamp share
 * one mutex and are handed out as copies. The stamp reaches the autostart and runtime records
 * whichever comes first, the version or the stamp, because both setters apply it. Messages pass
 * through the registered logger and are dropped while there is none.
 */
#include "PanelAutostartMetaDate.h"

#include "TLoger.h"
#include "UtilsHelper.h"

#include <QtCore/QFileInfo>

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>
#include <cstdarg>

namespace {

struct Registry
{
    // Set on the GUI thread while the loader's and watchdog's threads may
    // already read them.
    std::atomic<PRO_HMIServer *> server{ nullptr };
    std::atomic<MainWidget *> mainWidget{ nullptr };
    std::atomic<HMILoader *> loader{ nullptr };
    std::atomic<TLoger *> logger{ nullptr };
    std::atomic<PanelScreen *> screen{ nullptr };
    LongVersionInfo autostart;
    LongVersionInfo runtime;
    LongVersionInfo system;
    // Kept apart from the records so that a version stored later still receives it; 0 until a
    // stamp is set.
    quint16 stamp = 0;
};

// The version records are written by the watchdog thread once; a lock keeps
// the copies whole.
QMutex g_versionLock;
Registry g_registry;

} // namespace

PanelAutostartMetaDate::~PanelAutostartMetaDate() = default;

PRO_HMIServer *PanelAutostartMetaDate::proHmiServer() { return g_registry.server; }
void PanelAutostartMetaDate::setProHmiServer(PRO_HMIServer *server) { g_registry.server = server; }
MainWidget *PanelAutostartMetaDate::mainWidget() { return g_registry.mainWidget; }
void PanelAutostartMetaDate::setMainWidget(MainWidget *widget) { g_registry.mainWidget = widget; }
HMILoader *PanelAutostartMetaDate::hmiLoader() { return g_registry.loader; }
void PanelAutostartMetaDate::setHmiLoader(HMILoader *loader) { g_registry.loader = loader; }
TLoger *PanelAutostartMetaDate::logger() { return g_registry.logger; }
void PanelAutostartMetaDate::setLogger(TLoger *logger) { g_registry.logger = logger; }
PanelScreen *PanelAutostartMetaDate::panelScreen() { return g_registry.screen; }
void PanelAutostartMetaDate::setPanelScreen(PanelScreen *screen) { g_registry.screen = screen; }

void PanelAutostartMetaDate::setVersions(const LongVersionInfo *autostart, const LongVersionInfo *runtime,
                                         const LongVersionInfo *system)
{
    QMutexLocker guard(&g_versionLock);
    if (autostart) {
        g_registry.autostart = *autostart;
        // Must follow the copy above, which overwrites the whole record together with its stamp.
        g_registry.autostart.deviceStamp = g_registry.stamp;
    }
    if (runtime) {
        g_registry.runtime = *runtime;
        g_registry.runtime.deviceStamp = g_registry.stamp;
    }
    if (system)
        g_registry.system = *system;
}

void PanelAutostartMetaDate::setDeviceStamp(quint16 stamp)
{
    // One lock spans the stamp and both records, so no copy is taken with only part of the change
    // made.
    QMutexLocker guard(&g_versionLock);
    g_registry.stamp = stamp;
    g_registry.autostart.deviceStamp = stamp;
    g_registry.runtime.deviceStamp = stamp;
}

quint16 PanelAutostartMetaDate::deviceStamp()
{
    QMutexLocker guard(&g_versionLock);
    return g_registry.stamp;
}

bool PanelAutostartMetaDate::readRuntimeVersion(const QString &programFolder)
{
    QString program = programFolder + QStringLiteral("/PanelRuntime");
    if (!QFileInfo::exists(program))
        program += QStringLiteral(".exe");
    // Filled locally first, so a failed read leaves the stored version alone. The mutex is not
    // held here: setVersions takes it itself, and a QMutex locked twice by one thread would
    // deadlock.
    LongVersionInfo version;
    if (!QFileInfo::exists(program) || !UtilsHelper::getVersion(program, &version))
        return false;
    // The file's stamp is the build machine's, not this panel's.
    setVersions(nullptr, &version, nullptr);
    return true;
}

LongVersionInfo PanelAutostartMetaDate::autostartVersion()
{
    QMutexLocker guard(&g_versionLock);
    return g_registry.autostart;
}

LongVersionInfo PanelAutostartMetaDate::runtimeVersion()
{
    QMutexLocker guard(&g_versionLock);
    return g_registry.runtime;
}

LongVersionInfo PanelAutostartMetaDate::systemVersion()
{
    QMutexLocker guard(&g_versionLock);
    return g_registry.system;
}

void PanelAutostartMetaDate::log(int level, const char *format, ...)
{
    // Loaded once, so the null test and the call below use the same pointer even if another thread
    // clears the registry in between.
    TLoger *logger = g_registry.logger;
    if (!logger)
        return;
    va_list args;
    va_start(args, format);
    // Variable arguments cannot be passed on to another "..." function, hence the va_list form of
    // the logger's call.
    logger->logArgs(level, format, args);
    va_end(args);
}

// Forgets the pointers without deleting the objects; they belong to whoever registered them.
// Afterwards the pointer getters give null and log() is silent.
void PanelAutostartMetaDate::release()
{
    QMutexLocker guard(&g_versionLock);
    g_registry.server = nullptr;
    g_registry.mainWidget = nullptr;
    g_registry.loader = nullptr;
    g_registry.logger = nullptr;
    g_registry.screen = nullptr;
    g_registry.autostart = LongVersionInfo();
    g_registry.runtime = LongVersionInfo();
    g_registry.system = LongVersionInfo();
    g_registry.stamp = 0;
}

/*
 * Measures system load in a thread of its own and calls registered slots when a threshold is
 * crossed. startService() moves the object into its own thread, where run() starts a timer; each
 * tick reaches process(), which takes the measures that have registrations and lets doTask()
 * decide on a notice. Settings are read once, in the constructor, and looked up at registration by
 * object name and slot name. m_lock guards the registrations and the load source and stays held
 * while slots run.
 */
#include "HMIJobMonitorService.h"
#include "ThreadDisposal.h"

#include <UtilsHelper.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDebug>
#include <QtCore/QMutexLocker>
#include <QtCore/QSettings>
#include <QtCore/QTimerEvent>

#include <memory>

namespace {

QString &configuredSettingsFile()
{
    static QString path;
    return path;
}

std::unique_ptr<HMIJobMonitorService> &monitorInstance()
{
    static std::unique_ptr<HMIJobMonitorService> monitor;
    return monitor;
}

// The monitor's thread must end while the application object still exists.
// One that does not end in time is left to the process's end, never
// destroyed under the running thread.
void stopMonitorAtExit()
{
    std::unique_ptr<HMIJobMonitorService> &monitor = monitorInstance();
    if (monitor && !monitor->stopService())
        (void)monitor.release();
}

} // namespace

HMIJobMonitorService *HMIJobMonitorService::instance()
{
    // The data-log thread's constructor may be the first caller, on any thread.
    static QBasicMutex creation;
    QMutexLocker guard(&creation);
    std::unique_ptr<HMIJobMonitorService> &monitor = monitorInstance();
    if (!monitor) {
        // Creating the monitor does not start its thread; that takes startService(). The static
        // pointer keeps ownership, so callers must not delete the monitor.
        monitor.reset(new HMIJobMonitorService(settingsFile()));
        if (QCoreApplication::instance())
            qAddPostRoutine(stopMonitorAtExit);
    }
    return monitor.get();
}

void HMIJobMonitorService::setSettingsFile(const QString &path)
{
    // Has no effect on a monitor that already exists, since its constructor has read the file. No
    // lock guards the path.
    configuredSettingsFile() = path;
}

QString HMIJobMonitorService::settingsFile()
{
    if (!configuredSettingsFile().isEmpty())
        return configuredSettingsFile();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/HMIMonitor.ini");
}

HMIJobMonitorService::HMIJobMonitorService(const QString &settingsPath, LoadSource source, QObject *parent)
    : QThread(parent), m_source(std::move(source)), m_homeThread(thread())
{
    setObjectName(QStringLiteral("HMIJobMonitorService"));
    readSettings(settingsPath);
    // Needs the object name and the settings from the two calls above. The monitor registers
    // itself under "HMIJobMonitorService_slot_releaseCache", so it releases caches only if the
    // file has that group with a measure.
    registFunction(this, QStringLiteral("slot_releaseCache"));
}

HMIJobMonitorService::~HMIJobMonitorService()
{
    // The process's monitor is released at exit when it did not stop
    // (stopMonitorAtExit); an object deleted otherwise must end first.
    if (!stopService())
        ThreadDisposal::waitForEnd(this, StopWaitMs);
}

void HMIJobMonitorService::readSettings(const QString &path)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    // MonitorTime is in seconds: 3 gives a period of 3000 ms. Zero, a negative or a non-numeric
    // value falls back to one second.
    m_period = ini.value(QStringLiteral("MonitorTime"), 1).toInt() * 1000;
    if (m_period <= 0)
        m_period = 1000;
    m_settings.clear();
    const QStringList groups = ini.childGroups();
    for (const QString &group : groups) {
        ini.beginGroup(group);
        MonitorSetting setting;
        setting.type = ini.value(QStringLiteral("type"), 0).toInt();
        setting.overload = ini.value(QStringLiteral("overload"), 85).toInt();
        setting.recover = ini.value(QStringLiteral("recover"), 60).toInt();
        m_settings.insert(group, setting);
        ini.endGroup();
    }
}

int HMIJobMonitorService::registFunction(QObject *receiver, QString slotName)
{
    if (!receiver || slotName.isEmpty())
        return -1;
    // The receiver must have its object name by now. Renaming it later changes nothing, because
    // the settings are copied into the registration.
    const QString key = QStringLiteral("%1_%2").arg(receiver->objectName(), slotName);
    const MonitorSetting setting = m_settings.value(key, MonitorSetting{ 0, 100, 0 });
    if (setting.type == SystemInfoNone) {
        qDebug().noquote() << "HMIJobMonitorService" << "registFunction"
                           << QStringLiteral("no callback info, \"%1\"").arg(key);
        return -1;
    }
    QMutexLocker guard(&m_lock);
    SystemMonitorInfo info;
    info.id = m_nextId++;
    info.type = setting.type;
    info.overload = setting.overload;
    info.recover = setting.recover;
    info.slotName = slotName;
    info.receiver = receiver;
    m_functions[setting.type].append(info);
    return info.id;
}

void HMIJobMonitorService::unregistFunction(ESystemInfoType type, int id)
{
    QMutexLocker guard(&m_lock);
    // Ids are unique across measures, but only the list of `type` is searched, so it must be the
    // measure the settings gave this registration.
    const auto found = m_functions.find(type);
    if (found == m_functions.end())
        return;
    QList<SystemMonitorInfo> &list = found.value();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id) {
            list.removeAt(i);
            return;
        }
    }
}

void HMIJobMonitorService::unregistReceiver(const QObject *receiver)
{
    QMutexLocker guard(&m_lock);
    for (QList<SystemMonitorInfo> &list : m_functions) {
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).receiver.data() == receiver)
                list.removeAt(i);
        }
    }
}

int HMIJobMonitorService::registrationCount() const
{
    QMutexLocker guard(&m_lock);
    int count = 0;
    for (const QList<SystemMonitorInfo> &list : m_functions)
        count += list.size();
    return count;
}

void HMIJobMonitorService::setLoadSource(LoadSource source)
{
    QMutexLocker guard(&m_lock);
    m_source = std::move(source);
}

void HMIJobMonitorService::startService()
{
    if (isRunning())
        return;
    // Timer events arrive in the thread the object lives in, so it must live in the monitor's own.
    // Call this from its current thread, as Qt only lets an object be moved away from there.
    moveToThread(this);
    start(QThread::LowestPriority);
}

bool HMIJobMonitorService::stopService(int timeoutMs)
{
    // No isRunning() shortcut: it is false while Qt still ends the thread;
    // wait() returns at once for one that never ran.
    quit();
    // Not to be called from a notice, because a thread cannot wait for itself. After a timeout the
    // quit request stays in force and the thread ends once the running slot returns.
    if (wait(QDeadlineTimer(timeoutMs)))
        return true;
    qWarning().noquote() << "HMIJobMonitorService: the monitor thread still runs after" << timeoutMs << "ms";
    return false;
}

void HMIJobMonitorService::run()
{
    m_timerId = startTimer(m_period);
    exec();
    // Qt stops a timer only from the thread its object lives in, so this comes before the move
    // back.
    if (m_timerId >= 0)
        killTimer(m_timerId);
    m_timerId = -1;
    // Back to the thread that created the monitor so that it can be started
    // again and is destroyed where it was made.
    moveToThread(m_homeThread);
}

void HMIJobMonitorService::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        process();
    else
        QThread::timerEvent(event);
}

int HMIJobMonitorService::panelMeasure(int type)
{
    switch (type) {
    case SystemInfoCpu:
        return UtilsHelper::cpuUsage();
    case SystemInfoMemory:
        return UtilsHelper::memoryUsage(true);
    case SystemInfoFlash:
        return UtilsHelper::FlashUsage();
    default:
        return -1;
    }
}

int HMIJobMonitorService::measure(int type) const
{
    if (type < SystemInfoCpu || type > SystemInfoFlash)
        return -1;
    return m_source ? m_source(type) : panelMeasure(type);
}

void HMIJobMonitorService::process()
{
    // Held while the slots run, so that an unregistration waits for a notice
    // in flight; recursive because a slot may register or unregister.
    QMutexLocker guard(&m_lock);
    for (int type = SystemInfoCpu; type <= SystemInfoFlash; ++type) {
        const auto found = m_functions.find(type);
        if (found == m_functions.end() || found.value().isEmpty())
            continue;
        const int value = measure(type);
        // The overloaded states stay as they were, so a failed reading does not count as a
        // recovery.
        if (value < 0)
            continue;
        QList<SystemMonitorInfo> &list = m_functions[type];
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).receiver.isNull()) {
                // The next entry has moved into this place, so the index steps back.
                list.removeAt(i--);
                continue;
            }
            doTask(value, list[i]);
        }
    }
}

void HMIJobMonitorService::doTask(int value, SystemMonitorInfo &info)
{
    int notice;
    // Two thresholds keep a value hovering near one of them from causing repeated notices. With 85
    // and 60, a reading of 86 sends the overload notice, 70 then sends nothing and 59 sends the
    // recovery notice. Exactly 85 or 60 sends none.
    if (!info.overloaded && value > info.overload)
        notice = OverloadNotice;
    else if (info.overloaded && value < info.recover)
        notice = RecoverNotice;
    else
        return;
    // Recorded before the call, since the slot may remove this very registration; `info` must not
    // be used after invokeMethod().
    info.overloaded = notice == OverloadNotice;
    QObject *receiver = info.receiver.data();
    if (!receiver || info.slotName.isEmpty())
        return;
    const QByteArray slot = info.slotName.toLatin1();
    // The slot runs in the calling thread with m_lock held, so a slow one delays the other notices
    // and registrations from other threads. It must be known to the meta-object system and take
    // one int.
    QMetaObject::invokeMethod(receiver, slot.constData(), Qt::DirectConnection, Q_ARG(int, notice));
}

void HMIJobMonitorService::slot_releaseCache(int)
{
    // The argument is ignored, so the release runs on the overload notice and again on the
    // recovery notice.
    UtilsHelper::sync();
    UtilsHelper::dropCaches(1);
    UtilsHelper::cleanUpMemoryFragments();
}

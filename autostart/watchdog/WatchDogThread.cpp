/*
 * Feeds the hardware watchdog from its own thread and, between feeds, judges whether the runtime
 * is alive. Each checking round first compares the seconds word from shared memory, then makes the
 * status call, and the failure count built from both decides which event is posted to the
 * receiver. The settings switch decides at the start of the thread whether the device is opened at
 * all. An ordinary stop disarms the device, while a process exit leaves it armed; both clear the
 * running flag under the sleep lock and wait for the thread.
 */
#include "WatchDogThread.h"

#include "ClientRemoteCall.h"
#include "CommandRunner.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "RuntimeWatchState.h"
#include "ServerAutoRun.h"
#include "SupervisorEvents.h"
#include "TLoger.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QMutexLocker>

#include <sys/shm.h>

#include <cstdlib>

namespace {

// An index in 16-bit words, so the value lies at byte 12 of the segment.
constexpr int kSecondsWord = 6;
constexpr int kFastBoardPauseMs = 3000;
constexpr int kFastBoardCheckEvery = 5;
constexpr int kRestartsBeforeCrashCheck = 5;
constexpr int kCrashCheckCount = 6;

// The watchdog exit() ends; trivially destructible, so it outlives every
// static the thread reads.
std::atomic<WatchDogThread *> g_watching{ nullptr };
std::atomic<bool> g_exitHookSet{ false };

bool boardFile(const char *path)
{
    return QFile::exists(UtilsHelper::boardPath(QLatin1String(path)));
}

// Boards whose runtime writes its clock less often: checked every fifth round.
bool isFastBoard()
{
    return boardFile("/etc/HMI_IOT") || boardFile("/etc/HMI_T113");
}

// The feeding period is half of what the driver keeps: 16 gives 8 seconds, 20 gives 10.
int askedTimeout()
{
    return HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType()) || boardFile("/etc/HMI_T113") ? 16 : 20;
}

} // namespace

WatchDogThread::WatchDogThread(QObject *receiver, int segmentId, QObject *parent)
    : QThread(parent), m_receiver(receiver), m_segmentId(segmentId),
      m_answers([] { return ServerAutoRun::getClientRuntime()->checkRuntimeStatus(); })
{
}

WatchDogThread::~WatchDogThread()
{
    // The thread must have ended before its QThread object goes, since Qt aborts the program when
    // a running one is destroyed.
    stopWatching();
}

void WatchDogThread::startWatching()
{
    // Registered after the statics the thread reads were made (they are all
    // made before main), so exit() runs it before they are destroyed.
    if (!g_exitHookSet.exchange(true))
        std::atexit(&WatchDogThread::endAtProcessExit);
    g_watching = this;
    // Set before start(), or the new thread could find it false and leave the feeding loop at
    // once.
    m_running = true;
    if (!isRunning())
        start(QThread::InheritPriority);
}

void WatchDogThread::stopWatching()
{
    WatchDogThread *self = this;
    // Clears the exit hook's pointer only if it still names this object; another watchdog started
    // since keeps its place.
    g_watching.compare_exchange_strong(self, nullptr);
    if (!isRunning() && !m_running)
        return;
    {
        // pause() tests the flag under the same lock, so the wake cannot slip in between its test
        // and its wait and be lost.
        QMutexLocker guard(&m_sleepLock);
        m_running = false;
        m_wake.wakeAll();
    }
    wait();
}

void WatchDogThread::endAtProcessExit()
{
    WatchDogThread *watchdog = g_watching.exchange(nullptr);
    // If the watchdog thread itself called exit(), waiting for it would mean waiting for itself.
    if (watchdog && QThread::currentThread() != watchdog)
        watchdog->abandon();
}

void WatchDogThread::abandon()
{
    {
        QMutexLocker guard(&m_sleepLock);
        // Set before m_running is cleared: run() looks at it once the loop ends, and in the other
        // order could miss it and disarm the device.
        m_abandoned = true;
        m_running = false;
        m_wake.wakeAll();
    }
    if (!wait(ulong(kExitWaitMs)))
        PanelAutostartMetaDate::log(0, "WatchDogThread still busy as the process exits");
}

bool WatchDogThread::pause(int ms)
{
    QMutexLocker guard(&m_sleepLock);
    if (m_running)
        m_wake.wait(&m_sleepLock, ulong(ms));
    return m_running;
}

int WatchDogThread::failureCount() const
{
    QMutexLocker guard(&m_countLock);
    return m_failures;
}

bool WatchDogThread::noteHeartbeatWord(quint16 word)
{
    // The last word starts at kNeverWritten (100), so a first word of 0 already counts as a
    // change.
    m_memoryChanged = word != m_lastWord;
    if (m_memoryChanged)
        m_lastWord = word;
    return m_memoryChanged;
}

bool WatchDogThread::monitorRuntime()
{
    // Read once and kept, so a later change of the setting has no effect on this object.
    if (m_monitor == 0)
        m_monitor = RuntimeSettings::getValue("/test/MonitorRuntime").toBool() ? 2 : 1;
    return m_monitor == 2;
}

void WatchDogThread::post(int eventType)
{
    SupervisorEvents::post(m_receiver, QEvent::Type(eventType));
}

// One sign of life is enough to clear the failure count; only rounds with both missing add to it.
// Rounds that return early, before the signs are weighed, leave the count as it was. It relies on
// noteHeartbeatWord having run first in the same round, as it reads m_memoryChanged.
void WatchDogThread::checkRuntimeHeartbeat()
{
    if (!HMILoader::hasProjectDatabase() || UpdateServerState::gzmod() || !RuntimeWatchState::askedToStart())
        return;
    // While the loader stops or starts the runtime, both signs are gone by
    // design: counting them would restart the runtime about to come up.
    if (RuntimeWatchState::replacing())
        return;
    noteStarts();
    if (!monitorRuntime())
        return;
    // Runs in the feeding thread, so the time the call takes delays the next feed.
    const bool answered = m_answers && m_answers();
    if (!answered && !m_memoryChanged) {
        // A runtime that never showed a sign of life since its start may be
        // loading its project still (a busy board): restarted at the first
        // missing signs, a slow one would never come up. One that died
        // counts at once, so a runtime dying at each start is still reported.
        if (m_fresh && m_freshSince.elapsed() < m_startGraceMs)
            return;
        m_fresh = false;
        PanelAutostartMetaDate::log(0, "Heartbeat and shared memory are both Error!");
        int count = 0;
        {
            QMutexLocker guard(&m_countLock);
            count = ++m_failures;
        }
        // Only even counts act, giving the runtime one more round after each first miss. Counts 2
        // and 4 ask for a restart; from 6 on, each even count reports a crash if the last exit was
        // one, and otherwise asks for a restart again.
        if (count % 2 != 0 || UpdateServerState::gzmod())
            return;
        if (count <= kRestartsBeforeCrashCheck) {
            post(SupervisorEvents::heartbeatTimeout());
            return;
        }
        const bool crashed = RuntimeWatchState::lastExitCrashed();
        if (count == kCrashCheckCount)
            PanelAutostartMetaDate::log(0, "lost PanelRuntime %d counts, is crash[%d]", 3, crashed ? 1 : 0);
        if (crashed)
            post(SupervisorEvents::runtimeCrashed());
        else if (!UpdateServerState::gzmod())
            post(SupervisorEvents::heartbeatTimeout());
        return;
    }
    m_fresh = false;
    if (!m_memoryChanged)
        PanelAutostartMetaDate::log(0, "Heartbeat is ok,shared memory is Error!");
    if (!answered)
        PanelAutostartMetaDate::log(0, "Heartbeat is Error,shared memory is ok!");
    QMutexLocker guard(&m_countLock);
    m_failures = 0;
}

void WatchDogThread::noteStarts()
{
    // A changed start count opens a new grace period. A runtime that is no longer running loses it
    // at once, so its missing signs count from this same check.
    const int starts = RuntimeWatchState::starts();
    if (starts != m_seenStarts) {
        m_seenStarts = starts;
        m_fresh = true;
        m_freshSince.start();
    }
    if (!RuntimeWatchState::running())
        m_fresh = false;
}

void WatchDogThread::attachSegment()
{
    if (m_segmentId < 0)
        return;
    void *address = ::shmat(m_segmentId, nullptr, SHM_RDONLY);
    // shmat reports failure as -1, not null. m_segment then stays null and the thread goes on
    // without the shared clock.
    if (address == reinterpret_cast<void *>(-1)) {
        PanelAutostartMetaDate::log(0, "link share memory error\n");
        return;
    }
    m_segment = static_cast<const volatile quint16 *>(address);
}

void WatchDogThread::detachSegment()
{
    if (m_segment)
        ::shmdt(const_cast<const quint16 *>(m_segment));
    m_segment = nullptr;
}

quint16 WatchDogThread::secondsWord() const
{
    // Without a segment the word stays 0: it counts as moved in the first round and as standing
    // still afterwards, which leaves the verdict to the status call.
    return m_segment ? m_segment[kSecondsWord] : 0;
}

void WatchDogThread::reboot(const char *reason)
{
    PanelAutostartMetaDate::log(0, "%s", reason);
    runCommand(QStringLiteral("reboot"), {});
}

void WatchDogThread::run()
{
    PanelAutostartMetaDate::readRuntimeVersion(QCoreApplication::applicationDirPath());
    attachSegment();
    if (TLoger *logger = PanelAutostartMetaDate::logger())
        logger->setEchoMod(1);
    // Returns before the device is opened, because opening a Linux watchdog normally starts its
    // countdown.
    if (!monitorRuntime()) {
        detachSegment();
        return;
    }
    if (!m_device.open(m_devicePath)) {
        reboot("open WatchDog failed then return");
        detachSegment();
        return;
    }
    m_device.setTimeout(askedTimeout());
    // A driver may keep less than asked: the period follows what is in force.
    // At least a second, so that a one-second time-out cannot spin the loop.
    m_period = qMax(1, m_device.timeout() / 2);
    const bool fast = isFastBoard();
    feedLoop(fast);
    detachSegment();
    if (m_abandoned) {
        PanelAutostartMetaDate::log(0, "process exits: WatchDog left armed");
        m_device.close();
        return;
    }
    PanelAutostartMetaDate::log(0, "out WatchDogThread::run");
    releaseDevice(fast);
}

void WatchDogThread::feedLoop(bool fastBoard)
{
    const int period = m_period.load();
    int round = 0;
    while (m_running) {
        if (!m_device.feed()) {
            reboot("Feed the dog failed");
            return;
        }
        // The checks' time is taken off the sleep: with a period of 10 and checks lasting 3
        // seconds, 7 are left. When nothing is left, the loop feeds again without sleeping. The
        // seconds come from the wall clock, so setting it back during the checks can give more
        // than 10, which also skips the sleep.
        const qint64 t1 = QDateTime::currentSecsSinceEpoch();
        checkRound(fastBoard, &round);
        const int elapsed = int(QDateTime::currentSecsSinceEpoch() - t1);
        if (elapsed > period)
            PanelAutostartMetaDate::log(0, "WTD long time no feed [%d]", elapsed - period);
        const int left = period - elapsed;
        if (left >= 1 && left <= 10 && !pause(fastBoard ? kFastBoardPauseMs : left * 1000))
            return;
    }
}

void WatchDogThread::checkRound(bool fastBoard, int *round)
{
    // The counter runs 0, 1, 2, 3 for four skipped rounds and lets the fifth through. With pauses
    // of 3 seconds that is a check about every 15 seconds.
    if (fastBoard && (*round)++ < kFastBoardCheckEvery - 1)
        return;
    *round = 0;
    const quint16 word = secondsWord();
    if (!noteHeartbeatWord(word)) {
        if (fastBoard)
            PanelAutostartMetaDate::log(0, "A40i or T113 is false, watchdog time new ==watchdog time old (%d),runtime is error!", word);
        else
            PanelAutostartMetaDate::log(0, "ret false, watchdog time new ==watchdog time old (%d),runtime is error!", word);
    }
    checkRuntimeHeartbeat();
}

void WatchDogThread::releaseDevice(bool fastBoard)
{
    if (!fastBoard) {
        // The long time-out goes in first, so a driver that accepts it but keeps counting after
        // the close leaves 20 minutes before a reset.
        m_device.setTimeout(kReleaseTimeoutSeconds);
    } else {
        QThread::msleep(500);
        m_device.writeMagic();
        QThread::msleep(500);
        m_device.writeMagic();
    }
    // Must be the last byte before the close: a feed written after it would cancel the magic
    // close.
    m_device.writeMagic();
    m_device.close();
}

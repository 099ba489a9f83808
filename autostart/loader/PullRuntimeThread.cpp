#include "PullRuntimeThread.h"

#include "HMILoader.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeRestart.h"
#include "SupervisorEvents.h"
#include "UpdateServerState.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace {

PullRuntimeThread *g_instance = nullptr;

bool runtimeRunning()
{
    const HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    return loader && loader->isRunning();
}

int loaderStarts()
{
    const HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    return loader ? loader->startCount() : 0;
}

} // namespace

PullRuntimeThread *PullRuntimeThread::instance()
{
    if (!g_instance) {
        g_instance = new PullRuntimeThread;
        PanelAutostartMetaDate::log(1, "m_instance=new PullRuntimeThread(0);m_instance=%p",
                                    static_cast<void *>(g_instance));
    }
    return g_instance;
}

void PullRuntimeThread::setClean()
{
    if (!g_instance)
        return;
    if (!g_instance->stopPulling()) {
        // Left running rather than destroyed under its own feet.
        PanelAutostartMetaDate::log(0, "pull thread did not stop in time");
        g_instance = nullptr;
        return;
    }
    delete g_instance;
    g_instance = nullptr;
}

void PullRuntimeThread::startPulling()
{
    m_run = true;
    if (!isRunning())
        start();
}

bool PullRuntimeThread::stopPulling(int waitMs)
{
    {
        QMutexLocker guard(&m_sleepMutex);
        m_run = false;
        m_wake.wakeAll();
    }
    // Not isRunning(): it is false while Qt still ends the thread, and the
    // caller deletes it next; wait() returns at once when it never ran.
    return wait(ulong(waitMs));
}

bool PullRuntimeThread::pause(int ms)
{
    QMutexLocker guard(&m_sleepMutex);
    if (m_run)
        m_wake.wait(&m_sleepMutex, ulong(ms));
    return m_run;
}

bool PullRuntimeThread::waitForStart(int startsBefore)
{
    QElapsedTimer waited;
    waited.start();
    while (loaderStarts() == startsBefore && waited.elapsed() < kHandleWaitMs) {
        if (!pause(kPollMs))
            return false;
    }
    return m_run;
}

void PullRuntimeThread::run()
{
    int attempts = 0;
    while (pause(kPollMs)) {
        if (runtimeRunning() || !runtimeRestartRequested())
            continue;
        PRO_HMIServer *server = PanelAutostartMetaDate::proHmiServer();
        if (!server)
            continue;
        const bool cleaning = UpdateServerState::clearLogs() || UpdateServerState::clearRetainData();
        const int startsBefore = loaderStarts();
        SupervisorEvents::post(server, cleaning ? SupervisorEvents::cleaningRestart() : SupervisorEvents::plainRestart());
        PanelAutostartMetaDate::log(1, "PullRuntimeThread,pullup m_runtime");
        ++attempts;
        // The second counts from the start itself: on a busy machine the
        // event may wait long, and a runtime that dies at once must have had
        // its second before the next look.
        if (!waitForStart(startsBefore) || !pause(kAttemptGapMs))
            break;
        if (runtimeRunning() || attempts > kMaxAttempts) {
            PanelAutostartMetaDate::log(1, "runtime is running or m_cnt > 3,m_cnt=%d!!!", attempts);
            cancelRuntimeRestart();
            // Given up: the operator sees why the screen stays the supervisor's.
            if (!runtimeRunning()) {
                if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
                    loader->giveUpRestarts();
                if (PRO_HMIServer *current = PanelAutostartMetaDate::proHmiServer())
                    SupervisorEvents::post(current, SupervisorEvents::runtimeCrashed());
            }
            // The dialog is a widget of the GUI thread.
            if (PRO_HMIServer *current = PanelAutostartMetaDate::proHmiServer())
                QMetaObject::invokeMethod(current, "hideLoader", Qt::QueuedConnection);
            attempts = 0;
        }
    }
}

// The CPU the runtime's heartbeat costs each side per hour, beside an idle
// thread waking as often.
//
// Supervisor: one watchdog round (a feed of the device, the clock word read
// from the shared record, the check with its status call to the runtime).
// Runtime: its status answer (the server's thread) and the clock written into
// the shared record once a second. Rounds run back to back and are scaled to
// an hour at the feeding period h = 10 s (time-out 20 s): 360 checks and
// 3600 clock writes. The reference is a thread waking from a timed wait on a
// condition, as both loops do, as often.
//
//     bench_heartbeat_cost [rounds per turn]

#include "LoadAverage.h"

#include "FreePort.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RuntimeServer.h"
#include "RuntimeSettings.h"
#include "RuntimeStatusMemory.h"
#include "RuntimeWatchState.h"
#include "SupervisorSegment.h"
#include "UpdateServerState.h"
#include "WatchDogThread.h"
#include "WatchdogDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kTurns = 7;
constexpr double kPeriodSeconds = 10.0;
constexpr double kChecksPerHour = 3600.0 / kPeriodSeconds;
constexpr double kClockWritesPerHour = 3600.0;
constexpr double kGoalMsPerHour = 500.0;

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double threadCpu() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
double processCpu() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Turn
{
    double supervisorPerCheck = 0;   // s of CPU
    double answerPerCheck = 0;
    double clockPerWrite = 0;
    double idlePerWake = 0;
};

// One wake of a thread sleeping on a condition with a time limit, as the
// watchdog's and the status thread's loops sleep.
double idleWake(int rounds)
{
    QMutex lock;
    QWaitCondition never;
    QMutexLocker guard(&lock);
    const double start = threadCpu();
    for (int i = 0; i < rounds; ++i)
        never.wait(&lock, 1);
    return (threadCpu() - start) / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    PanelRootDir root;
    PanelInstall install(root);
    QFile database(install.projectFolder() + QStringLiteral("/runtime.db"));
    if (!database.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "no panel root\n");
        return 1;
    }
    database.close();
    RuntimeSettings::setSystemSettingsFolder(install.programFolder());
    RuntimeWatchState::setAskedToStart(true);
    UpdateServerState::setGzmod(0);
    qputenv("PANEL_RUNTIME_SERVER_PORT", QByteArray::number(freePort()));

    // The runtime's side: its server and its view of the shared record.
    SupervisorSegment segment(nullptr);
    RuntimeServer server(nullptr);
    RuntimeStatusMemory record;
    if (!segment.isAttached() || !server.start() || record.attach() != RuntimeStatusMemory::Attached) {
        std::fprintf(stderr, "the shared record or the runtime server did not come up\n");
        return 1;
    }
    // The supervisor's side: the watchdog's check and its device.
    WatchDogThread watchdog(nullptr, segment.id());
    WatchdogDevice device;
    if (!device.open(QStringLiteral("/dev/watchdog"))) {
        std::fprintf(stderr, "no watchdog device under the panel root\n");
        return 1;
    }

    std::printf("heartbeat cost: %d turns of %d rounds; per hour at h = %.0f s (%.0f checks, %.0f clock writes)\n",
                kTurns, rounds, kPeriodSeconds, kChecksPerHour, kClockWritesPerHour);
    std::vector<double> supervisorAbove;
    std::vector<double> runtimeAbove;
    RuntimeStatusMemory::ClockWordArray clock {};
    for (int turn = 1; turn <= kTurns; ++turn) {
        Turn t;
        t.idlePerWake = idleWake(rounds);
        double supervisor = 0;
        double writes = 0;
        int failed = 0;
        const double processStart = processCpu();
        for (int i = 0; i < rounds; ++i) {
            double mark = threadCpu();
            clock[5] = quint16((clock[5] + 1) % 60);
            record.writeClock(clock);
            writes += threadCpu() - mark;
            mark = threadCpu();
            device.feed();
            watchdog.noteHeartbeatWord(segment.word(6));
            watchdog.checkRuntimeHeartbeat();
            supervisor += threadCpu() - mark;
            failed += watchdog.failureCount() != 0;
        }
        const double process = processCpu() - processStart;
        t.supervisorPerCheck = supervisor / rounds;
        t.clockPerWrite = writes / rounds;
        // What the other threads (the runtime server's) spent meanwhile.
        t.answerPerCheck = std::max(0.0, process - supervisor - writes) / rounds;

        const double supervisorHour = t.supervisorPerCheck * kChecksPerHour * 1e3;
        const double supervisorIdle = t.idlePerWake * kChecksPerHour * 1e3;
        const double runtimeHour = (t.answerPerCheck * kChecksPerHour + t.clockPerWrite * kClockWritesPerHour) * 1e3;
        const double runtimeIdle = t.idlePerWake * kClockWritesPerHour * 1e3;
        supervisorAbove.push_back(supervisorHour - supervisorIdle);
        runtimeAbove.push_back(runtimeHour - runtimeIdle);
        std::printf("turn %d: supervisor %.1f ms/h (idle thread %.1f ms/h, above %.1f); runtime %.1f ms/h "
                    "(idle thread %.1f ms/h, above %.1f); checks failed %d; load %.1f\n",
                    turn, supervisorHour, supervisorIdle, supervisorHour - supervisorIdle, runtimeHour, runtimeIdle,
                    runtimeHour - runtimeIdle, failed, loadAverageNow());
    }
    const double supervisorMedian = median(supervisorAbove);
    const double runtimeMedian = median(runtimeAbove);
    std::printf("median above the idle thread: supervisor %.1f ms/h, runtime %.1f ms/h "
                "(goal under %.0f ms/h each: ratio %.3f and %.3f)\n",
                supervisorMedian, runtimeMedian, kGoalMsPerHour, supervisorMedian / kGoalMsPerHour,
                runtimeMedian / kGoalMsPerHour);
    std::printf("goal: %s\n", supervisorMedian < kGoalMsPerHour && runtimeMedian < kGoalMsPerHour ? "met" : "missed");
    printLoadAverage();
    record.detach();
    server.stop();
    return 0;
}

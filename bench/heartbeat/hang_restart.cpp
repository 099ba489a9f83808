// How long a hung runtime keeps the panel without one: PanelAutoStart with
// the demo's runtime (and the demo's controller, the simulator) under a
// temporary root laid out as on a panel. Each turn either stops the runtime
// (SIGSTOP: the watchdog has to notice) or kills it (SIGKILL: the supervisor
// sees the exit at once) and times the way to a new runtime that answers its
// status call. Five of each, alternating, in the same run; the figure is the
// median hang time above the median kill time, against 3h + 10 s.
//
//     bench_hang_restart [watchdog time-out in seconds, 20 as on a panel]

#include "FreePort.h"
#include "LoadAverage.h"

#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTurnsEach = 5;
constexpr int kGiveUpMs = 180000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The panel under test: the supervisor and, through it, the runtime.
class Panel
{
public:
    Panel(const PanelInstall &install, const QString &device, quint16 serverPort, int timeout)
        : m_client(serverPort, 1000), m_device(device)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QString::number(serverPort));
        env.insert(QStringLiteral("PANEL_WATCHDOG_TIMEOUT"), QString::number(timeout));
        m_supervisor.setProcessEnvironment(env);
        m_supervisor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_supervisor.start(install.programFolder() + QStringLiteral("/PanelAutoStart"), QStringList());
    }
    ~Panel()
    {
        ::kill(pid_t(m_supervisor.processId()), SIGTERM);
        if (!m_supervisor.waitForFinished(30000))
            m_supervisor.kill();
        m_supervisor.waitForFinished(5000);
        UtilsHelper::destroy_sharememory(UtilsHelper::get_sharememory());
    }

    qint64 runtime() const { return childPid(m_supervisor.processId(), "PanelRuntime"); }
    bool answers() const { return m_client.checkRuntimeStatus(); }
    qint64 fed() const { return QFileInfo(m_device).size(); }

    // A runtime that answers and that the watchdog has seen alive (two feeds since).
    qint64 waitSettled()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kGiveUpMs && (runtime() == 0 || !answers()))
            QThread::msleep(100);
        const qint64 feeds = fed();
        while (waited.elapsed() < kGiveUpMs && fed() < feeds + 2)
            QThread::msleep(100);
        return answers() ? runtime() : 0;
    }

    // Milliseconds from the signal to another runtime that answers; -1 on none.
    qint64 replaceAfter(int signal)
    {
        const qint64 old = waitSettled();
        if (old == 0)
            return -1;
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(old), signal);
        while (clock.elapsed() < kGiveUpMs) {
            const qint64 now = runtime();
            if (now != 0 && now != old && answers())
                return clock.elapsed();
            QThread::msleep(50);
        }
        return -1;
    }

private:
    QProcess m_supervisor;
    ClientRemoteCall m_client;
    QString m_device;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int timeout = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const int h = timeout / 2;   // the watchdog's feeding period, whole seconds

    PanelRootDir root;
    PanelInstall install(root);
    const quint16 controllerPort = freePort();
    QString error;
    if (!install.installProgram(QStringLiteral("PanelAutoStart")) || !install.installProgram(QStringLiteral("PanelRuntime"))
        || !install.linkPlugin(QStringLiteral("libVelantraUDRuntime.so"))
        || !buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error)) {
        std::fprintf(stderr, "the panel could not be laid out (PanelAutoStart, PanelRuntime, the plug-in, the demo) %s\n",
                     qPrintable(error));
        return 1;
    }
    QFile pointercal(root.filePath(QStringLiteral("/etc/pointercal")));
    root.makeDir(QStringLiteral("/etc"));
    if (pointercal.open(QIODevice::WriteOnly))
        pointercal.write("1 0 0 0 1 0 0 0 1");
    pointercal.close();
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    if (!simulator.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(simulator.errorString()));
        return 1;
    }

    std::printf("hang restart: watchdog time-out %d s, feeding period h = %d s; %d turns each, alternating\n",
                timeout, h, kTurnsEach);
    std::fflush(stdout);
    std::vector<double> kills;
    std::vector<double> hangs;
    {
        Panel panel(install, root.filePath(QStringLiteral("/dev/watchdog")), freePort(), timeout);
        for (int turn = 1; turn <= 2 * kTurnsEach; ++turn) {
            const bool hang = turn % 2 == 0;
            const qint64 ms = panel.replaceAfter(hang ? SIGSTOP : SIGKILL);
            if (ms < 0) {
                std::fprintf(stderr, "turn %d: no runtime answered within %d s\n", turn, kGiveUpMs / 1000);
                return 1;
            }
            (hang ? hangs : kills).push_back(double(ms));
            std::printf("turn %d: %s to an answering runtime: %lld ms; load %.1f\n", turn,
                        hang ? "SIGSTOP" : "SIGKILL", static_cast<long long>(ms), loadAverageNow());
            std::fflush(stdout);
        }
    }
    const double kill = median(kills);
    const double hang = median(hangs);
    const double goal = (3.0 * h + 10.0) * 1000.0;
    std::printf("median: SIGSTOP %.0f ms, SIGKILL (reference) %.0f ms, above %.0f ms "
                "(goal at most 3h + 10 s = %.0f ms: ratio %.2f)\n",
                hang, kill, hang - kill, goal, (hang - kill) / goal);
    std::printf("goal: %s\n", hang - kill <= goal ? "met" : "missed");
    printLoadAverage();
    simulator.stop();
    return 0;
}

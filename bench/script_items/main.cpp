// A script in the panel's script thread writing and reading a gauge's
// maxValue 10,000 times each (ScreenItem wrapper: every access carried into
// the GUI thread and waited for), beside a bare worker thread doing the same
// writes and reads by QMetaObject::invokeMethod with
// Qt::BlockingQueuedConnection. The GUI thread runs a plain event loop with a
// 100 ms timer whose lateness is recorded on both roads. The roads take
// turns, each first on every other turn; a run whose panel figures spread
// more than twice over takes as many turns again, and the figure is the
// median of the turns' ratios. Beside the time, each turn's CPU time of the
// whole process: the work each road makes, which the machine's load
// disturbs much less than the hand-overs' wake-ups (told, not a goal).
// The script thread and the bare worker run on one processor in a turn
// (another one each turn), the GUI thread on the next (ThreadPinning.h).
//
//   bench_script_items [turns]
#include "BenchFigures.h"
#include "../common/LoadAverage.h"
#include "../common/ThreadPinning.h"
#include "Gauge.h"
#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "ProjectJson.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

constexpr int Accesses = 10000;
constexpr int Scratch = 40;   // the gauge the loop writes and reads
constexpr int Mark = 41;      // the gauge whose maxValue tells the loop's end
constexpr double GoalRatio = 1.3;
constexpr qint64 TickMs = 100;
constexpr qint64 GoalLateMs = 50;
constexpr qint64 TurnLimitMs = 120000;

// Writes, reads back and sums; the mark gets the sum, which tells both that
// the loop ended and that every read saw its write.
const char *const Program =
    "function items(n) {\n"
    "    var p = Panelruntime;\n"
    "    var g = p.JS_ScreenItem(40);\n"
    "    var sum = 0;\n"
    "    for (var i = 0; i < n; ++i) {\n"
    "        g.maxValue = 1000 + i;\n"
    "        sum += g.maxValue;\n"
    "    }\n"
    "    p.JS_ScreenItem(41).maxValue = sum;\n"
    "}\n";

double expectedSum()
{
    return double(Accesses) * 1000.0 + double(Accesses) * double(Accesses - 1) / 2.0;
}

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "bench_script_items: %s\n", why);
    std::exit(1);
}

QJsonObject gaugeObject(int id, int x)
{
    return QJsonObject{ { "classId", 29 }, { "id", id },
                        { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ x, 0 })),
                                               pair("geometry", typed("rect", QJsonArray{ 0, 0, 200, 200 })) } } };
}

Gauge *gaugeOf(MainWindow &window, int id)
{
    QGraphicsItem *item = window.itemById(id);
    return item ? qobject_cast<Gauge *>(item->toGraphicsObject()) : nullptr;
}

// The same loop without a script: a worker blocking on each queued call.
class BareWorker : public QThread
{
public:
    BareWorker(Gauge *scratch, Gauge *mark, int cpu)
        : m_scratch(scratch)
        , m_mark(mark)
        , m_cpu(cpu)
    {
    }

protected:
    void run() override
    {
        ThreadPinning::pinThread(pthread_self(), m_cpu);
        double sum = 0;
        for (int i = 0; i < Accesses; ++i) {
            const double written = 1000 + i;
            QMetaObject::invokeMethod(m_scratch, [this, written] { m_scratch->setMaxValue(written); },
                                      Qt::BlockingQueuedConnection);
            double read = 0;
            QMetaObject::invokeMethod(m_scratch, [this, &read] { read = m_scratch->maxValue(); },
                                      Qt::BlockingQueuedConnection);
            sum += read;
        }
        QMetaObject::invokeMethod(m_mark, [this, sum] { m_mark->setMaxValue(sum); }, Qt::BlockingQueuedConnection);
    }

private:
    Gauge *m_scratch;
    Gauge *m_mark;
    int m_cpu;
};

struct Turn
{
    double ms = 0;
    double cpuMs = 0;
    qint64 worstLateMs = 0;
};

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs `start` and the GUI thread's event loop until the mark holds the sum,
// with the 100 ms tick beside it.
template <typename Start>
Turn runTurn(Gauge *mark, Start start)
{
    mark->setMaxValue(1);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, mark] {
        if (mark->maxValue() == expectedSum())
            loop.quit();
    });
    Turn turn;
    QElapsedTimer tickClock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&tickClock, &turn] {
        turn.worstLateMs = std::max(turn.worstLateMs, tickClock.restart() - TickMs);
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [] { fail("a loop did not end"); });
    poll.start(1);
    limit.start(TurnLimitMs);
    QElapsedTimer clock;
    const double cpuBefore = processCpuMs();
    clock.start();
    tickClock.start();
    tick.start(TickMs);
    start();
    loop.exec();
    turn.ms = double(clock.nsecsElapsed()) / 1e6;
    turn.cpuMs = processCpuMs() - cpuBefore;
    return turn;
}

using BenchFigures::median;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    PanelRootDir root;
    qputenv("PANEL_ROOT", root.path().toUtf8());
    QTemporaryDir folder;
    const QJsonObject description{
        { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ gaugeObject(Scratch, 0), gaugeObject(Mark, 220) } } } } },
        { "scripts", QJsonObject{ { "items", QString::fromLatin1(Program) } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(QJsonArray{ "NewVersion", "1.4.0.76" }) } },
                                  { "scriptEngines", QJsonObject{ { "items", 0 } } } } },
    };
    QString error;
    if (!ProjectBuilder().build(description, folder.path(), &error))
        fail(qPrintable(error));
    HMIMetaInfo::setProjectPath(folder.path());
    std::unique_ptr<MainWindow> window(new MainWindow(folder.path(), "bench", -1, false, true));
    QElapsedTimer wait;
    wait.start();
    while (!(gaugeOf(*window, Scratch) && gaugeOf(*window, Mark)) && wait.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 10);
    Gauge *scratch = gaugeOf(*window, Scratch);
    Gauge *mark = gaugeOf(*window, Mark);
    if (!scratch || !mark)
        fail("the screen's gauges did not load");

    std::printf("%d property writes and %d reads of a gauge per turn\n", Accesses, Accesses);
    const auto panelTurn = [&] {
        return runTurn(mark, [&] { window->execScript(QStringLiteral("items,%1").arg(Accesses)); });
    };
    const std::vector<int> cpus = ThreadPinning::allowedCpus();
    int workerCpu = cpus.front();
    const auto bareTurn = [&] {
        auto worker = std::make_unique<BareWorker>(scratch, mark, workerCpu);
        const Turn turn = runTurn(mark, [&] { worker->start(); });
        worker->wait();
        return turn;
    };
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::vector<double> panelMs;
    std::vector<double> bareMs;
    qint64 panelLate = 0;
    qint64 bareLate = 0;
    int planned = turns;
    for (int t = 0; t < planned; ++t) {
        workerCpu = cpus[size_t(t) % cpus.size()];
        const bool pinned = cpus.size() > 1 && ThreadPinning::pinNamedThread("ScriptThread0", workerCpu)
            && ThreadPinning::pinThread(pthread_self(), cpus[size_t(t + 1) % cpus.size()]);
        Turn panel;
        Turn bare;
        if (t % 2 == 0) {
            panel = panelTurn();
            bare = bareTurn();
        } else {
            bare = bareTurn();
            panel = panelTurn();
        }
        ratios.push_back(panel.ms / bare.ms);
        cpuRatios.push_back(panel.cpuMs / bare.cpuMs);
        panelMs.push_back(panel.ms);
        bareMs.push_back(bare.ms);
        panelLate = std::max(panelLate, panel.worstLateMs);
        bareLate = std::max(bareLate, bare.worstLateMs);
        std::printf("turn %d (load %.1f, workers on cpu %d%s): panel %.0f ms (CPU %.0f ms), tick late up to %lld ms | bare %.0f ms"
                    " (CPU %.0f ms), tick late up to %lld ms | panel/bare %.2f (CPU %.2f)\n",
                    t + 1, loadAverageNow(), workerCpu, pinned ? "" : " NOT pinned", panel.ms, panel.cpuMs, static_cast<long long>(panel.worstLateMs),
                    bare.ms, bare.cpuMs, static_cast<long long>(bare.worstLateMs), panel.ms / bare.ms,
                    panel.cpuMs / bare.cpuMs);
        std::fflush(stdout);
        // A loaded machine spreads the turns: take as many again once.
        if (t + 1 == turns && planned == turns) {
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            if (*high > 2 * *low) {
                planned = 2 * turns;
                std::printf("turns spread %.2f to %.2f: %d more turns\n", *low, *high, turns);
            }
        }
    }
    const double ratio = median(ratios);
    const bool timeMet = ratio <= GoalRatio;
    const bool tickMet = panelLate < GoalLateMs;
    printLoadAverage();
    std::printf("median of %d turns: panel %.0f ms, bare %.0f ms; panel/bare %.2f (goal <= %.1f)\n", planned,
                median(panelMs), median(bareMs), ratio, GoalRatio);
    std::printf("process CPU time panel/bare %.2f (median of the turns; told, not a goal)\n", median(cpuRatios));
    std::printf("100 ms tick late at most %lld ms beside the script (goal < %lld ms), %lld ms beside the bare loop\n",
                static_cast<long long>(panelLate), static_cast<long long>(GoalLateMs), static_cast<long long>(bareLate));
    std::printf("goal: %s\n", timeMet && tickMet ? "met" : "missed");
    window.reset();
    return 0;
}

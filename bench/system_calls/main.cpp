// SetValue requests on internal tags, queued from the GUI thread: the
// service's system-call thread takes each "Direct_SetValue:<tag>,<value>"
// text, invokes the target's Direct_SetValue by name, which writes the tag
// and reads it back (the tag functions' body). Beside it, a bare QThread on a
// QMutex/QWaitCondition queue of the same texts calls setTagValue and
// readTagSync itself. Each turn sends bursts of 1000 (the service's queue
// limit) until 10,000 ran, then 1000 requests one at a time (idle latency);
// the two roads take turns, each first on every other turn, so that they see
// the same load; a run whose turns spread more than twice over takes as many
// turns again, and the figures are the medians of the turns.
//
// Both workers run on one processor in a turn (another one each turn) and
// the GUI thread on the next (ThreadPinning.h tells why). Each road's worker
// CPU time a call is printed.
//
//   bench_system_calls [turns]
#include "../common/LoadAverage.h"
#include "../common/ThreadPinning.h"
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"
#include "TagFunctions.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int TagCount = 100;
constexpr int Requests = 10000;
constexpr int Burst = 1000;
constexpr int IdleRequests = 1000;
constexpr double GoalRatio = 0.7;
constexpr double GoalIdleP99Us = 1000;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double percentileUs(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return double(v[k]) / 1000.0;
}

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "bench_system_calls: %s\n", why);
    std::exit(1);
}

// Enqueue and completion times of one run, in request order (both roads run
// their requests in order).
class Clock
{
public:
    void reset(int n)
    {
        m_sent.assign(size_t(n), 0);
        m_done.assign(size_t(n), 0);
        m_next = 0;
        m_finished.store(0);
    }
    void sent(int i) { m_sent[size_t(i)] = nowNs(); }
    void done()
    {
        m_done[size_t(m_next++)] = nowNs();
        m_finished.fetch_add(1, std::memory_order_release);
    }
    int finished() const { return m_finished.load(std::memory_order_acquire); }
    std::vector<qint64> latencies(int from, int to) const
    {
        std::vector<qint64> out;
        for (int i = from; i < to; ++i)
            out.push_back(m_done[size_t(i)] - m_sent[size_t(i)]);
        return out;
    }
    qint64 span(int from, int to) const { return m_done[size_t(to - 1)] - m_sent[size_t(from)]; }

private:
    std::vector<qint64> m_sent;
    std::vector<qint64> m_done;
    int m_next = 0;   // touched by the worker thread only
    std::atomic<int> m_finished { 0 };
};

Clock g_clock;

// The thread that ran the last Direct_Hello request.
std::atomic<pthread_t> g_serviceWorker{};
std::atomic<bool> g_helloDone{ false };

// The CPU time a thread of this process has used, in microseconds.
double threadCpuUs(pthread_t thread)
{
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The service's target: the main window's system function, as it stands.
class Target : public FakeMainWindow
{
    Q_OBJECT

public slots:
    void Direct_SetValue(const QString &text)
    {
        TagFunctions(HMIService::getHMIService()).setValue(text);
        g_clock.done();
    }
    // Tells the bench which thread runs the service's requests.
    void Direct_Hello(const QString &)
    {
        g_serviceWorker.store(pthread_self());
        g_helloDone.store(true);
    }
};

// The bare road: a worker on a queue of the same texts.
class BareWorker : public QThread
{
public:
    void add(const QString &text)
    {
        QMutexLocker guard(&m_lock);
        m_queue.enqueue(text);
        m_wake.wakeOne();
    }
    pthread_t thread() const { return m_thread.load(); }
    void stop()
    {
        QMutexLocker guard(&m_lock);
        m_stop = true;
        m_wake.wakeAll();
    }

protected:
    void run() override
    {
        m_thread.store(pthread_self());
        HMIService *service = HMIService::getHMIService();
        for (;;) {
            QString text;
            {
                QMutexLocker guard(&m_lock);
                while (!m_stop && m_queue.isEmpty())
                    m_wake.wait(&m_lock);
                if (m_stop)
                    return;
                text = m_queue.dequeue();
            }
            const int comma = text.indexOf(QLatin1Char(','));
            const int tagId = text.midRef(0, comma).toInt();
            if (service->setTagValue(tagId, QVariant(text.mid(comma + 1)), 0, 0, true, true, 0, false))
                service->readTagSync(tagId);
            g_clock.done();
        }
    }

private:
    QMutex m_lock;
    QWaitCondition m_wake;
    QQueue<QString> m_queue;
    bool m_stop = false;
    std::atomic<pthread_t> m_thread{};
};

struct Turn
{
    double callsPerSecond = 0;
    double burstP50Us = 0;
    double burstP99Us = 0;
    double idleP50Us = 0;
    double idleP99Us = 0;
    double workerCpuUs = 0;   // the worker's CPU time a call of the bursts
};

template <typename Send>
Turn runTurn(QCoreApplication &app, pthread_t worker, Send send)
{
    g_clock.reset(Requests + IdleRequests);
    const double cpu0 = threadCpuUs(worker);
    int i = 0;
    while (i < Requests) {
        const int end = std::min(Requests, i + Burst);
        for (; i < end; ++i) {
            g_clock.sent(i);
            send(i);
        }
        while (g_clock.finished() < end)
            app.processEvents(QEventLoop::AllEvents, 1);
    }
    const double burstCpu = threadCpuUs(worker) - cpu0;
    for (; i < Requests + IdleRequests; ++i) {
        g_clock.sent(i);
        send(i);
        while (g_clock.finished() <= i)
            QThread::yieldCurrentThread();
    }
    Turn turn;
    turn.workerCpuUs = burstCpu / Requests;
    turn.callsPerSecond = Requests * 1e9 / double(g_clock.span(0, Requests));
    const std::vector<qint64> burst = g_clock.latencies(0, Requests);
    const std::vector<qint64> idle = g_clock.latencies(Requests, Requests + IdleRequests);
    turn.burstP50Us = percentileUs(burst, 0.5);
    turn.burstP99Us = percentileUs(burst, 0.99);
    turn.idleP50Us = percentileUs(idle, 0.5);
    turn.idleP99Us = percentileUs(idle, 0.99);
    return turn;
}

QString requestText(int i)
{
    return QStringLiteral("%1,%2").arg(1 + i % TagCount).arg(i % 50000);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    PanelRootDir root;
    qputenv("PANEL_ROOT", root.path().toUtf8());

    ServiceProject project;
    for (int i = 0; i < TagCount; ++i)
        project.tags.append(ServiceProject::tag(1 + i, TagType_UInt16, 0, QStringLiteral("1#%1#-1").arg(1000 + i)));
    QString error;
    const QJsonObject description{ { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } } };
    if (!project.write(description, &error) || !project.registerResources())
        fail(qPrintable(error));
    Target target;
    FakeAlarmManager alarms;
    HMIService::createHMIService(false, project.path(), &target, &alarms, {}, {});
    HMIService *service = HMIService::getHMIService();
    if (!service)
        fail("no service");
    QObject::disconnect(service, nullptr, &target, nullptr);

    BareWorker bare;
    bare.start();
    service->addSystemCall({ QStringLiteral("Direct_Hello:") });
    while (!g_helloDone.load() || !bare.thread())
        QThread::yieldCurrentThread();
    const pthread_t serviceWorker = g_serviceWorker.load();
    const std::vector<int> cpus = ThreadPinning::allowedCpus();
    std::printf("%d SetValue requests on %d internal tags per turn (bursts of %d), then %d one at a time; %d turns\n",
                Requests, TagCount, Burst, IdleRequests, turns);
    std::vector<double> ratios;
    std::vector<double> idleP99;
    std::vector<double> cpuRatios;
    const auto panelTurn = [&app, service, serviceWorker] {
        return runTurn(app, serviceWorker, [service](int i) {
            service->addSystemCall({ QStringLiteral("Direct_SetValue:") + requestText(i) });
        });
    };
    const auto bareTurn = [&app, &bare] {
        return runTurn(app, bare.thread(), [&bare](int i) { bare.add(requestText(i)); });
    };
    int planned = turns;
    for (int t = 0; t < planned; ++t) {
        const int workerCpu = cpus[size_t(t) % cpus.size()];
        const bool pinned = cpus.size() > 1 && ThreadPinning::pinThread(serviceWorker, workerCpu)
            && ThreadPinning::pinThread(bare.thread(), workerCpu)
            && ThreadPinning::pinThread(pthread_self(), cpus[size_t(t + 1) % cpus.size()]);
        // Each road first on every other turn: a trend in the load favours neither.
        Turn panel;
        Turn reference;
        if (t % 2 == 0) {
            panel = panelTurn();
            reference = bareTurn();
        } else {
            reference = bareTurn();
            panel = panelTurn();
        }
        ratios.push_back(panel.callsPerSecond / reference.callsPerSecond);
        idleP99.push_back(panel.idleP99Us);
        cpuRatios.push_back(reference.workerCpuUs > 0 ? panel.workerCpuUs / reference.workerCpuUs : 0);
        std::printf("turn %d (load %.1f, workers on cpu %d%s): panel %.0f calls/s, worker %.2f us CPU a call (burst p50 %.0f "
                    "us, p99 %.0f us; idle p50 %.1f us, p99 %.1f us) | bare %.0f calls/s, worker %.2f us CPU a call "
                    "(burst p50 %.0f us, p99 %.0f us; idle p50 %.1f us, p99 %.1f us) | ratio %.2f\n",
                    t + 1, loadAverageNow(), workerCpu, pinned ? "" : " NOT pinned", panel.callsPerSecond,
                    panel.workerCpuUs, panel.burstP50Us, panel.burstP99Us, panel.idleP50Us, panel.idleP99Us,
                    reference.callsPerSecond, reference.workerCpuUs, reference.burstP50Us, reference.burstP99Us,
                    reference.idleP50Us, reference.idleP99Us, panel.callsPerSecond / reference.callsPerSecond);
        std::fflush(stdout);
        // Turns spread more than twice over (a loaded machine): as many again.
        if (t + 1 == turns && planned == turns) {
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            if (*high > 2 * *low) {
                planned = 2 * turns;
                std::printf("turns spread %.2f to %.2f: %d more turns\n", *low, *high, turns);
            }
        }
    }
    bare.stop();
    bare.wait();
    const double ratio = median(ratios);
    const double p99 = median(idleP99);
    printLoadAverage();
    std::printf("median of %d turns: worker CPU a call panel/bare %.2f\n", planned, median(cpuRatios));
    std::printf("median of %d turns: panel/bare %.2f (goal >= %.1f) %s; idle p99 %.1f us (goal < %.0f us) %s\n", planned,
                ratio, GoalRatio, ratio >= GoalRatio ? "met" : "NOT met", p99, GoalIdleP99Us,
                p99 < GoalIdleP99Us ? "met" : "NOT met");
    std::printf("goal: %s\n", ratio >= GoalRatio && p99 < GoalIdleP99Us ? "met" : "missed");
    HMIService::stop();
    HMIService::setClean();
    project.unregisterResources();
    return 0;
}

#include "main.moc"

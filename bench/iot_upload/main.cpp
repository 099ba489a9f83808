// bench_iot_upload [turns]: the panel's IoT uploads (0xCA13) of 1,000
// subscribed tags, 100 of them changing every 100 ms, received by a module
// peer of this process on loopback, beside a bare thread that reads the same
// tags by tagValue every 100 ms and sends the same frames from a socket of
// its own. Per turn: the CPU time of the panel's upload thread and of the
// bare thread per value sent (both pinned to one processor, another each
// turn), and how long after its change a value arrived. Turns alternate.
// Goals: panel / bare CPU per value <= 1.5 (median of the turns); the panel's
// change-to-frame 99th percentile <= 250 ms. First, the resident growth of
// the IoT side with 10,000 IoT tags, as many subscribed as one frame can
// name, their first upload and passes of the thread: goal <= 6 MB.
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "IOTFunCode.h"
#include "IOTProtocol.h"
#include "IotBenchProject.h"
#include "IotModulePeer.h"
#include "LatencyFigures.h"
#include "LoadAverage.h"
#include "ProcessMemory.h"
#include "ThreadPinning.h"
#include "UdpServer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int IotTags = 10000;
constexpr int Subscribed = 1000;
constexpr int Changing = 100;          // every 10th subscribed tag
constexpr int ChangeEvery = Subscribed / Changing;
constexpr int ChangeMs = 100;
constexpr qint32 PeriodMs = 100;
constexpr qint32 Quiet = 3600;         // LongTimeNoValue: no resends of unchanged values in a run
constexpr int SettleMs = 1000;
constexpr int MeasureMs = 5000;
constexpr double CpuGoal = 1.5;
constexpr double LatencyGoalMs = 250;
constexpr long ResidentGoalKib = 6 * 1024;
constexpr int BareMaxEntries = 100;
constexpr int BareMaxBytes = 65000;
constexpr quint8 IotUInt16 = 4;

int changingTag(int k)
{
    return (k + 1) * ChangeEvery;
}

void runFor(int ms)
{
    QElapsedTimer waited;
    waited.start();
    waitInLoop([&] { return waited.elapsed() >= ms; }, ms + 1000);
}

long threadId()
{
    return long(::syscall(SYS_gettid));
}

// The thread of this process the kernel names `name`; 0 when there is none.
long namedThread(const QByteArray &name)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            return task.toLong();
    }
    return 0;
}

// Time a thread of this process spent on a processor, in ms (the scheduler's
// own figure, taken alike for both roads).
double threadCpuMs(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return double(stat.readAll().split(' ').value(0).toLongLong()) / 1e6;
}

// Sets the changing tags to the round's number every ChangeMs and notes when
// each round began.
class Changer
{
public:
    Changer() : m_started(1 << 16) {}
    ~Changer() { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            const Clock::time_point first = Clock::now();
            for (int round = 1; !m_stop.load() && round < int(m_started.size()); ++round) {
                std::this_thread::sleep_until(first + std::chrono::milliseconds(ChangeMs) * round);
                m_started[size_t(round)].store(Clock::now().time_since_epoch().count());
                for (int k = 0; k < Changing; ++k)
                    HMICustomService::setTagValue(changingTag(k), uint(round));
            }
        });
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    Clock::time_point started(int round) const
    {
        return Clock::time_point(Clock::duration(m_started[size_t(round)].load()));
    }

private:
    std::vector<std::atomic<Clock::rep>> m_started;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

// What the module peer counts of one road's real-time frames.
struct RoadCount
{
    quint16 port = 0;
    std::atomic<long> values{ 0 };
    std::atomic<bool> measuring{ false };
    int lastSeen[Changing] = {};
    std::mutex lock;
    std::vector<double> latencyMs;   // under `lock`
};

// The module's end: sends the subscriptions (GUI thread) and receives the
// real-time frames of both roads (a thread of its own).
class ModuleSide
{
public:
    ModuleSide(const Changer &changer, RoadCount *panel, RoadCount *bare)
        : m_changer(changer), m_roads{ panel, bare }
    {
    }
    ~ModuleSide() { stop(); }

    bool isOpen() const { return m_peer.isOpen(); }
    quint16 port() const { return m_peer.port(); }

    void start()
    {
        m_thread = std::thread([this] {
            IotModulePeer::Frame frame;
            while (!m_stop.load()) {
                if (m_peer.receive(50, &frame) && frame.header.command == 0xCA13)
                    count(frame);
            }
        });
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

    // 0xCA12: tags first..first+count-1 at `period`.
    bool subscribe(quint16 panelPort, int first, int count, qint32 period)
    {
        QByteArray payload;
        IotModulePeer::put<qint32>(&payload, Quiet);
        IotModulePeer::put<quint16>(&payload, quint16(count));
        for (int id = first; id < first + count; ++id) {
            IotModulePeer::put<qint32>(&payload, id);
            IotModulePeer::put<qint32>(&payload, period);
        }
        return m_peer.send(panelPort, IOTFrameCodec::kRequestFlag, ++m_sequence, 0xCA12, payload);
    }
    bool unsubscribe(quint16 panelPort, int first, int count)
    {
        QByteArray payload;
        IotModulePeer::put<quint16>(&payload, quint16(count));
        for (int id = first; id < first + count; ++id)
            IotModulePeer::put<qint32>(&payload, id);
        return m_peer.send(panelPort, IOTFrameCodec::kRequestFlag, ++m_sequence, 0xCA14, payload);
    }

private:
    void count(const IotModulePeer::Frame &frame)
    {
        RoadCount *road = nullptr;
        for (RoadCount *candidate : m_roads) {
            if (candidate->port == frame.fromPort)
                road = candidate;
        }
        if (!road)
            return;
        const char *at = frame.payload;
        const char *end = at + frame.header.length;
        if (end - at < 2)
            return;
        const int entries = IotModulePeer::take<quint16>(at);
        at += 2;
        for (int i = 0; i < entries; ++i) {
            if (end - at < 7)
                return;
            const qint32 id = IotModulePeer::take<qint32>(at);
            at += 6 + IotModulePeer::take<quint16>(at + 4);
            if (end - at < 3)
                return;
            const int type = quint8(*at++);
            int value = -1;
            if (type == IotUInt16) {
                const int length = IotModulePeer::take<quint16>(at);
                if (length == 2 && end - at >= 4)
                    value = IotModulePeer::take<quint16>(at + 2);
                at += 2 + length;
            }
            if (end - at < 2)
                return;
            at += 2 + IotModulePeer::take<quint16>(at) + 8;
            if (at > end)
                return;
            road->values.fetch_add(1);
            if (id % ChangeEvery != 0 || id > Subscribed || value <= 0)
                continue;
            // A value counts on its first arrival: how long after its round began.
            int &last = road->lastSeen[id / ChangeEvery - 1];
            if (value <= last)
                continue;
            last = value;
            if (road->measuring.load()) {
                const double ms = std::chrono::duration<double, std::milli>(frame.arrived - m_changer.started(value))
                                      .count();
                std::lock_guard<std::mutex> locker(road->lock);
                road->latencyMs.push_back(ms);
            }
        }
    }

    const Changer &m_changer;
    RoadCount *m_roads[2];
    IotModulePeer m_peer;
    quint16 m_sequence = 0;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

// The bare road: every ChangeMs it reads the subscribed tags by tagValue and
// sends those that changed, 100 entries (or 65,000 bytes) a frame, from a
// socket of its own.
class BareUpload
{
public:
    BareUpload()
    {
        for (int id = 1; id <= Subscribed; ++id) {
            m_names.push_back(QStringLiteral("Line%1").arg(id).toLocal8Bit());
            m_types.push_back(HMICustomService::tagDataType(id));
        }
        m_last.resize(Subscribed);
        m_entries.reserve(BareMaxBytes);
        m_payload.reserve(2 + BareMaxBytes);
        m_frame.reserve(IOTFrameCodec::kMaxFrameBytes);
    }
    ~BareUpload() { stop(); }

    bool isOpen() const { return m_socket.isOpen(); }
    quint16 port() const { return m_socket.port(); }
    long tid() const { return m_tid.load(); }

    void start(quint16 modulePort, int cpu)
    {
        m_stop.store(false);
        m_modulePort = modulePort;
        m_thread = std::thread([this, modulePort, cpu] {
            pthread_setname_np(pthread_self(), "bare upload");
            ThreadPinning::pinThread(pthread_self(), cpu);
            m_tid.store(threadId());
            while (!m_stop.load()) {
                pass();
                std::this_thread::sleep_for(std::chrono::milliseconds(ChangeMs));
            }
        });
        while (m_tid.load() == 0)
            std::this_thread::yield();
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        m_tid.store(0);
    }

private:
    void pass()
    {
        const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < Subscribed; ++i) {
            const QVariant value = HMICustomService::tagValue(i + 1);
            if (value == m_last[size_t(i)])
                continue;
            m_last[size_t(i)] = value;
            const int mark = m_entries.size();
            IotModulePeer::put<qint32>(&m_entries, i + 1);
            IotModulePeer::put<quint16>(&m_entries, quint16(m_names[size_t(i)].size()));
            m_entries.append(m_names[size_t(i)]);
            m_entries.append(char(m_types[size_t(i)]));
            IotModulePeer::appendValue(&m_entries, m_types[size_t(i)], value);
            const QByteArray text = value.toString().toLocal8Bit();
            IotModulePeer::put<quint16>(&m_entries, quint16(text.size()));
            m_entries.append(text);
            IotModulePeer::put<qint64>(&m_entries, stamp);
            if (2 + m_entries.size() > BareMaxBytes) {
                const QByteArray entry = m_entries.mid(mark);
                m_entries.truncate(mark);
                flush();
                m_entries.append(entry);
            }
            if (++m_count == BareMaxEntries)
                flush();
        }
        flush();
    }
    void flush()
    {
        if (m_count == 0)
            return;
        m_payload.truncate(0);
        IotModulePeer::put<quint16>(&m_payload, quint16(m_count));
        m_payload.append(m_entries);
        IOTFrameCodec::encode(IOTFrameCodec::kDataFlag, 0, 0xCA13, m_payload.constData(), m_payload.size(), &m_frame);
        m_socket.sendFrame(m_modulePort, m_frame);
        m_entries.truncate(0);
        m_count = 0;
    }

    IotModulePeer m_socket;   // the bare road's own
    quint16 m_modulePort = 0;
    std::vector<QByteArray> m_names;
    std::vector<int> m_types;
    std::vector<QVariant> m_last;
    QByteArray m_entries;
    QByteArray m_payload;
    QByteArray m_frame;
    int m_count = 0;
    std::atomic<bool> m_stop{ false };
    std::atomic<long> m_tid{ 0 };
    std::thread m_thread;
};

struct Turn
{
    bool measured = false;   // the road's worker was found and sent values
    double cpuMicrosPerValue = 0;
    long values = 0;
    std::vector<double> latencyMs;
};

// One measured stretch of a road whose worker `tid` runs already.
Turn measure(RoadCount *road, long tid)
{
    runFor(SettleMs);
    {
        std::lock_guard<std::mutex> locker(road->lock);
        road->latencyMs.clear();
    }
    const long valuesBefore = road->values.load();
    const double cpuBefore = threadCpuMs(tid);
    road->measuring.store(true);
    runFor(MeasureMs);
    road->measuring.store(false);
    Turn turn;
    turn.values = road->values.load() - valuesBefore;
    turn.measured = tid != 0 && turn.values > 0;
    turn.cpuMicrosPerValue = turn.values > 0 ? (threadCpuMs(tid) - cpuBefore) * 1000 / double(turn.values) : 0;
    std::lock_guard<std::mutex> locker(road->lock);
    turn.latencyMs.swap(road->latencyMs);
    return turn;
}

Turn panelTurn(ModuleSide *module, RoadCount *road, int cpu)
{
    module->subscribe(road->port, 1, Subscribed, PeriodMs);
    const long tid = namedThread(QByteArrayLiteral("IOTTimerThread"));
    ThreadPinning::pinNamedThread(QByteArrayLiteral("IOTTimerThread"), cpu);
    Turn turn = measure(road, tid);
    module->unsubscribe(road->port, 1, Subscribed);
    runFor(300);
    return turn;
}

Turn bareTurn(BareUpload *bare, quint16 modulePort, RoadCount *road, int cpu)
{
    bare->start(modulePort, cpu);
    Turn turn = measure(road, bare->tid());
    bare->stop();
    return turn;
}

// The runtime's IoT handler, bound to the link as the main window binds it
// on IoT panels.
void connectHandler()
{
    QObject::connect(IOTProtocol::instance(), &IOTProtocol::signal_filterCmd, IOTFunCode::instance(),
                     &IOTFunCode::slot_HandlerCmd);
}

// The resident growth from the IoT side's start to its thread's passes over
// the subscribed tags; false when the first upload did not arrive.
bool residentGrowth(ModuleSide *module, RoadCount *panel, long *growthKib, int *subscribed)
{
    runFor(SettleMs);
    const long before = residentKib();
    connectHandler();
    // As many as one subscription frame can name.
    *subscribed = (IOTFrameCodec::kMaxPayloadBytes - 6) / 8 / 1000 * 1000;
    module->subscribe(panel->port, 1, *subscribed, 1000);
    const long target = panel->values.load() + *subscribed;
    if (!waitInLoop([&] { return panel->values.load() >= target; }, 30000))
        return false;
    long peak = residentKib();
    for (int i = 0; i < 30; ++i) {
        runFor(ChangeMs);
        peak = std::max(peak, residentKib());
    }
    *growthKib = peak - before;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    BenchPanel panel;
    if (!panel.open(iotBenchProject(IotTags, false, 0)))
        return 1;
    Changer changer;
    RoadCount panelRoad;
    RoadCount bareRoad;
    ModuleSide module(changer, &panelRoad, &bareRoad);
    BareUpload bare;
    if (!module.isOpen() || !bare.isOpen()) {
        std::fprintf(stderr, "no loopback sockets for the module's side\n");
        return 1;
    }
    // The project is of a plain panel: the IoT side starts here, measured.
    HMIMetaInfo::setDeviceType(122);
    if (!UdpServer::instance()->start(0, module.port())) {
        std::fprintf(stderr, "the panel's IoT link cannot be bound\n");
        return 1;
    }
    IOTProtocol::instance();
    panelRoad.port = UdpServer::instance()->localPort();
    bareRoad.port = bare.port();
    module.start();
    changer.start();

    long growthKib = 0;
    int many = 0;
    if (!residentGrowth(&module, &panelRoad, &growthKib, &many)) {
        std::fprintf(stderr, "the panel's first upload did not arrive\n");
        return 1;
    }
    std::printf("%d IoT tags, %d of them subscribed (what one frame can name): resident growth %ld KiB (load %.1f)\n",
                IotTags, many, growthKib, loadAverageNow());
    std::printf("goal: growth <= %ld KiB: %s\n", ResidentGoalKib, growthKib <= ResidentGoalKib ? "met" : "missed");

    std::printf("%d subscribed tags at %d ms, %d changing every %d ms; %d ms measured a turn and road\n", Subscribed,
                PeriodMs, Changing, ChangeMs, MeasureMs);
    const std::vector<int> cpus = ThreadPinning::allowedCpus();
    std::vector<double> ratios, panelCpu, bareCpu, panelLatency, bareLatency;
    bool measured = true;
    for (int t = 0; t < turns; ++t) {
        const int cpu = cpus[size_t(t) % cpus.size()];
        Turn p;
        Turn b;
        if (t % 2 == 0) {
            p = panelTurn(&module, &panelRoad, cpu);
            b = bareTurn(&bare, module.port(), &bareRoad, cpu);
        } else {
            b = bareTurn(&bare, module.port(), &bareRoad, cpu);
            p = panelTurn(&module, &panelRoad, cpu);
        }
        measured = measured && p.measured && b.measured;
        ratios.push_back(b.cpuMicrosPerValue > 0 ? p.cpuMicrosPerValue / b.cpuMicrosPerValue : 0);
        panelCpu.push_back(p.cpuMicrosPerValue);
        bareCpu.push_back(b.cpuMicrosPerValue);
        panelLatency.insert(panelLatency.end(), p.latencyMs.begin(), p.latencyMs.end());
        bareLatency.insert(bareLatency.end(), b.latencyMs.begin(), b.latencyMs.end());
        std::printf("turn %d (processor %d): panel %.2f us CPU a value (%ld values, change to frame median %.0f ms, "
                    "p99 %.0f ms), bare %.2f us (%ld values, median %.0f ms, p99 %.0f ms), ratio %.2f (load %.1f)\n",
                    t + 1, cpu, p.cpuMicrosPerValue, p.values, middleOf(p.latencyMs), percentile99(p.latencyMs),
                    b.cpuMicrosPerValue, b.values, middleOf(b.latencyMs), percentile99(b.latencyMs), ratios.back(),
                    loadAverageNow());
    }
    const double ratio = BenchFigures::median(ratios);
    const double p99 = percentile99(panelLatency);
    std::printf("median: panel %.2f us CPU a value, bare %.2f us, ratio %.2f\n", BenchFigures::median(panelCpu),
                BenchFigures::median(bareCpu), ratio);
    std::printf("change to frame over all turns: panel median %.0f ms, p99 %.0f ms (%zu values); bare median %.0f ms, "
                "p99 %.0f ms (%zu values)\n",
                middleOf(panelLatency), p99, panelLatency.size(), middleOf(bareLatency), percentile99(bareLatency),
                bareLatency.size());
    std::printf("goal: panel <= %.1f x bare CPU a value: %s%s\n", CpuGoal, measured && ratio <= CpuGoal ? "met" : "missed",
                measured ? "" : " (a road's thread was not found or sent nothing)");
    std::printf("goal: change to frame p99 <= %.0f ms: %s\n", LatencyGoalMs,
                !panelLatency.empty() && p99 <= LatencyGoalMs ? "met" : "missed");
    printLoadAverage();
    changer.stop();
    module.stop();
    panel.close();
    return 0;
}

// Tag updates carried from a polling thread to HMIService::tagValueChanged on
// the main thread: 10,000 Modbus TCP tags whose bytes change every cycle. A
// worker thread plays the polling thread: it stores each tag's new bytes in
// its node (TagNode::update, as the protocol engine does after an answer),
// which reaches the service through the device manager's callback; the main
// thread converts, tests limits and alarms and emits tagValueChanged. Beside
// it, a bare queued signal carries the same payload (tag id, state, QVariant
// value, QByteArray raw bytes) from a worker thread to a receiver on the main
// thread. Both roads run cycle by cycle (a cycle ends when all of its 10,000
// reports arrived) and take turns so that they see the same machine load.
//
//   bench_service_updates [cycles per turn] [turns]
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"
#include "TagNode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int TagCount = 10000;
constexpr int FirstTag = 1;
constexpr double GoalRatio = 0.5;
constexpr qint64 NoPolling = 3600 * 1000;   // ms: polled once at activation only

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return double(v[k]) / 1000.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What one road measured in one turn.
struct Turn
{
    double updatesPerSecond = 0;
    double p50Us = 0;
    double p99Us = 0;
};

// Shared by the producer and the main-thread receiver of one road.
class Recorder
{
public:
    Recorder() : m_sentNs(TagCount + FirstTag, 0) { m_latencies.reserve(size_t(TagCount) * 64); }

    void sent(int tagId) { m_sentNs[size_t(tagId)] = nowNs(); }
    void received(int tagId)
    {
        if (tagId < FirstTag || tagId >= TagCount + FirstTag)
            return;
        m_latencies.push_back(nowNs() - m_sentNs[size_t(tagId)]);
        m_received.fetch_add(1, std::memory_order_release);
    }
    // Producer side: waits until `count` reports arrived in all.
    bool waitFor(int count) const
    {
        const qint64 deadline = nowNs() + 10'000'000'000LL;
        while (m_received.load(std::memory_order_acquire) < count) {
            if (nowNs() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        return true;
    }
    Turn result(qint64 elapsedNs) const
    {
        Turn t;
        t.updatesPerSecond = double(m_latencies.size()) * 1e9 / double(elapsedNs);
        t.p50Us = percentile(m_latencies, 0.50);
        t.p99Us = percentile(m_latencies, 0.99);
        return t;
    }

private:
    std::vector<qint64> m_sentNs;
    std::vector<qint64> m_latencies;
    std::atomic<int> m_received { 0 };
};

// The bare road: a queued signal with the service's payload.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void valueChanged(int tagId, int state, QVariant value, QByteArray raw);
};

// Runs `produce` on a thread of its own while the main thread's event loop
// delivers; returns the producer's elapsed time.
template<typename Produce>
qint64 runProducer(Produce produce)
{
    qint64 elapsed = 0;
    bool ok = true;
    std::thread producer([&] {
        const qint64 start = nowNs();
        ok = produce();
        elapsed = nowNs() - start;
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    producer.join();
    return ok ? elapsed : -1;
}

Turn serviceTurn(HMIService *service, const std::vector<UDRuntime::TagNode *> &nodes, int cycles, int *generation)
{
    Recorder rec;
    QMetaObject::Connection c = QObject::connect(service, &HMIService::tagValueChanged, service,
                                                 [&rec](int tagId, int, const QVariant &, const QByteArray &) {
                                                     rec.received(tagId);
                                                 },
                                                 Qt::DirectConnection);
    const qint64 elapsed = runProducer([&] {
        UDRuntime::Error ok;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            ++*generation;
            for (UDRuntime::TagNode *node : nodes) {
                const quint16 raw = quint16(*generation * 7 + node->id);
                rec.sent(node->id);
                node->update(CmdOP_Read, &ok, false, &raw, 2);
            }
            if (!rec.waitFor((cycle + 1) * TagCount))
                return false;
        }
        return true;
    });
    QObject::disconnect(c);
    return elapsed > 0 ? rec.result(elapsed) : Turn {};
}

Turn bareTurn(int cycles, int *generation)
{
    Recorder rec;
    Emitter emitter;
    QObject receiver;
    QObject::connect(&emitter, &Emitter::valueChanged, &receiver,
                     [&rec](int tagId, int, const QVariant &, const QByteArray &) { rec.received(tagId); },
                     Qt::QueuedConnection);
    const qint64 elapsed = runProducer([&] {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            ++*generation;
            for (int id = FirstTag; id < FirstTag + TagCount; ++id) {
                const quint16 raw = quint16(*generation * 7 + id);
                rec.sent(id);
                emit emitter.valueChanged(id, 0, QVariant(int(raw)),
                                          QByteArray(reinterpret_cast<const char *>(&raw), 2));
            }
            if (!rec.waitFor((cycle + 1) * TagCount))
                return false;
        }
        return true;
    });
    return elapsed > 0 ? rec.result(elapsed) : Turn {};
}

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray { QString::fromLatin1(name), value };
}

QJsonObject description(quint16 port)
{
    const QJsonArray records { QJsonObject {
        { "id", 1 }, { "name", "PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
        { "properties", QJsonArray { pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                     pair("Port", port), pair("timeout", 1000), pair("resendCounts", 0) } } } };
    return QJsonObject { { "connections", QJsonObject { { "version", 2 }, { "records", records } } } };
}

void fail(const char *what)
{
    std::fprintf(stderr, "bench_service_updates: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    const int turns = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    PanelRootDir root;
    qputenv("PANEL_ROOT", root.path().toUtf8());

    ModbusTestServer server;
    if (!server.startTcp(1))
        fail("the Modbus TCP test server did not start");
    ServiceProject project;
    QList<int> tagIds;
    for (int i = 0; i < TagCount; ++i) {
        const int id = FirstTag + i;
        TagDefinition tag = ServiceProject::tag(id, TagType_UInt16, 1, QStringLiteral("36#%1#-1").arg(100 + i));
        tag.cycleTime = NoPolling;
        project.tags.append(tag);
        tagIds.append(id);
    }
    QString error;
    if (!project.write(description(server.tcpPort()), &error) || !project.registerResources())
        fail(qPrintable(error));

    FakeMainWindow window;
    FakeAlarmManager alarms;
    HMIService::createHMIService(false, project.path(), &window, &alarms, tagIds, {});
    HMIService *service = HMIService::getHMIService();
    if (!service)
        fail("no service");
    // The tags are polled once at activation: that brings the connection up.
    QElapsedTimer wait;
    wait.start();
    while (window.last(FirstTag + TagCount - 1).tagId < 0 && wait.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 50);
    if (window.last(FirstTag + TagCount - 1).tagId < 0)
        fail("the tags were not read at activation");
    // From here on only the bench listens, as only the bare road's receiver does.
    QObject::disconnect(service, nullptr, &window, nullptr);
    window.clear();

    std::vector<UDRuntime::TagNode *> nodes;
    for (int id : qAsConst(tagIds))
        nodes.push_back(service->tagNode(id));

    std::printf("%d tags changing every cycle, %d cycles per turn, %d turns\n", TagCount, cycles, turns);
    int generation = 0;
    std::vector<double> ratios;
    for (int t = 0; t < turns; ++t) {
        const Turn s = serviceTurn(service, nodes, cycles, &generation);
        const Turn b = bareTurn(cycles, &generation);
        if (s.updatesPerSecond <= 0 || b.updatesPerSecond <= 0)
            fail("a turn did not complete (reports missing)");
        ratios.push_back(s.updatesPerSecond / b.updatesPerSecond);
        std::printf("turn %d: service %9.0f updates/s p50 %8.1f us p99 %8.1f us | bare queued signal %9.0f "
                    "updates/s p50 %8.1f us p99 %8.1f us | ratio %.3f\n",
                    t + 1, s.updatesPerSecond, s.p50Us, s.p99Us, b.updatesPerSecond, b.p50Us, b.p99Us, ratios.back());
    }
    const double ratio = median(ratios);
    std::printf("ratio service / bare queued signal (median of turns): %.3f   goal >= %.2f   %s\n", ratio, GoalRatio,
                ratio >= GoalRatio ? "met" : "NOT met");
    HMIService::stop();
    HMIService::setClean();
    printLoadAverage();
    return 0;
}

#include "main.moc"

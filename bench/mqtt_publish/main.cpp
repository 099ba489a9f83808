// bench_mqtt_publish [turns]: messages per second of 200 groups x 50 tags
// published on request (PublishTag, QoS 1) through the runtime's MQTT link to a
// loopback mosquitto, counted at a subscriber of this process, beside a bare
// loop: the same maps as QJsonDocument and mosquitto_publish on a connection of
// its own, driven by one thread as the panel's MQTT thread drives its client.
// The two roads' workers share one processor a turn (another each turn), the
// thread that hands the panel its requests (the GUI thread) runs on the next.
// Turns alternate; goal: panel / bare >= 0.7 (median of the turns).
// Then the resident growth over 100,000 messages (goal <= 8 MB) and with
// 10,000 held in the outbox while the broker is away (goal <= 16 MB).
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "LoadAverage.h"
#include "MQTTManager.h"
#include "MQTTThread.h"
#include "MainWindow.h"
#include "MosquittoBroker.h"
#include "ProcessMemory.h"
#include "QMQTTClient.h"
#include "ThreadPinning.h"
#include "HMIService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <mosquitto.h>

#include <atomic>
#include <thread>
#include <cstdio>
#include <vector>

namespace {

constexpr int Groups = 200;
constexpr int TagsPerGroup = 50;
constexpr int RoundsPerTurn = 10;   // 2,000 messages a turn and road
constexpr int FirstTag = 1;
constexpr int StatusTag = 20001;
constexpr double Goal = 0.7;
constexpr long GrowthGoalKib = 8 * 1024;
constexpr long OutageGoalKib = 16 * 1024;

// Ids run without gaps from FirstTag: group 0, index 0 gives 1 and group 199, index 49 gives 1 +
// 9950 + 49 = 10000, so StatusTag at 20001 stays clear of them.
int tagOf(int group, int index)
{
    return FirstTag + group * TagsPerGroup + index;
}

// Both roads take their numbers from here, the panel as initial tag values and the bare loop
// through the maps in main, so they serialise equal data. The result stays within 0 to 999: group
// 199, index 49 gives (1393 + 637) % 1000 = 30.
int valueOf(int group, int index)
{
    return (group * 7 + index * 13) % 1000;
}

QJsonObject description(quint16 port)
{
    QJsonArray tags;
    QJsonArray groups;
    for (int g = 0; g < Groups; ++g) {
        QJsonArray entries;
        for (int i = 0; i < TagsPerGroup; ++i) {
            const int id = tagOf(g, i);
            tags.append(QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", "uint16" },
                                     { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(20000 + id) },
                                     { "initial", QString::number(valueOf(g, i)) } });
            entries.append(QJsonObject{ { "id", id }, { "name", QStringLiteral("line/t%1").arg(i) }, { "tag", id } });
        }
        // The group id is one above the loop index, so callers of PublishTag count from 1 to
        // Groups. The topic has to stay under "bench/", since the counter subscribes to "bench/#".
        groups.append(QJsonObject{ { "id", g + 1 }, { "name", QStringLiteral("g%1").arg(g + 1) },
                                   { "topic", QStringLiteral("bench/panel/%1").arg(g + 1) }, { "mode", 0 },
                                   { "cycle", 0 }, { "retain", 0 }, { "qos", 1 }, { "entries", entries } });
    }
    // The initial 9 is neither 1 nor 2, the two values waitForStatus is called with, so a wait
    // can't succeed on the untouched start value.
    tags.append(QJsonObject{ { "id", StatusTag }, { "name", "Status" }, { "type", "uint16" }, { "connection", 0 },
                             { "address", "1#30000#-1" }, { "initial", "9" } });
    const QJsonObject server{
        { "IP", QJsonObject{ { "ipValueMode", 1 }, { "ipValue", "127.0.0.1" } } },
        { "Port", QJsonObject{ { "portValueMode", 1 }, { "portValue", QString::number(port) } } },
        { "Start", QJsonObject{ { "startMark", 1 } } },
        { "Other", QJsonObject{ { "statusTagId", StatusTag }, { "autoConnect", 1 }, { "idleTime", 1 } } } };
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "project", QJsonObject{ { "screens", QJsonArray{ 1 } } } },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
                        { "mqtt", QJsonObject{ { "server", server }, { "publish", groups } } } };
}

// A libmosquitto client of its own (its own network thread): the counting
// subscriber.
class Connection
{
public:
    // The object itself is the user pointer that libmosquitto hands back to the callbacks as
    // `self`. With `clean` false the broker keeps the subscription and the waiting QoS 1 messages
    // under `id`, so the id must stay the same across reconnects.
    Connection(const char *id, bool clean)
        : m_handle(mosquitto_new(id, clean, this))
    {
        // Runs in the network thread that open() starts, while the GUI thread reads the count,
        // hence the atomic. Relaxed order is enough because no other data is published through the
        // counter.
        mosquitto_message_callback_set(m_handle, [](mosquitto *, void *self, const mosquitto_message *) {
            static_cast<Connection *>(self)->m_count.fetch_add(1, std::memory_order_relaxed);
        });
        mosquitto_subscribe_callback_set(m_handle, [](mosquitto *, void *self, int, int, const int *) {
            static_cast<Connection *>(self)->m_subscribed = true;
        });
    }
    ~Connection()
    {
        // The network thread uses the handle, so it has to be stopped before mosquitto_destroy
        // frees it.
        mosquitto_disconnect(m_handle);
        mosquitto_loop_stop(m_handle, true);
        mosquitto_destroy(m_handle);
    }
    bool open(quint16 port)
    {
        // A fixed delay of one second without backoff, so the counter is soon back after the
        // broker's outage however long that lasted.
        mosquitto_reconnect_delay_set(m_handle, 1, 1, false);
        // The network thread starts only after a successful connect. From then on it does the
        // sending, receiving and reconnecting, and the callbacks run in it.
        return mosquitto_connect(m_handle, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS
            && mosquitto_loop_start(m_handle) == MOSQ_ERR_SUCCESS;
    }
    // Returns true only once the broker has acknowledged the subscription, so messages published
    // afterwards are counted. It needs open() first: the network thread is what sets the flag
    // polled here, for at most 10 seconds.
    bool subscribe(const char *filter)
    {
        if (mosquitto_subscribe(m_handle, nullptr, filter, 1) != MOSQ_ERR_SUCCESS)
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!m_subscribed && waited.elapsed() < 10000)
            QThread::msleep(5);
        return m_subscribed;
    }
    mosquitto *handle() const { return m_handle; }
    long count() const { return m_count.load(); }
    // Waits, serving the GUI thread's events, until `target` messages came;
    // it looks every millisecond rather than spinning, which would take a
    // processor from the roads it waits for.
    bool waitFor(long target, int timeoutMs) const
    {
        QElapsedTimer waited;
        waited.start();
        while (count() < target) {
            if (waited.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return true;
    }

private:
    mosquitto *m_handle;
    // A running total for the life of the connection, with no reset. Each measurement therefore
    // reads it first and waits for that value plus its own number of messages.
    std::atomic<long> m_count { 0 };
    std::atomic<bool> m_subscribed { false };
};

// The rate and the CPU time are divided by the messages requested, not by those counted, so they
// are meaningful only together with `complete`.
struct Turn
{
    double rate = 0;
    double cpuMicros = 0;   // the road's worker thread, per message
    bool complete = false;
};

// CPU time of the panel's MQTT thread, asked in that thread.
double mqttThreadCpuMs(MainWindow *window)
{
    // The thread object is looked up by type among the window's descendants. Without it or its
    // manager the result is 0 for both readings of a turn, and the CPU time per message prints as
    // 0.
    const auto *thread = window->findChild<MQTTThread *>();
    MQTTManager *manager = thread ? thread->manager() : nullptr;
    double ms = 0;
    // The blocking call makes it sound to capture the local by reference, as the lambda has
    // finished when it returns. Calling this from the MQTT thread itself would deadlock.
    if (manager)
        QMetaObject::invokeMethod(manager, [&ms] { ms = BenchFigures::threadCpuMs(); }, Qt::BlockingQueuedConnection);
    return ms;
}

Turn panelTurn(MainWindow *window, const Connection &counter, int rounds, int cpu)
{
    // Pinned again on each turn because the processor moves on with the turn number.
    ThreadPinning::pinNamedThread(QByteArrayLiteral("MQTTThread"), cpu);
    // Taken before the first request, or messages arriving early would already be in the base and
    // the target would lie too high. With 10 rounds it is the present count plus 2,000.
    const long target = counter.count() + long(rounds) * Groups;
    // Read before the timer starts, so the round trip into the MQTT thread is not part of the
    // rate.
    const double cpuBefore = mqttThreadCpuMs(window);
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        for (int g = 1; g <= Groups; ++g)
            window->PublishTag(QString::number(g));
    }
    Turn turn;
    turn.complete = counter.waitFor(target, 120000);
    // The time runs from the first request to the last message counted at the subscriber, not just
    // until the requests are handed over: 2,000 messages in 0.5 s give 4,000 msg/s.
    turn.rate = double(rounds) * Groups / (double(timer.nsecsElapsed()) / 1e9);
    // Milliseconds become microseconds per message: 300 ms over 2,000 messages are 300 * 1000 /
    // 2000 = 150 us.
    turn.cpuMicros = (mqttThreadCpuMs(window) - cpuBefore) * 1000 / (double(rounds) * Groups);
    return turn;
}

// The bare road in a thread of its own (pinned like the panel's MQTT thread):
// build, publish, and serve the connection between messages.
Turn bareTurn(quint16 port, const Connection &counter, const std::vector<QVariantMap> &maps, int rounds, int cpu)
{
    // Both roads feed the same counter, so turns must not overlap: a late message of one road
    // would count towards the other's target.
    const long target = counter.count() + long(rounds) * Groups;
    QElapsedTimer timer;
    timer.start();
    double cpuMs = 0;
    // The captures by reference hold because the function joins the worker before it returns. The
    // join also orders the worker's writes to `timer` and `cpuMs` before they are read below.
    std::thread worker([&] {
        ThreadPinning::pinThread(pthread_self(), cpu);
        const double cpuBefore = BenchFigures::threadCpuMs();
        // A null id makes the library choose one, which it accepts only with a clean session. No
        // network thread is started here, so the sending and receiving happen in the
        // mosquitto_loop calls of this pinned thread.
        mosquitto *handle = mosquitto_new(nullptr, true, nullptr);
        // The connection options of the panel's client.
        mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // Up to 1,000 QoS 1 messages may await their acknowledgement at once. Further ones are
        // queued in the library until the loop has read acknowledgements.
        mosquitto_max_inflight_messages_set(handle, 1000);
        if (mosquitto_connect(handle, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
            return;
        // Restarted so that creating the thread and connecting stay out of the rate.
        timer.restart();
        for (int r = 0; r < rounds; ++r) {
            for (int g = 0; g < Groups; ++g) {
                // The same nesting as the panel's "line/t<i>" paths.
                const QJsonObject object{ { "line", QJsonObject::fromVariantMap(maps[size_t(g)]) } };
                const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
                const QByteArray topic = QByteArrayLiteral("bench/bare/") + QByteArray::number(g + 1);
                mosquitto_publish(handle, nullptr, topic.constData(), payload.size(), payload.constData(), 1, false);
                // A timeout of 0 serves whatever the socket has ready without waiting, so
                // acknowledgements are read while publishing goes on at full speed.
                mosquitto_loop(handle, 0, 1);
            }
        }
        // Until the broker took them all (the counter has them).
        while (counter.count() < target && timer.elapsed() < 120000)
            mosquitto_loop(handle, 1, 1);
        cpuMs = BenchFigures::threadCpuMs() - cpuBefore;
        mosquitto_disconnect(handle);
        mosquitto_loop(handle, 10, 1);
        mosquitto_destroy(handle);
    });
    worker.join();
    Turn turn;
    // Also false when the worker could not connect and returned early, since nothing was then
    // published towards the target.
    turn.complete = counter.count() >= target;
    turn.rate = double(rounds) * Groups / (double(timer.nsecsElapsed()) / 1e9);
    turn.cpuMicros = cpuMs * 1000 / (double(rounds) * Groups);
    return turn;
}

// What waits in the panel's outbox, asked in the MQTT thread after every
// request posted before.
int outboxSize(MainWindow *window)
{
    const auto *thread = window->findChild<MQTTThread *>();
    MQTTManager *manager = thread ? thread->manager() : nullptr;
    // -1 stands for no thread, manager or client, and so differs from an empty outbox, which is 0.
    int size = -1;
    if (manager)
        QMetaObject::invokeMethod(
            manager, [manager, &size] { size = manager->client() ? manager->client()->outboxSize() : -1; },
            Qt::BlockingQueuedConnection);
    return size;
}

// Polls the tag that description() names as statusTagId. main waits for 1 after opening the panel
// and for 2 after stopping the broker. Events are served meanwhile because this is the GUI thread.
bool waitForStatus(int status, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (HMIService::getHMIService()->tagValue(StatusTag).toInt() != status) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// Gives queued work time to run before resident memory is read; a plain sleep would leave this
// thread's events unserved.
void settle(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which loads the platform plugin. No
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least two turns, so that each order of the roads occurs once. An argument that is no
    // number converts to 0 and also gives 2.
    const int turns = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 8;
    mosquitto_lib_init();

    MosquittoBroker::Options options;
    options.persistence = true;   // the counter's session outlives the outage
    options.extraLines << QStringLiteral("max_queued_messages 0");   // nothing dropped for a late counter
    MosquittoBroker broker(options);
    if (!broker.start()) {
        std::fprintf(stderr, "no broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
    Connection counter("bench-counter", false);
    if (!counter.open(broker.port()) || !counter.subscribe("bench/#")) {
        std::fprintf(stderr, "the bench's own connections failed\n");
        return 1;
    }
    BenchPanel panel;
    if (!panel.open(description(broker.port())))
        return 1;
    MainWindow *window = panel.window();
    // Requests made before the link is up would measure the connecting as well, so the first turn
    // waits for it.
    if (!waitForStatus(1, 30000)) {
        std::fprintf(stderr, "the panel's link did not connect\n");
        return 1;
    }
    std::vector<QVariantMap> maps(Groups);
    for (int g = 0; g < Groups; ++g) {
        for (int i = 0; i < TagsPerGroup; ++i)
            maps[size_t(g)].insert(QStringLiteral("t%1").arg(i), valueOf(g, i));
    }

    std::printf("%d groups x %d tags, QoS 1, %d messages a turn and road, to mosquitto on 127.0.0.1:%u\n", Groups,
                TagsPerGroup, RoundsPerTurn * Groups, broker.port());
    const std::vector<int> cpus = ThreadPinning::allowedCpus();
    // The results of both warm-ups are dropped. Two rounds send 400 messages on each road.
    panelTurn(window, counter, 2, cpus.front());   // warm-up
    bareTurn(broker.port(), counter, maps, 2, cpus.front());
    std::vector<double> ratios;
    std::vector<double> panelRates;
    std::vector<double> bareRates;
    bool complete = true;
    for (int t = 0; t < turns; ++t) {
        const int cpu = cpus[size_t(t) % cpus.size()];
        // The GUI thread takes the processor after the workers' one. With four allowed, turn index
        // 3 puts the workers on entry 3 and this thread on entry 0; with a single one both share
        // it.
        ThreadPinning::pinThread(pthread_self(), cpus[size_t(t + 1) % cpus.size()]);
        Turn p;
        Turn b;
        // Swapping the order each turn keeps a steady drift of the machine's load from favouring
        // one road.
        if (t % 2 == 0) {
            p = panelTurn(window, counter, RoundsPerTurn, cpu);
            b = bareTurn(broker.port(), counter, maps, RoundsPerTurn, cpu);
        } else {
            b = bareTurn(broker.port(), counter, maps, RoundsPerTurn, cpu);
            p = panelTurn(window, counter, RoundsPerTurn, cpu);
        }
        complete = complete && p.complete && b.complete;
        ratios.push_back(b.rate > 0 ? p.rate / b.rate : 0);
        panelRates.push_back(p.rate);
        bareRates.push_back(b.rate);
        std::printf("turn %d (processor %d): panel %.0f msg/s (%.0f us CPU each), bare %.0f msg/s (%.0f us), ratio %.2f "
                    "(load %.1f)\n",
                    t + 1, cpu, p.rate, p.cpuMicros, b.rate, b.cpuMicros, ratios.back(), loadAverageNow());
    }
    // The median is taken over the ratios, not as a ratio of the two medians, so each panel rate
    // is compared with the bare rate measured right beside it.
    const double ratio = BenchFigures::median(ratios);
    std::printf("median: panel %.0f msg/s, bare %.0f msg/s, ratio %.2f\n", BenchFigures::median(panelRates),
                BenchFigures::median(bareRates), ratio);
    std::printf("goal: panel >= %.1f x bare messages/s: %s%s\n", Goal, ratio >= Goal ? "met" : "missed",
                complete ? "" : " (some messages did not arrive)");

    // Resident growth over 100,000 messages.
    settle(500);
    const long before = residentKib();
    bool all = true;
    // 100,000 / 2,000 makes 50 turns. The call stands left of `&&`, so a turn that fell short
    // doesn't keep the later ones from running.
    for (int n = 0; n < 100000 / (RoundsPerTurn * Groups); ++n)
        all = panelTurn(window, counter, RoundsPerTurn, cpus.front()).complete && all;
    settle(500);
    const long growth = residentKib() - before;
    std::printf("resident growth over 100,000 messages: %ld KiB%s\n", growth, all ? "" : " (some did not arrive)");
    std::printf("goal: growth <= %ld KiB: %s\n", GrowthGoalKib, growth <= GrowthGoalKib ? "met" : "missed");

    // 10,000 held while the broker is away.
    broker.stop();
    // Publishing starts only once the panel has noticed the loss; otherwise some requests could
    // still go to the closing connection instead of being held.
    if (!waitForStatus(2, 30000)) {
        std::fprintf(stderr, "the panel did not see the broker go\n");
        return 1;
    }
    settle(500);
    const long away = residentKib();
    // 50 rounds of 200 groups make the 10,000 messages.
    for (int r = 0; r < 50; ++r) {
        for (int g = 1; g <= Groups; ++g)
            window->PublishTag(QString::number(g));
    }
    const int held = outboxSize(window);
    settle(500);
    const long heldGrowth = residentKib() - away;
    std::printf("held in the outbox while the broker was away: %d messages, resident growth %ld KiB\n", held,
                heldGrowth);
    // The exact count is part of the goal, because small growth proves nothing if fewer messages
    // were held.
    std::printf("goal: growth <= %ld KiB with 10,000 held: %s\n", OutageGoalKib,
                held == 10000 && heldGrowth <= OutageGoalKib ? "met" : "missed");
    // Read before the broker restarts, so that the first messages flushed are not lost from the
    // difference.
    const long arrivedBefore = counter.count();
    broker.start();
    const bool flushed = counter.waitFor(arrivedBefore + held, 120000);
    std::printf("after the broker came back: %ld of the %d held messages counted%s\n", counter.count() - arrivedBefore,
                held, flushed ? "" : " (not all)");
    printLoadAverage();
    panel.close();
    // The exit code tells only whether the bench could run; missed goals show in the printed lines
    // alone.
    return 0;
}

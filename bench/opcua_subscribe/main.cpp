// OPC UA data changes on the loopback: 1,000 monitored items on Doubles that
// the server changes every 100 ms, made with OpcUaAddMultiMonitNode on a
// subscription of 100 ms through the client library, beside node-opcua's own
// client doing the same on the same node-opcua server, in alternating turns.
// Per turn: the time to make the subscription and its items, the share of the
// changes delivered (notifications against how far the values moved), and the
// client process's CPU per notification. Then the resident growth per item
// with 10,000 items on unchanging nodes (1,000 nodes, ten items each),
// node-opcua's printed beside it.
//
//   bench_opcua_subscribe [seconds per turn] [turns] [items] [memory items]
#include "COpcUaClient.h"
#include "COpcUaClientInterface.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "OpcUaTestServer.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Compares two clients that subscribe to changing values, then measures memory per item. Counter
// takes the library's callbacks and, between start and stop, keeps each node's first and last
// value; libraryTurn runs one subscription around such a window, while nodeTurn has the peer do
// the same and parses its answer into the same Turn. main alternates the timed turns, reports
// medians, repeats the peer with small requests and finally subscribes to the static nodes while
// watching resident memory. Callbacks and main share the counter's state, so a mutex guards it.
constexpr double GoalCreate = 1.0;
constexpr double GoalDelivered = 0.99;
constexpr double GoalCpu = 0.5;
constexpr double GoalKibPerItem = 2.0;
constexpr int StaticNodes = 1000;

// Covers the whole process, so the work in the callbacks counts too. Callers use only the
// difference of two samples.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the data changes of the items "…Bench.T0000" ... and how far their values moved.
class Counter : public COpcUaClientInterface::OpcUaCallBack
{
public:
    // -1 marks a node without a value in the current window. The changing nodes start at 0, so a
    // real value is not mistaken for the mark.
    explicit Counter(int items) : m_first(size_t(items), -1), m_last(size_t(items), -1) {}
    int DataChangeCallBack(_OpcUaDataChangeMsg message) override
    {
        // Points at the node's index within its name: for "ns=1;s=Bench.T0042" the text after ".T"
        // is "0042", which atoi reads as decimal 42.
        const char *number = std::strstr(message.nodeId, ".T");
        const char *fixed = std::strstr(message.nodeId, "Static.");
        std::lock_guard<std::mutex> guard(m_lock);
        // Counted ahead of the filters, so notifications of static nodes and those outside a
        // window are included. The memory measurement waits on this total.
        ++m_all;
        if (fixed || !number || !m_counting)
            return 0;
        const size_t i = size_t(std::atoi(number + 2));
        double value = 0;
        // Copies the raw bytes of the Double, so the message's buffer needs no particular
        // alignment.
        std::memcpy(&value, message.value, 8);
        // An index beyond the configured item count is ignored instead of written past the
        // vectors.
        if (i < m_first.size()) {
            if (m_first[i] < 0)
                m_first[i] = value;
            m_last[i] = value;
            ++m_notifications;
        }
        return 0;
    }
    int ServerCertCallBack(_OpcUaCertificateMsg) override { return 2; }

    // Clears the old window and opens the new one under a single lock, so a callback sees either
    // the closed state or a fresh one. m_all keeps running.
    void start()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::fill(m_first.begin(), m_first.end(), -1);
        std::fill(m_last.begin(), m_last.end(), -1);
        m_notifications = 0;
        m_counting = true;
    }
    // Closes the window and works out how many notifications full delivery would have brought, to
    // set against those that came.
    void stop(long *notifications, double *increments)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_counting = false;
        *notifications = m_notifications;
        *increments = 0;
        for (size_t i = 0; i < m_first.size(); ++i) {
            // The first value seen was itself a notification, hence the + 1: from 5 to 9 a node
            // should have sent 9 - 5 + 1 = 5. If only 4 arrived, delivered() gives 0.8. Nodes
            // without a value in the window add nothing.
            if (m_first[i] >= 0)
                *increments += m_last[i] - m_first[i] + 1;
        }
    }
    long all()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_all;
    }

private:
    std::mutex m_lock;
    bool m_counting = false;
    long m_notifications = 0;
    long m_all = 0;
    std::vector<double> m_first;
    std::vector<double> m_last;
};

// Result of one turn on either side. A default Turn, with 0 notifications, stands for a turn that
// failed.
struct Turn
{
    double subscriptionMs = 0;
    // Counted from before the subscription is made, so on the library side it includes
    // subscriptionMs.
    double createMs = 0;
    long notifications = 0;
    double increments = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    // Yields 0 instead of dividing by zero when no values were seen.
    double delivered() const { return increments > 0 ? notifications / increments : 0; }
    double cpuMicrosPerNotification() const { return notifications > 0 ? cpuSeconds * 1e6 / notifications : 0; }
};

// count records of the nodes the format names with 0, 1, ... modulo nodes.
std::vector<OpcUaNode> records(COpcUaClientInterface &client, const char *format, int count, int nodes)
{
    std::vector<OpcUaNode> list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, format, i % nodes);
        // Stores a copy of the record, so a node that recurs through the modulo gets separate
        // records: 10,000 records over 1,000 nodes give ten of each.
        list.push_back(*client.OpcUaGetUaNode(text, OpcUaType_Double));
    }
    return list;
}

// Makes the subscription, lets it settle, counts for the given time and deletes it, so that the
// next turn starts anew. A failed step returns early with 0 notifications, which the timed loop
// treats as an error.
Turn libraryTurn(COpcUaClientInterface &client, Counter &counter, std::vector<OpcUaNode> &items, double seconds)
{
    Turn turn;
    QElapsedTimer clock;
    clock.start();
    if (client.OpcUaCreateSubScription(100) != 0)
        return turn;
    turn.subscriptionMs = double(clock.nsecsElapsed()) / 1e6;
    if (client.OpcUaAddMultiMonitNode(items.data(), int(items.size())) != 0)
        return turn;
    turn.createMs = double(clock.nsecsElapsed()) / 1e6;
    // Lets about five publishing intervals of 100 ms pass, so that the burst of first values after
    // creation falls outside the counted window.
    QThread::msleep(500);
    counter.start();
    const double cpu = processCpuSeconds();
    clock.restart();
    QThread::msleep(ulong(seconds * 1000));
    counter.stop(&turn.notifications, &turn.increments);
    // Takes the time that really passed, since a sleep may last longer than asked; the
    // notification rate is divided by it.
    turn.seconds = double(clock.nsecsElapsed()) / 1e9;
    turn.cpuSeconds = processCpuSeconds() - cpu;
    client.OpcUaDeleteSubScription();
    return turn;
}

// batch > 0: node-opcua sends the items in requests of batch items, all at once.
Turn nodeTurn(PeerProcess &node, int items, double seconds, int batch = 0)
{
    // Stays all zero unless a complete answer arrives. The peer's time limit is the window plus a
    // minute: 3 s gives 63000 ms.
    Turn turn;
    const QStringList answer = node.request(QStringLiteral("subscribe %1 %2 %3").arg(items).arg(seconds).arg(batch),
                                            int(seconds * 1000) + 60000)
                                   .split(QLatin1Char(' '));
    // Expects "done" and five numbers: notifications, increments, seconds, CPU microseconds and
    // create milliseconds. A shorter or different answer counts as a failed turn.
    if (answer.size() < 6 || answer[0] != QLatin1String("done"))
        return turn;
    turn.notifications = answer[1].toLong();
    turn.increments = answer[2].toDouble();
    turn.seconds = answer[3].toDouble();
    // The peer reports microseconds, while Turn keeps seconds.
    turn.cpuSeconds = answer[4].toDouble() / 1e6;
    turn.createMs = answer[5].toDouble();
    return turn;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_opcua_subscribe: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(1.0, QByteArray(argv[1]).toDouble()) : 3.0;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 6;
    const int itemCount = argc > 3 ? qMax(1, QByteArray(argv[3]).toInt()) : 1000;
    const int memoryItems = argc > 4 ? qMax(1, QByteArray(argv[4]).toInt()) : 10000;

    QTemporaryDir folder;
    COpcUaClient::setAppPathForTesting(folder.path().toStdString());
    QJsonArray nodes;
    // The zero-padded names must match the "%04d" format used for the records below, or the client
    // would ask for nodes the server does not have.
    for (int i = 0; i < itemCount; ++i)
        nodes.append(QJsonObject{ { "id", QStringLiteral("ns=1;s=Bench.T%1").arg(i, 4, 10, QLatin1Char('0')) },
                                  { "type", "Double" }, { "value", 0 }, { "count", 100 } });
    // The memory items watch these nodes ten times each: node-opcua builds a
    // space of 10,000 nodes too slowly for a bench.
    for (int i = 0; i < StaticNodes; ++i)
        nodes.append(QJsonObject{ { "id", QStringLiteral("ns=1;s=Static.%1").arg(i, 5, 10, QLatin1Char('0')) },
                                  { "type", "Double" }, { "value", double(i) } });
    OpcUaTestServer server;
    if (!server.start(QJsonObject{ { "nodes", nodes } }))
        return fail(server.errorString());
    qputenv("NODE_PATH", QFile::encodeName(OpcUaTestServer::nodeModules()));
    PeerProcess node(QStringLiteral("node"), { QStringLiteral(PANEL_OPCUA_SUBSCRIBE_LOOP), server.endpointUrl() });
    if (!node.start(QStringLiteral("ready"), 120000))
        return fail(node.errorString());

    COpcUaClientInterface client;
    Counter counter(itemCount);
    client.installOpcUaCallBack(&counter);
    _OpcUaClientConfig config;
    // Zeroing also leaves securityPolicy and securityMode at 0, the values the read bench uses for
    // its side without security.
    std::memset(&config, 0, sizeof config);
    config.timeout = 5000;
    std::strncpy(config.endpointUrl, server.endpointUrl().toLatin1().constData(), sizeof config.endpointUrl - 1);
    if (client.OpcUaConnect(config) != 0)
        return fail(QStringLiteral("the library did not connect"));
    // Built once and reused by each library turn, so creating the records is not part of the
    // create time.
    std::vector<OpcUaNode> items = records(client, "ns=1;s=Bench.T%04d", itemCount, itemCount);

    std::printf("OPC UA subscription of %d items changed every 100 ms, one node-opcua server, %d turns of %.0f s a side\n",
                itemCount, turns, seconds);
    // One untimed round a side first: the server compiles its code for
    // monitored items on first use, which would otherwise fall on whichever
    // side takes the first turn.
    libraryTurn(client, counter, items, 1);
    nodeTurn(node, itemCount, 1);
    std::vector<double> createRatios, cpuRatios, ourDelivered, theirDelivered, ourCreate, theirCreate, ourCpu, theirCpu;
    for (int i = 0; i < turns; ++i) {
        Turn ours, theirs;
        // Even turns start with the library and odd ones with the peer, so neither side always
        // gains from running second.
        if (i % 2 == 0) {
            ours = libraryTurn(client, counter, items, seconds);
            theirs = nodeTurn(node, itemCount, seconds);
        } else {
            theirs = nodeTurn(node, itemCount, seconds);
            ours = libraryTurn(client, counter, items, seconds);
        }
        // Must precede the ratios: without notifications the peer's CPU figure is 0 and would
        // become a divisor.
        if (ours.notifications == 0 || theirs.notifications == 0)
            return fail(QStringLiteral("turn %1 delivered nothing (library %2, node-opcua %3)")
                            .arg(i + 1)
                            .arg(ours.notifications)
                            .arg(theirs.notifications));
        // Ratios are formed within a turn and their median is taken later, so a load that slows
        // both sides of a turn largely cancels out. Below 1 the library was faster.
        createRatios.push_back(ours.createMs / theirs.createMs);
        cpuRatios.push_back(ours.cpuMicrosPerNotification() / theirs.cpuMicrosPerNotification());
        ourDelivered.push_back(ours.delivered());
        theirDelivered.push_back(theirs.delivered());
        ourCreate.push_back(ours.createMs);
        theirCreate.push_back(theirs.createMs);
        ourCpu.push_back(ours.cpuMicrosPerNotification());
        theirCpu.push_back(theirs.cpuMicrosPerNotification());
        std::printf("        (library subscription alone %.1f ms)\n", ours.subscriptionMs);
        std::printf("turn %2d: library create %7.1f ms, %6.0f notifications/s, %5.1f%% delivered, %5.2f us CPU each   "
                    "node-opcua create %7.1f ms, %6.0f notifications/s, %5.1f%% delivered, %5.2f us CPU each\n",
                    i + 1, ours.createMs, ours.notifications / ours.seconds, 100 * ours.delivered(),
                    ours.cpuMicrosPerNotification(), theirs.createMs, theirs.notifications / theirs.seconds,
                    100 * theirs.delivered(), theirs.cpuMicrosPerNotification());
    }
    const double createRatio = ExchangeTurn::median(createRatios);
    const double cpuRatio = ExchangeTurn::median(cpuRatios);
    const double delivered = ExchangeTurn::median(ourDelivered);
    std::printf("median: library create %.1f ms, %.1f%% delivered, %.2f us CPU/notification; node-opcua create %.1f ms, "
                "%.1f%% delivered, %.2f us CPU/notification\n",
                ExchangeTurn::median(ourCreate), 100 * delivered, ExchangeTurn::median(ourCpu),
                ExchangeTurn::median(theirCreate), 100 * ExchangeTurn::median(theirDelivered),
                ExchangeTurn::median(theirCpu));
    std::printf("create time ratio %.2f  goal <= %.1f %s\n", createRatio, GoalCreate,
                createRatio <= GoalCreate ? "met" : "missed");
    std::printf("changes delivered %.2f%%  goal >= %.0f%% %s\n", 100 * delivered, 100 * GoalDelivered,
                delivered >= GoalDelivered ? "met" : "missed");
    std::printf("CPU per notification ratio %.2f  goal <= %.1f %s\n", cpuRatio, GoalCpu,
                cpuRatio <= GoalCpu ? "met" : "missed");

    // The server's share of the create time: node-opcua's client too, in requests of 20
    // items as the library must send them (not a goal).
    std::vector<double> theirBatched;
    for (int i = 0; i < turns; ++i) {
        // Only the create time is used here, so a window of 1 s is enough. With 1,000 items,
        // batches of 20 make 50 requests.
        const Turn t = nodeTurn(node, itemCount, 1, 20);
        // Failed turns are left out, since their create time of 0 would pull the median down.
        if (t.notifications > 0)
            theirBatched.push_back(t.createMs);
    }
    if (!theirBatched.empty()) {
        std::printf("node-opcua create in requests of 20 items:");
        for (const double ms : theirBatched)
            std::printf(" %.1f", ms);
        std::printf(" ms, median %.1f ms (library median %.1f ms)\n", ExchangeTurn::median(theirBatched),
                    ExchangeTurn::median(ourCreate));
    }

    // Resident growth per item: the node records exist before; the items,
    // their map entries and the stack's part come with the subscription.
    std::vector<OpcUaNode> fixed = records(client, "ns=1;s=Static.%05d", memoryItems, StaticNodes);
    const long before = residentKib();
    // The total is not reset between turns, so the wait below needs this starting point.
    const long seenBefore = counter.all();
    // The items are added only if the subscription was made, as || stops at the first failure.
    if (client.OpcUaCreateSubScription(1000) != 0 || client.OpcUaAddMultiMonitNode(fixed.data(), memoryItems) != 0)
        return fail(QStringLiteral("the memory subscription failed"));
    QElapsedTimer clock;
    clock.start();
    // Unchanging nodes still send a first value per item, so one notification for each item shows
    // that the subscription is fully at work. After 30 s the measurement goes on with whatever has
    // arrived.
    while (counter.all() - seenBefore < memoryItems && clock.elapsed() < 30000)
        QThread::msleep(100);
    // Read before the subscription is deleted, while its memory is still held.
    const long after = residentKib();
    client.OpcUaDeleteSubScription();
    // Growth of 15000 KiB over 10,000 items gives 1.5 KiB per item, which meets the goal.
    const double perItem = double(after - before) / memoryItems;
    const QStringList theirs = node.request(QStringLiteral("memory %1").arg(memoryItems), 120000).split(QLatin1Char(' '));
    // The second and third fields are taken as the memory before and after. An answer of another
    // length prints as -1.
    const double theirPerItem = theirs.size() == 3 ? (theirs[2].toDouble() - theirs[1].toDouble()) / memoryItems : -1;
    std::printf("resident growth with %d items: library %.2f KiB/item  goal <= %.1f %s;  node-opcua %.2f KiB/item\n",
                memoryItems, perItem, GoalKibPerItem, perItem <= GoalKibPerItem ? "met" : "missed", theirPerItem);
    node.writeLine(QStringLiteral("quit"));
    printLoadAverage();
    return 0;
}

// OPC UA reads on the loopback: single Double reads and reads of 100 Doubles
// (five requests of 20) through the client library (COpcUaClientInterface),
// without security and signed and encrypted (Basic256Sha256), beside
// node-opcua's own client doing the same reads on the same node-opcua server.
// The two take short turns in alternating order; the figures are the medians
// of the per-turn ratios. CPU is the whole client process's (the library reads
// on the caller's thread and receives on its own).
//
//   bench_opcua_read [seconds per turn] [turns]
#include "COpcUaClient.h"
#include "COpcUaClientInterface.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "OpcUaTestServer.h"
#include "PeerLoopTurn.h"
#include "TurnSeries.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Sets up a server, a peer process and two library clients, then measures four cases: each
// security setting with each request size, after a short untimed round. The read lambda turns a
// side and a kind into a callable that tells whether a read succeeded with the expected value;
// processTurn times it, peerLoopTurn has the peer run the matching command, and TurnSeries gathers
// both. The value buffer and node pointers live in main and are reused by the reads. Setup
// failures end the run with code 2, while a missed goal is only printed.
constexpr double GoalRate = 1.0;
constexpr double GoalCpu = 0.5;
constexpr int Nodes = 100;

class AcceptForThisConnection : public COpcUaClientInterface::OpcUaCallBack
{
public:
    int DataChangeCallBack(_OpcUaDataChangeMsg) override { return 0; }
    int ServerCertCallBack(_OpcUaCertificateMsg) override { return 0; }
};

// User and system time summed over all threads of the process, so only differences mean anything.
// Seconds and microseconds are added apart: 2 s + 1 s and 300000 us + 900000 us give 4.2.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads until the time is up, with the process's CPU time.
template<typename Read>
ExchangeTurn processTurn(double seconds, Read read)
{
    // Sampled outside runFor, so the difference also holds what the library's receiving thread
    // uses during the turn.
    const double cpu = processCpuSeconds();
    ExchangeTurn turn = ExchangeTurn::runFor(seconds, read);
    turn.cpuSeconds = processCpuSeconds() - cpu;
    return turn;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_opcua_read: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number converts to 0 and so ends up as the lower bound 0.1, not as the
    // default 1.0.
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 1.0;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;

    // Declared before the server, the peer and the clients, so the folder is removed only after
    // they are destroyed.
    QTemporaryDir folder;
    COpcUaClient::setAppPathForTesting(folder.path().toStdString());
    QJsonArray nodes{ QJsonObject{ { "id", "ns=1;s=Demo.Speed" }, { "type", "Double" }, { "value", 1.5 } } };
    // Node i holds the value i under a three-digit name: 7 becomes Bench.D007. The check of the
    // multi read relies on this.
    for (int i = 0; i < Nodes; ++i)
        nodes.append(QJsonObject{ { "id", QStringLiteral("ns=1;s=Bench.D%1").arg(i, 3, 10, QLatin1Char('0')) },
                                  { "type", "Double" },
                                  { "value", double(i) } });
    OpcUaTestServer server;
    if (!server.start(QJsonObject{ { "nodes", nodes } }))
        return fail(server.errorString());
    // Must come before the peer starts, because a child process inherits the environment as it is
    // at its start.
    qputenv("NODE_PATH", QFile::encodeName(OpcUaTestServer::nodeModules()));
    PeerProcess node(QStringLiteral("node"), { QStringLiteral(PANEL_OPCUA_READ_LOOP), server.endpointUrl(),
                                               folder.filePath(QStringLiteral("node-pki")) });
    if (!node.start(QStringLiteral("ready"), 60000))
        return fail(node.errorString());

    // Declared before the sides, so it outlives the clients that are given its address.
    AcceptForThisConnection accept;
    // A side's index also selects its entries in reads and speed, and its name becomes part of the
    // peer's command. Policy and mode go into the connection config as they are.
    struct Side
    {
        const char *name;
        int policy;
        int mode;
        COpcUaClientInterface client;
    } sides[2] = { { "none", 0, 0, {} }, { "enc", 3, 2, {} } };
    // Sized once and not resized afterwards, since the entries in reads keep pointers to its
    // elements. Both sides fill the same buffer.
    std::vector<double> values(Nodes);
    std::vector<OpcUa_ReadNode> reads[2];
    OpcUaNode *speed[2] = {};
    for (int s = 0; s < 2; ++s) {
        Side &side = sides[s];
        side.client.installOpcUaCallBack(&accept);
        _OpcUaClientConfig config;
        std::memset(&config, 0, sizeof config);
        config.timeout = 5000;
        // Copying at most size - 1 bytes into the zeroed struct keeps the last byte 0, so even a
        // cut-off URL stays terminated.
        std::strncpy(config.endpointUrl, server.endpointUrl().toLatin1().constData(), sizeof config.endpointUrl - 1);
        config.securityPolicy = side.policy;
        config.securityMode = side.mode;
        if (side.client.OpcUaConnect(config) != 0)
            return fail(QStringLiteral("the library did not connect (%1)").arg(side.name));
        // Looked up once per side, which keeps the lookup out of the timed reads.
        speed[s] = side.client.OpcUaGetUaNode("ns=1;s=Demo.Speed", OpcUaType_Double);
        for (int i = 0; i < Nodes; ++i) {
            OpcUaNode *n = side.client.OpcUaGetUaNode(
                QStringLiteral("ns=1;s=Bench.D%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(),
                OpcUaType_Double);
            reads[s].push_back({ n, &values[size_t(i)], 8 });
        }
    }
    // One read of a kind (0 one Double, 1 the 100 Doubles) on a side.
    auto read = [&](int s, int kind) -> std::function<bool()> {
        if (kind == 0) {
            // The side is captured by value because the returned function outlives the parameter
            // s; the references reach main's locals, which live longer.
            return [&, s] {
                double value = 0;
                int length = 8;
                return sides[s].client.OpcUaGetValue(speed[s], &value, length) == 0 && value == 1.5;
            };
        }
        return [&, s] {
            // Puts the full size of a Double back into each entry, whatever length an earlier read
            // left there.
            for (OpcUa_ReadNode &r : reads[s])
                r.length = 8;
            // Besides the call's own result, the last node is checked: index 99 must report result
            // 0 and hold 99, and it belongs to the last of the five requests.
            return sides[s].client.OpcUaGetMultiValue(reads[s].data(), Nodes) == 0
                   && reads[s][Nodes - 1].node->result == 0 && values[Nodes - 1] == Nodes - 1;
        };
    };

    std::printf("OPC UA reads on the loopback from one node-opcua server, %d turns of %.1f s a side\n", turns, seconds);
    bool allMet = true;
    for (int s = 0; s < 2; ++s) {
        for (int kind = 0; kind < 2; ++kind) {
            const QString command = QStringLiteral("%1-%2").arg(kind ? "multi" : "single", sides[s].name);
            const char *label = kind ? "100 Doubles (5 x 20)" : "one Double";
            std::printf("-- %s, %s\n", label, s ? "SignAndEncrypt Basic256Sha256" : "no security");
            // Both results of these 0.2 s rounds are dropped, so first-use costs stay out of the
            // series.
            processTurn(0.2, read(s, kind));
            peerLoopTurn(node, command, 0.2);
            TurnSeries series;
            for (int i = 0; i < turns; ++i) {
                // Both sides are passed as callables, not as results, so that the series can start
                // them in the order the turn calls for.
                series.runTurn(
                    i, [&] { return processTurn(seconds, read(s, kind)); },
                    [&] { return peerLoopTurn(node, command, seconds); });
                const ExchangeTurn &p = series.lastPanel();
                const ExchangeTurn &n = series.lastReference();
                std::printf("turn %2d: library %7.0f reads/s (%6.1f us CPU)   node-opcua %7.0f reads/s (%6.1f us CPU)   "
                            "rate %.2f  CPU %.2f\n",
                            i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(),
                            series.lastRateRatio(), series.lastCpuRatio());
            }
            // The two goals point in opposite directions: a higher rate is better, a lower CPU
            // share is better. One miss in any of the four cases keeps allMet false to the end.
            const bool rateMet = series.rateRatio() >= GoalRate;
            const bool cpuMet = series.cpuRatio() <= GoalCpu;
            allMet = allMet && rateMet && cpuMet;
            std::printf("median: library %.0f reads/s %.1f us CPU/read, node-opcua %.0f reads/s %.1f us CPU/read\n",
                        series.panelRate(), series.panelCpu(), series.referenceRate(), series.referenceCpu());
            std::printf("reads/s ratio %.2f  goal >= %.1f %s;  CPU/read ratio %.2f  goal <= %.1f %s\n",
                        series.rateRatio(), GoalRate, rateMet ? "met" : "missed", series.cpuRatio(), GoalCpu,
                        cpuMet ? "met" : "missed");
            if (series.failures())
                std::printf("failed reads: %ld\n", series.failures());
        }
    }
    std::printf("goal %s\n", allMet ? "met" : "missed");
    node.writeLine(QStringLiteral("quit"));
    printLoadAverage();
    return 0;
}

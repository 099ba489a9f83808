// EtherNet/IP request packing: 2,000 DINT tags and a DINT[1000] read a cycle through
// the panel's tags device (its engine's lists, our scanner's Multiple Service Packets
// and fragments) at the connection sizes 1994 and 504 bytes. The simulator counts the
// requests a cycle, beside a bare greedy packing of the same items' encoded bytes; the
// cycle's time beside one Read Tag a tag through the same client; and the process's
// resident growth over 1,000 cycles.
//
//   bench_eip_packing [cycles for the resident growth]
#include "BenchDeviceManager.h"
#include "EipTagsRoad.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

// Scalar tags P0 to P1999; the array Big follows them in the list, so index Tags - 1 is P1999 and
// index Tags is Big.
constexpr int Tags = 2000;
constexpr int ArrayElements = 1000;
constexpr int Cycles = 20;
// Highest allowed packed cycle time as a share of the cycle that reads tag by tag.
constexpr double GoalTime = 0.1;
constexpr long GoalGrowthKib = 1024;

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_eip_packing: %s\n", qPrintable(what));
    return 2;
}

// Encoded size of a tag name in a request: two bytes ahead of the UTF-8 text, then one pad byte
// when the length is odd. P7 takes 2 + 2 = 4 bytes, P10 takes 2 + 3 + 1 = 6, P1999 takes 2 + 5 + 1
// = 8.
int pathBytes(const QString &name)
{
    const int n = name.toUtf8().size();
    return 2 + n + (n & 1);
}

// The fewest requests a greedy packing of the items' encoded bytes needs at `size`:
// Multiple Service Packets of whole reads, the array in fragments of whole elements.
int bareRequests(const std::vector<EipTagsRoad::Tag> &tags, int size)
{
    int requests = 0;
    // An empty packet already costs 8 bytes on the way out and 6 on the way back; both counters
    // return to these values whenever a packet is closed below.
    int request = 8;
    int reply = 6;
    int items = 0;
    for (const EipTagsRoad::Tag &t : tags) {
        const int value = 4 * t.count;
        if (t.count > 1) {
            // Only whole 4-byte elements go into a fragment. At 1994 bytes that is 1988, so the
            // 4000-byte array needs 3 requests; at 504 it is 496, which makes 9. The open packet
            // of scalars is left as it is.
            const int fragment = ((size - 4 - 2) / 4) * 4;
            requests += (value + fragment - 1) / fragment;
            continue;
        }
        const int req = 2 + pathBytes(t.name) + 2 + 2;
        const int rep = 4 + 2 + value + 2;
        // Either direction can fill the packet first: P1999 adds 14 bytes to the request but 12 to
        // the reply, P10 adds 12 to both. The items > 0 test keeps an item too large for any
        // packet from closing an empty one.
        if (items > 0 && (request + req > size || reply + rep > size)) {
            ++requests;
            request = 8;
            reply = 6;
            items = 0;
        }
        request += req;
        reply += rep;
        ++items;
    }
    // The packet still open after the last tag has not been counted yet.
    return requests + (items > 0 ? 1 : 0);
}

// Counts the log entries that contain a slash, after dropping the first two words of the answer
// and the three prefixes named below. A count stands for a stretch of cycles only if the log
// starts afresh at each query, which is why callers throw one result away before they measure.
int requestsLogged(PeerProcess &simulator)
{
    const QStringList entries = simulator.request(QStringLiteral("requests")).split(QLatin1Char(' ')).mid(2);
    int n = 0;
    for (const QString &e : entries)
        n += e.contains(QLatin1Char('/')) && !e.startsWith(QLatin1String("5b/")) && !e.startsWith(QLatin1String("52/2006"))
             && !e.startsWith(QLatin1String("4e/"));
    return n;
}

// Median time of one cycle, so a single slow cycle does not move the figure. A failed cycle clears
// *ok but the remaining ones still run and are timed, because road.cycle() stands left of the &&.
double cycleSeconds(EipTagsRoad &road, int cycles, bool *ok)
{
    std::vector<double> times;
    for (int i = 0; i < cycles; ++i) {
        QElapsedTimer t;
        t.start();
        *ok = road.cycle() && *ok;
        times.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    return ExchangeTurn::median(times);
}

} // namespace

// Returns 2 when the setup or the preset check fails, and 0 once all figures are printed, whether
// the goals were met or not.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int growthCycles = argc > 1 ? qMax(10, QByteArray(argv[1]).toInt()) : 1000;

    PanelRootDir root;
    PeerProcess simulator(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(PANEL_EIP_SIMULATOR), QStringLiteral("--port"), QStringLiteral("0"),
                           QStringLiteral("--tags"), QStringLiteral("none")});
    if (!simulator.start())
        return fail(simulator.errorString());
    // The simulator was started on port 0, so the real port is known only from the text after the
    // first space of its ready line.
    const quint16 port = quint16(simulator.readyLine().section(QLatin1Char(' '), 1).toUInt());
    std::vector<EipTagsRoad::Tag> tags;
    for (int i = 0; i < Tags; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        simulator.request(QStringLiteral("add %1 DINT").arg(name));
        tags.push_back({name, QStringLiteral("DINT"), TagType_Int32, 1});
    }
    simulator.request(QStringLiteral("add Big DINT %1").arg(ArrayElements));
    // A value other than zero in the last scalar tag, so that a buffer never filled cannot pass
    // the check below.
    simulator.request(QStringLiteral("set P1999 1999"));
    tags.push_back({QStringLiteral("Big"), QStringLiteral("DINT"), TagType_Int32, ArrayElements});

    std::printf("EtherNet/IP packing: %d DINT tags and a DINT[%d] a cycle from one simulator\n", Tags, ArrayElements);
    BenchDeviceManager manager;
    QString error;
    bool allMet = true;
    long growth = 0;
    // The order matters: "small" is sent before the 504-byte roads open and nothing takes it back.
    for (const int size : {1994, 504}) {
        if (size == 504)
            simulator.request(QStringLiteral("small"));
        EipTagsRoad packed(manager);
        if (!packed.open(port, tags, false, &error))
            return fail(error);
        bool ok = true;
        packed.cycle();
        packed.cycle();
        // 1999 is 0x07cf, which a little-endian DINT carries as cf 07 00 00.
        if (packed.tag(Tags - 1)->readDataCopy() != QByteArray::fromHex("cf070000"))
            return fail(QStringLiteral("the last tag does not read its preset value"));
        // Drops the requests of opening and of the two warm-up cycles from the count.
        requestsLogged(simulator);
        const double packedTime = cycleSeconds(packed, Cycles, &ok);
        const double requests = double(requestsLogged(simulator)) / Cycles;
        const int lists = packed.lists();
        const int containers = packed.containers();
        if (size == 1994) {
            const long before = residentKib();
            for (int i = 0; i < growthCycles; ++i)
                ok = packed.cycle() && ok;
            growth = residentKib() - before;
            requestsLogged(simulator);
        }
        packed.close();

        EipTagsRoad single(manager);
        if (!single.open(port, tags, true, &error))
            return fail(error);
        single.cycle();
        // Three cycles are enough here, as each one reads more than 2,000 tags one by one.
        const double singleTime = cycleSeconds(single, 3, &ok);
        single.close();
        requestsLogged(simulator);

        // For these tags the greedy count is 14 packets and 3 fragments, 17 in all, at 1994 bytes,
        // and 53 and 9, so 62, at 504.
        const int bare = bareRequests(tags, size);
        const bool requestsMet = requests <= bare + 1;
        const bool timeMet = packedTime <= GoalTime * singleTime;
        allMet = allMet && requestsMet && timeMet;
        std::printf("%4d bytes: %d containers, %d lists, %.1f requests a cycle (bare greedy %d)   goal <= bare + 1 %s\n",
                    size, containers, lists, requests, bare, requestsMet ? "(met)" : "(MISSED)");
        std::printf("%4d bytes: cycle %.1f ms beside %.1f ms one Read Tag a tag: %.3f   goal <= %.1f %s\n", size,
                    packedTime * 1e3, singleTime * 1e3, singleTime > 0 ? packedTime / singleTime : 0, GoalTime,
                    timeMet ? "(met)" : "(MISSED)");
        if (!ok)
            std::printf("%4d bytes: some reads failed\n", size);
    }
    std::printf("resident growth over %d cycles at 1994 bytes: %ld KiB   goal <= %ld KiB %s\n", growthCycles, growth,
                GoalGrowthKib, growth <= GoalGrowthKib ? "(met)" : "(MISSED)");
    printLoadAverage();
    return 0;
}

// MC protocol reads on the loopback: 64 D words (mcprotocol's cap; both send
// a 21-byte request) read again and again through the panel's road
// (ProtocolMelSecTcp through the block-frame engine, as the polling thread
// runs it) beside mcprotocol doing the same reads on the same double
// (tests/support/mc_test_double.py), in alternating turns; the figure is the
// median of the per-turn ratios. The ASCII device is printed for reference.
//
//   bench_mc_read [seconds per turn] [turns]
#include "BenchDeviceManager.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "NetPhyDevice.h"
#include "OneFramePlan.h"
#include "PeerProcess.h"
#include "ProtocolMelSecAscll.h"
#include "ProtocolMelSecTcp.h"
#include "TagNode.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 1.0;
constexpr int Words = 64;

// One connection of the panel; both roads share one device manager (the
// engine asks the installed one whether a device runs).
class PanelRoad
{
public:
    explicit PanelRoad(BenchDeviceManager &manager)
        : m_manager(manager)
    {
    }

    bool open(UDRuntime::BlockFrameDevice *device, int id, int port, QString *error)
    {
        m_device.reset(device);
        m_link.setProperty("ip", QStringLiteral("127.0.0.1"));
        m_link.setProperty("port", port);
        m_link.setProperty("timeout", 1000);
        m_link.setProperty("DevType", 2);
        m_device->setPhysicalDevice(&m_link);
        m_device->setProperty("readCount", Words);
        m_device->setProperty("timeout", 1000);
        m_device->setProperty("resendCounts", 0);
        m_device->setProperty("commDelay", 0);
        m_device->setProperty("responseDelay", 0);
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), QByteArray("PLC") + QByteArray::number(id), "MC", QByteArray());
        m_manager.addConnection(&m_connection);
        m_tag.id = id;
        m_tag.connectionId = id;
        m_tag.dataType = TagType_Int16;
        m_tag.count = Words;
        m_tag.area = 47;   // D
        m_tag.address = 0;
        m_tag.cycleTime = 0;
        m_tag.arrayCount = Words;
        m_tag.indexTagId = -1;
        m_tag.initData(m_tag.byteSize());
        m_manager.addTag(&m_tag);
        if (!planOneFrame(*m_device, m_tag, m_connection, m_plan)) {
            *error = QStringLiteral("the 64 words did not plan as one frame");
            return false;
        }
        if (!m_link.open()) {
            *error = QStringLiteral("the link did not connect");
            return false;
        }
        return true;
    }

    ExchangeTurn run(double seconds)
    {
        UDRuntime::CMDContainer &block = *m_plan.first();
        const ExchangeTurn turn =
            ExchangeTurn::runFor(seconds, [&] { return m_device->handleCmd(block) && m_tag.readError.isOk(); });
        m_manager.clearRecords();
        return turn;
    }

    QByteArray firstWord() const { return m_tag.readDataCopy().left(2); }

    void close()
    {
        m_manager.releaseContainers(m_plan);
        m_driver.setRunFlag(false);
        m_link.close();
    }

private:
    BenchDeviceManager &m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    UDRuntime::TagNode m_tag;
    NetPhyDevice m_link;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

ExchangeTurn nodeTurn(PeerProcess &node, double seconds, QString *firstWord = nullptr)
{
    ExchangeTurn turn;
    const QStringList answer =
        node.request(QStringLiteral("mc %1").arg(seconds), int(seconds * 1000) + 10000).split(QLatin1Char(' '));
    if (answer.size() < 6 || answer[0] != QLatin1String("done")) {
        turn.failures = 1;
        return turn;
    }
    turn.frames = answer[1].toLong();
    turn.seconds = answer[2].toDouble();
    turn.cpuSeconds = answer[3].toDouble() / 1e6;
    turn.failures = answer[4].toLong();
    if (firstWord)
        *firstWord = answer[5];
    return turn;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_mc_read: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;
    if (!QFile::exists(QStringLiteral(PANEL_MCPEER_DIR "/node_modules/mcprotocol/mcprotocol.js")))
        return fail(QStringLiteral("mcprotocol is not installed in the build (the mc_peers step)"));

    PeerProcess mc(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_MC_DOUBLE) });
    if (!mc.start())
        return fail(mc.errorString());
    const int port = mc.readyLine().section(QLatin1Char(' '), 1).toInt();
    mc.request(QStringLiteral("set D 0 a55a"));

    BenchDeviceManager manager;
    PanelRoad binary(manager);
    PanelRoad text(manager);
    QString error;
    if (!binary.open(new ProtocolMelSecTcp(1), 1, port, &error) || !text.open(new ProtocolMelSecAscll(2), 2, port, &error))
        return fail(error);
    qputenv("NODE_PATH", QByteArrayLiteral(PANEL_MCPEER_DIR "/node_modules"));
    PeerProcess node(QStringLiteral("node"), QStringList{ QStringLiteral("--no-deprecation"),
                                                          QStringLiteral(PANEL_MC_READ_LOOP), QString::number(port) });
    if (!node.start(QStringLiteral("ready"), 15000))
        return fail(node.errorString());

    QString nodeFirst;
    binary.run(0.2);
    text.run(0.2);
    nodeTurn(node, 0.2, &nodeFirst);
    if (binary.firstWord() != QByteArray("\x5A\xA5", 2) || text.firstWord() != QByteArray("\x5A\xA5", 2)
        || nodeFirst != QLatin1String("a55a"))
        return fail(QStringLiteral("the reads do not carry the preset word (panel %1, mcprotocol %2)")
                        .arg(QString::fromLatin1(binary.firstWord().toHex()), nodeFirst));

    std::printf("MC 3E read of %d D words on the loopback from one Python double, %d turns of %.1f s\n", Words, turns,
                seconds);
    std::vector<double> ratios, panelRates, nodeRates, textRates, panelCpu, nodeCpu, textCpu;
    long failures = 0;
    for (int i = 0; i < turns; ++i) {
        ExchangeTurn p;
        ExchangeTurn n;
        if (i % 2 == 0) {
            p = binary.run(seconds);
            n = nodeTurn(node, seconds);
        } else {
            n = nodeTurn(node, seconds);
            p = binary.run(seconds);
        }
        const ExchangeTurn t = text.run(seconds);
        ratios.push_back(n.rate() > 0 ? p.rate() / n.rate() : 0);
        panelRates.push_back(p.rate());
        nodeRates.push_back(n.rate());
        textRates.push_back(t.rate());
        panelCpu.push_back(p.cpuMicrosPerFrame());
        nodeCpu.push_back(n.cpuMicrosPerFrame());
        textCpu.push_back(t.cpuMicrosPerFrame());
        failures += p.failures + n.failures + t.failures;
        std::printf("turn %2d: panel %7.0f req/s (%5.1f us CPU)   mcprotocol %7.0f req/s (%5.1f us CPU)   ratio %.3f"
                    "   ASCII %7.0f req/s\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), n.rate(), n.cpuMicrosPerFrame(), ratios.back(), t.rate());
    }
    binary.close();
    text.close();
    node.writeLine(QStringLiteral("quit"));
    mc.writeLine(QStringLiteral("quit"));
    const double ratio = ExchangeTurn::median(ratios);
    std::printf("%-34s %7.0f requests/s %6.1f us CPU/request (polling thread)\n", "panel road, binary (median)",
                ExchangeTurn::median(panelRates), ExchangeTurn::median(panelCpu));
    std::printf("%-34s %7.0f requests/s %6.1f us CPU/request (node process)\n", "mcprotocol (median)",
                ExchangeTurn::median(nodeRates), ExchangeTurn::median(nodeCpu));
    std::printf("%-34s %7.0f requests/s %6.1f us CPU/request (polling thread)\n", "panel road, ASCII (median)",
                ExchangeTurn::median(textRates), ExchangeTurn::median(textCpu));
    std::printf("%-34s %7.3f   goal >= %.2f %s\n", "ratio to mcprotocol (median)", ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    std::printf("%-34s %s\n", "CPU per request below mcprotocol's",
                ExchangeTurn::median(panelCpu) < ExchangeTurn::median(nodeCpu) ? "(met)" : "(MISSED)");
    if (failures)
        std::printf("failed requests: %ld\n", failures);
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("machine load average during the run: %.1f (on %d processors)\n", load[0],
                    QThread::idealThreadCount());
    return 0;
}

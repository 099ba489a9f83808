// Plans a large project of scattered device tags into containers and frames
// through the real engine (ProtocolModbusRtu::makeCmd), with containers and
// frames pooled in pages as the runtime pools them, and prints the time and
// the heap taken per tag node beside their goals.
#include "ObjectPool.h"
#include "ProtocolModbusRtu.h"
#include "ScatteredTags.h"
#include "TestDeviceManager.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "../common/LoadAverage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int DefaultTagCount = 100000;
constexpr double GoalSeconds = 1.0;
constexpr double GoalBytesPerNode = 400.0;
constexpr int WarmRounds = 5;

// Bytes handed out by malloc, small chunks and mmapped blocks alike.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Counts CPU time of the calling thread only, so waiting and work done on other threads do not
// show in the result.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Containers and frames come from pages of objects as in the runtime's
// device manager (RuntimeUDManager), not from the test manager's one heap
// block per object with its in-use sets: the plan's heap is the runtime's.
class PagedPoolManager : public TestDeviceManager
{
public:
    // Type 0 frames come from the page pool, every other type from the base manager. releaseCmd()
    // splits on cmdType() in the same way, so both tests must change together, or a frame goes
    // back to an owner that did not hand it out.
    UDRuntime::AbstractCmd *newCmd(int cmdType) override
    {
        if (cmdType != 0)
            return TestDeviceManager::newCmd(cmdType);
        UDRuntime::AbstractCmd *cmd = m_frames.take();
        cmd->setContainer(nullptr);
        // The qualified call runs AbstractTag's own reset without virtual dispatch.
        cmd->AbstractTag::reset();
        cmd->setSendDataSize(0);
        cmd->setAckLen(0);
        cmd->clear();
        return cmd;
    }
    void releaseCmd(UDRuntime::AbstractCmd *cmd) override
    {
        if (cmd && cmd->cmdType() != 0)
            TestDeviceManager::releaseCmd(cmd);
        else if (cmd)
            m_frames.give(cmd);
    }
    UDRuntime::CMDContainer *newContainer() override
    {
        UDRuntime::CMDContainer *c = m_containers.take();
        c->reset();
        return c;
    }
    void releaseContainer(UDRuntime::CMDContainer *&container) override
    {
        if (!container)
            return;
        // The frames are read through the container, so they go back before it is reset and
        // pooled.
        for (int i = 0; i < container->cmdCount(); ++i)
            releaseCmd(container->cmdAt(i));
        container->reset();
        m_containers.give(container);
        container = nullptr;
    }
    void releaseContainers(QVector<UDRuntime::CMDContainer *> &containers) override
    {
        for (UDRuntime::CMDContainer *c : qAsConst(containers)) {
            UDRuntime::CMDContainer *released = c;
            releaseContainer(released);
        }
        // releaseContainer() nulled only the local copy, so the list still holds pointers to
        // pooled containers until it is cleared.
        containers.clear();
    }

private:
    ObjectPool<UDRuntime::CMDContainer, 1024> m_containers;
    ObjectPool<UDRuntime::AbstractCmd, 1024> m_frames;
};

// Totals of one plan() run over all connections; ok starts true because each connection's result
// is and-ed into it.
struct Round
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    int containers = 0;
    int frames = 0;
    int plannedTags = 0;
    bool ok = true;
};

// Index i ties a connection, its device and its plan together. The tags are held by reference and
// must outlive the planner; the plans are raw pointers that go back through release(), not through
// the destructor.
class Planner
{
public:
    explicit Planner(const ScatteredTags& tags)
        : m_tags(tags)
    {
        for (size_t i = 0; i < tags.connections().size(); ++i) {
            auto device = std::make_unique<ProtocolModbusRtu>(int(i) + 1);
            device->setProperty("stationNum", 1);
            // ScatteredTags::nextGap() draws its holes around this interval: 1 to 4, 5 to 8 or 10
            // to 39 empty elements.
            device->setProperty("interval", 5);
            device->setProperty("readCount", 120);
            device->setProperty("writeCount", 120);
            m_devices.push_back(std::move(device));
        }
        m_plans.resize(m_devices.size());
    }

    // Fills m_plans, one list per connection. main() calls release() before each further run, so a
    // replan starts from empty lists and can draw on the pooled objects.
    Round plan()
    {
        Round round;
        QElapsedTimer wall;
        const double cpu0 = threadSeconds();
        wall.start();
        for (size_t i = 0; i < m_devices.size(); ++i) {
            const auto& tags = m_tags.connections()[i].tags;
            UDRuntime::CmdMakeInfo info;
            info.device = m_devices[i].get();
            info.operationType = CmdOP_Read;
            // The cast drops only the constness of the pointer list; the nodes it points to are
            // mutable already.
            info.tags = const_cast<UDRuntime::TagNode**>(tags.data());
            info.tagCount = int(tags.size());
            // makeCmd() stands left of the && so that it still runs for the remaining connections
            // after one has failed.
            round.ok = m_devices[i]->makeCmd(info, m_plans[i], false) && round.ok;
        }
        round.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
        round.cpuSeconds = threadSeconds() - cpu0;
        // Counting starts after both clocks are read, so it adds nothing to the times.
        for (const auto& plan : m_plans) {
            round.containers += plan.size();
            for (const UDRuntime::CMDContainer* c : plan) {
                round.frames += c->cmdCount();
                round.plannedTags += c->tagsCount();
            }
        }
        return round;
    }

    // Needs the manager that handed the containers out, as they return to its pools.
    void release(UDRuntime::UnifiedDevices& manager)
    {
        for (auto& plan : m_plans)
            manager.releaseContainers(plan);
    }

private:
    const ScatteredTags& m_tags;
    std::vector<std::unique_ptr<ProtocolModbusRtu>> m_devices;
    std::vector<QVector<UDRuntime::CMDContainer*>> m_plans;
};

// Heap per node of a few thousand nodes built in stages, to show where a
// node's bytes go: the node object, its two byte buffers, its two texts.
struct NodeBreakdown
{
    double object = 0;
    double buffers = 0;
    double texts = 0;
};

// Each stage does one kind of allocation for all nodes, and the growth since the previous reading,
// divided by n, is that part's share. The vector is reserved before the first reading, so its own
// array is not counted.
NodeBreakdown measureNodeParts()
{
    constexpr int n = 10000;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> nodes;
    nodes.reserve(n);
    NodeBreakdown parts;
    size_t before = heapInUse();
    for (int i = 0; i < n; ++i)
        nodes.push_back(std::make_unique<UDRuntime::TagNode>());
    size_t after = heapInUse();
    parts.object = double(after - before) / n;
    before = after;
    for (auto& node : nodes)
        node->initData(2);
    after = heapInUse();
    parts.buffers = double(after - before) / n;
    before = after;
    for (int i = 0; i < n; ++i) {
        // The offsets keep text lengths equal: names run from Tag_90000 to Tag_99999, addresses
        // from 50000 to 59999.
        nodes[size_t(i)]->name = QStringLiteral("Tag_%1").arg(i + 90000);
        nodes[size_t(i)]->addressText = QString::number(i + 50000);
    }
    parts.texts = double(heapInUse() - before) / n;
    return parts;
}

// Lower is better and reaching the goal exactly counts as met: 500 B against 400 B prints ratio
// 1.25 and MISSED.
void printRow(const char* what, double value, double goal, const char* unit)
{
    std::printf("%-34s %12.3f %-6s goal %10.3f %-6s ratio %6.2f %s\n", what, value, unit, goal, unit,
                value / goal, value <= goal ? "(met)" : "(MISSED)");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and, like zero or a negative count, becomes 1 tag,
    // which also keeps the per-tag divisions valid.
    const int tagCount = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : DefaultTagCount;

    // Declared before the planner so that it is destroyed after it, and registered before the
    // first plan.
    PagedPoolManager manager;
    UD::UnifiedDevices::setUd(&manager);

    ScatteredTags tags(0x5eed1234u);
    tags.reserve(tagCount);
    const size_t heap0 = heapInUse();
    tags.create(tagCount);
    const size_t heap1 = heapInUse();

    Planner planner(tags);
    // Read after the planner is built, so the devices' heap stays out of the plan's figure.
    const size_t heap2 = heapInUse();
    Round cold = planner.plan();
    // A fast plan that lost tags would be no result at all.
    cold.ok = cold.ok && cold.plannedTags == tagCount;
    const size_t heap3 = heapInUse();
    Round best = cold;
    for (int i = 0; i < WarmRounds; ++i) {
        planner.release(manager);
        const Round warm = planner.plan();
        if (!warm.ok || warm.containers != cold.containers)
            best.ok = false;
        best.wallSeconds = std::min(best.wallSeconds, warm.wallSeconds);
        best.cpuSeconds = std::min(best.cpuSeconds, warm.cpuSeconds);
    }

    // The pointer lists are allocated inside create() and are taken out again here. At the default
    // count the first connection alone reserves 100000 pointers, 800000 bytes with 8-byte
    // pointers, which would add 8 B per tag.
    const double nodeBytes = double(heap1 - heap0 - tags.listBytes()) / tagCount;
    const double planBytes = double(heap3 - heap2) / tagCount;
    std::printf("planning %d scattered tags (%zu connections): %d containers, %d frames%s\n", tagCount,
                tags.connections().size(), cold.containers, cold.frames, cold.ok ? "" : "  PLANNING FAILED");
    printRow("first plan, wall time", cold.wallSeconds, GoalSeconds, "s");
    printRow("first plan, thread CPU time", cold.cpuSeconds, GoalSeconds, "s");
    printRow("replan (pooled), best wall time", best.wallSeconds, GoalSeconds, "s");
    printRow("heap per tag node", nodeBytes, GoalBytesPerNode, "B");
    printRow("heap per tag node, with its plan", nodeBytes + planBytes, GoalBytesPerNode, "B");
    std::printf("%-34s %12.3f B (sizeof container %zu, frame %zu)\n", "plan (containers, frames) per tag", planBytes,
                sizeof(UDRuntime::CMDContainer), sizeof(UDRuntime::AbstractCmd));
    const NodeBreakdown parts = measureNodeParts();
    std::printf("node bytes by part: object %.1f B (sizeof %zu), read/write buffers %.1f B, name and address "
                "texts %.1f B\n",
                parts.object, sizeof(UDRuntime::TagNode), parts.buffers, parts.texts);

    // The plans go back while the manager is still alive and registered; then the global pointer
    // to this local object is cleared.
    planner.release(manager);
    UD::UnifiedDevices::setUd(nullptr);
    printLoadAverage();
    // The exit code reports failed or incomplete plans only; a missed goal is printed but still
    // returns 0.
    return cold.ok && best.ok ? 0 : 1;
}

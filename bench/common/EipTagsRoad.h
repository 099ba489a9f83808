#ifndef BENCH_EIPTAGSROAD_H
#define BENCH_EIPTAGSROAD_H

#include "BenchDeviceManager.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "CEipCommon.h"
#include "EipCommonTagsAccess.h"
#include "ExchangeTurn.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <QString>
#include <QVector>

#include <sys/resource.h>

#include <memory>
#include <vector>

// One EtherNet/IP tags connection of the panel (EipCommonTagsAccess on its own link to
// 127.0.0.1:port) with its tags planned as the polling thread plans a cyclic group, and
// every container run through handleCmd in turn, without pauses. CPU is the process's:
// the polling side (this thread) and the scanner's thread together.
class EipTagsRoad
{
public:
    struct Tag
    {
        QString name;
        QString cipType;
        TagDataType type = TagType_Int32;
        int count = 1;
    };

    explicit EipTagsRoad(BenchDeviceManager &manager)
        : m_manager(manager)
    {
    }
    ~EipTagsRoad() { close(); }

    // Each tag a list of its own when `oneEach` (one Read Tag a tag), else as one group.
    bool open(quint16 port, const std::vector<Tag> &tags, bool oneEach, QString *error)
    {
        m_device = std::make_unique<EipCommonTagsAccess>(1);
        m_device->setProperty("URLAddress", QStringLiteral("127.0.0.1"));
        m_device->setProperty("Port", port);
        m_device->setProperty("timeOut", 3000);
        m_device->setProperty("resendCounts", 0);
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), "Tag PLC", "EIPTagsAccess", QByteArray());
        m_manager.addConnection(&m_connection);
        m_manager.indexConnections();
        std::vector<UDRuntime::TagNode *> nodes;
        for (const Tag &t : tags) {
            auto node = std::make_unique<UDRuntime::TagNode>();
            node->id = int(m_tags.size()) + 1;
            node->connectionId = 1;
            node->addressText = t.name;
            node->auxText = t.cipType;
            node->dataType = t.type;
            node->count = t.count;
            node->cycleTime = 100;
            node->indexTagId = -1;
            node->online = true;
            node->initData(node->byteSize());
            m_manager.addTag(node.get());
            nodes.push_back(node.get());
            m_tags.push_back(std::move(node));
        }
        const auto plan = [&](UDRuntime::TagNode **first, int n) {
            UDRuntime::CmdMakeInfo info;
            info.device = m_device.get();
            info.operationType = CmdOP_Read;
            info.tags = first;
            info.tagCount = n;
            return m_device->makeCmd(info, m_plan, false);
        };
        bool planned = true;
        if (oneEach) {
            for (UDRuntime::TagNode *&node : nodes)
                planned = planned && plan(&node, 1);
        } else {
            planned = plan(nodes.data(), int(nodes.size()));
        }
        if (!planned) {
            *error = QStringLiteral("the tags did not plan");
            return false;
        }
        if (!m_device->physicalDevice()->open()) {
            *error = QStringLiteral("the connection to 127.0.0.1:%1 did not open").arg(port);
            return false;
        }
        return true;
    }

    int containers() const { return m_plan.size(); }
    // The engine's read lists (a group planned before a smaller grant is cut again into more).
    int lists() const { return m_device->engine()->readKeys().size(); }
    UDRuntime::TagNode *tag(int i) const { return m_tags.at(size_t(i)).get(); }

    // One read of every container; true when every tag was read without error.
    bool cycle()
    {
        for (UDRuntime::CMDContainer *c : qAsConst(m_plan))
            m_device->handleCmd(*c);
        for (const auto &node : m_tags) {
            if (!node->readError.isOk())
                return false;
        }
        return true;
    }

    ExchangeTurn run(double seconds)
    {
        ExchangeTurn turn;
        QElapsedTimer timer;
        const double cpu0 = processCpuSeconds();
        timer.start();
        const qint64 limit = qint64(seconds * 1e9);
        while (timer.nsecsElapsed() < limit) {
            if (cycle())
                ++turn.frames;
            else
                ++turn.failures;
        }
        turn.seconds = double(timer.nsecsElapsed()) / 1e9;
        turn.cpuSeconds = processCpuSeconds() - cpu0;
        m_manager.clearRecords();
        return turn;
    }

    void close()
    {
        if (!m_device)
            return;
        m_manager.releaseContainers(m_plan);
        m_driver.setRunFlag(false);
        m_device.reset();
    }

    static double processCpuSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

private:
    BenchDeviceManager &m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    std::unique_ptr<EipCommonTagsAccess> m_device;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

#endif

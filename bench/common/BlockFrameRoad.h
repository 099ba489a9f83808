#ifndef BLOCKFRAMEROAD_H
#define BLOCKFRAMEROAD_H

#include "BenchDeviceManager.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "NetPhyDevice.h"
#include "OneFramePlan.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

// One network connection of the panel with one tag of `words` 16-bit words,
// its one frame run through handleCmd as the polling thread would, without
// pauses, on a TCP/UDP link of the road's own or on the device's own client.
// Several roads may share one device manager (the engine asks the installed
// one whether a device runs); the connection's polling thread only carries
// its run flag, as the bench drives the exchange itself.
class BlockFrameRoad
{
public:
    struct Settings
    {
        int id = 1;
        int port = 0;
        int devType = 2;   // the link's transport, as the connection stores it
        int area = 0;
        int words = 0;
        int readCount = 0;          // the device's frame size; 0: `words`
        QByteArray name;            // the connection's; empty: "PLC<id>"
        QByteArray driverName;
        bool deviceLink = false;    // on the device's own client rather than the road's link
        // Further properties of the device, as its connection sets them.
        std::vector<std::pair<const char *, QVariant>> deviceProperties;
        QString linkError = QStringLiteral("the link did not open");
    };

    explicit BlockFrameRoad(BenchDeviceManager &manager)
        : m_manager(manager)
    {
    }

    // Takes `device`.
    bool open(UDRuntime::BlockFrameDevice *device, const Settings &settings, QString *error)
    {
        m_device.reset(device);
        UDRuntime::PhysicalDevice *link = settings.deviceLink ? m_device->physicalDevice() : &m_link;
        link->setProperty("ip", QStringLiteral("127.0.0.1"));
        link->setProperty("port", settings.port);
        link->setProperty("timeout", 1000);
        if (!settings.deviceLink) {
            m_link.setProperty("DevType", settings.devType);
            m_device->setPhysicalDevice(&m_link);
        }
        for (const auto &property : settings.deviceProperties)
            m_device->setProperty(property.first, property.second);
        m_device->setProperty("readCount", settings.readCount > 0 ? settings.readCount : settings.words);
        m_device->setProperty("timeout", 1000);
        m_device->setProperty("resendCounts", 0);
        m_device->setProperty("commDelay", 0);
        m_device->setProperty("responseDelay", 0);
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        const QByteArray name =
            settings.name.isEmpty() ? QByteArray("PLC") + QByteArray::number(settings.id) : settings.name;
        m_connection.attach(&m_driver, m_device.get(), name, settings.driverName, QByteArray());
        m_manager.addConnection(&m_connection);
        m_tag.id = settings.id;
        m_tag.connectionId = settings.id;
        m_tag.dataType = TagType_Int16;
        m_tag.count = settings.words;
        m_tag.area = settings.area;
        m_tag.address = 0;
        m_tag.cycleTime = 0;
        m_tag.arrayCount = settings.words;
        m_tag.indexTagId = -1;
        m_tag.initData(m_tag.byteSize());
        m_manager.addTag(&m_tag);
        if (!planOneFrame(*m_device, m_tag, m_connection, m_plan)) {
            *error = QStringLiteral("the %1 words did not plan as one frame").arg(settings.words);
            return false;
        }
        m_openLink = link;
        if (!link->open()) {
            *error = settings.linkError;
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
        if (m_openLink)
            m_openLink->close();
    }

private:
    BenchDeviceManager &m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    UDRuntime::TagNode m_tag;
    NetPhyDevice m_link;
    UDRuntime::PhysicalDevice *m_openLink = nullptr;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

#endif

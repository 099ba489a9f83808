/*
 * Builds the object graph that the polling tests run on: a tag names its connection by id, a
 * connection joins a driver thread to a protocol device, and that device uses a transport. The
 * stand owns all of them and hands out raw pointers that stay valid until it is destroyed. Drivers
 * and transports must exist before the connection that uses them; threads run only once a test
 * starts them.
 */
#ifndef POLLINGSTAND_H
#define POLLINGSTAND_H

#include "CommConnection.h"
#include "CommDriver.h"
#include "FakePhysicalDevice.h"
#include "FakeProtocolDevice.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>
#include <vector>

// Waits, for 5 s at most, until the device has not run for 100 ms.
inline bool waitUntilIdle(const FakeProtocolDevice &device)
{
    // Runs are counted when they begin, so a device stuck in one long read also looks idle.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const int runs = device.runCount();
        QTest::qWait(100);
        if (device.runCount() == runs)
            return true;
    }
    return false;
}

// Polling threads, connections, fake devices and tags around a test device
// manager. Teardown stops every thread before the connections go.
class PollingStand
{
public:
    PollingStand() = default;
    ~PollingStand()
    {
        for (auto &d : drivers)
            d->stop(true);
        // Connections go before the drivers and devices they were attached to, and devices before
        // the transports they point at.
        connections.clear();
        drivers.clear();
        devices.clear();
        transports.clear();
        tags.clear();
    }

    CommDriver *addDriver(const QString &port)
    {
        drivers.push_back(std::make_unique<CommDriver>());
        // The vector may move its unique_ptrs as it grows, but the object stays where it is, so
        // this pointer remains valid.
        CommDriver *d = drivers.back().get();
        d->setObjectName(QStringLiteral("CommDrive") + port);
        manager.addDriver(d);
        return d;
    }

    FakePhysicalDevice *addTransport(FakePhysicalDevice::Kind kind, const QByteArray &port = QByteArray())
    {
        transports.push_back(std::make_unique<FakePhysicalDevice>(kind, port));
        return transports.back().get();
    }

    CommConnection *addConnection(int id, CommDriver *driver, FakePhysicalDevice *transport,
                                  const QByteArray &driverName = "Fake driver")
    {
        return addConnection(id, driver, transport, std::make_unique<FakeProtocolDevice>(id), driverName);
    }

    // Takes ownership of the protocol device but not of the transport, which must outlive it. The
    // transport is set before attach, so the connection is never attached to a device without one.
    CommConnection *addConnection(int id, CommDriver *driver, FakePhysicalDevice *transport,
                                  std::unique_ptr<UDRuntime::CommunicationDevice> protocol,
                                  const QByteArray &driverName = "Fake driver")
    {
        devices.push_back(std::move(protocol));
        UDRuntime::CommunicationDevice *device = devices.back().get();
        device->setPhysicalDevice(transport);
        connections.push_back(std::make_unique<CommConnection>());
        CommConnection *c = connections.back().get();
        c->attach(driver, device, "Connection" + QByteArray::number(id), driverName, QByteArray());
        manager.addConnection(c);
        return c;
    }

    // The cast is unchecked: use it only for connections whose protocol is a FakeProtocolDevice,
    // not for one given another device through the longer addConnection.
    FakeProtocolDevice *device(CommConnection *c) const { return static_cast<FakeProtocolDevice *>(c->device()); }

    UDRuntime::TagNode *addTag(int id, int connectionId, int address, qint64 cycleMs = 0)
    {
        tags.push_back(std::make_unique<UDRuntime::TagNode>());
        UDRuntime::TagNode *t = tags.back().get();
        t->id = id;
        t->name = QStringLiteral("tag%1").arg(id);
        t->connectionId = connectionId;
        t->dataType = TagDataType(3);
        t->count = 1;
        t->area = 1;
        t->address = address;
        t->cycleTime = cycleMs;
        t->indexTagId = -1;
        // Two bytes match the fake device's default unit size and the quint16 it delivers for a
        // read.
        t->initData(2);
        manager.addTag(t);
        return t;
    }

    // Declared first and therefore destroyed last, after the objects registered with it.
    TestDeviceManager manager;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> tags;
    std::vector<std::unique_ptr<FakePhysicalDevice>> transports;
    std::vector<std::unique_ptr<UDRuntime::CommunicationDevice>> devices;
    std::vector<std::unique_ptr<CommConnection>> connections;
    std::vector<std::unique_ptr<CommDriver>> drivers;
};

#endif

#ifndef BENCHDEVICEMANAGER_H
#define BENCHDEVICEMANAGER_H

#include "CommConnection.h"
#include "TestDeviceManager.h"

#include <QHash>

// The test manager without its record of every exchange result and its
// running overrides: the runtime's manager only hands each result to the
// connection and asks the connection whether it polls.
class BenchDeviceManager : public TestDeviceManager
{
public:
    void updateDeviceError(int deviceId, const UDRuntime::Error &error, UDRuntime::CMDContainer *container) override
    {
        if (CommConnection *c = lookUp(deviceId))
            c->onError(error, container);
    }
    // As the runtime asks it: the connection's polling flag, no test override.
    bool isDeviceRunning(int deviceId) override
    {
        const CommConnection *c = lookUp(deviceId);
        return c && c->isPolling();
    }
    // Once the connections are all added and before any exchange: from then
    // on the two calls above find them as the runtime's registry does, in a
    // table read without a lock (the test manager's table takes one).
    void indexConnections()
    {
        m_byId.clear();
        for (CommConnection *c : connections())
            m_byId.insert(c->id(), c);
    }

private:
    CommConnection *lookUp(int deviceId) const
    {
        return m_byId.isEmpty() ? connection(deviceId) : m_byId.value(deviceId);
    }

    QHash<int, CommConnection *> m_byId;
};

#endif

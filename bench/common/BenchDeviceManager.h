#ifndef BENCHDEVICEMANAGER_H
#define BENCHDEVICEMANAGER_H

#include "CommConnection.h"
#include "TestDeviceManager.h"

// The test manager without its record of every exchange result and its
// running overrides: the runtime's manager only hands each result to the
// connection and asks the connection whether it polls.
class BenchDeviceManager : public TestDeviceManager
{
public:
    void updateDeviceError(int deviceId, const UDRuntime::Error &error, UDRuntime::CMDContainer *container) override
    {
        if (CommConnection *c = connection(deviceId))
            c->onError(error, container);
    }
    // As the runtime asks it: the connection's polling flag, no test override.
    bool isDeviceRunning(int deviceId) override
    {
        const CommConnection *c = connection(deviceId);
        return c && c->isPolling();
    }
};

#endif

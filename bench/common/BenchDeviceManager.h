#ifndef BENCHDEVICEMANAGER_H
#define BENCHDEVICEMANAGER_H

#include "CommConnection.h"
#include "TestDeviceManager.h"

// The test manager without its record of every exchange result: the
// runtime's manager only hands each result to the connection.
class BenchDeviceManager : public TestDeviceManager
{
public:
    void updateDeviceError(int deviceId, const UDRuntime::Error &error, UDRuntime::CMDContainer *container) override
    {
        if (CommConnection *c = connection(deviceId))
            c->onError(error, container);
    }
};

#endif

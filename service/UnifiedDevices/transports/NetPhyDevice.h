#ifndef NETPHYDEVICE_H
#define NETPHYDEVICE_H

#include "MultiScreenPhyDevice.h"

// The transport of one Ethernet connection: a TCP client, or UDP for
// devices of type 3.
class NetPhyDevice : public MultiScreenPhyDevice
{
public:
    NetPhyDevice();
    ~NetPhyDevice() override;

    void close() override;
    bool isOpen() override;
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    void flush(int mode) override;
    void setTimeout(int kind, int milliseconds) override;

    const NetClientDriver &netDriver() const { return m_net; }

    // The client's time-out for a "timeout" property: 1 to 3000 ms as given, else 3000.
    static int clientTimeout(int timeoutProperty);

private:
    bool openLine() override;
};

#endif

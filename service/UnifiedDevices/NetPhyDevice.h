#ifndef NETPHYDEVICE_H
#define NETPHYDEVICE_H

#include "MultiScreenFrame.h"
#include "NetClientDriver.h"
#include "PhysicalDevice.h"

// The transport of one Ethernet connection: a TCP client, or UDP for
// devices of type 3.
class NetPhyDevice : public UDRuntime::PhysicalDevice
{
public:
    NetPhyDevice();
    ~NetPhyDevice() override;

    // Keeps the multi-screen flag at hand: it is asked before every exchange.
    bool setProperty(const char *name, const QVariant &value) override;

    bool open() override;
    void close() override;
    bool isOpen() override;
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    void flush(int mode) override;
    void setTimeout(int kind, int milliseconds) override;
    int multiScreenWrite(const void *data, int size, int ackLen) override;
    int selectRead(void *buffer, int size) override;

    const NetClientDriver &netDriver() const { return m_net; }

    // The client's time-out for a "timeout" property: 1 to 3000 ms as given, else 3000.
    static int clientTimeout(int timeoutProperty);

private:
    bool multiScreen() const { return m_multiScreen; }
    bool openClient();

    NetClientDriver m_net;
    MultiScreenFrame m_frame;
    bool m_multiScreen = false;
};

#endif

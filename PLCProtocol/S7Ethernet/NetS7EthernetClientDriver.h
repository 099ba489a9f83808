#ifndef NETS7ETHERNETCLIENTDRIVER_H
#define NETS7ETHERNETCLIENTDRIVER_H

#include "PhysicalDevice.h"
#include "TS7Client.h"

#include <QString>

// The link of an S7 Ethernet device: the S7 client in the place of the
// runtime's Ethernet transport. open() connects with the connection type and
// CPU slot of the owning model (deviceKind = its protocolId, 26 to 29); the
// byte-stream calls of a transport do nothing, the device talks through the
// client's area calls.
//
// Properties: "ip" (default "192.168.0.100"), "port" (102; 0 means 102),
// "timeout" (ms for each request; 0 means DefaultTimeoutMs), "DevType".
class NetS7EthernetClientDriver : public UDRuntime::PhysicalDevice, public TS7Client
{
public:
    enum : int { ConnectTimeoutMs = 3000, DefaultTimeoutMs = 3000, DefaultPort = 102 };

    NetS7EthernetClientDriver();
    ~NetS7EthernetClientDriver() override;

    bool open() override;
    void close() override;
    bool isOpen() override { return m_connected && linkConnected(); }
    int read(void *, int) override { return 0; }
    int write(const void *, int) override { return 0; }
    int writeAndRead(const void *, int, void *, int *, int) override { return 0; }
    void flush(int) override {}
    void setTimeout(int, int) override {}
    int multiScreenWrite(const void *, int, int) override { return 0; }
    int selectRead(void *, int) override { return 0; }

    // Send and receive time-out of each request; true when both were taken.
    virtual bool setTimeouts(int milliseconds);
    void setConnectParams(quint16 port, const QString &ip, int connectTimeout, int timeout);

    quint16 deviceKind() const { return m_deviceKind; }
    void setDeviceKind(quint16 kind) { m_deviceKind = kind; }
    quint16 port() const { return m_port; }
    const char *ip() const { return m_ip; }

    // Runs the client over another byte stream (tests and fuzzing).
    void useTransport(std::unique_ptr<S7Transport> transport) { setTransport(std::move(transport)); }

private:
    char m_ip[32] = {};
    quint16 m_port = DefaultPort;
    int m_connectTimeout = ConnectTimeoutMs;
    int m_timeout = 0;
    quint16 m_deviceKind = 0;
    bool m_connected = false;
};

#endif

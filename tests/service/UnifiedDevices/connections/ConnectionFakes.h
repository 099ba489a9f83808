/*
 * Lets connection code run without hardware or a protocol plug-in. The factories hold the settings
 * and pass them to the devices they create: type and protocol numbers for a protocol device,
 * serial or not for a transport. The transport refuses to open and reports itself closed, so a
 * connection built on it has no exchange to wait for. The slave host stores its calls in two
 * public lists that a test can compare.
 */
#ifndef CONNECTIONFAKES_H
#define CONNECTIONFAKES_H

#include "CommunicationDevice.h"
#include "CommunicationDeviceFactory.h"
#include "ModbusSlaveHost.h"
#include "PhysicalDevice.h"
#include "PhysicalDeviceFactory.h"

#include <QByteArray>
#include <QDataStream>
#include <QVector>

#include <atomic>

// Small stand-ins for the protocol plug-in, the transports and the panel's
// slave servers: they declare the properties the real ones declare, count the
// live objects, and never touch a line.

class CountedProtocolDevice : public UDRuntime::CommunicationDevice
{
public:
    // Atomic, so devices created and destroyed on different threads are still counted correctly. A
    // return to the value before a test shows that none was leaked.
    static std::atomic<int> live;

    CountedProtocolDevice(int id, int deviceType, int protocolId, bool wantsLink);
    ~CountedProtocolDevice() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int deviceType() const override { return m_deviceType; }
    int protocolId() const override { return m_protocolId; }
    bool setPhysicalDevice(UDRuntime::PhysicalDevice *device) override;

private:
    int m_deviceType;
    int m_protocolId;
    // The answer setPhysicalDevice gives when a transport is offered; the factory defaults it to
    // true.
    bool m_wantsLink;
};

class CountedDeviceFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    CountedDeviceFactory(const QByteArray &driver, int deviceType, int protocolId, bool wantsLink = true);
    UDRuntime::CommunicationDevice *create(int connectionId) override;

private:
    int m_deviceType;
    int m_protocolId;
    bool m_wantsLink;
};

class CountedPhysicalDevice : public UDRuntime::PhysicalDevice
{
public:
    static std::atomic<int> live;

    explicit CountedPhysicalDevice(bool serial);
    ~CountedPhysicalDevice() override;

    // Refusing to open goes together with isOpen() staying false and with transfers of 0 bytes
    // below, so no caller sees a half-working port.
    bool open() override { return false; }
    void close() override {}
    bool isOpen() override { return false; }
    int read(void *, int) override { return 0; }
    int write(const void *, int) override { return 0; }
    void flush(int) override {}
    void setTimeout(int, int) override {}
    int multiScreenWrite(const void *, int, int) override { return 0; }
    int selectRead(void *, int) override { return 0; }
};

class CountedPhysicalFactory : public UDRuntime::PhysicalDeviceFactory
{
public:
    explicit CountedPhysicalFactory(const QByteArray &port);
    UDRuntime::PhysicalDevice *create() override;
    QByteArray type() override;

private:
    // Fixed by the port name: "COM1" makes a serial factory, "Ethernet" does not. It selects both
    // the device's property set and the reported type.
    bool m_serial;
};

// Records what the connection reader hands to the panel's slave servers and
// consumes the property pairs as the real server does.
class RecordingSlaveHost : public ModbusSlaveHost
{
public:
    struct Setup
    {
        QByteArray driver;
        QByteArray port;
        // The count the caller announced, not the number of pairs found in the stream.
        int propertyCount = 0;
        bool autoStart = false;
    };

    void setAutoStart(bool autoStart) override { m_autoStart = autoStart; }
    int modbusSetup(const QByteArray &driverName, const QByteArray &portName, int propertyCount,
                    QDataStream &stream, int *portIndex) override;
    // One fixed number, whatever driver and port are asked for.
    int stationOfSlave(const QByteArray &, const QByteArray &) override { return 9; }
    int reconfigureSerialSlave(int port, const UD::OldConnectCfg &parameters) override;

    QVector<Setup> setups;
    QVector<int> reconfiguredPorts;

private:
    // Last value passed to setAutoStart. modbusSetup copies it into the Setup it records, so it
    // has to be set before the setup it belongs to.
    bool m_autoStart = false;
};

#endif

/*
 * Builds protocol and transport devices that carry properties but exchange no data. The factories
 * create a device for a connection id or a port, each device counts itself in and out of its
 * class's live counter, and the slave host notes what it is asked to set up. Since makeCmd and
 * handleCmd refuse, a result seen by a test comes from the connection code and not from a line.
 */
#include "ConnectionFakes.h"

#include "DeviceProperty.h"
#include "FakeTransportProperties.h"
#include "OldConnectCfg.h"

std::atomic<int> CountedProtocolDevice::live{0};
std::atomic<int> CountedPhysicalDevice::live{0};

CountedProtocolDevice::CountedProtocolDevice(int id, int deviceType, int protocolId, bool wantsLink)
    : UDRuntime::CommunicationDevice(id), m_deviceType(deviceType), m_protocolId(protocolId), m_wantsLink(wantsLink)
{
    ++live;
    // Start values that a connection record can override: a record with stationNum 1 replaces this
    // 0.
    addProperty("stationNum", 0);
    addProperty("interval", 5);
    addProperty("readCount", 140);
    addProperty("writeCount", 140);
    addProperty("timeout", 100);
    addProperty("commDelay", 0);
    addProperty("responseDelay", 0);
    addProperty("resendCounts", 3);
    addProperty("IP_Address", QStringLiteral("127.0.0.1"));
    addProperty("Port", 0);
    addProperty("MultiscreenFlag", 0);
    addProperty("Remote_IP", QStringLiteral("127.0.0.1"));
    addProperty("Remote_Port", 0);
}

CountedProtocolDevice::~CountedProtocolDevice()
{
    --live;
}

bool CountedProtocolDevice::tagPhysicalInfo(const UDRuntime::TagNode *, CmdOPType, AddrTypeInfo &info) const
{
    // The same area whatever tag is passed, so a test can check that these figures reach the
    // caller unchanged.
    info.hmiStart = 100;
    info.protocolStart = 0;
    info.elementCount = 50;
    info.unitSize = 2;
    return true;
}

bool CountedProtocolDevice::makeCmd(const UDRuntime::CmdMakeInfo &, QVector<UDRuntime::CMDContainer *> &, bool)
{
    return false;
}

bool CountedProtocolDevice::handleCmd(UDRuntime::CMDContainer &)
{
    return false;
}

bool CountedProtocolDevice::setPhysicalDevice(UDRuntime::PhysicalDevice *device)
{
    // The pointer is kept even when the answer is false; m_wantsLink decides the return value
    // alone.
    m_physicalDevice = device;
    return m_wantsLink;
}

CountedDeviceFactory::CountedDeviceFactory(const QByteArray &driver, int deviceType, int protocolId, bool wantsLink)
    : m_deviceType(deviceType), m_protocolId(protocolId), m_wantsLink(wantsLink)
{
    setShortName(driver);
    setFullKey("CommunicationDeviceFactory." + driver);
}

UDRuntime::CommunicationDevice *CountedDeviceFactory::create(int connectionId)
{
    return new CountedProtocolDevice(connectionId, m_deviceType, m_protocolId, m_wantsLink);
}

CountedPhysicalDevice::CountedPhysicalDevice(bool serial)
{
    ++live;
    if (serial)
        FakeTransportProperties::addSerial(*this);
    else
        FakeTransportProperties::addEthernet(*this);
    FakeTransportProperties::addLink(*this);
}

CountedPhysicalDevice::~CountedPhysicalDevice()
{
    --live;
}

CountedPhysicalFactory::CountedPhysicalFactory(const QByteArray &port)
    : m_serial(port.startsWith("COM"))
{
    setShortName(port);
    setFullKey("PhysicalDeviceFactory.Velantra." + port);
}

UDRuntime::PhysicalDevice *CountedPhysicalFactory::create()
{
    auto *device = new CountedPhysicalDevice(m_serial);
    // Carries the port name over, so a device made by the COM1 factory is itself called COM1.
    device->setShortName(shortName());
    return device;
}

QByteArray CountedPhysicalFactory::type()
{
    return m_serial ? QByteArray(TypeSerial) : QByteArray(TypeEthernet);
}

// Reads the property pairs to move the stream past them; left unread, they would be taken for
// whatever the caller reads next. The index written to portIndex counts from zero: "COM3" gives 2,
// and a name that does not start with COM gives -1.
int RecordingSlaveHost::modbusSetup(const QByteArray &driverName, const QByteArray &portName, int propertyCount,
                                    QDataStream &stream, int *portIndex)
{
    DevicePropertyList properties;
    readDeviceProperties(stream, propertyCount, properties);
    setups.append({ driverName, portName, propertyCount, m_autoStart });
    *portIndex = portName.startsWith("COM") ? portName.mid(3).toInt() - 1 : -1;
    return 1;
}

int RecordingSlaveHost::reconfigureSerialSlave(int port, const UD::OldConnectCfg &)
{
    reconfiguredPorts.append(port);
    return 1;
}

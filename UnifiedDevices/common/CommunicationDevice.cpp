/*
 * Gives protocols neutral defaults for their optional hooks and connects a device to the current
 * manager through its id. Error reports and the running check look the manager up on each call, so
 * they also work when there is none.
 */
#include "CommunicationDevice.h"

#include "RuntimeUnifiedDevices.h"

namespace UDRuntime {

CommunicationDevice::CommunicationDevice(int id)
    : m_deviceId(id)
{
}

CommunicationDevice::~CommunicationDevice() = default;

void CommunicationDevice::initTag(TagNode *)
{
}

void CommunicationDevice::changeStationNum(AbstractCmd *, unsigned char)
{
}

int CommunicationDevice::deviceType() const
{
    return 0;
}

void CommunicationDevice::cmdPrepared(CMDContainer &, bool)
{
}

bool CommunicationDevice::setPhysicalDevice(PhysicalDevice *device)
{
    m_physicalDevice = device;
    return true;
}

int CommunicationDevice::protocolId() const
{
    return -1;
}

int CommunicationDevice::getProtocolType() const
{
    return 0;
}

int CommunicationDevice::tagPhysicalDataType(const TagNode *tag, CmdOPType op) const
{
    AddrTypeInfo info;
    // The null test comes first, so tagPhysicalInfo is not asked about a missing tag. Sizes
    // outside 0 to 255 also give 255: 256 or -1 is reported like a missing row.
    if (!tag || !tagPhysicalInfo(tag, op, info) || info.unitSize < 0 || info.unitSize > 255)
        return 255;
    return info.unitSize;
}

void CommunicationDevice::updateError(const Error &error, CMDContainer *container)
{
    if (UnifiedDevices *manager = UnifiedDevices::current())
        manager->updateDeviceError(m_deviceId, error, container);
}

bool CommunicationDevice::isRuning() const
{
    UnifiedDevices *manager = UnifiedDevices::current();
    // Without a manager the device counts as stopped.
    return manager && manager->isDeviceRunning(m_deviceId);
}

} // namespace UDRuntime

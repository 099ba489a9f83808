#ifndef UDRUNTIME_COMMUNICATIONDEVICE_H
#define UDRUNTIME_COMMUNICATIONDEVICE_H

#include "AddrTypeInfo.h"
#include "CmdMakeInfo.h"
#include "CmdOPType.h"
#include "Error.h"
#include "UDDevice.h"

#include <QVector>

#include <atomic>

namespace UDRuntime {

class AbstractCmd;
class CMDContainer;
class PhysicalDevice;
class TagNode;

// Base of every controller protocol: plans tag blocks (makeCmd) and runs
// them (handleCmd) over its transport, on its connection's polling thread.
class CommunicationDevice : public UDDevice
{
public:
    explicit CommunicationDevice(int id);
    ~CommunicationDevice() override;

    virtual void initTag(TagNode *tag);
    virtual bool tagPhysicalInfo(const TagNode *tag, CmdOPType op, AddrTypeInfo &info) const = 0;
    virtual void changeStationNum(AbstractCmd *cmd, unsigned char station);
    virtual bool makeCmd(const CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag) = 0;
    virtual bool handleCmd(CMDContainer &container) = 0;
    virtual int deviceType() const;   // 1 serial, 2 TCP, 3 UDP
    virtual void cmdPrepared(CMDContainer &container, bool on);
    // Uses the link without taking it: whoever made a link deletes it. A
    // protocol with a link of its own refuses this (returns false).
    virtual bool setPhysicalDevice(PhysicalDevice *device);
    virtual int protocolId() const;   // legacy connection type number, -1 for none
    virtual int getProtocolType() const;

    PhysicalDevice *physicalDevice() const { return m_physicalDevice; }
    qint16 stationNum() const { return m_stationNum.load(std::memory_order_relaxed); }
    int deviceId() const { return m_deviceId; }

    // unitSize of the tag's area (0..255), 255 when the protocol has no row for it.
    int tagPhysicalDataType(const TagNode *tag, CmdOPType op) const;
    // Hands an exchange result to the connection's error handling.
    void updateError(const Error &error, CMDContainer *container);
    // Whether the connection's polling thread still runs.
    bool isRuning() const;

protected:
    PhysicalDevice *m_physicalDevice = nullptr;
    // Set on the polling thread (the station can change at run time) and read
    // wherever blocks are planned (any caller's thread); every frame is stamped
    // with it again on the polling thread before it is sent.
    std::atomic<qint16> m_stationNum{ 0 };
    qint32 m_deviceId = 0;
};

} // namespace UDRuntime

#endif

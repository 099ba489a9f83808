#ifndef OPCUAACCESS_H
#define OPCUAACCESS_H

#include "CommunicationDevice.h"

#include <memory>

class OPCUAClientDriver;

// The device of a connection of driver "OPC UA Client": tags are named by
// OPC UA node ids ("[2][5]ns=3;s=Recipe.Values#0": element indexes, the node
// id, and after '#' an area number), read and written one by one through the
// device's own transport, or, in monitor mode, pushed by the server.
class OPCUAAccess : public UDRuntime::CommunicationDevice
{
public:
    explicit OPCUAAccess(int connectionId);
    ~OPCUAAccess() override;

    void initTag(UDRuntime::TagNode *tag) override;
    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int deviceType() const override;
    void cmdPrepared(UDRuntime::CMDContainer &container, bool on) override;
    // The device brings its own transport: one handed in is refused.
    bool setPhysicalDevice(UDRuntime::PhysicalDevice *device) override;

    OPCUAClientDriver *driver() const { return m_driver.get(); }
    bool monitorMode() const;
    int monitorTime() const;

private:
    void report(UDRuntime::TagNode *tag, CmdOPType op, int result, const void *data, int length);

    std::unique_ptr<OPCUAClientDriver> m_driver;
    std::vector<char> m_work;
};

#endif

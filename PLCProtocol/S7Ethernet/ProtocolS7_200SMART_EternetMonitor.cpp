/*
 * Passes device kind 29 to the base driver and sorts tags by area: 32 to 35 get 65536 one-byte
 * units, 36 and 37 get 256 two-byte units, and a null tag or another area is refused.
 */
#include "ProtocolS7_200SMART_EternetMonitor.h"

#include "TagNode.h"

ProtocolS7_200SMART_EternetMonitor::ProtocolS7_200SMART_EternetMonitor(int id)
    : ProtocolS7EthernetMonitorBase(id, 29)
{
}

bool ProtocolS7_200SMART_EternetMonitor::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType,
                                                          AddrTypeInfo &info) const
{
    if (tag == nullptr)
        return false;
    if (tag->area >= 32 && tag->area <= 35) {
        info = { 0, 0, 65536, 1 };
        return true;
    }
    // Timers and counters have a row, but nothing of them goes over this link.
    if (tag->area == 36 || tag->area == 37) {
        info = { 0, 0, 256, 2 };
        return true;
    }
    return false;
}

int ProtocolS7_200SMART_EternetMonitor::protocolId() const
{
    return 29;
}

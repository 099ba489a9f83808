/*
 * Looks tags up in the same area table as the G1M, so a change to that table affects both devices.
 */
#include "ProtocolMonitorG2M.h"

#include "MonitorAreas.h"

ProtocolMonitorG2M::ProtocolMonitorG2M(int id)
    : ProtocolMonitorBase(id)
{
}

bool ProtocolMonitorG2M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    int count = 0;
    const MonitorFrames::AreaRow *rows = MonitorAreas::g1m(&count);
    return MonitorFrames::areaInfo(rows, count, tag, op, info);
}

int ProtocolMonitorG2M::protocolId() const
{
    return 3;
}

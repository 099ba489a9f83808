/*
 * Supplies the G3M's own area table and protocol number; framing, reception and answer checks all
 * come from the shared base class.
 */
#include "ProtocolMonitorG3M.h"

#include "MonitorAreas.h"

ProtocolMonitorG3M::ProtocolMonitorG3M(int id)
    : ProtocolMonitorBase(id)
{
}

bool ProtocolMonitorG3M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    int count = 0;
    const MonitorFrames::AreaRow *rows = MonitorAreas::g3m(&count);
    return MonitorFrames::areaInfo(rows, count, tag, op, info);
}

int ProtocolMonitorG3M::protocolId() const
{
    return 5;
}

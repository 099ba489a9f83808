/*
 * Supplies the G1M area table and protocol number to the shared monitor protocol; the table's own
 * row count bounds each lookup.
 */
#include "ProtocolMonitorG1M.h"

#include "MonitorAreas.h"

ProtocolMonitorG1M::ProtocolMonitorG1M(int id)
    : ProtocolMonitorBase(id)
{
}

bool ProtocolMonitorG1M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    int count = 0;
    const MonitorFrames::AreaRow *rows = MonitorAreas::g1m(&count);
    return MonitorFrames::areaInfo(rows, count, tag, op, info);
}

int ProtocolMonitorG1M::protocolId() const
{
    return 2;
}

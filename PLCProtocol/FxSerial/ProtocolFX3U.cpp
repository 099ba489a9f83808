/*
 * Joins the shared Mitsubishi monitor base to the FX3U address table; only the table and the
 * protocol id are supplied here.
 */
#include "ProtocolFX3U.h"

#include "FxAreas.h"

ProtocolFX3U::ProtocolFX3U(int id)
    : ProtocolMitsubishiMonitorBase(id)
{
}

bool ProtocolFX3U::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    int count = 0;
    const MonitorFrames::AreaRow *rows = FxAreas::fx3u(&count);
    return MonitorFrames::areaInfo(rows, count, tag, op, info);
}

int ProtocolFX3U::protocolId() const
{
    return 42;
}

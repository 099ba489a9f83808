/*
 * Joins the shared Mitsubishi monitor base to the FX2N address table; only the table and the
 * protocol id are supplied here.
 */
#include "ProtocolFX2N.h"

#include "FxAreas.h"

ProtocolFX2N::ProtocolFX2N(int id)
    : ProtocolMitsubishiMonitorBase(id)
{
}

bool ProtocolFX2N::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    int count = 0;
    const MonitorFrames::AreaRow *rows = FxAreas::fx2n(&count);
    return MonitorFrames::areaInfo(rows, count, tag, op, info);
}

int ProtocolFX2N::protocolId() const
{
    return 41;
}

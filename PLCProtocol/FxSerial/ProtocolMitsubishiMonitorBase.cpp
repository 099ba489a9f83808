/*
 * Out-of-line constructor and destructor; the id goes straight to the base.
 */
#include "ProtocolMitsubishiMonitorBase.h"

ProtocolMitsubishiMonitorBase::ProtocolMitsubishiMonitorBase(int id)
    : ProtocolMonitorBase(id)
{
}

ProtocolMitsubishiMonitorBase::~ProtocolMitsubishiMonitorBase() = default;

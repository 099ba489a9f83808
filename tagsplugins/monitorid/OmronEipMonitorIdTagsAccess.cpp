/*
 * Builds the base tags device, then gives it a monitor-id engine through replaceEngine.
 */
#include "OmronEipMonitorIdTagsAccess.h"

#include "OmronTagMonitorEip.h"

OmronEipMonitorIdTagsAccess::OmronEipMonitorIdTagsAccess(int id)
    : EipCommonTagsAccess(id)
{
    replaceEngine(std::make_unique<OmronTagMonitorEip>());
}

OmronEipMonitorIdTagsAccess::~OmronEipMonitorIdTagsAccess() = default;

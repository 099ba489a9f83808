/*
 * Reports a fixed command type and stores an updating flag.
 */
#include "ZLinkCmd.h"

ZLinkCmd::~ZLinkCmd() = default;

int ZLinkCmd::cmdType() const
{
    return LinkCmdType;
}

void ZLinkCmd::setUpdating(bool on)
{
    updating = on;
}

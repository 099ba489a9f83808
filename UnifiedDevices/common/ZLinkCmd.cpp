/*
 * Gives link request frames their type number, their updating flag and a full reset.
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

void ZLinkCmd::clear()
{
    AbstractCmd::clear();
    sequence = -1;
    updating = false;
    longHeader = false;
    flags = 0;
}

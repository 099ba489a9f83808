#ifndef MODBUSNEWRTUZLINKPDU_H
#define MODBUSNEWRTUZLINKPDU_H

#include "ModbusRtuZLinkPDU.h"

// The serial link list with the long header (two-byte counts, mode 2) the
// G5M controllers take.
class ModbusNewRtuZLinkPDU : public ModbusRtuZLinkPDU
{
public:
    explicit ModbusNewRtuZLinkPDU(const ZLinkImp *owner) : ModbusRtuZLinkPDU(owner, 2) {}
};

#endif

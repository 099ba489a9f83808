#ifndef MODBUSRTUZLINKPDU_H
#define MODBUSRTUZLINKPDU_H

#include "ZLinkPDU.h"

// A link list on a serial line: each request is the station number, the
// list PDU and the Modbus CRC (low byte first). Header mode 0 (one-byte
// counts) unless a subclass asks for the long header.
class ModbusRtuZLinkPDU : public ZLinkPDU
{
public:
    explicit ModbusRtuZLinkPDU(const ZLinkImp *owner, int headerMode = 0);

    UDRuntime::CMDContainer *makeContainer(UDRuntime::BlockFrameDevice &device) override;

    enum : int { Envelope = 3 };
};

#endif

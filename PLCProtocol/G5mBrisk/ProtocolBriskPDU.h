#ifndef PROTOCOLBRISKPDU_H
#define PROTOCOLBRISKPDU_H

#include "ZLinkPDU.h"

// A Brisk multi-item read (header mode 4): station, 0x41, the item count,
// one 8-byte item (bit address, bit count) per listed tag, CRC. Its one
// frame is sent every cycle and its answer carries every item's data.
class ProtocolBriskPDU : public ZLinkPDU
{
public:
    enum : quint8 { ListMark = 1 };

    explicit ProtocolBriskPDU(const ZLinkImp *owner) : ZLinkPDU(4, owner) {}

    UDRuntime::CMDContainer *makeContainer(UDRuntime::BlockFrameDevice &device) override;
};

#endif

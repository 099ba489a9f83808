#ifndef MODBUSTCPZLINKPDU_H
#define MODBUSTCPZLINKPDU_H

#include "ZLinkPDU.h"

// A link list over TCP (header mode 1): each request is the 7-byte MBAP
// header (transaction, protocol 0, length, unit = station) and the list PDU.
class ModbusTcpZLinkPDU : public ZLinkPDU
{
public:
    ModbusTcpZLinkPDU(const ZLinkImp *owner, qint16 transaction);

    UDRuntime::CMDContainer *makeContainer(UDRuntime::BlockFrameDevice &device) override;

    enum : int { Envelope = 7 };

private:
    qint16 m_transaction = 0;
};

#endif

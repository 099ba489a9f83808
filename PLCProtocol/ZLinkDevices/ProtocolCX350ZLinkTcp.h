#ifndef PROTOCOLCX350ZLINKTCP_H
#define PROTOCOLCX350ZLINKTCP_H

#include "ProtocolCX405ZLinkTcp.h"

// The CX350 controllers: the CX405's frames under their own number.
class ProtocolCX350ZLinkTcp : public ProtocolCX405ZLinkTcp
{
public:
    explicit ProtocolCX350ZLinkTcp(int id) : ProtocolCX405ZLinkTcp(id) {}

    int protocolId() const override;
};

#endif

/*
 * Ties the name "Xinje XD series Tcp" to ProtocolXinjeXdTcp, using Modbus TCP, through
 * ProtocolFactory.
 */
#ifndef XINJEXDTCP_H
#define XINJEXDTCP_H

#include "ProtocolFactory.h"
#include "ProtocolXinjeXdTcp.h"

// Driver "Xinje XD series Tcp".
class XinjeXdTcp : public ProtocolFactory<ProtocolXinjeXdTcp>
{
public:
    XinjeXdTcp() : ProtocolFactory<ProtocolXinjeXdTcp>(QByteArrayLiteral("Xinje XD series Tcp")) {}
};

#endif

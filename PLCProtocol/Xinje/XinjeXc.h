/*
 * Ties the name "Xinje XC series" to ProtocolXinjeXc, using Modbus RTU, through ProtocolFactory.
 */
#ifndef XINJEXC_H
#define XINJEXC_H

#include "ProtocolFactory.h"
#include "ProtocolXinjeXc.h"

// Driver "Xinje XC series".
class XinjeXc : public ProtocolFactory<ProtocolXinjeXc>
{
public:
    XinjeXc() : ProtocolFactory<ProtocolXinjeXc>(QByteArrayLiteral("Xinje XC series")) {}
};

#endif

/*
 * Ties the name "Xinje XD series" to ProtocolXinjeXd, using Modbus RTU, through ProtocolFactory.
 */
#ifndef XINJEXD_H
#define XINJEXD_H

#include "ProtocolFactory.h"
#include "ProtocolXinjeXd.h"

// Driver "Xinje XD series".
class XinjeXd : public ProtocolFactory<ProtocolXinjeXd>
{
public:
    XinjeXd() : ProtocolFactory<ProtocolXinjeXd>(QByteArrayLiteral("Xinje XD series")) {}
};

#endif

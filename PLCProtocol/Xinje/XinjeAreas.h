#ifndef XINJEAREAS_H
#define XINJEAREAS_H

#include "AddrTypeInfo.h"

namespace UDRuntime {
class TagNode;
}

// The area tables of the Xinje XC and XD controllers. Their areas map onto
// Modbus the standard way: bit areas to coils, word areas to holding
// registers, at protocolStart + (address - hmiStart).
class XinjeAreas
{
public:
    XinjeAreas() = delete;

    static bool xcAreaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info);
    static bool xdAreaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info);
};

#endif

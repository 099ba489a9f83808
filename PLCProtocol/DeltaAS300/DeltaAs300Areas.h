#ifndef DELTAAS300AREAS_H
#define DELTAAS300AREAS_H

#include "AddrTypeInfo.h"

#include <QtGlobal>

namespace UDRuntime {
class AbstractCmd;
class CommunicationDevice;
class TagNode;
}

// What the Delta AS300 devices share over RTU, ASCII and TCP: the
// controller's area table and its mapping onto Modbus objects. Areas 32
// (inputs) and 40 (input registers) are read-only.
class DeltaAs300Areas
{
public:
    DeltaAs300Areas() = delete;

    static bool areaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info);
    static bool modbusAddress(const UDRuntime::CommunicationDevice &device, const UDRuntime::AbstractCmd *cmd,
                              quint8 &area, quint16 &start, int &limit);
};

#endif

#ifndef BX300RULE_H
#define BX300RULE_H

#include "AddrTypeInfo.h"
#include "CmdOPType.h"

#include <QtGlobal>

namespace UDRuntime {
class AbstractCmd;
class BlockFrameDevice;
class CMDContainer;
}
struct ModbusPdu;

// The Bx300 controllers' address rule, shared by their serial, TCP and
// link drivers: byte-addressed bit areas and bit-counted word areas, whose
// Modbus start and quantity depend on the project's version (0.9.0.2 and
// later scale every area to bits; older projects only the byte areas),
// and the controller's own function codes for areas 33, 35 and 37.
class Bx300Rule
{
public:
    Bx300Rule() = delete;

    static bool areaRow(int area, AddrTypeInfo &info);
    // Whether the running project takes the newer rule.
    static bool newRule();
    // Whether op reads in `area` under the rule.
    static bool isRead(CmdOPType op, int area, bool newer);
    // The request of a frame: function, kind, start and quantity. False for
    // an area without the function, a read-only area written, or a request
    // that would pass the 16-bit address space.
    static bool request(const UDRuntime::AbstractCmd &cmd, bool newer, ModbusPdu &pdu);
    // The kind of the standard code a request's own code stands for.
    static int kindOfRequest(quint8 function);
    // The most elements a frame may hold (readCount/writeCount units):
    // reads 2000 bits or 125 registers, writes 1968 bits or 123 registers.
    static int planCap(CmdOPType op);
    // An index-addressed tag past its area: the container is not sent, its
    // frame holding that tag (else the first) fails with {2, 0x10003}.
    // True when the container may go.
    static bool indexInRange(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c);
    // The TCP drivers' move of area 37 from byte 8192 on into word area 34.
    static void moveHighBytes(UDRuntime::AbstractCmd &cmd);
};

#endif

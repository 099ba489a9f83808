#ifndef DELTADVPAREAS_H
#define DELTADVPAREAS_H

#include "AddrTypeInfo.h"
#include "CmdOPType.h"

#include <QtGlobal>

namespace UDRuntime {
class AbstractCmd;
class CommunicationDevice;
class TagNode;
}

// What the Delta DVP devices share over RTU and ASCII: the controller's area
// table, its mapping onto Modbus objects and the frames of its 32-bit
// counters (area 42), whose Modbus address is 0x0E00 + the counter number
// and whose data moves as four bytes per counter, most significant first.
class DeltaDvpAreas
{
public:
    enum : int {
        CounterArea = 42,
        CounterBase = 0x0E00,
        CounterBytes = 4,
        // A counter answer carries 4c data bytes behind one byte count.
        MaxCounters = 255 / CounterBytes
    };

    DeltaDvpAreas() = delete;

    // The row of the DVP table for a tag, whose area is first moved to the
    // other half of a split controller area when its address lies there
    // (41 / 43 at 4096, 35 / 36 at 1536); the moved area stays in the tag.
    static bool areaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info);
    // The standard mapping, with the inputs (33) kept read-only and the
    // counters (42) as byte-reversed holding registers (Modbus area 37).
    static bool modbusAddress(const UDRuntime::CommunicationDevice &device, const UDRuntime::AbstractCmd *cmd,
                              quint8 &area, quint16 &start, int &limit);

    static bool isCounterFrame(const UDRuntime::AbstractCmd *cmd);
    // Station and PDU of a counter frame into out (room for 7 + 4 x
    // MaxCounters bytes); *answerPduLength receives the PDU length of the
    // expected answer. A read asks for quantity c, or 2c when registerPairs
    // is set (the ASCII form); a write carries 4c bytes and is refused when
    // the data hold fewer. Returns the length written, -1 when refused.
    static int counterRequest(const UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen,
                              quint8 station, bool registerPairs, unsigned char *out, int *answerPduLength);
    // Counter data as received (each counter most significant byte first)
    // to host order in dest.
    static void placeCounters(const unsigned char *wire, int len, unsigned char *dest);
};

#endif

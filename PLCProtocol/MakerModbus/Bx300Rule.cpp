/*
 * Translates an area number, element offset and count into a Modbus function, bit or register
 * start and quantity. The table kBxRows holds sizes and function codes per area, and request
 * combines them with a scale that depends on the project version. The drivers call indexInRange
 * before a container is handled, request while packing and kindOfRequest while checking the
 * answer. moveHighBytes has to run before request, since it changes the area and start that
 * request reads. The class keeps no state of its own.
 */
#include "Bx300Rule.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "Error.h"
#include "HMIMetaInfo.h"
#include "ModbusPdu.h"
#include "ShortVersionInfo.h"
#include "TagNode.h"

#include <algorithm>

namespace {

// The function byte goes on the wire, while the kind selects the PDU layout. That lets the
// controller's own code 0x31 be handled as a bit read, like code 1.
struct Bx300Code
{
    quint8 function;
    int kind;
};

// Marks an operation the area does not have; request refuses it by its kind.
constexpr Bx300Code kBxNone = { 0, ModbusPdu::KindNone };

// Per area 32..42: elements, unit (1 a byte of bits), read, write several, write one bit.
struct Bx300Row
{
    int elements;
    int unit;
    Bx300Code read;
    Bx300Code several;
    Bx300Code one;
};

// Row order is the area number minus 32, so a row inserted in the middle would shift the areas
// after it.
const Bx300Row kBxRows[] = {
    { 8192, 1, { 1, ModbusPdu::KindReadBits }, { 15, ModbusPdu::KindWriteMultipleCoils },
      { 5, ModbusPdu::KindWriteSingleCoil } },
    { 8000, 0, { 0x31, ModbusPdu::KindReadBits }, { 0x3F, ModbusPdu::KindWriteMultipleCoils }, kBxNone },
    { 65536, 2, { 3, ModbusPdu::KindReadRegisters }, { 16, ModbusPdu::KindWriteMultipleRegisters }, kBxNone },
    { 8000, 2, { 0x33, ModbusPdu::KindReadRegisters }, { 0x40, ModbusPdu::KindWriteMultipleRegisters }, kBxNone },
    { 8192, 1, { 2, ModbusPdu::KindReadBits }, kBxNone, kBxNone },
    { 131072, 1, { 0x21, ModbusPdu::KindReadBits }, { 0x2F, ModbusPdu::KindWriteMultipleCoils },
      { 0x25, ModbusPdu::KindWriteSingleCoil } },
    { 65536, 4, { 3, ModbusPdu::KindReadRegisters }, { 16, ModbusPdu::KindWriteMultipleRegisters }, kBxNone },
    { 8192, 2, { 2, ModbusPdu::KindReadBits }, kBxNone, kBxNone },
    { 8192, 4, { 2, ModbusPdu::KindReadBits }, kBxNone, kBxNone },
    { 8192, 2, { 1, ModbusPdu::KindReadBits }, { 15, ModbusPdu::KindWriteMultipleCoils }, kBxNone },
    { 8192, 4, { 1, ModbusPdu::KindReadBits }, { 15, ModbusPdu::KindWriteMultipleCoils }, kBxNone },
};

const Bx300Row *bxRow(int area)
{
    // The upper bound follows the table length: eleven rows cover 32 to 42.
    if (area < 32 || area >= 32 + int(sizeof kBxRows / sizeof kBxRows[0]))
        return nullptr;
    return &kBxRows[area - 32];
}

// Bits (or registers, for the word areas) one element stands for.
int newScale(int area)
{
    // Areas 38, 39 and 41 show the difference: a four-byte element of 38 is 2 registers, while a
    // two-byte element of 39 or 41 is 16 bits.
    switch (area) {
    case 39:
    case 41:
        return 16;
    case 38:
        return 2;
    case 40:
    case 42:
        return 32;
    case 32:
    case 36:
    case 37:
        return 8;
    default:
        return 1;
    }
}

} // namespace

bool Bx300Rule::areaRow(int area, AddrTypeInfo &info)
{
    const Bx300Row *row = bxRow(area);
    if (!row)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = row->elements;
    info.unitSize = row->unit;
    return true;
}

bool Bx300Rule::newRule()
{
    return HMIMetaInfo::projectVersion() >= VERSION_0_9_0_2;
}

bool Bx300Rule::isRead(CmdOPType op, int area, bool newer)
{
    // The register areas have no function for writing one bit, so a bit write there is packed as a
    // read of the register. Area 38 joins them under the newer rule.
    const bool wordArea = area == 34 || area == 35 || (newer && area == 38);
    if (op == CmdOP_Read || op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead)
        return true;
    return wordArea && op == CmdOP_WriteBit;
}

bool Bx300Rule::request(const UDRuntime::AbstractCmd &cmd, bool newer, ModbusPdu &pdu)
{
    const int area = int(cmd.area);
    const Bx300Row *row = bxRow(area);
    if (!row)
        return false;
    const qint64 s = cmd.start;
    const qint64 c = cmd.count;
    const bool read = isRead(cmd.operationType(), area, newer);
    const bool byteArea = row->unit == 1;
    qint64 start = s;
    qint64 quantity = c;
    Bx300Code code = read ? row->read : row->several;
    if (read) {
        // Element 3 of area 41 starts at bit 48 under the newer rule, but goes out unscaled as 3
        // for older projects.
        const int scale = newer ? newScale(area) : (byteArea ? 8 : 1);
        start = s * scale;
        quantity = c * scale;
    } else if (area == 32 || area == 37) {
        // A bit number of 0 or more selects the single-bit function: byte 5, bit 3 is bit 43. A
        // negative one means whole bytes.
        if (cmd.bit >= 0) {
            start = 8 * s + cmd.bit;
            quantity = 1;
            code = row->one;
        } else {
            start = 8 * s;
            quantity = 8 * c;
        }
    } else if (newer) {
        // These are input areas, which have no write function in the table.
        if (area == 36 || area == 39 || area == 40)
            return false;
        const int scale = newScale(area);
        start = s * scale;
        quantity = c * scale;
    }
    // A start cut to 16 bits would reach other bits of the controller.
    if (code.kind == ModbusPdu::KindNone || quantity <= 0 || start + quantity > 65536)
        return false;
    // The sum was checked in 64 bits, so start fits in 16 here. In area 37, byte 8191 ends exactly
    // at 65536 and passes, while byte 8192 would start there and is refused.
    pdu.function = code.function;
    pdu.kind = code.kind;
    pdu.start = quint16(start);
    pdu.quantity = quint16(quantity);
    pdu.swapQuads = false;
    return true;
}

int Bx300Rule::kindOfRequest(quint8 function)
{
    // For codes 0x2x and 0x3x the low digit is the standard code: 0x2F gives 15 and 0x33 gives 3.
    // 0x40 does not follow that pattern and is mapped by hand; other codes pass unchanged.
    quint8 standard = function;
    if ((function & 0xF0) == 0x20 || (function & 0xF0) == 0x30)
        standard = quint8(function & 0x0F);
    else if (function == 0x40)
        standard = 16;
    return ModbusPdu::kindOfFunction(standard);
}

// 125 words are 250 bytes, or 2000 bits; 123 words are 246 bytes, or 1968 bits.
int Bx300Rule::planCap(CmdOPType op)
{
    // Every scaled area carries eight bits a byte: the caps are in words of
    // the engine's block (two bytes).
    return isReadOperation(op) ? 125 : 123;
}

bool Bx300Rule::indexInRange(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c)
{
    // The first tag's area sets the limit for the whole container. An empty container or an
    // unknown area passes, as there is no limit to test against.
    const UDRuntime::TagNode *first = c.tagsCount() > 0 ? c.tagAt(0) : nullptr;
    AddrTypeInfo row;
    if (!first || !areaRow(first->area, row))
        return true;
    for (int i = 0; i < c.tagsCount(); ++i) {
        const UDRuntime::TagNode *tag = c.tagAt(i);
        if (!tag || !tag->indexed || tag->indexOffset < row.elementCount)
            continue;
        UDRuntime::AbstractCmd *cmd = i < c.cmdCount() ? c.cmdAt(i) : (c.cmdCount() > 0 ? c.cmdAt(0) : nullptr);
        UDRuntime::Error error(2, UDRuntime::Error::NoAnswer);
        device.updateError(error, nullptr);
        if (cmd) {
            // The failure is delivered with a zeroed answer, its length held to the buffer size.
            unsigned char zeros[UDRuntime::BlockFrameDevice::AnswerBufferSize] = {};
            device.cmdResult(cmd, &error, zeros, std::min<int>(cmd->count, int(sizeof zeros)));
        }
        return false;
    }
    return true;
}

void Bx300Rule::moveHighBytes(UDRuntime::AbstractCmd &cmd)
{
    // A moved command has area 34, so a repeated call changes nothing.
    if (cmd.area != 37 || cmd.start < 8192)
        return;
    const bool odd = (cmd.start & 1u) != 0;
    cmd.start /= 2;
    cmd.area = 34;
    cmd.unitSize = 2;
    // The odd byte is the upper half of its word: byte 8193, bit 2 becomes word 4096, bit 10.
    if (odd && cmd.bit >= 0)
        cmd.bit = qint8(cmd.bit + 8);
    // The container repeats the command's address fields, so both have to describe the moved
    // block.
    if (UDRuntime::CMDContainer *c = cmd.cmdContainer()) {
        c->start = cmd.start;
        c->area = cmd.area;
        c->unitSize = cmd.unitSize;
        c->count = cmd.count;
        c->bit = cmd.bit;
    }
}

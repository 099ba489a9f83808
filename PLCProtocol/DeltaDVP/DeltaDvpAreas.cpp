/*
 * Maps Delta DVP area codes onto Modbus for the RTU and ASCII devices and frames the 32-bit
 * counters. areaInfo may rewrite the area of the tag it is given, so it has to run before tags are
 * compared by area; modbusAddress then works from the area in the command. Counter commands take
 * their own path: counterRequest writes station and PDU and leaves the check value to the caller,
 * and placeCounters converts the data that comes back.
 */
#include "DeltaDvpAreas.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "ModbusPdu.h"
#include "TagNode.h"

#include <climits>
#include <cstring>

namespace {

constexpr int kFirstArea = 32;

// Indexed by area code - 32: hmiStart, protocolStart, elementCount, unitSize.
const AddrTypeInfo kDvpAreas[] = {
    { 0, 0x0500, 256, 0 },     // 32
    { 0, 0x0400, 256, 0 },     // 33 inputs (read-only)
    { 0, 0x0000, 1024, 0 },    // 34
    { 0, 0x0800, 1536, 0 },    // 35 first half of one bit area
    { 1536, 0xB000, 2560, 0 }, // 36 second half
    { 0, 0x0600, 256, 0 },     // 37
    { 0, 0x0600, 256, 2 },     // 38
    { 0, 0x0E00, 256, 0 },     // 39
    { 0, 0x0E00, 200, 2 },     // 40
    { 0, 0x1000, 4096, 2 },    // 41 first half of one word area
    { 200, 0x0EC8, 56, 4 },    // 42 32-bit counters
    { 4096, 0x9000, 15904, 2 } // 43 second half
};

constexpr int kAreaCount = int(sizeof kDvpAreas / sizeof kDvpAreas[0]);

// The area a DVP address belongs to where one controller area is split in two.
int normalisedArea(int area, int address)
{
    switch (area) {
    case 41:
        // Address 4096 under area 41 becomes 43, and 4095 under 43 becomes 41, so a second call
        // with the same address changes nothing.
        return address >= 4096 ? 43 : area;
    case 43:
        return address < 4096 ? 41 : area;
    case 35:
        return address >= 1536 ? 36 : area;
    case 36:
        return address < 1536 ? 35 : area;
    default:
        return area;
    }
}

// Null when the command has no container or an empty one; counterRequest then sends the data
// without a swap.
const UDRuntime::TagNode *firstTag(const UDRuntime::AbstractCmd *cmd)
{
    const UDRuntime::CMDContainer *c = cmd->cmdContainer();
    return c != nullptr && c->tagsCount() > 0 ? c->tagAt(0) : nullptr;
}

} // namespace

bool DeltaDvpAreas::areaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info)
{
    if (tag == nullptr)
        return false;
    // The sum is made in 64 bits and clamped to int, so a large index offset cannot wrap round and
    // select the wrong half.
    const qint64 address = qint64(tag->address) + (tag->indexed ? tag->indexOffset : 0);
    const int area = normalisedArea(tag->area, int(qBound<qint64>(INT_MIN, address, INT_MAX)));
    if (area != tag->area)
        const_cast<UDRuntime::TagNode *>(tag)->area = area;
    if (area < kFirstArea || area >= kFirstArea + kAreaCount)
        return false;
    info = kDvpAreas[area - kFirstArea];
    return true;
}

bool DeltaDvpAreas::modbusAddress(const UDRuntime::CommunicationDevice &device, const UDRuntime::AbstractCmd *cmd,
                                  quint8 &area, quint16 &start, int &limit)
{
    if (!ModbusPdu::standardModbusAddress(device, cmd, area, start, limit))
        return false;
    // These overrides come after the standard mapping because that call fills area as well.
    if (cmd->area == 33)
        area = ModbusPdu::AreaDiscreteInputs;
    else if (cmd->area == CounterArea)
        area = ModbusPdu::AreaReversedRegisters;
    return true;
}

bool DeltaDvpAreas::isCounterFrame(const UDRuntime::AbstractCmd *cmd)
{
    return cmd != nullptr && cmd->area == CounterArea;
}

int DeltaDvpAreas::counterRequest(const UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen,
                                  quint8 station, bool registerPairs, unsigned char *out, int *answerPduLength)
{
    const int counters = cmd->count;
    // The byte count is one byte: 63 counters make 252 bytes, and 64 would need 256.
    if (counters < 1 || counters > MaxCounters)
        return -1;
    // Counter 200 gives 0x0E00 + 200 = 0x0EC8, the protocolStart of row 42.
    const quint16 address = static_cast<quint16>(CounterBase + cmd->start);
    out[0] = station;
    ModbusPdu::writeBigEndian16(out + 2, address);
    if (isReadOperation(cmd->operationType())) {
        out[1] = 3;
        // Three counters are asked for as quantity 3, or 6 with registerPairs; the answer PDU is 2
        // + 12 = 14 bytes either way.
        ModbusPdu::writeBigEndian16(out + 4, static_cast<quint16>(registerPairs ? 2 * counters : counters));
        *answerPduLength = 2 + CounterBytes * counters;
        return 6;
    }
    // Four bytes go out for every counter: a shorter write would send bytes
    // nobody set, so it is refused.
    const int bytes = CounterBytes * counters;
    if (writeData == nullptr || writeLen < bytes)
        return -1;
    unsigned char data[CounterBytes * MaxCounters];
    // Swapped in a local copy, since writeData is const; the count check above keeps the copy
    // within the array.
    std::memcpy(data, writeData, static_cast<size_t>(bytes));
    if (const UDRuntime::TagNode *tag = firstTag(cmd))
        UDRuntime::BlockFrameDevice::swapHLData(tag, data, bytes);
    out[1] = 16;
    // The write quantity counts counters whatever registerPairs says: two counters send quantity
    // 2, byte count 8 and 15 bytes in all.
    ModbusPdu::writeBigEndian16(out + 4, static_cast<quint16>(counters));
    out[6] = static_cast<unsigned char>(bytes);
    ModbusPdu::convertRegisters(data, out + 7, bytes, true);
    *answerPduLength = 5;
    return 7 + bytes;
}

void DeltaDvpAreas::placeCounters(const unsigned char *wire, int len, unsigned char *dest)
{
    ModbusPdu::convertRegisters(wire, dest, len, true);
}

/*
 * Translates the area codes of the AS300 for the ASCII, RTU and TCP devices. areaInfo copies out
 * the table row of a tag's area; modbusAddress lets the standard mapping fill area, start and
 * limit, then overrides the object type for the two read-only areas.
 */
#include "DeltaAs300Areas.h"

#include "AbstractCmd.h"
#include "ModbusPdu.h"
#include "TagNode.h"

namespace {

constexpr int kFirstArea = 32;

// Indexed by area code - 32: hmiStart, protocolStart, elementCount, unitSize.
const AddrTypeInfo kAs300Areas[] = {
    { 0, 0x6000, 1024, 0 }, // 32 read-only (discrete inputs)
    { 0, 0xA000, 1024, 0 }, // 33
    { 0, 0x0000, 8192, 0 }, // 34
    { 0, 0x4000, 4096, 0 }, // 35
    { 0, 0x5000, 2048, 0 }, // 36
    { 0, 0xE000, 512, 0 },  // 37
    { 0, 0xF000, 512, 0 },  // 38
    { 0, 0xFC00, 256, 0 },  // 39
    { 0, 0x8000, 64, 2 },   // 40 read-only (input registers)
    { 0, 0xA000, 64, 2 },   // 41
    { 0, 0xC000, 2048, 2 }, // 42
    { 0, 0x0000, 30000, 2 }, // 43
    { 0, 0xE000, 512, 2 },  // 44
    { 0, 0xF000, 512, 2 },  // 45
    { 0, 0xFC00, 256, 4 },  // 46
    { 0, 0xFE00, 10, 2 },   // 47
};

// Taken from the table, so codes 32 to 47 are accepted and a row appended at the end extends the
// range by itself.
constexpr int kAreaCount = int(sizeof kAs300Areas / sizeof kAs300Areas[0]);

} // namespace

bool DeltaAs300Areas::areaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info)
{
    if (tag == nullptr || tag->area < kFirstArea || tag->area >= kFirstArea + kAreaCount)
        return false;
    // The row order is the lookup key: area 43 reads row 11, so rows must not be reordered.
    info = kAs300Areas[tag->area - kFirstArea];
    return true;
}

bool DeltaAs300Areas::modbusAddress(const UDRuntime::CommunicationDevice &device, const UDRuntime::AbstractCmd *cmd,
                                    quint8 &area, quint16 &start, int &limit)
{
    if (!ModbusPdu::standardModbusAddress(device, cmd, area, start, limit))
        return false;
    // Objects without a write function: a write to them cannot be planned.
    if (cmd->area == 40)
        area = ModbusPdu::AreaInputRegisters;
    else if (cmd->area == 32)
        area = ModbusPdu::AreaDiscreteInputs;
    return true;
}

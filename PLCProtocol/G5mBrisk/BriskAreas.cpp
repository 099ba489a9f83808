/*
 * Turns an area number and an element range into a bit address and a bit count, using one table
 * indexed by area minus 32. Rows with a unit size are word areas, the others bit areas.
 */
#include "BriskAreas.h"

#include "AbstractCmd.h"

namespace {

const AddrTypeInfo kBriskRows[] = {
    { 0, 524288, 1024, 0 },    { 0, 0, 1024, 0 },       { 0, 1572864, 4096, 0 }, { 0, 1048576, 8000, 0 },
    { 0, 2097152, 32768, 0 },  { 0, 4194304, 8000, 2 }, { 0, 5242880, 32768, 2 }, { 0, 0, 50331647, 0 },
    { 0, 0, 50331647, 2 },     { 0, 6291456, 32768, 2 },
};

} // namespace

bool BriskAreas::row(int area, AddrTypeInfo &info)
{
    if (area < 32 || area >= 32 + int(sizeof kBriskRows / sizeof kBriskRows[0]))
        return false;
    info = kBriskRows[area - 32];
    return true;
}

bool BriskAreas::block(const UDRuntime::AbstractCmd &cmd, quint32 &address, quint32 &bits, bool &wordArea)
{
    AddrTypeInfo info;
    if (!row(int(cmd.area), info))
        return false;
    wordArea = info.unitSize > 0;
    // Word 10 of area 37 lands at 10 * 16 + 4194304 = 4194464.
    address = wordArea ? cmd.start * 16u + quint32(info.protocolStart) : cmd.start + quint32(info.protocolStart);
    bits = wordArea ? quint32(cmd.count) * 16u : cmd.count;
    return bits > 0;
}

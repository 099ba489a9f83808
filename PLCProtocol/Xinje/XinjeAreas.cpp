/*
 * Looks up the address layout of an area from its numeric code. Both public methods go through
 * rowOf(), which turns the code into a table index and copies that row to the caller. The tables
 * are constant and hold no codes, so the position of a row is its code: new rows belong at the
 * end, since one inserted earlier would renumber those behind it.
 */
#include "XinjeAreas.h"

#include "TagNode.h"

namespace {

// Code of the first row in both tables.
constexpr int kFirstArea = 32;

// Indexed by area code - 32: hmiStart, protocolStart, elementCount, unitSize.
const AddrTypeInfo kXcAreas[] = {
    { 0, 0x0000, 8000, 0 },    // 32
    { 0, 0x4000, 544, 0 },     // 33
    { 0, 0x4800, 544, 0 },     // 34
    { 0, 0x5000, 1024, 0 },    // 35
    { 8000, 0x6000, 512, 0 },  // 36
    { 0, 0x6400, 619, 0 },     // 37
    { 0, 0x6C00, 635, 0 },     // 38
    { 0, 0x0000, 8000, 2 },    // 39
    { 0, 0x3000, 619, 2 },     // 40
    { 0, 0x3800, 635, 2 },     // 41
    { 8000, 0x4000, 512, 2 },  // 42
    { 0, 0x4800, 5001, 2 },    // 43
    { 8000, 0x6800, 512, 2 },  // 44
    { 8000, 0x8740, 512, 2 },  // 45
    { 0, 0x1F40, 1100, 2 },    // 46
    { 0, 0x238C, 1100, 2 },    // 47
    { 0, 0x4870, 16, 2 },      // 48
};

// Same columns and indexing as kXcAreas, for codes 32 to 72. Bit rows (unitSize 0) and word rows
// (2) may share a protocolStart, as 32 and 52 do, because coils and registers are separate address
// spaces. Address 20010 in area 68 becomes 0x58D0 + 10 = 0x58DA.
const AddrTypeInfo kXdAreas[] = {
    { 0, 0x0000, 20480, 0 },   // 32
    { 0, 0x5000, 64, 0 },      // 33
    { 0, 0x6000, 64, 0 },      // 34
    { 0, 0x7000, 8000, 0 },    // 35
    { 0, 0x9000, 4096, 0 },    // 36
    { 0, 0xA000, 4096, 0 },    // 37
    { 0, 0xB000, 4096, 0 },    // 38
    { 0, 0xC000, 40, 0 },      // 39
    { 0, 0xC080, 128, 0 },     // 40
    { 0, 0xC100, 6144, 0 },    // 41
    { 0, 0xD900, 1000, 0 },    // 42
    { 0, 0xE100, 1024, 0 },    // 43
    { 0, 0xE500, 1024, 0 },    // 44
    { 0, 0xE900, 40, 0 },      // 45
    { 4096, 0x5100, 1024, 0 }, // 46
    { 8192, 0x58D0, 128, 0 },  // 47
    { 12288, 0x58F0, 64, 0 },  // 48
    { 4096, 0x6100, 1024, 0 }, // 49
    { 8192, 0x68D0, 128, 0 },  // 50
    { 12288, 0x6BF0, 64, 0 },  // 51
    { 0, 0x0000, 20480, 2 },   // 52
    { 0, 0x5000, 100, 2 },     // 53
    { 0, 0x6000, 100, 2 },     // 54
    { 0, 0x7000, 4096, 2 },    // 55
    { 0, 0x8000, 4096, 2 },    // 56
    { 0, 0x9000, 4096, 2 },    // 57
    { 0, 0xA000, 40, 2 },      // 58
    { 0, 0xA080, 6144, 2 },    // 59
    { 0, 0xB880, 1024, 2 },    // 60
    { 0, 0xBC80, 1024, 2 },    // 61
    { 0, 0xC080, 1024, 2 },    // 62
    { 0, 0xC480, 40, 2 },      // 63
    { 0, 0xC4C0, 8192, 2 },    // 64
    { 0, 0xE4C0, 4096, 2 },    // 65
    { 0, 0xF4C0, 48, 2 },      // 66
    { 10000, 0x5100, 1600, 2 }, // 67
    { 20000, 0x58D0, 200, 2 }, // 68
    { 30000, 0x5BF0, 100, 2 }, // 69
    { 10000, 0x6100, 1600, 2 }, // 70
    { 20000, 0x68D0, 200, 2 }, // 71
    { 30000, 0x6BF0, 100, 2 }, // 72
};

// N is deduced from the table, so the accepted range grows with it: 17 rows accept codes 32 to 48.
template <int N>
bool rowOf(const AddrTypeInfo (&table)[N], const UDRuntime::TagNode *tag, AddrTypeInfo &info)
{
    // On a null tag or an unknown code, info keeps what it held.
    if (tag == nullptr || tag->area < kFirstArea || tag->area >= kFirstArea + N)
        return false;
    info = table[tag->area - kFirstArea];
    return true;
}

} // namespace

bool XinjeAreas::xcAreaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info)
{
    return rowOf(kXcAreas, tag, info);
}

bool XinjeAreas::xdAreaInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info)
{
    return rowOf(kXdAreas, tag, info);
}

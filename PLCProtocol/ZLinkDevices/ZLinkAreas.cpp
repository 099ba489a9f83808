/*
 * Holds the constant area tables and finds a row by its position: area 32 is the first row, 33 the
 * second. row chooses the table, pick checks the range and copies the row out, and tagRow starts
 * from a tag. Moving or inserting a row therefore renumbers the areas behind it.
 */
#include "ZLinkAreas.h"

#include "TagNode.h"

namespace {

// The last number is the unit: areas 37 and 38 cover the same 256 places from 61440, once in unit
// 0 and once in unit 2.
const AddrTypeInfo kG1M[] = {
    { 0, 64512, 256, 0 }, { 0, 63488, 256, 0 }, { 0, 57344, 1000, 0 }, { 0, 0, 3072, 0 },
    { 8000, 8000, 256, 0 }, { 0, 61440, 256, 0 }, { 0, 61440, 256, 2 }, { 0, 62464, 256, 0 },
    { 0, 62464, 200, 2 }, { 0, 0, 8000, 2 }, { 8000, 8000, 256, 2 }, { 200, 63232, 56, 4 },
};

const AddrTypeInfo kG5M[] = {
    { 0, 64512, 1024, 0 }, { 0, 63488, 1024, 0 }, { 0, 57344, 4096, 0 }, { 0, 0, 8000, 0 },
    { 0, 12288, 32768, 0 }, { 0, 0, 8000, 2 }, { 0, 12288, 32768, 2 },
};

// Unit 1 marks a bit-addressable byte area.
const AddrTypeInfo kCX[] = {
    { 0, 0, 8192, 1 }, { 0, 0, 65536, 2 }, { 0, 0, 8192, 1 }, { 65536, 65536, 65536, 2 }, { 0, 0, 16384, 1 },
};

const AddrTypeInfo kG3M[] = {
    { 0, 64512, 256, 0 }, { 0, 63488, 256, 0 }, { 0, 57344, 4096, 0 }, { 0, 0, 7680, 0 },
    { 8000, 8000, 512, 0 }, { 0, 61440, 512, 0 }, { 0, 61440, 256, 2 }, { 0, 62464, 256, 0 },
    { 0, 62464, 200, 2 }, { 0, 0, 8000, 2 }, { 8000, 8000, 512, 2 }, { 200, 63232, 56, 4 },
    { 0, 9216, 1024, 0 }, { 0, 9216, 1024, 2 }, { 0, 12288, 32768, 2 },
};

template <int N>
bool pick(const AddrTypeInfo (&rows)[N], int area, AddrTypeInfo &info)
{
    // N follows the array, so kCX with its 5 rows takes areas 32 to 36. On failure info is left as
    // it was.
    if (area < 32 || area >= 32 + N)
        return false;
    info = rows[area - 32];
    return true;
}

} // namespace

bool ZLinkAreas::row(Table table, int area, AddrTypeInfo &info)
{
    switch (table) {
    case G1M:
        return pick(kG1M, area, info);
    case G5M:
        return pick(kG5M, area, info);
    case CX:
        return pick(kCX, area, info);
    case G3M:
        return pick(kG3M, area, info);
    }
    return false;
}

bool ZLinkAreas::tagRow(Table table, const UDRuntime::TagNode *tag, AddrTypeInfo &info)
{
    return tag && row(table, tag->area, info);
}

/*
 * Holds one device table per controller family and turns a tag's area number into a row of it. The
 * lookups subtract FirstArea, so a row's position is its area number and the tables stay constant.
 */
#include "McAreas.h"

namespace McAreas {

namespace {

// Row order is the area numbering: area 47 is index 15, "D", while the same number in kFx5u is
// "LS". The names are those findDevice compares in the codec, and each has a row in its 3E table.
const MelsecArea kMelsec[] = {
    { "X", 8192, 0 },  { "Y", 8192, 0 },   { "M", 8192, 0 },  { "SB", 2048, 0 }, { "L", 8192, 0 },
    { "V", 2048, 0 },  { "B", 8192, 0 },   { "TS", 2048, 0 }, { "TC", 2048, 0 }, { "SM", 2048, 0 },
    { "SS", 2048, 0 }, { "SC", 2048, 0 },  { "CS", 1024, 0 }, { "CC", 1024, 0 }, { "F", 2048, 0 },
    { "D", 200000, 2 }, { "W", 8192, 2 },  { "Z", 20, 2 },    { "R", 32768, 2 }, { "ZR", 1042432, 2 },
    { "TN", 2048, 2 }, { "CN", 1024, 2 },  { "SN", 2048, 2 }, { "SD", 2048, 2 }, { "SW", 2048, 2 },
    { "S", 8192, 0 },  { "DX", 8192, 0 },  { "DY", 8192, 0 },
};

// The trailing numbers are the area numbers. Counts are decimal even for octal devices: 1024
// elements of "X*" run from 0 to 1777 octal.
const Fx5uArea kFx5u[] = {
    { "Y*", 0x9D, 1024, 0, Octal },     // 32
    { "X*", 0x9C, 1024, 0, Octal },     // 33
    { "M*", 0x90, 32768, 0, Decimal },  // 34
    { "L*", 0x92, 32768, 0, Decimal },  // 35
    { "F*", 0x93, 32768, 0, Decimal },  // 36
    { "B*", 0xA0, 32768, 0, Hex },      // 37
    { "SB", 0xA1, 32768, 0, Hex },      // 38
    { "S*", 0x98, 4096, 0, Decimal },   // 39
    { "SM", 0x91, 10000, 0, Decimal },  // 40
    { "TS", 0xC1, 1024, 0, Decimal },   // 41
    { "TC", 0xC0, 1024, 0, Decimal },   // 42
    { "SS", 0xC7, 1024, 0, Decimal },   // 43
    { "SC", 0xC6, 1024, 0, Decimal },   // 44
    { "CS", 0xC4, 1024, 0, Decimal },   // 45
    { "CC", 0xC3, 1024, 0, Decimal },   // 46
    { "LS", 0x55, 1024, 0, Decimal },   // 47
    { "LC", 0x54, 1024, 0, Decimal },   // 48
    { "D*", 0xA8, 8000, 2, Decimal },   // 49
    { "SD", 0xA9, 12000, 2, Decimal },  // 50
    { "R*", 0xAF, 32768, 2, Decimal },  // 51
    { "W*", 0xB4, 32768, 2, Hex },      // 52
    { "SW", 0xB5, 32768, 2, Hex },      // 53
    { "CN", 0xC5, 1024, 2, Decimal },   // 54
    { "LN", 0x56, 1024, 4, Decimal },   // 55
    { "SN", 0xC8, 1024, 2, Decimal },   // 56
    { "TN", 0xC2, 1024, 2, Decimal },   // 57
    { "Z*", 0xCC, 24, 2, Decimal },     // 58
    { "LZ", 0x62, 12, 4, Decimal },     // 59
};

} // namespace

const MelsecArea *melsec(int area)
{
    // MelsecLast must follow the table's size: 59 - 32 is index 27, the last of 28 rows. Other
    // areas give null, which wholeArea turns into false.
    return area >= FirstArea && area <= MelsecLast ? &kMelsec[area - FirstArea] : nullptr;
}

const Fx5uArea *fx5u(int area)
{
    return area >= FirstArea && area <= Fx5uLast ? &kFx5u[area - FirstArea] : nullptr;
}

} // namespace McAreas

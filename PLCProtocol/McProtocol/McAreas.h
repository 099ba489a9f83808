#ifndef MCAREAS_H
#define MCAREAS_H

#include <cstdint>

// The tag areas of the Mitsubishi drivers (numbered from 32): the device each
// area stands for, how many elements it has and how wide one is (0 bits,
// 2 words, 4 double words). Plain C++, shared with the fuzz targets.
namespace McAreas {

enum Radix : int { Decimal = 10, Octal = 8, Hex = 16 };

// MELSEC-Q/L: the device name of the MC codec's tables.
struct MelsecArea
{
    const char *name;
    int elementCount;
    int unitSize;
};

// FX5U: the device codes of its frames and the radix of the device number.
struct Fx5uArea
{
    const char *asciiCode;
    uint8_t binaryCode;
    int elementCount;
    int unitSize;
    int radix;
};

const MelsecArea *melsec(int area);
const Fx5uArea *fx5u(int area);

enum : int { FirstArea = 32, MelsecLast = 59, Fx5uLast = 59 };

// An area row as the engine plans it: the whole area from element 0 at
// protocol address 0. False for an area the driver does not have.
template <typename Row, typename Info>
bool wholeArea(const Row *row, Info &info)
{
    if (!row)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = row->elementCount;
    info.unitSize = row->unitSize;
    return true;
}

} // namespace McAreas

#endif

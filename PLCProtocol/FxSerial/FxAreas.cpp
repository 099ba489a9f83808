/*
 * Holds the address maps of three Mitsubishi FX controllers and hands each out as a pointer with a
 * row count. The columns are first tag number, read start, write start, number of elements and
 * bytes per element, where 0 marks a bit area. A row's place gives its area, row 0 being area 32,
 * so moving or dropping a row renumbers those behind it. In value rows the read and write starts
 * are equal.
 */
#include "FxAreas.h"

namespace FxAreas {

namespace {

const MonitorFrames::AreaRow kFx1n[] = {
    { 0, 160, 1280, 256, 0 },       // 32 Y
    { 0, 128, 8192, 256, 0 },       // 33 X
    { 0, 640, 0, 4096, 0 },         // 34 M
    { 0, 256, 2048, 8000, 0 },      // 35 S
    { 8000, 1256, 3584, 2000, 0 },  // 36 special M
    { 0, 192, 1536, 256, 0 },       // 37 T contacts
    { 0, 448, 3584, 256, 0 },       // 38 C contacts
    { 0, 2048, 2048, 256, 2 },      // 39 T values
    { 0, 4096, 4096, 8000, 2 },     // 40 D
    { 8000, 20096, 20096, 2000, 2 },// 41 special D
    { 0, 2560, 2560, 200, 2 },      // 42 C values
    { 200, 3072, 3072, 56, 4 },     // 43 32-bit counters
};

// Row by row the same first numbers, counts and sizes as kFx1n, with other addresses. In the bit
// rows the write start is 8 times the read start, as in 384 * 8 = 3072.
const MonitorFrames::AreaRow kFx2n[] = {
    { 0, 384, 3072, 256, 0 },
    { 0, 576, 4608, 256, 0 },
    { 0, 640, 5120, 4096, 0 },
    { 0, 0, 0, 8000, 0 },
    { 8000, 448, 3584, 2000, 0 },
    { 0, 512, 4096, 256, 0 },
    { 0, 480, 3840, 256, 0 },
    { 0, 4096, 4096, 256, 2 },
    { 0, 16384, 16384, 8000, 2 },
    { 8000, 3584, 3584, 2000, 2 },
    { 0, 2560, 2560, 200, 2 },
    { 200, 3072, 3072, 56, 4 },
};

// Bit rows with a read start above 32768 count their write start from there: (34816 - 32768) * 8 =
// 16384. Areas 41 and 44 divide the numbers 8000 to 9999 at 8256.
const MonitorFrames::AreaRow kFx3u[] = {
    { 0, 384, 3072, 501, 0 },         // 32
    { 0, 576, 4608, 501, 0 },         // 33
    { 0, 36064, 26368, 4096, 0 },     // 34
    { 0, 34816, 16384, 8000, 0 },     // 35
    { 8000, 35840, 24576, 2000, 0 },  // 36
    { 0, 512, 4096, 512, 0 },         // 37
    { 0, 480, 3840, 256, 0 },         // 38
    { 0, 4096, 4096, 512, 2 },        // 39
    { 0, 16384, 16384, 8000, 2 },     // 40
    { 8000, 3584, 3584, 256, 2 },     // 41
    { 0, 2560, 2560, 200, 2 },        // 42
    { 200, 3072, 3072, 56, 4 },       // 43
    { 8256, 33280, 33280, 1744, 2 },  // 44
    { 0, 0, 0, 32768, 2 },            // 45 (variant commands)
    { 0, 3640, 3640, 1, 2 },          // 46 .. 53: one register each
    { 0, 3948, 3948, 1, 2 },
    { 0, 3952, 3952, 1, 2 },
    { 0, 3956, 3956, 1, 2 },
    { 0, 3960, 3960, 1, 2 },
    { 0, 3964, 3964, 1, 2 },
    { 0, 3968, 3968, 1, 2 },
    { 0, 3972, 3972, 1, 2 },
};

// N is deduced from the array, so the count follows the table when rows are added. count must not
// be null.
template <int N>
const MonitorFrames::AreaRow *rows(const MonitorFrames::AreaRow (&table)[N], int *count)
{
    *count = N;
    return table;
}

} // namespace

const MonitorFrames::AreaRow *fx1n(int *count) { return rows(kFx1n, count); }
const MonitorFrames::AreaRow *fx2n(int *count) { return rows(kFx2n, count); }
const MonitorFrames::AreaRow *fx3u(int *count) { return rows(kFx3u, count); }

} // namespace FxAreas

#include "ScreenSizeTable.h"

namespace {

struct SizeRow
{
    QSize landscape;
    std::initializer_list<int> deviceTypes;
};

const SizeRow kRows[] = {
    { QSize(800, 480), { 1, 2, 8, 11, 15, 100, 101, 102, 107, 108, 110, 111, 112, 116, 117, 200 } },
    { QSize(1024, 600), { 3, 12, 103, 104, 105, 106, 109, 113, 114, 115, 118, 119, 120, 121 } },
    { QSize(480, 272), { 4, 16 } },
    { QSize(1024, 768), { 9, 10, 13, 51 } },
};

} // namespace

QSize ScreenSizeTable::screenSize(int deviceType, int rotation, const QSize &projectSize)
{
    if (deviceType == kFreeSizeDeviceType)
        return projectSize;
    const bool portrait = rotation != 0 && rotation != 2;
    for (const SizeRow &row : kRows) {
        for (int type : row.deviceTypes) {
            if (type == deviceType)
                return portrait ? row.landscape.transposed() : row.landscape;
        }
    }
    return QSize(800, 480);
}

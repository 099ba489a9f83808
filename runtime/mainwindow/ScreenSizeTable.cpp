/*
 * Chooses a screen size by device type and swaps its sides for portrait, but returns the project's
 * own size and the fallback unswapped.
 */
#include "ScreenSizeTable.h"

#include "DeviceModelTable.h"

QSize ScreenSizeTable::screenSize(int deviceType, int rotation, const QSize &projectSize)
{
    if (deviceType == kFreeSizeDeviceType)
        return projectSize;
    const DeviceModel *model = DeviceModelTable::find(deviceType);
    if (!model)
        return QSize(800, 480);
    const bool portrait = rotation != 0 && rotation != 2;
    return portrait ? model->screenSize().transposed() : model->screenSize();
}

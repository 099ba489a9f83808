#ifndef SCREENSIZETABLE_H
#define SCREENSIZETABLE_H

#include <QSize>

// The screen size of a panel model. Device type 5 takes the project's own
// size; models not in the table have 800 x 480. Portrait (rotation neither 0
// nor 2) swaps the sides.
class ScreenSizeTable
{
public:
    ScreenSizeTable() = delete;

    static constexpr int kFreeSizeDeviceType = 5;

    static QSize screenSize(int deviceType, int rotation, const QSize &projectSize);
};

#endif

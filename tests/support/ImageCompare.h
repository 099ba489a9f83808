#ifndef IMAGECOMPARE_H
#define IMAGECOMPARE_H

#include <QImage>
#include <QString>

// Compares a render with a reference picture drawn by another program: the
// two rasterise edges a little differently, so a pixel differs only when no
// pixel of the other picture within one pixel has all channels (alpha
// included) within a tolerance, both ways, and up to a share of the
// figure's pixels (opaque in either picture) may differ. On failure
// the actual picture and a difference picture are saved for a look.
namespace ImageCompare {

// False with a message (naming the saved pictures) when the render differs.
bool matches(const QImage &actual, const QString &referencePath, int channelTolerance, double edgeShare,
             QString *message);

} // namespace ImageCompare

#endif

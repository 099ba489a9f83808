#ifndef REDTEXTPIXELS_H
#define REDTEXTPIXELS_H

#include <QColor>
#include <QImage>

// Pixels of strong red in `image`: how the supervisor's trouble message (red
// text) is found in a picture of the display.
inline int redTextPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 150 && c.green() < 60 && c.blue() < 60;
        }
    }
    return count;
}

#endif

#ifndef PRINTBITMAP_H
#define PRINTBITMAP_H

#include <QByteArray>

#include <memory>

// A 24-bit BMP file as the serial printers take it, and the steps that turn
// it into printer dots: header, bilinear resampling, grey threshold and the
// two packings (raster rows for the label printer, vertical bands of 8 dots
// for the receipt printers). Pixel rows stay in the file's order, bottom
// row first, 3 bytes a pixel (blue, green, red). Buffers are taken without
// throwing: a null buffer is a failed print, never an exception.
class PrintBitmap
{
public:
    static constexpr int kHeaderSize = 54;
    // The largest buffer a print takes (a label of 400 x 400 mm at 8 dots a
    // millimetre in colour is about 30 MB): sizes beyond it are refused.
    static constexpr qint64 kMaxBufferBytes = 64 * 1024 * 1024;

    // Reads the headers; false for a file that is no whole bottom-up 24-bit
    // bitmap (the pixel rows must lie inside the file).
    bool load(const QByteArray &bmp);

    QByteArray header() const { return m_bmp.left(kHeaderSize); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const uchar *pixels() const { return reinterpret_cast<const uchar *>(m_bmp.constData()) + m_offset; }

    // A zero-filled buffer of `bytes`, null when it cannot be had or is too big.
    static std::unique_ptr<uchar[]> buffer(qint64 bytes);
    // Bilinear resampling of each colour byte from `source` (sw x sh) into
    // `target` (tw x th, tw * th * 3 bytes).
    static void resample(const uchar *source, int sw, int sh, uchar *target, int tw, int th);
    // Grey level 126 or less.
    static bool isDark(const uchar *bgr)
    {
        return (114 * bgr[0] + 587 * bgr[1] + 299 * bgr[2] + 500) / 1000 <= 126;
    }
    // Raster rows from the top of the picture, width div 8 bytes each, the
    // leftmost pixel in bit 7, light pixels 1.
    static void packRows(const uchar *pixels, int width, int height, uchar *out);
    // Bands of 8 stored rows from the bottom, one byte a column, bit k the
    // pixel of stored row 8 b + k, dark pixels 1.
    static void packBands(const uchar *pixels, int width, int height, uchar *out);

private:
    QByteArray m_bmp;
    int m_offset = 0;
    int m_width = 0;
    int m_height = 0;
};

#endif

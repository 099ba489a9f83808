/*
 * Checks a BMP file and turns its colour pixels into the one-bit dots a serial printer takes. A
 * loaded picture gives its size and pixel pointer; the static steps then work on plain buffers the
 * caller owns, either straight on the stored pixels or on a resampled copy. Both packers only set
 * bits, so their output must start zeroed, as buffer() delivers it.
 */
#include "PrintBitmap.h"

#include <QtEndian>

#include <new>

namespace {

quint32 field32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

} // namespace

bool PrintBitmap::load(const QByteArray &bmp)
{
    if (bmp.size() < kHeaderSize || !bmp.startsWith("BM"))
        return false;
    const qint64 offset = field32(bmp, 10);
    const qint64 width = qint32(field32(bmp, 18));
    // Read as signed, so a top-down bitmap, which stores a negative height, fails the test below.
    const qint64 height = qint32(field32(bmp, 22));
    const int bits = qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(bmp.constData()) + 28);
    if (bits != 24 || width <= 0 || height <= 0 || offset < kHeaderSize)
        return false;
    if (offset + width * height * 3 > bmp.size() || width * height * 3 > kMaxBufferBytes)
        return false;
    // Taken over only after the checks, so a refused file leaves a picture loaded before in place.
    m_bmp = bmp;
    m_offset = int(offset);
    m_width = int(width);
    m_height = int(height);
    return true;
}

std::unique_ptr<uchar[]> PrintBitmap::buffer(qint64 bytes)
{
    if (bytes <= 0 || bytes > kMaxBufferBytes)
        return nullptr;
    return std::unique_ptr<uchar[]>(new (std::nothrow) uchar[size_t(bytes)]());
}

void PrintBitmap::resample(const uchar *source, int sw, int sh, uchar *target, int tw, int th)
{
    const qint64 size = qint64(tw) * th * 3;
    for (int i = 0; i < th; ++i) {
        const double y = i * (double(sh) / th);
        const int y0 = int(y);
        const float fy = float(y - y0);
        const int y1 = qMin(y0 + 1, sh - 1);
        for (int j = 0; j < tw; ++j) {
            const double x = j * (double(sw) / tw);
            const int x0 = int(x);
            const float fx = float(x - x0);
            // The last column is its own neighbour: two columns stretched to four step by 0.5,
            // column 3 reads x = 1.5, and x1 stays at 1 instead of 2.
            const int x1 = qMin(x0 + 1, sw - 1);
            for (int c = 0; c < 3; ++c) {
                auto p = [&](int row, int column) { return float(source[(qint64(row) * sw + column) * 3 + c]); };
                const float value = (1 - fy) * (1 - fx) * p(y0, x0) + (1 - fy) * fx * p(y0, x1)
                                    + fy * (1 - fx) * p(y1, x0) + fy * fx * p(y1, x1);
                const qint64 at = (qint64(i) * tw + j) * 3 + c;
                if (at < size)
                    target[at] = uchar(value);
            }
        }
    }
}

void PrintBitmap::packRows(const uchar *pixels, int width, int height, uchar *out)
{
    const int rowBytes = width / 8;
    for (int row = 0; row < height; ++row) {
        // the top of the picture is its last stored row
        const uchar *line = pixels + qint64(height - 1 - row) * width * 3;
        uchar *target = out + qint64(row) * rowBytes;
        // Width 20 gives 2 bytes a row and leaves the last 4 columns out; a light pixel in column
        // 10 sets 0x20 in byte 1.
        for (int x = 0; x < rowBytes * 8; ++x) {
            if (!isDark(line + x * 3))
                target[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
}

void PrintBitmap::packBands(const uchar *pixels, int width, int height, uchar *out)
{
    // Rows beyond a multiple of 8 are left out: height 20 gives 2 bands. Stored row 11 is bit 3 of
    // band 1.
    const int bands = height / 8;
    for (int band = 0; band < bands; ++band) {
        uchar *target = out + qint64(band) * width;
        for (int k = 0; k < 8; ++k) {
            const uchar *line = pixels + (qint64(band) * 8 + k) * width * 3;
            for (int x = 0; x < width; ++x) {
                if (isDark(line + x * 3))
                    target[x] |= uchar(1 << k);
            }
        }
    }
}

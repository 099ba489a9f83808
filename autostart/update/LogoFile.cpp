/*
 * Converts a picture to a raw logo file: an 8-byte header, then the rows from top to bottom as
 * 16-bit RGB565 pixels, little-endian on any host.
 */
#include "LogoFile.h"

#include "HMIMetaInfo.h"

#include <QtCore/QSaveFile>
#include <QtCore/QtEndian>
#include <QtGui/QImage>

bool LogoFile::make(const QString &picture, const QString &target, int type)
{
    return convert(picture, target, type) == Made;
}

LogoFile::Result LogoFile::convert(const QString &picture, const QString &target, int type)
{
    QImage image(picture);
    // The header holds each side in 16 bits, so a larger picture could not be described.
    if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return PictureUnreadable;
    if (type == BootLogo) {
        const QSize screen = HMIMetaInfo::screenSize();
        if (screen.isValid() && image.size() != screen)
            image = image.scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image = image.convertToFormat(QImage::Format_RGB16);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return NotWritten;
    // Width at byte 4, height at byte 6: 1024 x 600 is stored as 00 04 58 02.
    char header[8] = { 'V', 'L', 'O', 'G' };
    qToLittleEndian<quint16>(quint16(image.width()), header + 4);
    qToLittleEndian<quint16>(quint16(image.height()), header + 6);
    out.write(header, sizeof header);
    // Rows are written without QImage's padding to 4 bytes: 3 pixels give 6 bytes, not 8.
    QByteArray row(image.width() * 2, Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        const quint16 *pixels = reinterpret_cast<const quint16 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            qToLittleEndian<quint16>(pixels[x], row.data() + 2 * x);
        out.write(row);
    }
    return out.commit() ? Made : NotWritten;
}

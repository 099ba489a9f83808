/*
 * Builds a whole label job from the bitmap and hands it over in one send. The picture is loaded
 * before the port is opened, so a bad one fails without touching the port. Packing the dots comes
 * next, and the commands are put together only once the dots exist.
 */
#include "PrinterHanyinXD100.h"

#include "PrintBitmap.h"

bool PrinterHanyinXD100::printBitmap()
{
    PrintBitmap bitmap;
    if (!bitmap.load(m_bitmap)) {
        fail(Failure::BadBitmap);
        return false;
    }
    m_header = bitmap.header();
    // Scaled by the ratio, or to the label at 8 dots a millimetre.
    QSize target = scaledGeometry(m_settings.ratio);
    // A label of 40 by 30 mm gives 320 by 240 dots here.
    if (!target.isValid())
        target = QSize(m_settings.wide * 8, m_settings.high * 8);
    if (!openPort())
        return false;
    qint64 length = 0;
    const std::unique_ptr<uchar[]> dots = packedDots(bitmap, target, RasterRows, &length);
    if (!dots)
        return false;
    // The command must state the size the dots were packed at, which is the target only when
    // scaling is on.
    const int width = m_settings.scale ? target.width() : bitmap.width();
    const int height = m_settings.scale ? target.height() : bitmap.height();
    const QByteArray size = QStringLiteral("SIZE %1 mm, %2 mm\r\n").arg(m_settings.wide).arg(m_settings.high).toLatin1();
    const QByteArray clear("CLS\r\n");
    // The width goes out in bytes of eight dots, so 320 dots are written as 40.
    const QByteArray bitmapPiece = QStringLiteral("BITMAP %1,%2,%3,%4,%5,")
                                       .arg(m_bitmapX)
                                       .arg(m_bitmapY)
                                       .arg(width / 8)
                                       .arg(height)
                                       .arg(0)
                                       .toLatin1()
                                   + QByteArray::fromRawData(reinterpret_cast<const char *>(dots.get()), int(length));
    const QByteArray print = QStringLiteral("\r\nPRINT %1,%2\r\n").arg(1).arg(1).toLatin1();
    m_sizeLength = size.size();
    m_clearLength = clear.size();
    m_bitmapLength = bitmapPiece.size();
    m_printLength = print.size();
    send(size + clear + bitmapPiece + print);
    return !stopped();
}

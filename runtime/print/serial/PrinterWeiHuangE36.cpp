#include "PrinterWeiHuangE36.h"

#include "PrintBitmap.h"

const QByteArray PrinterWeiHuangE36::kInitialise = QByteArray::fromHex("1b40");
const QByteArray PrinterWeiHuangE36::kLineEnd = QByteArray::fromHex("0d0a");
const QByteArray PrinterWeiHuangE36::kCarriageReturn = QByteArray::fromHex("0d");

bool PrinterWeiHuangE36::printBitmap()
{
    int width = 0;
    int bands = 0;
    const std::unique_ptr<uchar[]> data = prepareBands(&width, &bands);
    if (!data)
        return false;
    sendBands(data.get(), width, bands);
    return !stopped();
}

std::unique_ptr<uchar[]> PrinterWeiHuangE36::prepareBands(int *width, int *bands)
{
    PrintBitmap bitmap;
    if (!bitmap.load(m_bitmap)) {
        fail(Failure::BadBitmap);
        return nullptr;
    }
    m_header = bitmap.header();
    // Half, twice or four times the job's size, or the size itself.
    QSize target = m_settings.ratio == 1 ? QSize(m_bitmapWidth / 2, m_bitmapHeight / 2) : scaledGeometry(m_settings.ratio);
    if (!target.isValid())
        target = QSize(m_bitmapWidth, m_bitmapHeight);
    if (!openPort())
        return nullptr;
    qint64 length = 0;
    std::unique_ptr<uchar[]> data = packedDots(bitmap, target, Bands, &length);
    if (!data)
        return nullptr;
    *width = m_settings.scale ? target.width() : bitmap.width();
    *bands = (m_settings.scale ? target.height() : bitmap.height()) / 8;
    return data;
}

QByteArray PrinterWeiHuangE36::bandCommand(int columns)
{
    QByteArray command = QByteArray::fromHex("1b4b");
    command.append(char(columns & 0xFF));
    command.append(char((columns >> 8) & 0xFF));
    return command;
}

void PrinterWeiHuangE36::sendBands(const uchar *data, int width, int bands)
{
    send(kInitialise);
    send(kLineEnd);
    send(QByteArray::fromHex("1b3100"));
    send(kLineEnd);
    for (int band = 0; band < bands; ++band) {
        // The column count's high byte is the width's own, not a fixed 0:
        // wider bands would otherwise be read as a short count and spill
        // their dots as commands.
        send(bandCommand(width));
        send(QByteArray(reinterpret_cast<const char *>(data) + qint64(band) * width, width));
        send(kLineEnd);
    }
}

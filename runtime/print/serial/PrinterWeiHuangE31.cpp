/*
 * Sends a start sequence and then each band as command, dots and carriage return; a failed pause
 * ends the job without the closing line ends.
 */
#include "PrinterWeiHuangE31.h"

void PrinterWeiHuangE31::sendBands(const uchar *data, int width, int bands)
{
    send(kInitialise);
    send(kLineEnd);
    send(QByteArray::fromHex("1b3100"));
    send(kLineEnd);
    for (int band = 0; band < bands; ++band) {
        if (!pause(100))
            return;
        send(bandCommand(width));
        send(QByteArray(reinterpret_cast<const char *>(data) + qint64(band) * width, width));
        send(kCarriageReturn);
    }
    send(kLineEnd);
    send(kLineEnd);
}

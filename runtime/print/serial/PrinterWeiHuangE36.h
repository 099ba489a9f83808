#ifndef PRINTERWEIHUANGE36_H
#define PRINTERWEIHUANGE36_H

#include "PrintDriver.h"

class PrintBitmap;

// The WeiHuang E36 receipt printer: escape commands, the bitmap in bands of
// 8 dots from the bottom of the picture up; no text printing. The E31 and
// P12 share its size and packing.
class PrinterWeiHuangE36 : public PrintDriver
{
public:
    bool printBitmap() override;

protected:
    // The bands of the job's bitmap: the packed data, its width in dots and
    // the number of bands; null when the job cannot be printed (the port
    // is open once this returns data).
    std::unique_ptr<uchar[]> prepareBands(int *width, int *bands);
    virtual void sendBands(const uchar *data, int width, int bands);
    // ESC K with the column count `columns` (low byte, high byte).
    static QByteArray bandCommand(int columns);

    static const QByteArray kInitialise;
    static const QByteArray kLineEnd;
    static const QByteArray kCarriageReturn;
};

#endif

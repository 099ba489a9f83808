#ifndef PRINTERHANYINXD100_H
#define PRINTERHANYINXD100_H

#include "PrintDriver.h"

// The Hanyin XD100 label printer: a text-command label job ("SIZE", "CLS",
// "BITMAP" with raster rows, "PRINT") in one write; no text printing.
class PrinterHanyinXD100 : public PrintDriver
{
public:
    bool printBitmap() override;

private:
    // The byte lengths of the four pieces of the last job.
    int m_sizeLength = 0;
    int m_clearLength = 0;
    int m_bitmapLength = 0;
    int m_printLength = 0;
};

#endif

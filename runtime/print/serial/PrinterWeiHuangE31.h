#ifndef PRINTERWEIHUANGE31_H
#define PRINTERWEIHUANGE31_H

#include "PrinterWeiHuangE36.h"

// The WeiHuang E31: the E36's bands, paced by 100 ms before each, ended by
// a carriage return alone, two line ends after the last.
class PrinterWeiHuangE31 : public PrinterWeiHuangE36
{
protected:
    void sendBands(const uchar *data, int width, int bands) override;
};

#endif

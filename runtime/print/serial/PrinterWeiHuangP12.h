#ifndef PRINTERWEIHUANGP12_H
#define PRINTERWEIHUANGP12_H

#include "PrinterWeiHuangE36.h"

// The WeiHuang P12: the E36's bands from the top of the picture down, at
// most 511 columns, then a feed and (with "CutMode" 0) a cut; and texts in
// GBK with title and heading styles, checked against the printer's status
// byte before and after.
class PrinterWeiHuangP12 : public PrinterWeiHuangE36
{
public:
    bool printText(int waitMs) override;
    // Asks the printer's status: ready when a byte came back with bits 5 and
    // 6 clear (paper out, error).
    bool checkStatus();

protected:
    void sendBands(const uchar *data, int width, int bands) override;

private:
    void cut();
};

#endif

#ifndef COMPORTINFO_H
#define COMPORTINFO_H

#include <QtGlobal>

// Serial settings of a panel port as the connection interface reports them.
struct ComPortInfo
{
    quint8 mode = 0;      // 0 RS-232, 1 RS-485, 2 RS-422
    quint8 dataBits = 0;
    quint8 stopBits = 0;  // 1 or 2
    quint8 parity = 0;    // 0 none, 1 odd, 2 even
    qint32 baudRate = 0;
};

#endif

#ifndef PRINTSETTINGSRECORD_H
#define PRINTSETTINGSRECORD_H

class QSettings;

// The serial printer's keys of group "PrintSettings" in the project's
// runtime.ini (written by the configuration tool); a missing key reads as 0
// or false.
struct PrintSettingsRecord
{
    bool scale = false;   // resample the bitmap by the ratio
    int device = 0;       // 0 Hanyin XD100, 1 WeiHuang E36, 2 E31, 3 P12
    int type = 0;         // kept; no print reads it
    int wide = 0;         // label width, millimetres
    int high = 0;         // label height, millimetres
    int ratio = 0;        // the model's scale code
    int cutMode = 0;      // 0: cut after a print
    int port = 0;         // serial port index, from 0
    int baudRate = 0;     // code: 0 1200 ... 7 115200, else 9600
    int parity = 0;       // 1 odd, 2 even, else none
    int dataBit = 0;      // 0: 7 data bits, else 8
    int stopBit = 0;      // 0: one stop bit, else two

    static PrintSettingsRecord read(const QSettings &ini);
    // The bit rate of a baud-rate code.
    static int baudOf(int code);
};

#endif

#ifndef LOGCONFIG_H
#define LOGCONFIG_H

#include <QString>

// The project's configuration of one data or alarm log (":/log.dat").
struct LogConfig
{
    int id = 0;
    QString name;
    QString location;       // "0" local, "1" SD card, "2" USB disk
    int maxRows = 0;
    quint8 mode = 0;        // 0 stop + overflow notice, 1 stop + fill warning, above 1 ring
    int reserved = 0;
    int warnPercent = 0;
    bool keep = false;      // rows survive a start of the runtime
    bool enabled = false;   // logging switched on
    bool storeText = false; // alarm logs: text and connection name are stored

    // Location number, -1 for a text that is not 0, 1 or 2.
    int locationNumber() const
    {
        bool ok = false;
        const int n = location.toInt(&ok);
        return ok && n >= 0 && n <= 2 ? n : -1;
    }
    bool isRing() const { return mode > 1; }
};

#endif

#ifndef STARTUPSETTINGS_H
#define STARTUPSETTINGS_H

#include <QString>

class QSettings;

// What the runtime program takes from the project's runtime.ini at start:
// most keys go into the shared settings object (HMIMetaInfo), the rest is
// returned here.
struct StartupSettings
{
    bool drawFocus = false;
    bool adaptiveResolution = false;
    bool softInputMethod = true;
    bool tcpLog = false;
    QString tcpLogAddress;   // "tcpLogAddress": where the debug-log server listens; empty: 127.0.0.1
    bool operationRecord = false;
    int startScreen = -1;   // first of "ScreenList"; -1 when missing or empty

    // Reads the keys, fills HMIMetaInfo, and switches the operator log
    // (logger 1) off when operation recording is off.
    static StartupSettings apply(QSettings &ini);
};

#endif

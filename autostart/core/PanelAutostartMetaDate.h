#ifndef PANELAUTOSTARTMETADATE_H
#define PANELAUTOSTARTMETADATE_H

#include "ShortVersionInfo.h"

#include <QtCore/QtGlobal>

class HMILoader;
class MainWidget;
class PanelScreen;
class PRO_HMIServer;
class TLoger;

// The supervisor's registry: its singletons and its three version records,
// reachable from every part of the supervisor without passing pointers
// around. Members are registered once during start-up (GUI thread) and read
// afterwards; release() clears everything at the very end.
//
// Storing the autostart or runtime version writes the current device stamp
// into it; the system version is kept as given. Setting the device stamp
// rewrites the stamp of the autostart and runtime versions already stored.
class PanelAutostartMetaDate
{
public:
    virtual ~PanelAutostartMetaDate();

    static PRO_HMIServer *proHmiServer();
    static void setProHmiServer(PRO_HMIServer *server);
    static MainWidget *mainWidget();
    static void setMainWidget(MainWidget *widget);
    static HMILoader *hmiLoader();
    static void setHmiLoader(HMILoader *loader);
    static TLoger *logger();
    static void setLogger(TLoger *logger);
    // The display server's screen (the compositor's view); null without one.
    static PanelScreen *panelScreen();
    static void setPanelScreen(PanelScreen *screen);

    // Null pointers leave their record as it is.
    static void setVersions(const LongVersionInfo *autostart, const LongVersionInfo *runtime,
                            const LongVersionInfo *system);
    static void setDeviceStamp(quint16 stamp);
    static quint16 deviceStamp();
    static LongVersionInfo autostartVersion();
    static LongVersionInfo runtimeVersion();
    // The runtime version from the version tag of "PanelRuntime" (or
    // "PanelRuntime.exe") in `programFolder`, device-stamped; the version
    // stays as it was when the program or its tag is missing.
    static bool readRuntimeVersion(const QString &programFolder);
    static LongVersionInfo systemVersion();

    // Logs through the registered logger, if any.
    static void log(int level, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);

    static void release();
};

#endif

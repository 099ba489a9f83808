#ifndef HMIMETAINFO_H
#define HMIMETAINFO_H

#include "PanelSharedGlobal.h"
#include "ShortVersionInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

class QWidget;

// Process-wide settings of the running panel. The runtime program fills them
// at start-up; every thread may read them (each access is guarded).
class PANELSHARED_EXPORT HMIMetaInfo
{
public:
    HMIMetaInfo() = delete;

    // Project
    static QString projectPath();              // folder of the running project, no trailing "/"
    static void setProjectPath(const QString &path);
    static QString projectName();
    static void setProjectName(const QString &name);
    static ShortVersionInfo projectVersion();
    static void setProjectVersion(const ShortVersionInfo &version);
    static QByteArray getLogMD5();
    static void setLogMD5(const QByteArray &md5);

    // Board
    static int deviceType();                    // panel model number; 114 is the two-port board
    static void setDeviceType(int type);
    static QString deviceTypeName();
    static void setDeviceTypeName(const QString &name);
    static bool isA40iDeviceType(int type);
    static bool isA40i_iot_DeviceType(int type);
    static bool isT113DeviceType(int type);
    static bool isIotDeviceType(int type);
    static bool A40iNewSDKHasPTP();             // the board has the power-down link
    static void setA40iNewSDKHasPTP(bool has);
    static bool rwRetain();                     // the board keeps retained data
    static void setRWRetain(bool retain);

    // Screen
    static QSize screenSize();
    static void setScreenSize(const QSize &size);
    static QWidget *mainWidget();
    static void setMainWidget(QWidget *widget);

    // Flags read from runtime.ini
    static bool isIndexPacket();
    static void setIndexPacket(bool packet);
    static int preReadType();                   // 1 all pages once, 2 bound pages, else none
    static void setPreReadType(int type);
    static bool preReadFinished();
    static void setPreReadFinished(bool finished);
    static bool tcpLog();
    static void setTcpLog(bool on);

    // Back to the start values (tests, shutdown).
    static void setClean();
};

#endif

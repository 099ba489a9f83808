#ifndef HMIMETAINFO_H
#define HMIMETAINFO_H

#include "PanelSharedGlobal.h"
#include "ShortVersionInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#ifdef QT_GUI_LIB
#include <QtGui/QFont>
#endif

class QTextCodec;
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
    // The texts of the last refused archive's version and of the running
    // firmware, for the operator's message; empty until an archive is checked.
    static QStringList getProjectAndFrimwareVersion();
    static void setProjectAndFrimwareVersion(const QString &archiveVersion, const QString &firmwareVersion);
    // The oldest firmware a device type may be taken back to (0.9.0.1 for
    // a type no panel has).
    static LongVersionInfo exReducedLowerVersion(int type);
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
    // Features of a model (one table, DeviceModelTable).
    static bool hasEthernet(int type);
    static bool supportWifi(int type);
    static bool has_iot_4G(int type);
    static bool has_iot_wifi(int type);
    // An IoT module of any kind: 4G, Wi-Fi, or the A40i IoT boards' own.
    static bool hasIotModule(int type);
    static bool has_G5M(int type);              // built-in G5M controller
    static bool has_KQ(int type);               // built-in KQ controller
    static bool has_G5M_KQ(int type);           // either of them
    static bool A40iNewSDKHasPTP();             // the board has the power-down link
    static void setA40iNewSDKHasPTP(bool has);
    static bool rwRetain();                     // the board keeps retained data
    static void setRWRetain(bool retain);
    static bool hasHotkey(int type);            // the model has function keys beside the screen

    // Screen
    static QSize screenSize();
    static void setScreenSize(const QSize &size);
    // The screen of a model, landscape; 800 x 480 for an unknown type.
    static QSize screenSize(int type);
    // Layout sizes are design pixels of an 800 x 480 screen, scaled by these.
    static float wScaleFactor();
    static float hScaleFactor();
    static QWidget *mainWidget();
    static void setMainWidget(QWidget *widget);
    static int rotateX();                       // "IsRotate" of the project: 0 and 2 landscape
    static void setRotateX(int rotation);
    static bool isScreenSaverVisible();
    static void setScreenSaverVisible(bool visible);

    // Languages: the project's i18n codes and the one in use.
    static QStringList i18ns();
    static void setI18ns(const QStringList &codes);
    static QString currentI18n();
    static void setCurrentI18n(const QString &code);
    // The font of the language in use, kept as a QVariant so that this
    // library needs no QtGui; programs with QtGui use the QFont accessors.
    static QVariant currentI18nFontValue();
    static void setCurrentI18nFontValue(const QVariant &font);
#ifdef QT_GUI_LIB
    static QFont currentI18nFont() { return currentI18nFontValue().value<QFont>(); }
    static void setCurrentI18nFont(const QFont &font) { setCurrentI18nFontValue(QVariant(font)); }
#endif
    // The system's locale codec, kept before the program switches to UTF-8.
    static QTextCodec *defaultCodecForLocale();
    static void setDefaultCodecForLocale(QTextCodec *codec);
    // Custom-widget classes whose plug-in failed to load.
    static QStringList errPluginClassNames();
    static void setErrPluginClassNames(const QStringList &names);

    // Flags read from runtime.ini
    static bool isIndexPacket();
    static void setIndexPacket(bool packet);
    static int preReadType();                   // 1 all pages once, 2 bound pages, else none
    static void setPreReadType(int type);
    static bool preReadFinished();
    static void setPreReadFinished(bool finished);
    // The start page's tags have been read once (the pre-read reported its end).
    static bool preReadStartPageReady() { return preReadFinished(); }
    static bool tcpLog();
    static void setTcpLog(bool on);
    static bool beepClickEnabled();
    static void setBeepClickEnabled(bool on);
    static bool beepACKEnabled();
    static void setBeepACKEnabled(bool on);
    static bool displayZero();
    static void setDisplayZero(bool on);
    static bool showTagToolTips();
    static void setShowTagToolTips(bool on);
    static bool isAlarmWindowVisible();
    static void setAlarmWindowVisible(bool visible);
    static bool beepAlarmAutoStop();
    static void setBeepAlarmAutoStop(bool on);
    static bool sysAlarmWinBeClosedManually();
    static void setSysAlarmWinBeClosedManually(bool on);
    static bool separateSystemAlarmWindow();
    static void setSeparateSystemAlarmWindow(bool on);
    static bool alarmSortByTime();
    static void setAlarmSortByTime(bool on);
    static int sysAlarmKeepTime();              // ms
    static void setSysAlarmKeepTime(int ms);
    static bool autoClearSysAlarm();
    static void setAutoClearSysAlarm(bool on);
    static bool beepForAlarmViewEnabled();
    static void setBeepForAlarmViewEnabled(bool on);
    static bool operationRecordEnabled();
    static void setOperationRecordEnabled(bool on);
    static bool scriptVarBlockEnabled();
    static void setScriptVarBlockEnabled(bool on);
    static bool isSetUserLogonScreen();
    static void setUserLogonScreen(bool on);
    static int UserLogonScreenId();
    static void setUserLogonScreenId(int id);
    static bool colseBtnShowRedEnabled();
    static void setColseBtnShowRedEnabled(bool on);
    static bool showLimitEnabled();
    static void setShowLimitEnabled(bool on);
    // The name the input fields ask by: an entry beyond the limits gets a warning box.
    static bool isShowLimitEnabled() { return showLimitEnabled(); }

    // Back to the start values (tests, shutdown).
    static void setClean();
};

#endif

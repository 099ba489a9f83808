#ifndef MAINWIDGET_H
#define MAINWIDGET_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class BacklightAndSaver;
class ConfigPanel;
class DownloadPasswordPage;
class IotSysValue;
class NTPClient;
class PowerDetThread;
class QLabel;
class QTranslator;

// The supervisor's top-level widget: full screen, hidden while the runtime
// shows its screens, the parent of the supervisor's dialogs, and the
// supervisor's end of the message channel with PanelRuntime. It sets the
// panel-wide values at construction (device type, project folder, device
// stamp and versions, "/logs/version.txt", network, backlight, volume,
// language) and acts on the runtime's messages (backlight, volume, saver
// times, display state, sound settings, calibration, factory mode); the
// power-drop thread of A40i boards reports through slot_poweroff. It hosts
// the settings panel, which fills it.
class MainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // The device type when no identity record says it: by screen size
    // (480 x 272: 16, 1024 x 600: 3, 1024 x 768: 10, else 2).
    static int deviceTypeForScreen(const QSize &size);
    // The identity record's device type; the screen's when there is none.
    static int readDeviceType(const QSize &screenSize);
    // The application font's pixel size on a device type.
    static int fontPixelSize(int deviceType);
    // The widget's size on a device type (the screen's own for an adaptive
    // project on types 9 and 13), landscape.
    static QSize panelSize(int deviceType);
    // Applies the project's rotation to the display and re-lays the settings
    // panel; with `calibrate`, type 13 panels calibrate the touch afterwards.
    void applyRotation(bool calibrate);
    int currentRotation() const { return m_rotation; }

    // "PanelRuntime trouble!\nPlease retry download project", translated.
    static QString runtimeTroubleText();

    // The Ethernet settings of runtime.ini applied; malformed addresses are
    // replaced by the defaults and written back first.
    static void applyNetworkSettings();
    // The same after a project update: a port the board refuses sets
    // "setIpFail", and the settings are synced.
    static void applyNetworkSettingsReporting();
    // The zone of runtime.ini (or of "/etc/timezone") applied, as at start.
    static void applyTimeZone();
    int backlightLevel() const { return m_backlight; }
    int volume() const { return m_volume; }
    // The screen saver's waits, seconds, as last set.
    int screenSaverWait() const { return m_saverWait; }
    int backlightWait() const { return m_backlightWait; }
    bool cursorVisible() const { return m_cursorVisible; }
    DownloadPasswordPage *passwordPage() const { return m_passwordPage; }
    ConfigPanel *configPanel() const { return m_configPanel; }
    // What the runtime last reported of the IoT module; null on panels
    // without one.
    IotSysValue *iotSysValue() const { return m_iotValues.get(); }
    // How the watchdog thread is stopped (and waited for): the program owns
    // it. A T113 board's factory restore stops it first, so the board is not
    // reset in the middle of the restore.
    void setWatchdogStop(std::function<void()> stop) { m_stopWatchdog = std::move(stop); }
    void stopWatchdog();
    // After the board's factory restore: the supervisor ends.
    void endAfterRestore() { quitSupervisor(0); }
    // The idle handling: saver and backlight.
    BacklightAndSaver *screenSaver() const { return m_saver; }
    // After a project update: the saver's window goes, its waits are read
    // again from the new project's settings and the idle time starts anew
    // (the panel awake).
    void resetScreenSaver();
    // The start-up calibration countdown of the panel's log-in page runs
    // only when the operator asked for the panel with the long press.
    void stopLoginCountdown();
    // The text slot_showMessage shows; empty when none.
    QString message() const;

signals:
    // The supervisor ends (after a factory restore): the runtime is stopped;
    // the program ends its event loop with `code`.
    void quitting(int code);

public slots:
    void slot_receivedPanelRuntimeMessage(const QString &name, const QByteArray &payload);
    // Shows `text` on this widget and the widget itself (the way into the
    // settings stays open): no runtime shows its screens.
    void slot_showMessage(const QString &text);
    // Tells the runtime that power is going.
    void slot_poweroff();
    void slot_languageChanged(const QString &language);

private:
    void writeVersionFile();
    // Start-up steps of the board (MainWidgetBoard.cpp).
    static void prepareBoard();
    static void applyNetworkPorts(bool reporting);
    static void applyApplicationFont(int deviceType);
    void openControlPanel();
    void readPanelSettings();
    // Runtime messages, one handler each (MainWidgetMessages.cpp).
    void setBacklightLevel(const QByteArray &payload);
    void setVolumeLevel(const QByteArray &payload);
    void setSaverTimes(const QString &name, const QByteArray &payload);
    void takeDisplayState(const QByteArray &payload);
    void rereadSoundSettings();
    void showExportResult(const QByteArray &payload);
    void startFactoryMode();
    void restoreFactorySettings();
    void quitSupervisor(int code);
    void send(const char *name, const QByteArray &payload = QByteArray());

    int m_rotation = 0;
    int m_backlight = 90;
    int m_volume = 90;
    int m_saverWait = 3;
    int m_backlightWait = 5;
    bool m_cursorVisible = false;         // the runtime's "CursorVisible", as last told
    QTranslator *m_translator = nullptr;
    PowerDetThread *m_powerDet = nullptr;
    NTPClient *m_ntpClient = nullptr;
    DownloadPasswordPage *m_passwordPage = nullptr;
    ConfigPanel *m_configPanel = nullptr;
    QLabel *m_message = nullptr;
    BacklightAndSaver *m_saver = nullptr;
    std::function<void()> m_stopWatchdog;
    std::unique_ptr<IotSysValue> m_iotValues;
};

#endif

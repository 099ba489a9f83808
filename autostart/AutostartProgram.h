#ifndef AUTOSTARTPROGRAM_H
#define AUTOSTARTPROGRAM_H

#include <QtCore/QString>

#include <memory>

class HMILoader;
class MainWidget;
class PanelScreen;
class PRO_HMIServer;
class QApplication;
class SupervisorSegment;
class TLoger;
class WatchDogThread;

// PanelAutoStart brought up in its fixed order and taken down in reverse:
//   before the application: 1 repair runtime.ini, 2 ignore SIGPIPE, 3 crash
//   dumps (three newest kept), 4 version tag and log file, 5 shared memory;
//   6 the application (main); then 7 style and UTF-8, 8 random seed, 9 the
//   display server (the screen and its compositor, rotated as the project
//   asks) and the runtime channel, 10 style sheet, 11 the loader starts the
//   runtime, 12 the main widget, 13 the calibration file, 14 the long-press
//   check, 15 calibration, 16 the main widget shown when no runtime could
//   start or the operator asked, 17 the update server and the watchdog (which
//   posts to it); 18 the event loop (main).
// Shut-down: the watchdog (closed the board's way), the pull thread, the update server, the loader (which stops the
// runtime), the main widget, the display, the logger, the shared memory, the
// registry.
class AutostartProgram
{
public:
    struct Timing
    {
        int longPressMs = 2000;
        int totalMs = 4000;
    };

    explicit AutostartProgram(const QString &programPath);
    ~AutostartProgram();

    static constexpr const char *kVersionTag = "<hmi version data>1.4.0.76-5</hmi version data>";

    void setTiming(const Timing &timing) { m_timing = timing; }

    // Steps 1 to 5.
    void beforeApplication();
    // Steps 7 to 17.
    void withApplication(QApplication &app);
    // The shut-down order; returns `code`.
    int shutDown(int code);

    bool runtimeStartFailed() const { return m_startFailed; }
    int longPressResult() const { return m_longPress; }
    bool calibrationRequested() const { return m_calibrated; }
    SupervisorSegment *segment() const { return m_segment.get(); }
    WatchDogThread *watchdog() const { return m_watchdog; }

private:
    void setUpLogger();
    void startDisplay();

    QString m_programPath;
    Timing m_timing;
    std::unique_ptr<TLoger> m_logger;
    std::unique_ptr<SupervisorSegment> m_segment;
    PanelScreen *m_screen = nullptr;
    HMILoader *m_loader = nullptr;
    MainWidget *m_mainWidget = nullptr;
    PRO_HMIServer *m_server = nullptr;
    WatchDogThread *m_watchdog = nullptr;
    bool m_startFailed = false;
    int m_longPress = 0;
    bool m_calibrated = false;
};

#endif

#ifndef VELAPPLICATION_H
#define VELAPPLICATION_H

#include <QApplication>

#include <atomic>

class QTimer;

// The runtime program's application object: the automatic log-off timing,
// and the file-system sync (with reboot or power-off when asked) when it is
// destroyed at the end of the program.
class VelApplication : public QApplication
{
    Q_OBJECT
    Q_PROPERTY(bool reboot READ reboot WRITE setReboot)
    Q_PROPERTY(bool shutdown READ shutdown WRITE setShutdown)
    Q_PROPERTY(int logoutInterval READ logoutInterval WRITE setLogoutInterval)

public:
    static constexpr int kLogoutTickMs = 30000;

    VelApplication(int &argc, char **argv);
    ~VelApplication() override;

    bool reboot() const { return m_reboot; }
    void setReboot(bool on) { m_reboot = on; }
    bool shutdown() const { return m_shutdown; }
    void setShutdown(bool on) { m_shutdown = on; }
    int logoutInterval() const { return m_logoutInterval; }
    // From any thread: the timer is started and stopped in the GUI thread.
    void setLogoutInterval(int ms);
    int remainingLogoutTime() const { return m_remaining; }
    bool isLogoutTimerActive() const { return m_timerActive; }
    // The process-wide switch of the soft keyboard: while off, requests to
    // open it are swallowed.
    static void setSoftKeyboardEnabled(bool on);
    static bool softKeyboardEnabled();

    // Input restarts the log-off count; a keyboard request is refused while
    // the soft keyboard is off.
    bool notify(QObject *receiver, QEvent *event) override;

signals:
    void logoff();

public slots:
    void slot_startTimer();
    void slot_stopTimer();
    void slot_logoutUnitTimeOut();

private:
    bool m_reboot = false;
    bool m_shutdown = false;
    // Written by setLogoutInterval from any thread, read by notify.
    std::atomic<bool> m_timerActive { false };
    std::atomic<int> m_logoutInterval { -1 };
    std::atomic<int> m_remaining { 0 };
    QTimer *m_timer;
};

#endif

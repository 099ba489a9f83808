#ifndef POWERDETTHREAD_H
#define POWERDETTHREAD_H

#include "DeviceWait.h"

#include <QtCore/QThread>

#include <atomic>

// Waits for the board's power-drop interrupt: tells the main widget (which
// tells the runtime), records the time and reboots cleanly while the supply
// still holds. Boards whose system guards the flash itself are left to it.
//
// On a PC "/dev/bx300_pw_int" is a FIFO whose byte is the state read, as the
// power-down link's pipe is.
class PowerDetThread : public QThread
{
    Q_OBJECT

public:
    explicit PowerDetThread(QObject *parent = nullptr);
    ~PowerDetThread() override;

    void startDetecting();
    // Wakes the thread and waits for it.
    void stopDetecting();

    // The interrupt device was opened (the thread is waiting on it).
    bool isWatching() const { return m_watching.load(); }

    static constexpr unsigned long kStateRequest = 90001;

signals:
    void sig_poweroff();

protected:
    void run() override;

private:
    bool boardHasNoDetection() const;
    // True when the system's own power-drop daemon guards the flash.
    bool systemDaemonGuards();
    bool daemonRuns() const;
    int readState(int fd) const;
    void powerGoes();

    std::atomic<bool> m_running{ false };
    std::atomic<bool> m_watching{ false };
    DeviceWait m_wait;
};

#endif

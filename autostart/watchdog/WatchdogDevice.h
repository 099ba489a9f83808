#ifndef WATCHDOGDEVICE_H
#define WATCHDOGDEVICE_H

#include <QtCore/QString>

// The board's hardware watchdog: open, time-out, feed, magic close.
//
// A node that does not take the watchdog requests (on a PC: a plain file or a
// FIFO at "/dev/watchdog" under PANEL_ROOT) takes the feeds as bytes and keeps
// the asked time-out itself, capped by PANEL_WATCHDOG_TIMEOUT (seconds) when
// that is set, as a driver caps what it cannot do.
class WatchdogDevice
{
public:
    WatchdogDevice() = default;
    ~WatchdogDevice();
    WatchdogDevice(const WatchdogDevice &) = delete;
    WatchdogDevice &operator=(const WatchdogDevice &) = delete;

    // Opens the board path `path` for writing.
    bool open(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    // Asks for `seconds`; the driver (or the cap) may keep less.
    bool setTimeout(int seconds);
    // The time-out in force, seconds; 0 when unknown.
    int timeout() const;
    bool feed();
    // Writes the magic close character "V" (the driver then stops counting).
    bool writeMagic();
    void close();

    // PANEL_WATCHDOG_TIMEOUT when set to a positive number, else 0.
    static int timeoutCap();

private:
    bool writeByte(char byte);

    int m_fd = -1;
    bool m_emulated = false;
    int m_timeout = 0;
};

#endif

/*
 * Wraps one watchdog descriptor and hides whether a real driver stands behind it. Opening probes
 * the node with a time-out request, and the answer decides whether later time-outs go to the
 * driver or are kept here. Feeds and the magic character share one write path.
 */
#include "WatchdogDevice.h"

#include "UtilsHelper.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

WatchdogDevice::~WatchdogDevice()
{
    close();
}

int WatchdogDevice::timeoutCap()
{
    bool ok = false;
    const int cap = qEnvironmentVariableIntValue("PANEL_WATCHDOG_TIMEOUT", &ok);
    return ok && cap > 0 ? cap : 0;
}

bool WatchdogDevice::open(const QString &path)
{
    // Lets an object be opened again without leaking the earlier descriptor.
    close();
    const QByteArray local = UtilsHelper::boardPathLocal8Bit(path);
    struct stat info {};
    const bool fifo = ::stat(local.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    // A FIFO opened for writing alone blocks until a reader comes; opened both
    // ways it never blocks, and a full one must not stall the feeding.
    const int flags = fifo ? (O_RDWR | O_NONBLOCK) : O_WRONLY;
    m_fd = ::open(local.constData(), flags | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    int probe = 0;
    m_emulated = ::ioctl(m_fd, WDIOC_GETTIMEOUT, &probe) != 0;
    m_timeout = m_emulated ? 0 : probe;
    return true;
}

bool WatchdogDevice::setTimeout(int seconds)
{
    if (m_fd < 0 || seconds <= 0)
        return false;
    if (m_emulated) {
        const int cap = timeoutCap();
        // Asked for 20 with a cap of 6, it keeps 6, and a caller feeding at half the time-out then
        // does so every 3 seconds.
        m_timeout = cap > 0 ? qMin(seconds, cap) : seconds;
        return true;
    }
    int value = seconds;
    if (::ioctl(m_fd, WDIOC_SETTIMEOUT, &value) != 0)
        return false;
    // The driver writes the time-out it really set back into value, which may differ from the
    // request.
    m_timeout = value;
    return true;
}

int WatchdogDevice::timeout() const
{
    if (m_fd < 0)
        return 0;
    if (m_emulated)
        return m_timeout;
    int value = 0;
    return ::ioctl(m_fd, WDIOC_GETTIMEOUT, &value) == 0 ? value : m_timeout;
}

bool WatchdogDevice::feed()
{
    // Any byte but 'V' would do; a 'V' here would let the next close disarm the watchdog.
    return writeByte('\0');
}

bool WatchdogDevice::writeMagic()
{
    return writeByte('V');
}

bool WatchdogDevice::writeByte(char byte)
{
    if (m_fd < 0)
        return false;
    for (;;) {
        const ssize_t written = ::write(m_fd, &byte, 1);
        if (written == 1)
            return true;
        // A signal may interrupt the write before the byte is taken, so it is tried again rather
        // than reported as a failed feed.
        if (written < 0 && errno == EINTR)
            continue;
        // Nobody drains a full FIFO on a PC: the feed still counts.
        return m_emulated && written < 0 && errno == EAGAIN;
    }
}

void WatchdogDevice::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_emulated = false;
    m_timeout = 0;
}

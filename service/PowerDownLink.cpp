/*
 * Carries out the power-down sequence over two named pipes. run() raises the shared power-down
 * flag first, has both pipes checked or made by preparePipe(), and only then opens them one at a
 * time. An Fd object holds each descriptor, so an early return closes whatever is already open.
 * The two wait loops use one clock, restarted for the second, and a short answer or an unsettled
 * log thread leaves the result at 0.
 */
#include "PowerDownLink.h"

#include "DataLogThread.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPipeMode = 0600;

// Sole owner of a descriptor. Copying is deleted because two owners would close the same number
// twice.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // With -1 stored the destructor does nothing; otherwise it would close the number again,
        // which another open may have been given since.
        m_fd = -1;
    }

private:
    int m_fd;
};

// Loads the state once, so both comparisons judge the same value even if the log thread changes it
// in between.
bool logSettled()
{
    const int state = DataLogThread::logThreadState.load();
    return state == 1 || state == 3;
}

} // namespace

QString PowerDownLink::panelPipe()
{
    return UtilsHelper::boardPath(QStringLiteral("/dev/HMI_PTP"));
}

QString PowerDownLink::controllerPipe()
{
    return UtilsHelper::boardPath(QStringLiteral("/dev/PLC_PTP"));
}

bool PowerDownLink::preparePipe(const QString &path, const char *name)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link to a pipe fails the S_ISFIFO test below.
    // A failure here is taken as a missing pipe.
    if (::lstat(local.constData(), &info) != 0) {
        PANEL_WARNING << name << "is not exist";
        if (::mkfifo(local.constData(), kPipeMode) != 0) {
            PANEL_WARNING << "mkfifo" << name << "error:" << ::strerror(errno);
            return false;
        }
        return true;
    }
    // Only a pipe of our own is used, and only by its owner.
    if (!S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()) {
        PANEL_WARNING << name << "is no pipe of this program";
        return false;
    }
    if ((info.st_mode & 07777) != kPipeMode)
        ::chmod(local.constData(), kPipeMode);
    return true;
}

int PowerDownLink::run(const Hooks &hooks)
{
    DataLogThread::powerDownFlag = 1;
    if (!preparePipe(panelPipe(), "HMI_PTP") || !preparePipe(controllerPipe(), "PLC_PTP"))
        return -1;
    // On Linux a FIFO opened read-write needs no peer; a non-blocking write-only open would fail
    // until a reader exists.
    Fd panel(::open(QFile::encodeName(panelPipe()).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (panel.get() < 0) {
        PANEL_WARNING << "open HMI_PTP error";
        return -1;
    }
    const char start[kMessageBytes] = {};
    if (::write(panel.get(), start, sizeof start) != qint64(sizeof start))
        PANEL_WARNING << "HMI PTP start signal not written:" << ::strerror(errno);
    PANEL_WARNING << "HMI PTP IS begin ...";
    // Either hook may be left unset, as calling an empty std::function throws.
    if (hooks.saveRetained)
        hooks.saveRetained();
    Fd controller(::open(QFile::encodeName(controllerPipe()).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (controller.get() < 0) {
        PANEL_WARNING << "open PLC_PTP error";
        return -1;
    }
    // The controller's answer, whole or not, within the bound.
    QElapsedTimer clock;
    clock.start();
    int got = 0;
    char answer[kMessageBytes];
    // The answer may come in pieces: after 4 bytes the next read asks for the remaining 6 and
    // stores them behind the first.
    while (got < kMessageBytes && clock.elapsed() < kWaitMs) {
        pollfd ready{ controller.get(), POLLIN, 0 };
        if (::poll(&ready, 1, int(kWaitMs - clock.elapsed())) <= 0)
            continue;
        const ssize_t n = ::read(controller.get(), answer + got, size_t(kMessageBytes - got));
        if (n > 0)
            got += int(n);
    }
    if (got < kMessageBytes)
        PANEL_WARNING << "PLC_PTP answered" << got << "of" << kMessageBytes << "bytes in" << kWaitMs << "ms";
    // Asked once and kept, so the wait and the closing message follow the same answer.
    const bool logRunning = hooks.logThreadRunning && hooks.logThreadRunning();
    if (logRunning) {
        clock.restart();
        while (!logSettled() && clock.elapsed() < kWaitMs)
            UtilsHelper::sleep(kPollMs);
        if (!logSettled())
            PANEL_WARNING << "the data-log thread did not settle in" << kWaitMs << "ms";
    }
    panel.close();
    controller.close();
    UtilsHelper::sleep(kPollMs);
    PANEL_WARNING << (logRunning ? "HMI PTP IS finish 1" : "HMI PTP IS finish 2");
    return 0;
}

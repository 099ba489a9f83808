#include "FdWaiter.h"

#include <QtCore/QDeadlineTimer>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

FdWaiter::Result waitFor(int fd, short events, int ms)
{
    if (fd < 0)
        return FdWaiter::Failed;
    // The first wait takes the whole time without asking the clock: a wait
    // is nearly always ended by its descriptor, and the clock is read only
    // when a signal cuts it short. The time left then counts from that
    // moment, so a wait cut by signals lasts at most twice `ms`.
    int wait = ms > 0 ? ms : 0;
    QDeadlineTimer deadline;
    bool interrupted = false;
    for (;;) {
        struct pollfd p { fd, events, 0 };
        const int n = ::poll(&p, 1, wait);
        if (n > 0) {
            if (p.revents & events)
                return FdWaiter::Ready; // data (or end of file) to be read by the caller
            return FdWaiter::Failed;    // POLLERR / POLLHUP / POLLNVAL without data
        }
        if (n == 0)
            return FdWaiter::TimedOut;
        if (errno != EINTR)
            return FdWaiter::Failed;
        if (!interrupted) {
            deadline.setRemainingTime(wait);
            interrupted = true;
        }
        if (deadline.hasExpired())
            return FdWaiter::TimedOut;
        wait = int(deadline.remainingTime());
    }
}

} // namespace

FdWaiter::Result FdWaiter::waitReadable(int fd, int ms)
{
    return waitFor(fd, POLLIN, ms);
}

FdWaiter::Result FdWaiter::waitWritable(int fd, int ms)
{
    return waitFor(fd, POLLOUT, ms);
}

int FdWaiter::readSome(int fd, void *buffer, int length, int ms, EmptyRead emptyRead, Start start)
{
    if (!buffer || length <= 0)
        return 0;
    if (fd < 0)
        return -1;
    // Data that is already there is taken without a poll: answers are read
    // in small pieces and every system call counts. WaitFirst polls at once
    // (nothing can be there yet); after one poll, a read that finds nothing
    // is a time-out.
    bool waited = false;
    bool waitNow = start == WaitFirst;
    for (;;) {
        if (waitNow) {
            switch (waitFor(fd, POLLIN, ms)) {
            case TimedOut:
                return 0;
            case Failed:
                return -1;
            case Ready:
                break;
            }
            waited = true;
            waitNow = false;
        }
        const ssize_t n = ::read(fd, buffer, size_t(length));
        if (n > 0)
            return int(n);
        // the other end has gone; a tty that polled readable but gives
        // nothing has been hung up
        if (n == 0 && (emptyRead == EmptyReadIsEnd || (waited && emptyRead == EmptyReadIsNoData)))
            return -1;
        if (n == 0 && emptyRead == EmptyReadIsDatagram)
            return 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        if (waited)
            return 0;
        waitNow = true;
    }
}

int FdWaiter::writeAll(int fd, const void *data, int length, int ms, bool socket)
{
    if (fd < 0)
        return -1;
    if (!data || length <= 0)
        return 0;
    const auto *p = static_cast<const char *>(data);
    // The time starts at the first full queue: a write that goes through at
    // once, as nearly every frame does, reads no clock.
    QDeadlineTimer deadline;
    bool waiting = false;
    int done = 0;
    while (done < length) {
        const ssize_t n = socket ? ::send(fd, p + done, size_t(length - done), MSG_NOSIGNAL)
                                 : ::write(fd, p + done, size_t(length - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return done > 0 ? done : -1;
        if (!waiting) {
            deadline.setRemainingTime(ms > 0 ? ms : 0);
            waiting = true;
        }
        if (deadline.hasExpired() || waitWritable(fd, int(deadline.remainingTime())) != Ready)
            break;
    }
    return done;
}

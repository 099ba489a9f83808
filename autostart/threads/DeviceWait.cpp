/*
 * Blocks in one poll() on the caller's device and an eventfd, whose counter keeps a stop pending
 * until it is cleared, so a stop made before the wait still ends it.
 */
#include "DeviceWait.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

DeviceWait::DeviceWait()
    : m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

DeviceWait::~DeviceWait()
{
    if (m_event >= 0)
        ::close(m_event);
}

DeviceWait::Result DeviceWait::wait(int fd)
{
    if (m_event < 0)
        return Failed;
    pollfd fds[2] = { { m_event, POLLIN, 0 }, { fd, POLLIN, 0 } };
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Failed;
        // Looked at before the device, so a stop wins even when data is waiting too.
        if (fds[0].revents & POLLIN)
            return Stopped;
        if (fds[1].revents & POLLIN)
            return Readable;
        // Hung up or broken without data: nothing more will come.
        return Failed;
    }
}

void DeviceWait::stop()
{
    const std::uint64_t one = 1;
    if (m_event >= 0)
        (void)!::write(m_event, &one, sizeof one);
}

void DeviceWait::rearm()
{
    // Reading sets the counter back to 0 however many stops were added; the descriptor is
    // non-blocking, so this returns at once when none is pending.
    std::uint64_t value = 0;
    if (m_event >= 0)
        (void)!::read(m_event, &value, sizeof value);
}

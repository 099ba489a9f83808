// Linked into every test program: a SIGTERM that ends the program is first
// told on stderr with its sender (the process id the kernel gives with the
// signal, and that process's command line), then ends the program as the
// signal's default action does. A test that CTest reports as ended by SIGTERM
// then names what sent it. Qt Test keeps a handler that was there before its
// own.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Only async-signal-safe calls from here on: no stdio, no allocation.
void put(const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void putNumber(long value)
{
    char digits[24];
    size_t at = sizeof digits;
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && at > 1);
    if (negative)
        digits[--at] = '-';
    put(digits + at, sizeof digits - at);
}

void noteSender(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    static const char head[] = "SIGTERM received from pid ";
    put(head, sizeof head - 1);
    putNumber(info ? long(info->si_pid) : -1);
    static const char uid[] = ", uid ";
    put(uid, sizeof uid - 1);
    putNumber(info ? long(info->si_uid) : -1);
    if (info && info->si_pid > 0) {
        char path[48] = "/proc/";
        char number[24];
        size_t n = 0;
        for (long rest = info->si_pid; rest > 0 && n < sizeof number; rest /= 10)
            number[n++] = char('0' + rest % 10);
        size_t at = std::strlen(path);
        while (n > 0)
            path[at++] = number[--n];
        std::memcpy(path + at, "/cmdline", sizeof "/cmdline");
        char command[512];
        ssize_t got = -1;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            got = ::read(fd, command, sizeof command);
            ::close(fd);
        }
        static const char named[] = ": ";
        put(named, sizeof named - 1);
        if (got > 0) {
            for (ssize_t i = 0; i < got; ++i) {
                if (command[i] == '\0')
                    command[i] = ' ';
            }
            put(command, size_t(got));
        } else {
            static const char gone[] = "(gone)";
            put(gone, sizeof gone - 1);
        }
    }
    put("\n", 1);
    errno = savedErrno;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

struct SigtermNote
{
    SigtermNote()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = noteSender;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
    }
};

const SigtermNote note;

} // namespace

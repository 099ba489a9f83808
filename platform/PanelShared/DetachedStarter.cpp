/*
 * Runs a program through two forks, so that it ends up as an orphan in a new session, and learns
 * over a pipe whether exec worked. The caller waits for the short-lived first child, then reads
 * the pipe until an error number or its end arrives.
 */
#include "DetachedStarter.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReportFd = 3;

// Between fork and exec only async-signal-safe calls are allowed.
void closeFrom(int first)
{
#ifdef __linux__
    if (::close_range(unsigned(first), ~0u, 0) == 0)
        return;
#endif
    // Older kernels lack close_range, so each possible descriptor is closed in turn, up to 65536
    // when no limit is known.
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (last > 0 ? last : 65536); ++fd)
        ::close(int(fd));
}

[[noreturn]] void execDetached(char *const argv[], int report)
{
    // The report pipe moves to 3 and closes itself at exec.
    if (report != kReportFd && ::dup3(report, kReportFd, O_CLOEXEC) < 0)
        ::_exit(127);
    closeFrom(kReportFd + 1);
    // The signal mask and ignored signals survive exec, so the caller's settings must be undone
    // here.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGCHLD, SIG_DFL);
    ::execv(argv[0], argv);
    // Saved at once, because the write below may change errno.
    const int error = errno;
    ssize_t written = ::write(kReportFd, &error, sizeof error);
    (void)written;
    ::_exit(127);
}

} // namespace

bool DetachedStarter::start(const QString &program, const QStringList &arguments)
{
    // The words and their pointers are built before fork, since allocating in the child could hang
    // on a lock another thread held.
    std::vector<QByteArray> words;
    words.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // The first child only makes the session and leaves the program to init.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            execDetached(argv.data(), report[1]);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    // The caller's write end had to be closed first, or the read below would not see the pipe end.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing arrives when exec succeeded: the pipe closes with it.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    if (got == ssize_t(sizeof error)) {
        // A missing program, for example, sends ENOENT, which the caller then finds in errno.
        errno = error;
        return false;
    }
    return true;
}

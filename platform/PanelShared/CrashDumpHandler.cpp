/*
 * Writes a small text dump when a fatal signal hits the process, then lets that signal end it.
 * setDumpPath() must succeed before install(), since it fills the static path prefix that
 * install() checks and the handler later reads. On a signal, onFatalSignal() calls writeDump(),
 * which builds the file name and header in fixed buffers on its stack with the append helpers, so
 * neither needs the heap. Old dumps are pruned when the path is set, not while crashing.
 */
#include "CrashDumpHandler.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr int kMaxFrames = 64;

// Everything the signal handler reads is prepared before it can run.
char g_prefix[4096];          // "<folder>/", zero-terminated
char g_program[256];
alignas(16) char g_altStack[64 * 1024];

// Appends a decimal number; async-signal-safe.
char *appendNumber(char *at, const char *end, unsigned long value)
{
    // Digits come out lowest first and are copied back in reverse: 407 is stored as 7, 0, 4. The
    // do-while makes 0 give one digit, and 24 places hold the 20 digits of a 64-bit value.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value && n < int(sizeof digits));
    while (n > 0 && at < end)
        *at++ = digits[--n];
    return at;
}

char *appendText(char *at, const char *end, const char *text)
{
    while (*text && at < end)
        *at++ = *text++;
    return at;
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeDump(int signalNumber)
{
    // The 64 bytes beyond the prefix hold two numbers of up to 20 digits, the dash and the suffix,
    // so the name is not cut.
    char path[sizeof g_prefix + 64] = {};
    char *end = path + sizeof path - 1;
    char *at = appendText(path, end, g_prefix);
    at = appendNumber(at, end, static_cast<unsigned long>(::getpid()));
    at = appendText(at, end, "-");
    at = appendNumber(at, end, static_cast<unsigned long>(::time(nullptr)));
    at = appendText(at, end, ".dmp");
    *at = '\0';
    // O_EXCL leaves an existing file of that name untouched; the dump is then skipped.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char header[512];
    char *h = appendText(header, header + sizeof header, "program ");
    h = appendText(h, header + sizeof header, g_program);
    h = appendText(h, header + sizeof header, "\nsignal ");
    h = appendNumber(h, header + sizeof header, static_cast<unsigned long>(signalNumber));
    h = appendText(h, header + sizeof header, "\nbacktrace:\n");
    // Written before the backtrace is taken, so the signal and program are on file even if
    // unwinding fails.
    writeAll(fd, header, size_t(h - header));
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
}

// The signal stays blocked while its handler runs, so the one raised here is delivered, with the
// default action, once the handler returns.
void onFatalSignal(int signalNumber)
{
    writeDump(signalNumber);
    // SA_RESETHAND restored the default action: the signal ends the program
    // (and leaves a core where the system keeps them).
    ::raise(signalNumber);
}

} // namespace

CrashDumpHandler &CrashDumpHandler::instance()
{
    static CrashDumpHandler handler;
    return handler;
}

bool CrashDumpHandler::enabledInThisBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

bool CrashDumpHandler::setDumpPath(const QString &folder)
{
    const QByteArray prefix = QFile::encodeName(QDir::cleanPath(folder) + QLatin1Char('/'));
    // A prefix of exactly the buffer's size is refused too, as the terminating zero copied below
    // needs a byte.
    if (prefix.size() >= int(sizeof g_prefix) || !QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    m_folder = folder;
    std::memcpy(g_prefix, prefix.constData(), size_t(prefix.size()) + 1);
    pruneDumps(folder, kKeptDumps);
    return true;
}

bool CrashDumpHandler::install(bool evenUnderSanitizers)
{
    if (!enabledInThisBuild() && !evenUnderSanitizers)
        return false;
    if (g_prefix[0] == '\0')
        return false;
    // The last byte of the static buffer is never written, so a cut name still ends in zero.
    std::strncpy(g_program, program_invocation_short_name, sizeof g_program - 1);
    // backtrace() loads its unwinder on first use: do it now, not in the handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);
    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFatalSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

int CrashDumpHandler::pruneDumps(const QString &folder, int keep)
{
    const QFileInfoList dumps = QDir(folder).entryInfoList({ QStringLiteral("*.dmp") }, QDir::Files, QDir::Time);
    int removed = 0;
    // Entries are sorted newest first: with five dumps and keep 3, indexes 3 and 4 go. A negative
    // keep counts as 0 and removes all.
    for (int i = qMax(0, keep); i < dumps.size(); ++i) {
        if (QFile::remove(dumps.at(i).absoluteFilePath()))
            ++removed;
    }
    return removed;
}

#include "BoundChildProcess.h"

#include "BoundChildNotes.h"
#include "ChildReaper.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kKillWaitMs = 3000;
constexpr int kLeftPollMs = 10;

// 128 bits of the system's randomness as 32 hex digits.
QByteArray newToken()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return (QByteArray::number(words[0], 16).rightJustified(16, '0')
            + QByteArray::number(words[1], 16).rightJustified(16, '0'));
}

void defaultAction(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// The watcher's steps below run between fork and exec of a process that
// may have had threads: only async-signal-safe calls.

// Every descriptor of the owner but the pipe: the watcher holds no socket
// or file of the owner's open.
void closeAllBut(int keep)
{
    const auto k = unsigned(keep);
    if ((k == 0 || ::close_range(0, k - 1, 0) == 0) && ::close_range(k + 1, ~0U, 0) == 0)
        return;
    struct rlimit open = {};
    ::getrlimit(RLIMIT_NOFILE, &open);
    const int end = open.rlim_cur == RLIM_INFINITY || open.rlim_cur > 65536 ? 65536 : int(open.rlim_cur);
    for (int fd = 0; fd < end; ++fd) {
        if (fd != keep)
            ::close(fd);
    }
}

// Ends the watcher as the program ended: its code, or its signal.
[[noreturn]] void exitAs(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    defaultAction(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// The watcher: waits for the program to end, or for the owner's end of the
// pipe to close, which ends the program's whole group, the watcher with it.
[[noreturn]] void watch(pid_t program, int ownerFd, const sigset_t &children)
{
    closeAllBut(ownerFd);
    // A stop's SIGTERM is the program's to answer; its end is ours to report.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTERM, &ignore, nullptr);
    const int childFd = ::signalfd(-1, &children, SFD_CLOEXEC);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(program, &status, WNOHANG);
        if (done == program)
            exitAs(status);
        if (done < 0 && errno != EINTR)
            ::_exit(127);
        pollfd fds[2] = { { ownerFd, POLLIN, 0 }, { childFd, POLLIN, 0 } };
        const int ready = ::poll(fds, childFd >= 0 ? 2 : 1, childFd >= 0 ? -1 : 100);
        if (ready > 0 && fds[0].revents != 0) {
            ::kill(program, SIGKILL);
            ::kill(0, SIGKILL);
            ::_exit(128 + SIGKILL);
        }
        if (ready > 0 && fds[1].revents != 0) {
            signalfd_siginfo info;
            (void)!::read(childFd, &info, sizeof info);
        }
    }
}

} // namespace

BoundChildProcess::BoundChildProcess(const QString &noteName, QObject *parent)
    : QProcess(parent), m_noteName(noteName), m_ownerPid(::getpid())
{
    connect(this, &QProcess::started, this, &BoundChildProcess::writeNote);
    // Whatever the program started goes with it, however it ended.
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this] {
        const pid_t group = m_group;
        endGroup();
        settleNote(group);
        closeOwnerPipe();
    });
    connect(this, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            closeOwnerPipe();
    });
}

BoundChildProcess::~BoundChildProcess()
{
    stop();
    closeOwnerPipe();
}

QString BoundChildProcess::noteFolder()
{
    return UtilsHelper::boardPath(QStringLiteral("/run/velantra/bound-children"));
}

QString BoundChildProcess::notePath() const
{
    return noteFolder() + QLatin1Char('/') + BoundChildNotes::noteFileName(m_noteName);
}

void BoundChildProcess::closeOwnerPipe()
{
    for (int &fd : m_ownerPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void BoundChildProcess::startBound(const QString &program, const QStringList &arguments)
{
    m_token = newToken();
    QProcessEnvironment environment = processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kTokenVariable), QString::fromLatin1(m_token));
    setProcessEnvironment(environment);
    closeOwnerPipe();
    if (::pipe2(m_ownerPipe, O_CLOEXEC) != 0) {
        PANEL_WARNING << "no pipe for the watcher of" << program
                      << "(only the kernel's death signal binds it to its owner)";
        m_ownerPipe[0] = m_ownerPipe[1] = -1;
    }
    start(program, arguments);
    // The read end is the watcher's alone: the pipe closes when the owner ends.
    if (m_ownerPipe[0] >= 0)
        ::close(m_ownerPipe[0]);
    m_ownerPipe[0] = -1;
}

void BoundChildProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    if (m_maxFileBytes > 0) {
        const struct rlimit size = { rlim_t(m_maxFileBytes), rlim_t(m_maxFileBytes) };
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    const struct rlimit noCore = { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Whatever the owner ignores, these end the program.
    defaultAction(SIGTERM);
    defaultAction(SIGXFSZ);
    const int ownerFd = m_ownerPipe[0];
    pid_t parent = m_ownerPid;
    if (ownerFd >= 0) {
        sigset_t children;
        sigset_t before;
        sigemptyset(&children);
        sigaddset(&children, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &children, &before);
        parent = ::getpid();
        const pid_t program = ::fork();
        if (program < 0)
            ::_exit(127);
        if (program > 0)
            watch(program, ownerFd, children);
        ::close(ownerFd);
        ::close(m_ownerPipe[1]);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the death signal was asked for.
    if (::getppid() != parent)
        ::_exit(127);
}

void BoundChildProcess::writeNote()
{
    m_group = pid_t(processId());
    const BoundChildNotes notes(noteFolder());
    if (!notes.write(BoundChildNotes::noteFileName(m_noteName), QByteArray::number(m_group) + ' ' + m_token + '\n'))
        PANEL_WARNING << "the note of" << program() << "cannot be written in" << noteFolder();
}

void BoundChildProcess::removeNote()
{
    BoundChildNotes(noteFolder()).remove(BoundChildNotes::noteFileName(m_noteName));
}

// The watcher has ended. The note goes only once nothing of the program is
// left: a process that escaped the group, or one we may not signal, would
// otherwise outlive its owner with no note for the sweep to find it by.
void BoundChildProcess::settleNote(pid_t group)
{
    QElapsedTimer waited;
    waited.start();
    QList<pid_t> left = ChildReaper::leftOf(group, m_token);
    while (!left.isEmpty() && waited.elapsed() < kStopGraceMs) {
        QThread::msleep(kLeftPollMs);
        left = ChildReaper::leftOf(group, m_token);
    }
    if (left.isEmpty()) {
        removeNote();
        return;
    }
    PANEL_WARNING << program() << "ended, but" << left.size() << "process(es) of it still run" << left
                  << "; its note is left for the sweep:" << notePath();
}

void BoundChildProcess::endGroup()
{
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
    m_group = 0;
}

void BoundChildProcess::requestStop(int graceMs)
{
    if (state() == QProcess::NotRunning)
        return;
    if (m_group <= 0) {
        kill();
        return;
    }
    ::kill(-m_group, SIGTERM);
    QTimer::singleShot(graceMs, this, [this] {
        if (state() == QProcess::NotRunning)
            return;
        PANEL_DEBUG << program() << "did not end on SIGTERM: killed";
        endGroup();
        kill();
    });
}

void BoundChildProcess::stop(int graceMs)
{
    if (state() == QProcess::NotRunning)
        return;
    if (state() == QProcess::Starting && !waitForStarted(graceMs)) {
        kill();
        waitForFinished(kKillWaitMs);
        return;
    }
    const pid_t group = m_group > 0 ? m_group : pid_t(processId());
    ::kill(-group, SIGTERM);
    if (waitForFinished(graceMs))
        return;
    PANEL_DEBUG << program() << "did not end on SIGTERM within" << graceMs << "ms: killed";
    ::kill(-group, SIGKILL);
    kill();
    waitForFinished(kKillWaitMs);
}

#ifndef TIEDPROCESS_H
#define TIEDPROCESS_H

#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// A QProcess whose child is killed by the kernel when the thread that started
// it ends, the whole test included: a test killed at its time-out (no
// destructor runs) leaves no server behind to hold its port and folder.
// Start it from the thread that outlives the child (a test's main thread).
class TiedProcess : public QProcess
{
public:
    explicit TiedProcess(QObject *parent = nullptr)
        : QProcess(parent)
        , m_parentPid(::getpid())
    {
    }

protected:
    // Runs in the child between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have died before the signal was asked for.
        if (::getppid() != m_parentPid)
            ::_exit(127);
    }

private:
    const pid_t m_parentPid;
};

#endif

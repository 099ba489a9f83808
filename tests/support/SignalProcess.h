#ifndef SIGNALPROCESS_H
#define SIGNALPROCESS_H

#include <QtGlobal>

#include <csignal>
#include <sys/types.h>

// Sends `signal` to the process `pid`: true when it was sent. A pid of 0 or
// less (a QProcess that is no longer running, a child that was not found) is
// refused: kill() would take it for this process's own group or for every
// process it may signal, which under CTest are all the tests running beside
// this one.
inline bool signalProcess(qint64 pid, int signal)
{
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

#endif

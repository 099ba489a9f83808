#ifndef BENCH_THREADPINNING_H
#define BENCH_THREADPINNING_H

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <pthread.h>
#include <sched.h>
#include <sys/types.h>

#include <vector>

// Places the threads of a bench whose two roads each hand work to a thread
// of their own: both roads' workers on one processor, the handing thread on
// another. On a virtual machine the processors do not run at one speed (the
// same worker's CPU time a call differs by up to 2x from one processor to
// the next), and a road whose worker happened to land on a slow one would be
// judged for it. A bench moves the pair to other processors turn by turn.
namespace ThreadPinning {

// The processors this process may run on.
inline std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
        }
    }
    if (cpus.empty())
        cpus.push_back(0);
    return cpus;
}

inline cpu_set_t oneCpu(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return set;
}

inline bool pinThread(pthread_t thread, int cpu)
{
    const cpu_set_t set = oneCpu(cpu);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

// Pins the thread of this process whose name (as the kernel has it, at most
// 15 characters) is `name`; false when there is none.
inline bool pinNamedThread(const QByteArray &name, int cpu)
{
    const cpu_set_t set = oneCpu(cpu);
    bool pinned = false;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            pinned = sched_setaffinity(pid_t(task.toInt()), sizeof set, &set) == 0 || pinned;
    }
    return pinned;
}

} // namespace ThreadPinning

#endif

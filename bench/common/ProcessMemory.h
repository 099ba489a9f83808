#ifndef BENCH_PROCESSMEMORY_H
#define BENCH_PROCESSMEMORY_H

#include <QByteArray>
#include <QFile>

// A line of /proc/self/status in KiB, as "VmRSS:" (resident now) or "VmHWM:"
// (the resident peak); -1 when the file or the line is not there.
inline long processStatusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The process's resident size now, in KiB.
inline long residentKib()
{
    return processStatusKib("VmRSS:");
}

// The highest resident size the process has had, in KiB.
inline long peakResidentKib()
{
    return processStatusKib("VmHWM:");
}

#endif

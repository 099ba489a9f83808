#ifndef MULTISCREENLOG_H
#define MULTISCREENLOG_H

#include "TLoger.h"

#include <QtCore/QString>

// The master panel's log of the multi-screen link, in the panel's default
// folder. Every line is written at level 0, "Log".
class MultiScreenLog
{
public:
    static constexpr qint64 MaxFileSize = 52428800;

    MultiScreenLog();
    MultiScreenLog(const MultiScreenLog &) = delete;
    MultiScreenLog &operator=(const MultiScreenLog &) = delete;

    // The log file under the panel root.
    static QString filePath();

    void write(const QString &line);

private:
    TLoger m_loger;
};

#endif

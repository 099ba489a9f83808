#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The id of a child process of `parent` that runs the program `name` (from
// /proc), or 0: how a test finds the runtime a supervisor started.
inline qint64 childPid(qint64 parent, const QByteArray &name)
{
    const QString taskFolder = QStringLiteral("/proc/%1/task").arg(parent);
    for (const QString &task : QDir(taskFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(taskFolder + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
                return pid.trimmed().toLongLong();
        }
    }
    return 0;
}

#endif

#ifndef RUNTIMESERVERNOTES_H
#define RUNTIMESERVERNOTES_H

#include <QFile>
#include <QString>
#include <QStringList>

// What a runtime's log (PanelRuntime.txt) says about its remote-call server:
// for the message of a check that the runtime did not answer a status call.
inline QString runtimeServerNotes(const QString &runtimeLog)
{
    QFile file(runtimeLog);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no runtime log at %1").arg(runtimeLog);
    QStringList notes;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("runtime server")) || line.contains(QLatin1String("remote call")))
            notes << line;
    }
    return notes.isEmpty() ? QStringLiteral("the runtime log says nothing of its server") : notes.join(QLatin1Char('\n'));
}

#endif

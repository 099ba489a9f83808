#include "ChildReaper.h"

#include "BoundChildNotes.h"
#include "BoundChildProcess.h"
#include "PanelDebug.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>

#include <cctype>
#include <csignal>
#include <unistd.h>

namespace {

constexpr int kTokenLength = 32;
constexpr qint64 kMaxNoteBytes = 64;

// The token of a note "<group> <token>", empty when the note is no such.
QByteArray noteToken(const QByteArray &content)
{
    const QList<QByteArray> words = content.trimmed().split(' ');
    if (words.size() != 2 || words.at(1).size() != kTokenLength)
        return QByteArray();
    bool number = false;
    words.at(0).toInt(&number);
    if (!number)
        return QByteArray();
    for (const char c : words.at(1)) {
        if (!std::isxdigit(uchar(c)))
            return QByteArray();
    }
    return words.at(1);
}

// The process group of a process (the fifth field of its stat line), or 0.
pid_t processGroup(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The program's name is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? pid_t(fields.at(2).toInt()) : 0;
}

// Ends the processes that carry `token` in their environment and the groups
// they lead. The kernel's own process table, not a board file: "/proc" as it is.
int endCarriers(const QByteArray &token)
{
    const QByteArray entry = QByteArray(1, '\0') + BoundChildProcess::kTokenVariable + '=' + token + '\0';
    const QString self = QString::number(::getpid());
    QSet<pid_t> groups;
    int ended = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const pid_t id = pid_t(pid.toInt(&number));
        if (!number || pid == self)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        // Another user's processes cannot be read: they carry no token of ours.
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        if (!(QByteArray(1, '\0') + environment.readAll()).contains(entry))
            continue;
        if (const pid_t group = processGroup(pid); group == id)
            groups.insert(group);
        if (::kill(id, SIGKILL) == 0)
            ++ended;
    }
    for (const pid_t group : qAsConst(groups))
        ::kill(-group, SIGKILL);
    return ended;
}

} // namespace

int ChildReaper::reap(const QString &noteFolder)
{
    const BoundChildNotes notes(noteFolder);
    int ended = 0;
    for (const QString &name : notes.noteNames()) {
        const QByteArray token = noteToken(notes.read(name, kMaxNoteBytes));
        // What is no note of ours is not ours to remove.
        if (token.isEmpty()) {
            PANEL_WARNING << "a note that names no child, left as it is:" << name << "in" << noteFolder;
            continue;
        }
        ended += endCarriers(token);
        notes.remove(name);
    }
    if (ended > 0)
        PANEL_DEBUG << ended << "process(es) left by a bound child ended";
    return ended;
}

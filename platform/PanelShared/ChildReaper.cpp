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

// The state letter and the process group of a process (the third and fifth
// fields of its stat line); state 0 when it is gone.
struct ProcessStat
{
    char state = 0;
    pid_t group = 0;
};

ProcessStat processStat(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The program's name is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 2 || fields.at(0).isEmpty())
        return {};
    return { fields.at(0).at(0), pid_t(fields.at(2).toInt()) };
}

bool carries(const QString &pid, const QByteArray &token)
{
    if (token.isEmpty())
        return false;
    const QByteArray entry = QByteArray(1, '\0') + BoundChildProcess::kTokenVariable + '=' + token + '\0';
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    // Another user's processes cannot be read: they carry no token of ours.
    return environment.open(QIODevice::ReadOnly) && (QByteArray(1, '\0') + environment.readAll()).contains(entry);
}

// Every live process but this one, with what its stat line says. The
// kernel's own process table, not a board file: "/proc" as it is.
template<typename Visit>
void forEachProcess(Visit visit)
{
    const QString self = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const pid_t id = pid_t(pid.toInt(&number));
        if (!number || pid == self)
            continue;
        const ProcessStat stat = processStat(pid);
        if (stat.state != 0 && stat.state != 'Z')
            visit(pid, id, stat);
    }
}

// Ends the processes that carry `token` in their environment and the groups
// they lead.
int endCarriers(const QByteArray &token)
{
    QSet<pid_t> groups;
    int ended = 0;
    forEachProcess([&](const QString &pid, pid_t id, const ProcessStat &stat) {
        if (!carries(pid, token))
            return;
        if (stat.group == id)
            groups.insert(stat.group);
        if (::kill(id, SIGKILL) == 0)
            ++ended;
    });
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

QList<pid_t> ChildReaper::leftOf(pid_t group, const QByteArray &token)
{
    QList<pid_t> left;
    forEachProcess([&](const QString &pid, pid_t id, const ProcessStat &stat) {
        if ((group > 0 && stat.group == group) || carries(pid, token))
            left << id;
    });
    return left;
}

#ifndef BOUNDCHILDPROCESS_H
#define BOUNDCHILDPROCESS_H

#include "PanelSharedGlobal.h"

#include <QtCore/QProcess>

#include <sys/types.h>

// A program the runtime starts that must not outlive it (a packet capture):
// an argument vector run by QProcess, never a shell line, with these holds:
// - a small watcher process, forked from the started child, runs the
//   program as its own child and ends the program's group (SIGKILL) as soon
//   as the owner's end of a pipe closes, which the kernel does however the
//   owner ends, a SIGKILL included; the program's own end is the watcher's
//   (processId(), the group, the exit status are those of the program);
//   this holds when the program changes its user too, as long as the owner
//   may signal that user (root may), where the kernel's death signal alone
//   would not: it is dropped on a change of credentials;
// - the program itself gets the kernel's death signal (SIGKILL) when the
//   watcher dies, as long as it keeps its credentials;
// - it leads a process group of its own, so that stop() ends whatever it
//   started too;
// - the files it writes are held to a size by the kernel (RLIMIT_FSIZE: a
//   write beyond it ends the program with SIGXFSZ), and it dumps no core;
// - while it runs, a note in noteFolder() (BoundChildNotes) names its group
//   and a token in its environment, which every process it starts
//   inherits: ChildReaper ends what a dead owner left, a process that left
//   the group included (the supervisor sweeps it as the runtime ends and
//   starts; a runtime started without the supervisor has no sweep).
// Start it from a thread that lives as long as the owner (the GUI thread).
class PANELSHARED_EXPORT BoundChildProcess : public QProcess
{
    Q_OBJECT

public:
    // The grace a stopped program has between SIGTERM and SIGKILL.
    static constexpr int kStopGraceMs = 1000;
    // The environment variable that carries the token.
    static constexpr char kTokenVariable[] = "PANEL_BOUND_CHILD";

    // `noteName`: the note's file name in noteFolder() (one plain name).
    explicit BoundChildProcess(const QString &noteName, QObject *parent = nullptr);
    // stop()
    ~BoundChildProcess() override;

    // The largest file the program may write, in bytes (0: no hold of ours).
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    qint64 maxFileBytes() const { return m_maxFileBytes; }

    // Starts `program` with `arguments` (asynchronously, as QProcess::start)
    // and notes it once it runs.
    void startBound(const QString &program, const QStringList &arguments);
    // Ends the program and its group: SIGTERM, up to `graceMs`, then
    // SIGKILL to the whole group (what the program started included); the
    // note goes once nothing of the program is seen running (within
    // kStopGraceMs after the group's SIGKILL; what still runs then, a
    // process that left the group included, keeps the note for the sweep).
    // Returns at once when nothing runs.
    void stop(int graceMs = kStopGraceMs);
    // The same without waiting: SIGTERM now, SIGKILL after `graceMs` if the
    // program still runs; finished() tells the end.
    void requestStop(int graceMs = kStopGraceMs);

    QString notePath() const;
    // The folder of notes: the panel's own, in the board's run-time state
    // folder, which a boot clears.
    static QString noteFolder();

protected:
    // In the child, between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override;

private:
    void writeNote();
    void settleNote(pid_t group);
    void removeNote();
    void endGroup();
    void closeOwnerPipe();

    const QString m_noteName;
    const pid_t m_ownerPid;
    // The pipe the watcher watches: the owner holds the write end while the
    // program runs; the read end only between start and fork.
    int m_ownerPipe[2] = { -1, -1 };
    QByteArray m_token;
    qint64 m_maxFileBytes = 0;
    pid_t m_group = 0;
};

#endif

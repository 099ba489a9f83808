#ifndef BOUNDCHILDPROCESS_H
#define BOUNDCHILDPROCESS_H

#include "PanelSharedGlobal.h"

#include <QtCore/QProcess>

#include <sys/types.h>

// A program the runtime starts that must not outlive it (a packet capture):
// an argument vector run by QProcess, never a shell line, with four holds on
// it that no way of ending the owner escapes:
// - the kernel kills it (SIGKILL) when its owner dies, a SIGKILL included;
// - it leads a process group of its own, so that stop() ends whatever it
//   started too;
// - the files it writes are held to a size by the kernel (RLIMIT_FSIZE: a
//   write beyond it ends the program with SIGXFSZ), and it dumps no core;
// - while it runs, a note in noteFolder() names its group and a token in its
//   environment, which every process it starts inherits: ChildReaper ends
//   what a dead owner left (the supervisor sweeps it as the runtime ends and
//   starts).
// Start it from a thread that lives as long as the owner (the GUI thread):
// the kernel's death signal follows the thread that started the program.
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
    // note goes. Returns at once when nothing runs.
    void stop(int graceMs = kStopGraceMs);
    // The same without waiting: SIGTERM now, SIGKILL after `graceMs` if the
    // program still runs; finished() tells the end.
    void requestStop(int graceMs = kStopGraceMs);

    QString notePath() const;
    // The board's folder of notes (in its temporary folder, which a boot clears).
    static QString noteFolder();

protected:
    // In the child, between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override;

private:
    void writeNote();
    void removeNote();
    void endGroup();

    const QString m_noteName;
    const pid_t m_ownerPid;
    QByteArray m_token;
    qint64 m_maxFileBytes = 0;
    pid_t m_group = 0;
};

#endif

#ifndef DAMAGEDPROJECT_H
#define DAMAGEDPROJECT_H

class QWidget;

// A project the runtime cannot run: its warning box titled "PanelRuntime"
// with "Project is damaged!" closes itself after a while, since a panel has
// nobody standing by to press OK and the supervisor waits for the exit to
// show its own message and keep its settings reachable.
class DamagedProject
{
public:
    DamagedProject() = delete;

    // The runtime's exit code for a refused project (1 is a missing folder).
    static constexpr int kExitCode = 3;
    static constexpr int kNoticeMs = 5000;

    // Shows the box until OK or kNoticeMs, whichever comes first.
    static void notify(QWidget *parent = nullptr);
};

#endif

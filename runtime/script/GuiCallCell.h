#ifndef GUICALLCELL_H
#define GUICALLCELL_H

#include <QSemaphore>

#include <atomic>

// The cell of a call that one thread hands to the GUI thread and waits for
// (GuiCallRoad). The caller fills the cell's inputs and posts it, the GUI
// thread runs it and fills the outputs. The cell's own state hands them over
// both ways, not Qt's event queue: the race checker sees every hand-over,
// and a cell kept by its caller serves call after call without allocating.
//
// One caller at a time. A caller that stops waiting (the host is going, or
// the wait timed out) takes a call back while it is only posted; a call the
// GUI thread has begun runs to its end, and the caller leaves the cell to it
// (LeftRunning) and takes another for its next call.
class GuiCallCell
{
public:
    enum class Outcome { Ran, NotRun, LeftRunning };

    GuiCallCell() = default;
    virtual ~GuiCallCell() = default;
    GuiCallCell(const GuiCallCell &) = delete;
    GuiCallCell &operator=(const GuiCallCell &) = delete;

    // Caller: a new call, its inputs filled; the ticket the GUI thread
    // serves it by.
    quint32 post();
    // Caller, after post(): waits until the call ran, `stop` turns true or
    // `ms` passed.
    Outcome wait(const std::atomic<bool> &stop, int ms);
    // GUI thread: runs the call posted under `ticket`, unless it was taken
    // back or another call came since.
    void serve(quint32 ticket);
    // The call in the caller's own thread (the GUI thread calling itself).
    void runHere() { run(); }

protected:
    // GUI thread: the call's work.
    virtual void run() = 0;

private:
    // The state word: the ticket above two bits of phase.
    enum Phase : quint32 { Idle = 0, Posted = 1, Running = 2, Done = 3 };
    static quint32 state(quint32 ticket, Phase phase) { return ticket << 2 | phase; }

    std::atomic<quint32> m_state { Idle };
    quint32 m_ticket = 0;   // the caller's
    QSemaphore m_done;
};

#endif

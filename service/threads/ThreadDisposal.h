#ifndef THREADDISPOSAL_H
#define THREADDISPOSAL_H

class QThread;

// The last step of every service thread's life. A thread that was asked to
// stop and has ended is deleted at once; one that still runs after its
// owner's time limit is kept, with a log line, and deleted from its own
// finished() signal once it ends. Deleting a running QThread would abort the
// process, and whatever the thread still uses must stay with it: the owner
// keeps that too when this returns false.
class ThreadDisposal
{
public:
    ThreadDisposal() = delete;

    // True when `thread` had ended and is deleted; false when it is kept.
    static bool dispose(QThread *thread);

    // For a destructor reached while its thread still runs (an owner that
    // did not dispose of it): Qt aborts the process on deleting a running
    // thread, so this waits for the end, with a log line at every period
    // that passes.
    static void waitForEnd(QThread *thread, int periodMs);
};

#endif

#ifndef RUNTIMEWATCHSTATE_H
#define RUNTIMEWATCHSTATE_H

// What the loader lets the watchdog thread know of the runtime process,
// published as atomics so that the thread never touches the QProcess (which
// lives in the GUI thread).
class RuntimeWatchState
{
public:
    RuntimeWatchState() = delete;

    static bool running();
    static bool askedToStart();
    // The last exit was a crash (signal), not a normal exit.
    static bool lastExitCrashed();

    static void setRunning(bool running);
    static void setAskedToStart(bool asked);
    static void setLastExitCrashed(bool crashed);
    // Back to the start values (tests).
    static void reset();
};

#endif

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
    // The last exit was a crash (signal), not a normal exit nor the end of
    // a stop the supervisor asked for (whose kill is no crash).
    static bool lastExitCrashed();
    // The loader is stopping or starting the runtime: its signs of life say
    // nothing meanwhile.
    static bool replacing();
    // Runtime processes started so far.
    static int starts();

    static void setRunning(bool running);
    static void setAskedToStart(bool asked);
    static void setLastExitCrashed(bool crashed);
    static void setReplacing(bool replacing);
    static void noteStarted();
    // Back to the start values (tests).
    static void reset();
};

#endif

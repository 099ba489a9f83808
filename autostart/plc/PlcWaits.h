#ifndef PLCWAITS_H
#define PLCWAITS_H

// The fixed waits of the controller transfers, in milliseconds. A test
// shortens them here (never by sleeping less elsewhere); a panel keeps the
// values the controllers were made for.
class PlcWaits
{
public:
    enum Wait {
        StatePoll,        // between run-state and update-state reads (100)
        RestartFirst,     // before each look at a restarting controller (3000)
        RestartProbe,     // after a look that found it still up (200)
        RestartRetry,     // between connection tries while it restarts (100)
        RestartLimit,     // how long a restart may take (60000)
        BarHide,          // a finished progress bar stays this long (1000)
        Bx300Pause,       // the user-file service's pauses (500)
        Bx300UploadPause, // before the first block of an upload (100)
        PasswordSettle,   // after an upload password on most series (2000)
        PasswordSettleOld,// the same on G1M and G2M (8000)
        RunStep,          // between the steps of a start (1000)
        Count
    };

    static int ms(Wait wait);
    // Tests only: every wait at `percent` of its value (100 restores them),
    // or one wait set on its own.
    static void scaleForTest(int percent);
    static void setForTest(Wait wait, int ms);
};

#endif

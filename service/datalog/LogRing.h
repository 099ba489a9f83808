#ifndef LOGRING_H
#define LOGRING_H

#include "ST_LOGGINGINFO.h"

// Where the next row of a data or alarm log goes, and how the ring state moves.
// Pure arithmetic: the writers execute the statement the step names.
class LogRing
{
public:
    enum Action { Insert, Update, Refuse };
    struct Step
    {
        Action action = Refuse;
        int position = 0;        // RowCount of the row written (alarm ring inserts leave it to SQLite)
        bool overflow = false;   // the log is full: notice and stop taking rows
        bool reachedWarn = false;// mode 1: the fill threshold is reached
    };

    // Ring mode is any mode above 1. `alarm` selects the alarm log rules.
    static Step next(ST_LOGGINGINFO &ring, int mode, bool alarm, int maxRows, int warnPercent);
    // Fill threshold of mode 1: warnPercent x maxRows / 100, rounded up.
    static int warnThreshold(int warnPercent, int maxRows);

private:
    static Step ringStep(ST_LOGGINGINFO &r, int maxRows);
    static Step stopStep(ST_LOGGINGINFO &r, int mode, bool alarm, int maxRows, int warnPercent);
};

#endif

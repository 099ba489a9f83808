/*
 * Moves a ring state by one row: ringStep wraps around and overwrites, stopStep refuses once
 * LineCount has reached maxRows.
 */
#include "LogRing.h"

// 80 % of 1001 rows gives 80080, so 800 with a remainder, rounded up to 801.
int LogRing::warnThreshold(int warnPercent, int maxRows)
{
    const quint32 product = quint32(warnPercent) * quint32(maxRows);
    return int(product / 100 + (product % 100 ? 1 : 0));
}

LogRing::Step LogRing::next(ST_LOGGINGINFO &ring, int mode, bool alarm, int maxRows, int warnPercent)
{
    return mode > 1 ? ringStep(ring, maxRows) : stopStep(ring, mode, alarm, maxRows, warnPercent);
}

LogRing::Step LogRing::ringStep(ST_LOGGINGINFO &r, int maxRows)
{
    Step step;
    if (maxRows <= 0)
        return step;
    if (r.CurrPos >= maxRows)
        r.CurrPos = 0;
    ++r.CurrPos;
    step.position = r.CurrPos;
    // With maxRows 3 a fresh ring inserts at 1, 2 and 3; the fourth row wraps to 1 and, with
    // LineCount at 3, updates.
    if (quint32(r.LineCount) < quint32(maxRows) && quint32(r.SeqNum) < quint32(maxRows) && r.OldPos < r.CurrPos) {
        r.OldPos = r.CurrPos;
        step.action = Insert;
        ++r.LineCount;
    } else {
        step.action = Update;
        if (quint32(r.LineCount) < quint32(maxRows))
            ++r.LineCount;
    }
    return step;
}

LogRing::Step LogRing::stopStep(ST_LOGGINGINFO &r, int mode, bool alarm, int maxRows, int warnPercent)
{
    Step step;
    if (quint32(r.LineCount) >= quint32(maxRows)) {
        // Alarm logs stop silently here: their notice came with the write that filled them.
        step.overflow = !alarm;
        return step;
    }
    step.position = r.CurrPos + 1;
    // On a fresh state 0 < 0 is false, so the first row is an Update; the writer inserts it when
    // the update matches no row.
    if (quint32(r.SeqNum) < quint32(maxRows) && r.OldPos < r.CurrPos) {
        r.OldPos = r.CurrPos;
        step.action = Insert;
    } else {
        step.action = Update;
    }
    ++r.CurrPos;
    ++r.LineCount;
    if (alarm && mode == 0 && r.LineCount == maxRows)
        step.overflow = true;
    if (mode == 1 && r.LineCount >= warnThreshold(warnPercent, maxRows))
        step.reachedWarn = true;
    return step;
}

#ifndef TESTTIMESCALE_H
#define TESTTIMESCALE_H

#include <QtGlobal>

// How many times longer than usual a test waits for the programs it drives:
// PANEL_TEST_TIME_SCALE, a whole number, set by scripts/tsan.sh (the
// instrumented programs run several times slower there, and CTest's limits
// grow by the same factor); 1 when unset or not a number above 1, so the
// ordinary runs keep their limits as they are.
inline int testTimeScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("PANEL_TEST_TIME_SCALE", &ok);
    return ok && scale > 1 ? qMin(scale, 100) : 1;
}

// A wait of `ms` on an ordinary run, as long as this run's programs need.
inline int scaledMs(int ms)
{
    return ms * testTimeScale();
}

#endif

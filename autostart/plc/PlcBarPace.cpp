#include "PlcBarPace.h"

void PlcBarPace::restart()
{
    m_shown = -1;
    m_clock.invalidate();
}

bool PlcBarPace::due(int value, bool final)
{
    if (value == m_shown)
        return false;
    // The clock is read only for a changed value, not for every block.
    if (!final && m_clock.isValid() && m_clock.elapsed() < kStepMs)
        return false;
    m_shown = value;
    m_clock.start();
    return true;
}

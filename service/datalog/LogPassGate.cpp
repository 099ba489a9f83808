/*
 * Limited ticks add their refresh time to the account and other ticks subtract it; from 0, at 1000
 * ms, the 121st limited tick forces a pass.
 */
#include "LogPassGate.h"

#include <algorithm>

bool LogPassGate::tick(bool limited, int load, int refreshMs)
{
    bool hold = false;
    if (limited) {
        m_account = std::min(m_account + std::max(refreshMs, 0), ForceAfterMs + 1);
        hold = load > HoldLoad;
    } else {
        m_account = std::max(m_account - std::max(refreshMs, 0), 0);
    }
    if (m_account > ForceAfterMs) {
        m_account = 0;
        return true;
    }
    return !hold;
}

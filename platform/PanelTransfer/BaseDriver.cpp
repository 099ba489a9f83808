/*
 * Shared driver defaults: reopening closes first, and negative time-outs become 0.
 */
#include "BaseDriver.h"

BaseDriver::~BaseDriver() = default;

bool BaseDriver::reopen()
{
    close();
    return open();
}

void BaseDriver::setTimeout(int ms)
{
    m_timeoutMs.store(ms > 0 ? ms : 0, std::memory_order_relaxed);
}

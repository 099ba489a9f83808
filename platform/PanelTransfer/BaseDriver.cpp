#include "BaseDriver.h"

BaseDriver::~BaseDriver() = default;

bool BaseDriver::reopen()
{
    close();
    return open();
}

void BaseDriver::setTimeout(int ms)
{
    m_timeoutMs = ms > 0 ? ms : 0;
}

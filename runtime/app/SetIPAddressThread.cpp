/*
 * Keeps its own copies of the values, so the caller's strings may change while the thread runs;
 * the result reads 0 until the set call has returned.
 */
#include "SetIPAddressThread.h"

#include "UtilsHelper.h"

SetIPAddressThread::SetIPAddressThread(const QString &mode, const QString &address, const QString &mask,
                                       const QString &gateway, bool secondPort)
    : m_mode(mode)
    , m_address(address)
    , m_mask(mask)
    , m_gateway(gateway)
    , m_secondPort(secondPort)
{
}

void SetIPAddressThread::run()
{
    m_result.store(UtilsHelper::SetIPAddress(m_mode, m_address, m_mask, m_gateway, m_secondPort),
                   std::memory_order_release);
}

#include "RemoteLinkBackoff.h"

#include <QtGlobal>

RemoteLinkBackoff::RemoteLinkBackoff(int firstMs, int ceilingMs)
    : m_firstMs(qMax(1, firstMs))
    , m_ceilingMs(qMax(m_firstMs, ceilingMs))
{
}

int RemoteLinkBackoff::nextDelayMs()
{
    // Doubled from the last pause, not shifted by the count: no overflow
    // however long a server refuses.
    m_currentMs = m_refusals == 0 ? m_firstMs : int(qMin<qint64>(qint64(m_currentMs) * 2, m_ceilingMs));
    ++m_refusals;
    return m_currentMs;
}

void RemoteLinkBackoff::reset()
{
    m_refusals = 0;
    m_currentMs = 0;
}

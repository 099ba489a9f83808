#include "RemoteLinkBackoff.h"

#include <QRandomGenerator>

RemoteLinkBackoff::RemoteLinkBackoff(int firstMs, int ceilingMs)
    : RemoteLinkBackoff(firstMs, ceilingMs, QRandomGenerator::system()->generate64())
{
}

RemoteLinkBackoff::RemoteLinkBackoff(int firstMs, int ceilingMs, quint64 seed)
    : m_firstMs(qMax(1, firstMs))
    , m_ceilingMs(qMax(m_firstMs, ceilingMs))
    , m_random(seed)
{
}

int RemoteLinkBackoff::nextDelayMs()
{
    // Doubled from the last pause, not shifted by the count: no overflow
    // however long a server refuses.
    m_nominalMs = m_refusals == 0 ? m_firstMs : int(qMin<qint64>(qint64(m_nominalMs) * 2, m_ceilingMs));
    ++m_refusals;
    const qint64 spread = qint64(m_nominalMs) * kJitterPercent / 100;
    m_currentMs = m_nominalMs + int(spread > 0 ? nextRandom() % quint64(spread + 1) : 0);
    return m_currentMs;
}

void RemoteLinkBackoff::reset()
{
    m_refusals = 0;
    m_nominalMs = 0;
    m_currentMs = 0;
}

// splitmix64: small, with no state beyond one word, and the same numbers
// for the same seed on every machine.
quint64 RemoteLinkBackoff::nextRandom()
{
    quint64 z = (m_random += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

/*
 * Records the value tag when a word of the control tag has both the trend's bit and bit 15 set;
 * the tick takes nothing here. Each sample goes to the front of the inherited shown list, paused
 * or not, so inherited painting and ruler code can use it. The run bit is written to a separate
 * tag under the same bit number.
 */
#include "RealtimeBitTrend.h"

#include "TrendRecord.h"
#include "TrendTags.h"
#include "UtilsHelper.h"

RealtimeBitTrend::RealtimeBitTrend(TrendTags *tags)
    : RealtimeCycleTrend(tags)
{
}

bool RealtimeBitTrend::tick(qint64, QList<int> &)
{
    return false;
}

void RealtimeBitTrend::read(const TrendRecord &record)
{
    Trend::read(record);
    m_valueTagId = record.valueTagId();
    m_runTagId = record.runTagId();
    m_controlTagId = record.controlTagId();
    m_bit = record.bitNumber();
    m_cycle = 0;
    m_tags->addTrendManageTag(m_controlTagId);
    setFloatTagFrom(m_valueTagId);
}

bool RealtimeBitTrend::isValid() const
{
    return m_valueTagId != -1 && m_controlTagId != -1 && m_runTagId != -1;
}

bool RealtimeBitTrend::handleTagValue(int tagId, int value, QList<int> &dirtyKeys, QList<int> &handledBits)
{
    if (tagId != m_controlTagId)
        return false;
    const int bit = m_bit % 16;
    if (bit < 0)
        return false;
    // Bit number 19 gives bit 3 and mask 0x8008: the word 0x8009 takes a sample, 0x0008 does not.
    const int mask = (1 << bit) | 0x8000;
    if ((value & mask) != mask)
        return false;
    TrendSample sample;
    sample.value = sampleValue(m_tags, m_valueTagId);
    sample.time = UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch();
    sample.y = sampleY(sample.value);
    m_shown.prepend(sample);
    while (m_shown.size() > m_maximumSamples)
        m_shown.removeLast();
    addOnce(handledBits, bit);
    addOnce(dirtyKeys, m_key);
    return true;
}

bool RealtimeBitTrend::writeRunBit(bool on)
{
    // Having no run tag counts as success, since there is nothing to write.
    if (m_runTagId == -1)
        return true;
    return writeTagBit(m_tags, m_runTagId, m_bit, on);
}

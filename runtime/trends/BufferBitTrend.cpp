/*
 * Keeps the last few batches of an array tag and takes a new one when a control tag's value has
 * the trend's bit set. read() sets up the tags and zeroed batches, handleTagValue() matches the
 * control tag and lets take() shift and load, and rulerText() reads the newest batch. The bits
 * taken are handed back to the caller in handledBits.
 */
#include "BufferBitTrend.h"

#include "TrendRecord.h"
#include "TrendTags.h"

#include <cmath>

BufferBitTrend::BufferBitTrend(TrendTags *tags)
    : Trend(tags)
{
}

void BufferBitTrend::read(const TrendRecord &record)
{
    Trend::read(record);
    m_dataTagA = record.valueTagId();
    m_runTagId = record.runTagId();
    m_controlTagA = record.controlTagId();
    m_dataTagB = record.dataTagIdB();
    m_controlTagB = record.controlTagIdB();
    m_bit = record.bitNumber();
    if (m_controlTagA > 0)
        m_tags->addTrendManageTag(m_controlTagA);
    if (record.secondPairFlag() != 0) {
        m_secondPair = true;
        m_tags->addTrendManageTag(m_controlTagB);
    }
    // The batch length can only lower the sample limit: a limit of 100 and a length of 40 give 40,
    // and a negative length gives 0.
    m_maximumSamples = qMax(0, qMin(m_maximumSamples, record.batchLength()));
    for (QList<double> &batch : m_batches) {
        batch.clear();
        for (int i = 0; i < m_maximumSamples; ++i)
            batch.append(0.0);
    }
    setFloatTagFrom(m_dataTagA);
}

bool BufferBitTrend::isValid() const
{
    if (m_dataTagA == -1 || m_runTagId == -1 || m_controlTagA == -1)
        return false;
    return !m_secondPair || (m_dataTagB != -1 && m_controlTagB != -1);
}

bool BufferBitTrend::handleTagValue(int tagId, int value, QList<int> &dirtyKeys, QList<int> &handledBits)
{
    const bool first = tagId == m_controlTagA && take(m_dataTagA, value, handledBits);
    bool taken = first;
    // take() stands on the left so that it runs even when the first pair was taken, as happens
    // when both pairs share a control tag.
    if (m_secondPair && tagId == m_controlTagB)
        taken = take(m_dataTagB, value, handledBits) || first;
    if (taken)
        addOnce(dirtyKeys, m_key);
    return taken;
}

bool BufferBitTrend::take(int dataTagId, int value, QList<int> &handledBits)
{
    // Bit 19 tests bit 3, mask 8. The remainder of a negative number can be negative, and such a
    // shift would be undefined.
    const int bit = m_bit % 16;
    if (bit < 0 || !(value & (1 << bit)))
        return false;
    // Runs from the oldest slot down, so each batch is copied before it is overwritten.
    for (int i = BatchCount - 1; i > 0; --i)
        m_batches[i] = m_batches[i - 1];
    // A disconnected array keeps the batch it had.
    m_tags->arrayDoubles(dataTagId, &m_batches[0]);
    // NaN and infinity are stored as 0, so later readers of the batch meet finite numbers only.
    for (double &v : m_batches[0]) {
        if (!std::isfinite(v))
            v = 0.0;
    }
    addOnce(handledBits, bit);
    m_hasData = true;
    return true;
}

void BufferBitTrend::rulerText(double rulerX, QString &text, bool, bool)
{
    if (!m_hasData)
        return;
    const QList<double> &newest = m_batches[0];
    if (rulerX < 0) {
        if (!newest.isEmpty())
            text = QString::number(newest.first(), 'g', 6);
        return;
    }
    const double step = qAbs(m_step) > 0 ? qAbs(m_step) : 1.0;
    // Rounds to the nearest sample: with step 2, position 5 gives index 3 and 4.9 gives 2. Past
    // the last sample the text stays as it was.
    const unsigned i = unsigned(rulerX / step + 0.5);
    if (i < unsigned(m_maximumSamples) && i < unsigned(newest.size()))
        text = QString::number(newest.at(int(i)), 'g', 6);
}

bool BufferBitTrend::writeRunBit(bool on)
{
    // Having no run tag counts as success, since there is nothing to write.
    if (m_runTagId == -1)
        return true;
    return writeTagBit(m_tags, m_runTagId, m_bit, on);
}

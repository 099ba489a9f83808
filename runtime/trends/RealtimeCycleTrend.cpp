/*
 * Samples one tag at a fixed cycle and keeps the readings newest first, an order that merging,
 * painting and the ruler lookup rely on. The tick accumulates elapsed time, takes a sample when a
 * cycle is full and puts it in the shown list or, while paused, in the side list. Each sample
 * stores its y, so a change of geometry or range has to go through rescale.
 */
#include "RealtimeCycleTrend.h"

#include "TrendRecord.h"
#include "TrendTags.h"
#include "UtilsHelper.h"

RealtimeCycleTrend::RealtimeCycleTrend(TrendTags *tags)
    : Trend(tags)
{
}

void RealtimeCycleTrend::read(const TrendRecord &record)
{
    Trend::read(record);
    m_valueTagId = record.valueTagId();
    m_cycle = qMax(0, record.cycleTicks());
    setFloatTagFrom(m_valueTagId);
}

bool RealtimeCycleTrend::tick(qint64 elapsedMs, QList<int> &dirtyKeys)
{
    m_accumulator = qMax<qint64>(0, m_accumulator + elapsedMs);
    const qint64 period = qint64(m_cycle) * 100;
    if (m_cycle != 0 && m_accumulator < period)
        return false;
    // The remainder carries over so that late ticks do not stretch the cycle: with a cycle of 5,
    // 580 ms takes a sample and leaves 80 ms. A remainder longer than a whole period is dropped,
    // so a long stall gives one sample and not a burst.
    m_accumulator -= period;
    if (m_accumulator > period || m_accumulator < 0)
        m_accumulator = 0;

    TrendSample sample;
    sample.value = sampleValue(m_tags, m_valueTagId);
    sample.time = UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch();
    sample.y = sampleY(sample.value);
    // The merge must come before the new sample is placed; otherwise older side samples would land
    // ahead of it.
    if (!m_resumed) {
        mergeSideList();
        m_resumed = true;
    }
    placeSample(sample, dirtyKeys);
    // Here the merge follows placement, so a sync during a pause also shows the sample just taken.
    // The flag is cleared last because placeSample reads it to mark the chart dirty.
    if (m_syncRequested) {
        mergeSideList();
        m_syncRequested = false;
    }
    return true;
}

void RealtimeCycleTrend::placeSample(const TrendSample &sample, QList<int> &dirtyKeys)
{
    TrendSampleList *list = m_paused ? (m_retainWhilePaused ? &m_side : nullptr) : &m_shown;
    if (list) {
        list->prepend(sample);
        if (list->size() > m_maximumSamples)
            list->removeLast();
    }
    if (!m_paused || m_syncRequested)
        addOnce(dirtyKeys, m_key);
}

void RealtimeCycleTrend::mergeSideList()
{
    // The side list holds the newer samples: they go ahead of the shown ones.
    m_side.append(m_shown);
    m_shown = m_side.mid(0, m_maximumSamples);
    m_side.clear();
}

void RealtimeCycleTrend::setGeometry(bool fromLeft, int xStart, int xEnd, int plotTop, int pointCount, int xMode,
                                     double plotHeight, double pointStep)
{
    Trend::setGeometry(fromLeft, xStart, xEnd, plotTop, pointCount, xMode, plotHeight, pointStep);
    m_xMode = xMode;
    // Converts a count of 10-tick points into a count of samples: 11 points at a cycle of 5 become
    // 10 * 10 / 5 + 1 = 21.
    if (xMode == 0)
        m_pointCount = qMax(3, ((pointCount - 1) * 10) / divisorCycle() + 1);
    rescale();
}

void RealtimeCycleTrend::rescale()
{
    if (m_maximum != m_minimum)
        m_scale = m_plotHeight / (m_maximum - m_minimum);
    for (TrendSampleList *list : { &m_shown, &m_side }) {
        for (TrendSample &sample : *list) {
            const double y = (m_maximum - sample.value) * m_scale;
            sample.y = y < -1 ? -1 : (y > m_plotHeight ? m_plotHeight + 1 : y);
        }
    }
}

void RealtimeCycleTrend::rulerText(double rulerX, QString &text, bool, bool)
{
    const int s = m_firstDrawn;
    const int n = m_shown.size();
    if (s < 0 || n < 1)
        return;
    if (rulerX < 0) {
        if (s < n)
            text = QString::number(m_shown.at(s).value, 'g', 6);
    } else {
        if (m_xMode == 0 && m_liveScroll)
            rulerX -= m_scrollOffset;
        const double step = qAbs(m_savedStep) > 0 ? qAbs(m_savedStep) : 1.0;
        // Rounds to the nearest sample, counted from the first drawn one: rulerX 10 with a step of
        // 4 gives index 3 plus s.
        const qint64 i = qint64(unsigned(qMax(0.0, rulerX / step + 0.5))) + s;
        if ((m_xMode == 1 && i < n) || (m_xMode == 2 && i < n && m_pointOffset < n))
            text = QString::number(m_shown.at(int(i)).value, 'g', 6);
    }
    if (m_rulerTime <= 0)
        return;
    const auto findTime = [this, &text](qint64 seconds) {
        const QString wanted = QString::number(seconds);
        for (const TrendSample &sample : qAsConst(m_shown)) {
            // Sample times are in milliseconds and the ruler's in seconds, so the digits are
            // compared: 1700000000 is found in 1700000000123. The newest match wins.
            if (QString::number(sample.time).contains(wanted)) {
                text = QString::number(sample.value, 'g', 6);
                return true;
            }
        }
        return false;
    };
    if (!findTime(m_rulerTime) && !findTime(m_rulerTime + 1))
        findTime(m_rulerTime - 1);
}

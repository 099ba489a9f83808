#include "LogTrend.h"

#include "LogTrendData.h"
#include "TrendRecord.h"
#include "TrendTags.h"
#include "TrendThreadHelper.h"
#include "TrendTime.h"
#include "UtilsHelper.h"

#include <QMutexLocker>

#include <climits>
#include <cmath>

LogTrend::LogTrend(TrendTags *tags, TrendThreadHelper *queryThread)
    : Trend(tags)
    , m_data(std::make_unique<LogTrendData>())
    , m_queryThread(queryThread)
{
}

LogTrend::~LogTrend()
{
    if (m_queryThread)
        m_queryThread->removeJobs(this);
}

void LogTrend::read(const TrendRecord &record)
{
    Trend::read(record);
    m_data->tagId = record.valueTagId();
    m_data->logNumber = record.dataLogNumber();
    const auto cycle = m_logCycles.constFind(m_data->tagId);
    if (cycle != m_logCycles.cend())
        m_data->gapLimit = *cycle / 1000 == 0 ? 1 : qMax(1, *cycle / 200);
    setFloatTagFrom(m_data->tagId);
}

bool LogTrend::isValid() const
{
    return m_data->logNumber != -1 && m_data->tagId != -1;
}

int LogTrend::gapLimit() const
{
    return m_data->gapLimit;
}

int LogTrend::drawnGapLimit() const
{
    return qMax(m_data->gapLimit, m_data->drawnBucket);
}

// Rows: the ruler's second must be one of them. A summarised series has no
// row for most seconds: a ruler inside its span reads it there.
bool LogTrend::rulerTimeDrawn() const
{
    const LogTrendData &d = *m_data;
    if (d.drawnBucket <= 1 || d.drawnTimes.isEmpty())
        return d.drawnTimes.contains(m_rulerTime);
    return m_rulerTime >= d.drawnTimes.first() && m_rulerTime <= d.drawnTimes.last();
}

// The ruler's second goes with the next query, which looks up its row when
// the series is summarised.
void LogTrend::setRulerTime(qint64 seconds)
{
    m_rulerTime = seconds;
    m_data->rulerWanted = seconds;
}

int LogTrend::refreshPeriod() const
{
    return m_data->refreshPeriod;
}

bool LogTrend::tick(qint64 elapsedMs, QList<int> &dirtyKeys)
{
    if (!m_enabled)
        return false;
    const qint64 period = m_data->refreshPeriod;
    m_accumulator += elapsedMs;
    if (m_accumulator < period)
        return false;
    m_accumulator -= period;
    if (m_accumulator > 5 * period)
        m_accumulator = 0;
    if (m_paused && !m_data->reset && !m_data->cancel)
        return true;
    if (m_paused) {
        QMutexLocker lock(&m_data->mutex);
        m_data->reset = false;
    }
    m_data->cancel = false;
    m_dirty = true;
    addOnce(dirtyKeys, m_key);
    return true;
}

void LogTrend::setShown(bool shown)
{
    if (!shown) {
        cancelQuery();
        return;
    }
    // Shown again: the next paint asks for the rows at once instead of
    // waiting for the refresh period.
    m_data->cancel = false;
    m_dirty = true;
}

// The rows of a screen just shown are asked for as soon as the chart knows
// its window, so that the query runs while the GUI thread lays the screen out
// and paints it; the paint takes them when they are delivered.
void LogTrend::prefetch(const QString &xText)
{
    if (!m_dirty || m_data->cancel || m_data->state == LogTrendData::Running || !m_queryThread)
        return;
    const bool byTime = TrendTime::parseMs(xText) >= 0;
    if (byTime)
        m_windowEnd = xText;
    queueQuery(byTime ? xText : TrendTime::format(UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch()));
    m_dirty = false;
}

void LogTrend::cancelQuery()
{
    m_data->cancel = true;
    if (m_queryThread)
        m_queryThread->removeJobs(this);
}

void LogTrend::setGeometry(bool fromLeft, int xStart, int xEnd, int plotTop, int pointCount, int xMode,
                           double plotHeight, double pointStep)
{
    const int count = qMax(0, pointCount);
    const int width = int(qMin<qint64>(qAbs(qint64(xEnd) - xStart), 1 << 20));
    const bool sameWindow = count > 0 && m_data->pointCount == count && m_data->pixelWidth == width && m_data->xMode == xMode;
    m_data->pointCount = count;
    m_data->pixelWidth = width;
    m_data->xMode = xMode;
    // The same columns laid out again (the chart's first paint after the rows
    // were asked for): the rows fetched or on their way still fit.
    if (sameWindow) {
        Trend::setGeometry(fromLeft, xStart, xEnd, plotTop, pointCount, xMode, plotHeight, pointStep);
        return;
    }
    // A running query works for the old window and is cancelled under the
    // lock its delivery takes, so none of its rows join the new window; a
    // waiting one reads its window when it starts. The new window is asked
    // for at the next paint, or as soon as the cancelled query ends.
    bool running = false;
    {
        QMutexLocker lock(&m_data->mutex);
        m_data->newestFetched = -1;
        running = m_data->state == LogTrendData::Running;
        if (running) {
            m_data->requery = true;
            m_data->cancel = true;
        }
    }
    if (running)
        cancelQuery();
    m_dirty = true;
    const double span = pointStep != 0 ? (xEnd - xStart) / pointStep : 0;
    const int n = std::isfinite(span) ? int(qBound(-1e9, span, 1e9)) : 0;
    m_data->refreshPeriod = n < 1000 ? 1000 : (n <= 10000 ? 2000 : 4000);
    m_xMode = xMode;
    m_accumulator = m_data->refreshPeriod / 2;
    Trend::setGeometry(fromLeft, xStart, xEnd, plotTop, pointCount, xMode, plotHeight, pointStep);
}

void LogTrend::query(const QString &endText)
{
    queryAll({ qMakePair(this, endText) });
}

void LogTrend::resetDrawn()
{
    LogTrendData &d = *m_data;
    d.lowestDrawn = 0;
    d.highestDrawn = 0;
    d.drawnValues.clear();
    d.drawnPositions.clear();
    d.drawnTimes.clear();
    d.drawnBucket = 1;
    d.rulerDrawnSecond = -1;
    QMutexLocker lock(&d.mutex);
    d.newestFetched = -1;
    d.fetchedBucket = 1;
    d.rulerFetchedSecond = -1;
    d.fetchedValues.clear();
    d.fetchedTimes.clear();
}

void LogTrend::queueQuery(const QString &endText)
{
    if (!m_data->cancel && m_data->state != LogTrendData::Running && m_queryThread)
        m_queryThread->addJob(this, m_data->tagId, endText);
}

void LogTrend::takeDataByPoint(int start, bool queueNext)
{
    if (start < 0)
        return;
    LogTrendData &d = *m_data;
    const int state = d.state;
    if (state == LogTrendData::Data) {
        d.drawnValues.clear();
        QMutexLocker lock(&d.mutex);
        for (int i = d.fetchedValues.size() - 1; i >= start; --i)
            d.drawnValues.append(d.fetchedValues.at(i));
        d.drawnBucket = 1;
    } else if (state == LogTrendData::Idle) {
        resetDrawn();
    }
    d.drawnPositions.clear();
    for (int i = 0; i < d.drawnValues.size(); ++i)
        d.drawnPositions.append(i);
    d.highestDrawn = d.pointCount + start;
    d.lowestDrawn = start;
    if (queueNext)
        queueQuery(TrendTime::format(UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch()));
}

void LogTrend::takeDataByTime(const QString &endText, bool queueNext)
{
    LogTrendData &d = *m_data;
    m_windowEnd = endText;
    const int state = d.state;
    if (state == LogTrendData::Data) {
        d.drawnValues.clear();
        d.drawnTimes.clear();
        QMutexLocker lock(&d.mutex);
        d.drawnValues = d.fetchedValues.toVector();
        d.drawnTimes = d.fetchedTimes;
        d.drawnBucket = d.fetchedBucket;
        d.rulerDrawnSecond = d.rulerFetchedSecond;
        d.rulerDrawnFound = d.rulerFetchedFound;
        d.rulerDrawnValue = d.rulerFetchedValue;
    } else if (state == LogTrendData::Idle) {
        resetDrawn();
    }
    const qint64 endMs = TrendTime::parseMs(endText);
    const qint64 t0 = (endMs < 0 ? 0 : endMs / 1000) - d.pointCount;
    d.drawnPositions.clear();
    for (qint64 t : qAsConst(d.drawnTimes))
        d.drawnPositions.append(int(qBound<qint64>(INT_MIN, d.pointCount + (t0 - t), INT_MAX)));
    if (d.drawnPositions.isEmpty()) {
        d.lowestDrawn = 0;
        d.highestDrawn = 0;
    } else {
        d.highestDrawn = d.drawnPositions.first();
        d.lowestDrawn = d.drawnPositions.last();
    }
    if (queueNext)
        queueQuery(endText);
}

void LogTrend::rulerText(double rulerX, QString &text, bool, bool)
{
    const LogTrendData &d = *m_data;
    if (m_xMode == 0 && !rulerTimeDrawn())
        return;
    if (d.drawnValues.isEmpty() || d.drawnPositions.isEmpty())
        return;
    if (rulerX < 0) {
        const int index = d.drawnPositions.indexOf(d.lowestDrawn);
        if (index >= 0 && index < d.drawnValues.size())
            text = QString::number(d.drawnValues.at(index), 'g', 6);
        return;
    }
    if (m_xMode == 0 && d.drawnBucket > 1) {
        summarisedRulerText(text);
        return;
    }
    const double step = qAbs(m_step) > 0 ? qAbs(m_step) : 1.0;
    const int p = int(qBound(-1e9, rulerX / step + 0.5, 1e9));
    if (p < 0 || p < d.lowestDrawn || p > d.highestDrawn)
        return;
    text = QStringLiteral("#####");
    const int count = qMin(d.drawnPositions.size(), d.drawnValues.size());
    if (count < 1)
        return;
    const int firstP = d.drawnPositions.first();
    const int lastP = d.drawnPositions.at(count - 1);
    if (p < qMin(firstP, lastP) || p > qMax(firstP, lastP))
        return;
    const bool ascending = firstP <= lastP;
    int lo = 0;
    int hi = count - 1;
    while (true) {
        const int mid = (lo + hi) / 2;
        const int at = d.drawnPositions.at(mid);
        if (at == p) {
            text = QString::number(d.drawnValues.at(mid), 'g', 6);
            return;
        }
        if (qAbs(mid - hi) <= 1) {
            const int xi = d.drawnPositions.at(lo);
            const int xj = d.drawnPositions.at(hi);
            if (xj == p) {
                text = QString::number(d.drawnValues.at(hi), 'g', 6);
                return;
            }
            const double vi = d.drawnValues.at(lo);
            const double vj = d.drawnValues.at(hi);
            if (xi == xj)
                text = QString::number((vi + vj) / 2, 'g', 6);
            else
                text = QString::number(vi + (vj - vi) / (xj - xi) * (p - xi), 'f', 1);
            return;
        }
        if ((p > at) == ascending)
            lo = mid;
        else
            hi = mid;
    }
}

// The points of a summarised series between a column's first and last row
// stand for its extremes, not for rows at their seconds: the ruler reads the
// row logged at its own second, looked up by the query thread, and shows
// nothing until that has come (or when no row was logged in that second).
void LogTrend::summarisedRulerText(QString &text)
{
    const LogTrendData &d = *m_data;
    if (d.rulerDrawnSecond == m_rulerTime) {
        if (d.rulerDrawnFound)
            text = QString::number(d.rulerDrawnValue, 'g', 6);
        return;
    }
    if (!m_windowEnd.isEmpty())
        queueQuery(m_windowEnd);
}

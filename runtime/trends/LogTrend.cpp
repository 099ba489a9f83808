#include "LogTrend.h"

#include "LogTrendData.h"
#include "TrendRecord.h"
#include "TrendTags.h"
#include "TrendThreadHelper.h"
#include "TrendTime.h"
#include "UtilsHelper.h"

#include <QMutexLocker>
#include <QSqlQuery>

#include <climits>
#include <cmath>

namespace {

// At most this many rows of one query are looked at.
constexpr int kLogTrendRowLimit = 86400;

const QString kLogTrendWhere = QStringLiteral(
    " from datalog_%1 where TagName != '######' and valId = :tag and DateTime between :from and :end");

} // namespace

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
    if (!shown)
        cancelQuery();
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
    {
        QMutexLocker lock(&m_data->mutex);
        m_data->newestFetched = -1;
    }
    cancelQuery();
    const double span = pointStep != 0 ? (xEnd - xStart) / pointStep : 0;
    const int n = std::isfinite(span) ? int(qBound(-1e9, span, 1e9)) : 0;
    m_data->refreshPeriod = n < 1000 ? 1000 : (n <= 10000 ? 2000 : 4000);
    m_xMode = xMode;
    m_accumulator = m_data->refreshPeriod / 2;
    Trend::setGeometry(fromLeft, xStart, xEnd, plotTop, pointCount, xMode, plotHeight, pointStep);
    m_data->pointCount = qMax(0, pointCount);
}

void LogTrend::query(const QString &endText)
{
    LogTrendData &d = *m_data;
    d.state = LogTrendData::Running;
    QSqlDatabase db = m_tags->logDatabase(d.logNumber);
    const qint64 endMs = TrendTime::parseMs(endText);
    if (!db.isValid() || (!db.isOpen() && !db.open()) || endMs < 0) {
        d.state = LogTrendData::Failed;
        return;
    }
    const int points = qMax(1, d.pointCount.load());
    qint64 newest = -1;
    qint64 previous = -1;
    {
        QMutexLocker lock(&d.mutex);
        newest = d.newestFetched;
        if (newest == -1) {
            d.fetchedValues.clear();
            d.fetchedTimes.clear();
            d.reset = true;
        } else if (!d.fetchedTimes.isEmpty()) {
            previous = d.fetchedTimes.last();
        }
    }
    const QString from = newest == -1 ? TrendTime::format(endMs - qint64(points - 1) * 1000)
                                      : TrendTime::format(newest * 1000);
    const QString where = kLogTrendWhere.arg(d.logNumber);

    // The rows' count first, so that the rows are walked forward once and
    // only the kept ones are held.
    int rows = 0;
    {
        QSqlQuery count(db);
        count.setForwardOnly(true);
        if (!count.prepare(QStringLiteral("select count(*) from (select 1") + where
                           + QStringLiteral(" limit %1)").arg(kLogTrendRowLimit))) {
            d.state = LogTrendData::Failed;
            return;
        }
        count.bindValue(QStringLiteral(":tag"), d.tagId);
        count.bindValue(QStringLiteral(":from"), from);
        count.bindValue(QStringLiteral(":end"), endText);
        if (!count.exec() || !count.next()) {
            d.state = LogTrendData::Failed;
            return;
        }
        rows = count.value(0).toInt();
    }
    QSqlQuery select(db);
    select.setForwardOnly(true);
    if (!select.prepare(QStringLiteral("select Value,DateTime") + where
                        + QStringLiteral(" order by DateTime ASC limit %1").arg(kLogTrendRowLimit))) {
        d.state = LogTrendData::Failed;
        return;
    }
    select.bindValue(QStringLiteral(":tag"), d.tagId);
    select.bindValue(QStringLiteral(":from"), from);
    select.bindValue(QStringLiteral(":end"), endText);
    if (!select.exec()) {
        d.state = LogTrendData::Failed;
        return;
    }
    QList<qint64> times;
    QList<double> values;
    if (rows > 0) {
        const int cap = qMin(points, rows);
        const float step = float(rows) / float(cap);
        int wanted = 0;
        int at = -1;
        while (wanted < rows && !d.cancel) {
            bool reached = true;
            while (at < wanted && (reached = select.next()))
                ++at;
            if (!reached)
                break;
            const QString stamp = select.value(1).toString();
            const qint64 t = TrendTime::parseLogSeconds(stamp.constData(), stamp.size());
            if (t != -1 && t != previous) {
                previous = t;
                const double value = select.value(0).toDouble();
                times.append(t);
                values.append(std::isfinite(value) ? value : 0.0);
                if (float(wanted) > float(rows) - step)
                    wanted = rows - 1;
            }
            wanted = qRound(float(wanted) + step);
        }
    }
    select.clear();
    select.finish();
    if (!times.isEmpty()) {
        QMutexLocker lock(&d.mutex);
        for (int i = 0; i < times.size(); ++i) {
            d.newestFetched = qMax(d.newestFetched, times.at(i));
            d.fetchedTimes.append(times.at(i));
            d.fetchedValues.append(values.at(i));
            if (d.fetchedTimes.size() > points) {
                d.fetchedTimes.removeFirst();
                d.fetchedValues.removeFirst();
            }
        }
    }
    d.state = d.cancel || times.isEmpty() ? LogTrendData::NothingNew : LogTrendData::Data;
}

void LogTrend::resetDrawn()
{
    LogTrendData &d = *m_data;
    d.lowestDrawn = 0;
    d.highestDrawn = 0;
    d.drawnValues.clear();
    d.drawnPositions.clear();
    d.drawnTimes.clear();
    QMutexLocker lock(&d.mutex);
    d.newestFetched = -1;
    d.fetchedValues.clear();
    d.fetchedTimes.clear();
}

void LogTrend::queueQuery(const QString &endText)
{
    if (!m_data->cancel && m_data->state != LogTrendData::Running && m_queryThread)
        m_queryThread->addJob(this, m_data->tagId, endText);
}

void LogTrend::takeDataByPoint(int start)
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
    } else if (state == LogTrendData::Idle) {
        resetDrawn();
    }
    d.drawnPositions.clear();
    for (int i = 0; i < d.drawnValues.size(); ++i)
        d.drawnPositions.append(i);
    d.highestDrawn = d.pointCount + start;
    d.lowestDrawn = start;
    queueQuery(TrendTime::format(UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch()));
}

void LogTrend::takeDataByTime(const QString &endText)
{
    LogTrendData &d = *m_data;
    const int state = d.state;
    if (state == LogTrendData::Data) {
        d.drawnValues.clear();
        d.drawnTimes.clear();
        QMutexLocker lock(&d.mutex);
        d.drawnValues = d.fetchedValues.toVector();
        d.drawnTimes = d.fetchedTimes;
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
    queueQuery(endText);
}

void LogTrend::rulerText(double rulerX, QString &text, bool, bool)
{
    const LogTrendData &d = *m_data;
    if (m_xMode == 0 && !d.drawnTimes.contains(m_rulerTime))
        return;
    if (d.drawnValues.isEmpty() || d.drawnPositions.isEmpty())
        return;
    if (rulerX < 0) {
        const int index = d.drawnPositions.indexOf(d.lowestDrawn);
        if (index >= 0 && index < d.drawnValues.size())
            text = QString::number(d.drawnValues.at(index), 'g', 6);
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

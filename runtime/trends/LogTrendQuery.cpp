#include "LogTrend.h"

#include "LogTrendColumns.h"
#include "LogTrendData.h"
#include "TrendTags.h"
#include "TrendTime.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// At most this many rows of one trend's query are looked at.
constexpr int kLogTrendRowLimit = 86400;

// One trend's walk through the rows: the rows of its tag inside its window
// are counted, and every step-th of them is kept.
struct RowWalk
{
    LogTrend *trend = nullptr;
    LogTrendData *data = nullptr;
    TrendTags *tags = nullptr;
    QString from;
    QString end;
    int points = 1;
    qint64 fromMs = 0;
    qint64 endMs = 0;
    // A first query (nothing fetched before) of this many plot pixels.
    bool first = false;
    int pixels = 0;
    // Seconds of one summarised column, 1 for rows.
    int bucket = 1;
    int rowsSeen = 0;
    int mostInBucket = 0;
    qint64 previous = -1;
    int rows = 0;
    float step = 1.0f;
    int wanted = 0;
    int at = -1;
    bool done = false;
    QList<qint64> times;
    QList<double> values;
    // The row at the ruler's second of a summarised series.
    qint64 rulerSecond = -1;
    int fetchedBucket = 1;
    bool rulerLooked = false;
    bool rulerFound = false;
    double rulerValue = 0;

    // A first time-axis query of a window much longer than the plot is wide:
    // the rows are summarised per pixel column.
    bool summarised() const { return first && data->xMode == 0 && pixels > 0 && points > 2 * pixels; }
    // One summarised point, kept when it lies in this trend's window and
    // after the last point kept.
    void add(qint64 t, double value)
    {
        if (t <= previous || t < fromMs / 1000 || t > endMs / 1000)
            return;
        previous = t;
        times.append(t);
        values.append(std::isfinite(value) ? value : 0.0);
    }
    bool sameWindow(const RowWalk &other) const
    {
        return data->tagId == other.data->tagId && from == other.from && end == other.end;
    }
    void start()
    {
        rows = qMin(kLogTrendRowLimit, rows);
        done = rows <= 0;
        if (done)
            return;
        const int cap = qMin(points, rows);
        step = float(rows) / float(cap);
        times.reserve(cap);
        values.reserve(cap);
    }
    // The row at `at` is the wanted one: keeps it (unless its second was
    // kept already) and moves on by the step; false once the walk is over.
    bool keep(const QSqlQuery &row)
    {
        const QString stamp = row.value(1).toString();
        const qint64 t = TrendTime::parseLogSeconds(stamp.constData(), stamp.size());
        if (t != -1 && t != previous) {
            previous = t;
            const double value = row.value(0).toDouble();
            times.append(t);
            values.append(std::isfinite(value) ? value : 0.0);
            if (float(wanted) > float(rows) - step)
                wanted = rows - 1;
        }
        wanted = qRound(float(wanted) + step);
        done = wanted >= rows;
        return !done;
    }
};

void fail(std::vector<RowWalk> &walks)
{
    for (RowWalk &w : walks)
        w.data->state = LogTrendData::Failed;
}

QString whereText(int logNumber, int tags)
{
    QStringList marks;
    for (int i = 0; i < tags; ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral(" from datalog_%1 where TagName != '######' and valId in (%2) and DateTime between ? and ?")
        .arg(logNumber)
        .arg(marks.join(QLatin1Char(',')));
}

bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// One trend (or trends of one tag and window): the count, then the kept rows
// reached by seeking, which passes over the rows between without reading them.
bool walkOne(QSqlDatabase &db, int logNumber, std::vector<RowWalk> &walks)
{
    RowWalk &w = walks.front();
    const QString where = whereText(logNumber, 1);
    const QVariantList values { w.data->tagId, w.from, w.end };
    {
        QSqlQuery count(db);
        if (!run(count,
                 QStringLiteral("select count(*) from (select 1") + where
                     + QStringLiteral(" limit %1)").arg(kLogTrendRowLimit),
                 values)
            || !count.next())
            return false;
        w.rows = count.value(0).toInt();
    }
    w.start();
    if (w.done)
        return true;
    QSqlQuery select(db);
    if (!run(select,
             QStringLiteral("select Value,DateTime") + where
                 + QStringLiteral(" order by DateTime ASC limit %1").arg(kLogTrendRowLimit),
             values))
        return false;
    while (!w.data->cancel && select.seek(w.wanted)) {
        w.at = w.wanted;
        if (!w.keep(select))
            break;
    }
    for (size_t i = 1; i < walks.size(); ++i) {
        walks[i].times = w.times;
        walks[i].values = w.values;
    }
    return true;
}

// Trends of several tags or windows: the counts, then the rows of all their
// tags over the windows' union walked once, each row handed to the trends
// whose tag and window it falls in.
bool walkMany(QSqlDatabase &db, int logNumber, std::vector<RowWalk> &walks)
{
    QList<int> tagIds;
    QString from = walks.front().from;
    QString end = walks.front().end;
    for (const RowWalk &w : walks) {
        if (!tagIds.contains(w.data->tagId))
            tagIds.append(w.data->tagId);
        from = qMin(from, w.from);
        end = qMax(end, w.end);
    }
    QVariantList range;
    for (int tagId : qAsConst(tagIds))
        range.append(tagId);
    range << from << end;
    const QString where = whereText(logNumber, tagIds.size());
    // Each tag's rows over the union, less each trend's rows in the union
    // but outside its own window: the edges are short index ranges when the
    // windows nearly agree (views of one screen painted a moment apart).
    {
        QSqlQuery count(db);
        if (!run(count, QStringLiteral("select ValId, count(*)") + where + QStringLiteral(" group by ValId"), range))
            return false;
        while (count.next()) {
            const int tagId = count.value(0).toInt();
            for (RowWalk &w : walks) {
                if (w.data->tagId == tagId)
                    w.rows = count.value(1).toInt();
            }
        }
    }
    const QString edge = QStringLiteral("select count(*) from datalog_%1 where TagName != '######' and valId = ?"
                                        " and DateTime %2 ? and DateTime %3 ?")
                             .arg(logNumber);
    QSqlQuery below(db);
    QSqlQuery above(db);
    below.setForwardOnly(true);
    above.setForwardOnly(true);
    if (!below.prepare(edge.arg(QStringLiteral(">="), QStringLiteral("<")))
        || !above.prepare(edge.arg(QStringLiteral(">"), QStringLiteral("<="))))
        return false;
    const auto outside = [](QSqlQuery &query, int tagId, const QString &low, const QString &high, int *rows) {
        query.addBindValue(tagId);
        query.addBindValue(low);
        query.addBindValue(high);
        if (!query.exec() || !query.next())
            return false;
        *rows -= query.value(0).toInt();
        query.finish();
        return true;
    };
    for (RowWalk &w : walks) {
        if (w.rows > 0 && w.from != from && !outside(below, w.data->tagId, from, w.from, &w.rows))
            return false;
        if (w.rows > 0 && w.end != end && !outside(above, w.data->tagId, w.end, end, &w.rows))
            return false;
        w.start();
    }
    int active = int(std::count_if(walks.begin(), walks.end(), [](const RowWalk &w) { return !w.done; }));
    if (active == 0)
        return true;
    QSqlQuery select(db);
    if (!run(select, QStringLiteral("select Value,DateTime,ValId") + where + QStringLiteral(" order by DateTime ASC"),
             range))
        return false;
    while (active > 0 && select.next()) {
        const int tagId = select.value(2).toInt();
        QString stamp;
        for (RowWalk &w : walks) {
            if (w.done || w.data->tagId != tagId)
                continue;
            if (w.data->cancel) {
                w.done = true;
                --active;
                continue;
            }
            if (stamp.isNull())
                stamp = select.value(1).toString();
            if (stamp < w.from || stamp > w.end || ++w.at != w.wanted)
                continue;
            if (!w.keep(select))
                --active;
        }
    }
    return true;
}

// The rows of the trends' tags over the windows' union, summarised per tag
// and pixel column (bucket seconds) in one pass along the log's time index:
// the first and last row and the lowest and highest value. A trend whose
// window holds no more rows than its plot has pixels is handed back in
// `exact` to be read row by row.
bool summarise(QSqlDatabase &db, QThreadPool *partner, int logNumber, std::vector<RowWalk> &walks,
               std::vector<RowWalk> &exact)
{
    QList<int> tagIds;
    qint64 fromMs = walks.front().fromMs;
    qint64 endMs = walks.front().endMs;
    int pixels = walks.front().pixels;
    QString end = walks.front().end;
    for (const RowWalk &w : walks) {
        if (!tagIds.contains(w.data->tagId))
            tagIds.append(w.data->tagId);
        fromMs = qMin(fromMs, w.fromMs);
        pixels = qMin(pixels, w.pixels);
        if (w.endMs > endMs) {
            endMs = w.endMs;
            end = w.end;
        }
    }
    const qint64 seconds = (endMs - fromMs) / 1000 + 1;
    const int bucket = int(qBound<qint64>(1, (seconds + pixels - 1) / pixels, INT_MAX / 1000));
    const auto take = [&](const LogTrendColumns::Column &c) {
        if (c.firstTime == -1 || c.lastTime == -1)
            return;
        // The extremes have no time of their own here: they stand between
        // the first and last row, in the order the column runs.
        const bool extremes = c.count > 2 && c.lastTime - c.firstTime >= 3;
        const qint64 third = (c.lastTime - c.firstTime) / 3;
        const bool rising = c.firstValue <= c.lastValue;
        for (RowWalk &w : walks) {
            if (w.data->tagId != tagIds.at(c.tag))
                continue;
            w.rowsSeen += c.count;
            w.mostInBucket = qMax(w.mostInBucket, c.count);
            w.add(c.firstTime, c.firstValue);
            if (extremes) {
                w.add(c.firstTime + third, rising ? c.lowest : c.highest);
                w.add(c.firstTime + 2 * third, rising ? c.highest : c.lowest);
            }
            w.add(c.lastTime, c.lastValue);
        }
    };
    const auto cancelled = [&] {
        return std::all_of(walks.begin(), walks.end(), [](const RowWalk &w) { return bool(w.data->cancel); });
    };
    TrendTags *tags = walks.front().tags;
    const auto connect = [tags, logNumber] {
        QSqlDatabase own = tags->logDatabase(logNumber);
        if (own.isValid() && !own.isOpen())
            own.open();
        return own;
    };
    std::vector<LogTrendColumns::Column> columns;
    if (!LogTrendColumns(logNumber, tagIds)
             .readAll(db, partner, connect, fromMs, qint64(bucket) * 1000, end, columns, cancelled))
        return false;
    for (const LogTrendColumns::Column &c : columns)
        take(c);
    for (auto it = walks.begin(); it != walks.end();) {
        if (it->mostInBucket > 2 && it->rowsSeen <= it->pixels) {
            it->times.clear();
            it->values.clear();
            it->previous = -1;
            exact.push_back(std::move(*it));
            it = walks.erase(it);
            continue;
        }
        // At most two rows a column: the points are the rows themselves.
        it->bucket = it->mostInBucket > 2 ? bucket : 1;
        ++it;
    }
    return true;
}

// The rows at the ruler's seconds of the summarised series: point lookups in
// the time index. Rows of one second come in row order; the first counts, as
// for a series of rows.
bool lookUpRulerRows(QSqlDatabase &db, int logNumber, std::vector<RowWalk> &walks)
{
    QSqlQuery row(db);
    row.setForwardOnly(true);
    bool prepared = false;
    for (RowWalk &w : walks) {
        const int bucket = w.first ? w.bucket : w.fetchedBucket;
        if (bucket <= 1 || w.rulerSecond < 0 || w.data->cancel)
            continue;
        if (!prepared
            && !(prepared = row.prepare(QStringLiteral("select Value from datalog_%1 where TagName != '######'"
                                                       " and valId = ? and DateTime >= ? and DateTime < ?"
                                                       " order by DateTime limit 1")
                                            .arg(logNumber))))
            return false;
        row.addBindValue(w.data->tagId);
        row.addBindValue(TrendTime::format(w.rulerSecond * 1000));
        row.addBindValue(TrendTime::format((w.rulerSecond + 1) * 1000));
        if (!row.exec())
            return false;
        w.rulerLooked = true;
        w.rulerFound = row.next();
        const double value = w.rulerFound ? row.value(0).toDouble() : 0.0;
        w.rulerValue = std::isfinite(value) ? value : 0.0;
        row.finish();
    }
    return true;
}

// The kept rows join the fetched series (the newest `points` stay).
void deliver(RowWalk &w)
{
    LogTrendData &d = *w.data;
    QMutexLocker lock(&d.mutex);
    // A cancelled query's rows may belong to a window that is gone.
    if (!d.cancel && !w.times.isEmpty()) {
        for (int i = 0; i < w.times.size(); ++i) {
            d.newestFetched = qMax(d.newestFetched, w.times.at(i));
            d.fetchedTimes.append(w.times.at(i));
            d.fetchedValues.append(w.values.at(i));
        }
        if (w.first)
            d.fetchedBucket = w.bucket;
        // A summarised series holds fewer points than seconds: its oldest
        // leave by time as newer rows join.
        const qint64 oldest = w.endMs / 1000 - w.points + 1;
        while (d.fetchedBucket > 1 && !d.fetchedTimes.isEmpty() && d.fetchedTimes.first() < oldest) {
            d.fetchedTimes.removeFirst();
            d.fetchedValues.removeFirst();
        }
        const int excess = d.fetchedTimes.size() - w.points;
        if (excess > 0) {
            d.fetchedTimes.erase(d.fetchedTimes.begin(), d.fetchedTimes.begin() + excess);
            d.fetchedValues.erase(d.fetchedValues.begin(), d.fetchedValues.begin() + excess);
        }
    }
    // A new ruler row alone is news to draw too.
    bool rulerNews = false;
    if (!d.cancel && w.rulerLooked) {
        rulerNews = d.rulerFetchedSecond != w.rulerSecond || d.rulerFetchedFound != w.rulerFound
            || d.rulerFetchedValue != w.rulerValue;
        d.rulerFetchedSecond = w.rulerSecond;
        d.rulerFetchedFound = w.rulerFound;
        d.rulerFetchedValue = w.rulerValue;
    }
    const bool data = !d.cancel && (!w.times.isEmpty() || rulerNews);
    d.state = data ? LogTrendData::Data : LogTrendData::NothingNew;
    d.fresh = data;
}

} // namespace

void LogTrend::queryAll(const QList<QPair<LogTrend *, QString>> &requests, QThreadPool *partner)
{
    // The trends of one log walk its rows together.
    std::vector<std::pair<int, std::vector<RowWalk>>> logs;
    for (const auto &request : requests) {
        LogTrend *trend = request.first;
        LogTrendData &d = *trend->m_data;
        d.state = LogTrendData::Running;
        const qint64 endMs = TrendTime::parseMs(request.second);
        if (endMs < 0) {
            d.state = LogTrendData::Failed;
            continue;
        }
        RowWalk walk;
        walk.trend = trend;
        walk.data = &d;
        walk.tags = trend->m_tags;
        walk.end = request.second;
        walk.points = qMax(1, d.pointCount.load());
        qint64 newest = -1;
        {
            QMutexLocker lock(&d.mutex);
            newest = d.newestFetched;
            if (newest == -1) {
                d.fetchedValues.clear();
                d.fetchedTimes.clear();
                d.fetchedBucket = 1;
                d.reset = true;
            } else if (!d.fetchedTimes.isEmpty()) {
                walk.previous = d.fetchedTimes.last();
            }
            walk.fetchedBucket = d.fetchedBucket;
        }
        walk.first = newest == -1;
        walk.rulerSecond = d.rulerWanted;
        walk.pixels = d.pixelWidth;
        walk.endMs = endMs;
        walk.fromMs = newest == -1 ? endMs - qint64(walk.points - 1) * 1000 : newest * 1000;
        walk.from = TrendTime::format(walk.fromMs);
        auto log = std::find_if(logs.begin(), logs.end(), [&](const auto &l) { return l.first == d.logNumber; });
        if (log == logs.end()) {
            logs.push_back({ d.logNumber, {} });
            log = logs.end() - 1;
        }
        log->second.push_back(std::move(walk));
    }
    for (auto &log : logs) {
        std::vector<RowWalk> &all = log.second;
        QSqlDatabase db = all.front().trend->m_tags->logDatabase(log.first);
        if (!db.isValid() || (!db.isOpen() && !db.open())) {
            fail(all);
            continue;
        }
        std::vector<RowWalk> summary;
        std::vector<RowWalk> walks;
        for (RowWalk &w : all)
            (w.summarised() ? summary : walks).push_back(std::move(w));
        bool ok = summary.empty() || summarise(db, partner, log.first, summary, walks);
        if (ok && !walks.empty()) {
            const bool oneWindow = std::all_of(walks.begin(), walks.end(), [&](const RowWalk &w) {
                return w.sameWindow(walks.front()) && w.previous == walks.front().previous
                    && w.points == walks.front().points;
            });
            ok = oneWindow ? walkOne(db, log.first, walks) : walkMany(db, log.first, walks);
        }
        ok = ok && lookUpRulerRows(db, log.first, summary) && lookUpRulerRows(db, log.first, walks);
        if (!ok) {
            fail(summary);
            fail(walks);
            continue;
        }
        for (RowWalk &w : summary)
            deliver(w);
        for (RowWalk &w : walks)
            deliver(w);
    }
}

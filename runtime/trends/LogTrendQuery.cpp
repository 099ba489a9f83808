#include "LogTrend.h"

#include "LogTrendData.h"
#include "TrendTags.h"
#include "TrendTime.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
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
    QString from;
    QString end;
    int points = 1;
    qint64 previous = -1;
    int rows = 0;
    float step = 1.0f;
    int wanted = 0;
    int at = -1;
    bool done = false;
    QList<qint64> times;
    QList<double> values;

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

// The kept rows join the fetched series (the newest `points` stay).
void deliver(RowWalk &w)
{
    LogTrendData &d = *w.data;
    if (!w.times.isEmpty()) {
        QMutexLocker lock(&d.mutex);
        for (int i = 0; i < w.times.size(); ++i) {
            d.newestFetched = qMax(d.newestFetched, w.times.at(i));
            d.fetchedTimes.append(w.times.at(i));
            d.fetchedValues.append(w.values.at(i));
        }
        const int excess = d.fetchedTimes.size() - w.points;
        if (excess > 0) {
            d.fetchedTimes.erase(d.fetchedTimes.begin(), d.fetchedTimes.begin() + excess);
            d.fetchedValues.erase(d.fetchedValues.begin(), d.fetchedValues.begin() + excess);
        }
    }
    const bool data = !d.cancel && !w.times.isEmpty();
    d.state = data ? LogTrendData::Data : LogTrendData::NothingNew;
    d.fresh = data;
}

} // namespace

void LogTrend::queryAll(const QList<QPair<LogTrend *, QString>> &requests)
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
        walk.end = request.second;
        walk.points = qMax(1, d.pointCount.load());
        qint64 newest = -1;
        {
            QMutexLocker lock(&d.mutex);
            newest = d.newestFetched;
            if (newest == -1) {
                d.fetchedValues.clear();
                d.fetchedTimes.clear();
                d.reset = true;
            } else if (!d.fetchedTimes.isEmpty()) {
                walk.previous = d.fetchedTimes.last();
            }
        }
        walk.from = newest == -1 ? TrendTime::format(endMs - qint64(walk.points - 1) * 1000)
                                 : TrendTime::format(newest * 1000);
        auto log = std::find_if(logs.begin(), logs.end(), [&](const auto &l) { return l.first == d.logNumber; });
        if (log == logs.end()) {
            logs.push_back({ d.logNumber, {} });
            log = logs.end() - 1;
        }
        log->second.push_back(std::move(walk));
    }
    for (auto &log : logs) {
        std::vector<RowWalk> &walks = log.second;
        QSqlDatabase db = walks.front().trend->m_tags->logDatabase(log.first);
        const bool oneWindow = std::all_of(walks.begin(), walks.end(), [&](const RowWalk &w) {
            return w.sameWindow(walks.front()) && w.previous == walks.front().previous && w.points == walks.front().points;
        });
        const bool ok = db.isValid() && (db.isOpen() || db.open())
            && (oneWindow ? walkOne(db, log.first, walks) : walkMany(db, log.first, walks));
        if (!ok) {
            fail(walks);
            continue;
        }
        for (RowWalk &w : walks)
            deliver(w);
    }
}

/*
 * Keeps the configuration, ring state and waiting rows of the logs under one mutex, so that
 * producers and the log writer see them change together. Rows enter at the back through append;
 * the writer copies the oldest with peekData or peekAlarm, stores them and then calls commitRows,
 * which removes that number from the front and takes over the new ring state. Rows therefore stay
 * queued when a write fails.
 */
#include "LogRegistry.h"

namespace {

// The unused pointer only selects the overload, which lets the append template find the queue that
// fits its row type.
std::deque<PendingDataRow> &queueOf(LogEntry &e, const PendingDataRow *) { return e.dataRows; }
std::deque<PendingAlarmRow> &queueOf(LogEntry &e, const PendingAlarmRow *) { return e.alarmRows; }

template <typename Row>
int peekRows(const std::deque<Row> &queue, int max, std::vector<Row> &out)
{
    out.clear();
    const int n = qMin(max, int(queue.size()));
    for (int i = 0; i < n; ++i)
        out.push_back(queue[size_t(i)]);
    return n;
}

} // namespace

// A log that is unknown, invalid, disabled or full gets the default result, with waiting 0 and no
// drop counted. At 10240 waiting rows the new row is dropped and the older ones stay; firstDrop is
// true for the first of these only, and again after commitRows has brought the queue below 5120.
template <typename Row>
LogRegistry::AppendResult LogRegistry::append(Kind kind, int id, const Row &row)
{
    AppendResult result;
    QMutexLocker lock(&m_mutex);
    auto it = m_logs[kind].find(id);
    if (it == m_logs[kind].end() || !it->isValid() || !it->config.enabled || it->full)
        return result;
    auto &queue = queueOf(*it, &row);
    if (int(queue.size()) >= MaxWaitingRows) {
        ++it->droppedRows;
        result.firstDrop = !it->dropReported;
        it->dropReported = true;
        result.name = it->config.name;
        result.waiting = int(queue.size());
        return result;
    }
    queue.push_back(row);
    result.accepted = true;
    result.waiting = int(queue.size());
    return result;
}

LogRegistry::AppendResult LogRegistry::appendData(int id, const PendingDataRow &row)
{
    return append(Data, id, row);
}

LogRegistry::AppendResult LogRegistry::appendAlarm(int id, const PendingAlarmRow &row)
{
    return append(Alarm, id, row);
}

QList<int> LogRegistry::ids(Kind kind) const
{
    QMutexLocker lock(&m_mutex);
    return m_logs[kind].keys();
}

bool LogRegistry::contains(Kind kind, int id) const
{
    QMutexLocker lock(&m_mutex);
    return m_logs[kind].contains(id);
}

bool LogRegistry::entry(Kind kind, int id, LogEntry *out) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[kind].constFind(id);
    if (it == m_logs[kind].constEnd())
        return false;
    // Copied field by field, so that up to 10240 queued rows are not copied under the lock; the
    // caller's own queues are emptied to match.
    out->full = it->full;
    out->hasRing = it->hasRing;
    out->ring = it->ring;
    out->hasConfig = it->hasConfig;
    out->config = it->config;
    out->warnRaised = it->warnRaised;
    out->dropReported = it->dropReported;
    out->droppedRows = it->droppedRows;
    out->dataRows.clear();
    out->alarmRows.clear();
    return true;
}

bool LogRegistry::config(Kind kind, int id, LogConfig *out) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[kind].constFind(id);
    if (it == m_logs[kind].constEnd() || !it->hasConfig)
        return false;
    *out = it->config;
    return true;
}

bool LogRegistry::ring(Kind kind, int id, ST_LOGGINGINFO *out) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[kind].constFind(id);
    if (it == m_logs[kind].constEnd() || !it->hasRing)
        return false;
    *out = it->ring;
    return true;
}

int LogRegistry::waiting(Kind kind, int id) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[kind].constFind(id);
    return it == m_logs[kind].constEnd() ? 0 : it->waiting();
}

int LogRegistry::peekData(int id, int max, std::vector<PendingDataRow> &out) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[Data].constFind(id);
    if (it == m_logs[Data].constEnd()) {
        out.clear();
        return 0;
    }
    return peekRows(it->dataRows, max, out);
}

int LogRegistry::peekAlarm(int id, int max, std::vector<PendingAlarmRow> &out) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[Alarm].constFind(id);
    if (it == m_logs[Alarm].constEnd()) {
        out.clear();
        return 0;
    }
    return peekRows(it->alarmRows, max, out);
}

// Appends only add at the back, so counting from the front removes exactly the rows the writer
// peeked. A log fills one of the two queues, and the loop over the other ends at once. An id that
// left the registry during the write is ignored, not created again.
void LogRegistry::commitRows(Kind kind, int id, int taken, const ST_LOGGINGINFO &ring, bool full, bool warnRaised)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_logs[kind].find(id);
    if (it == m_logs[kind].end())
        return;
    for (int i = 0; i < taken && !it->dataRows.empty(); ++i)
        it->dataRows.pop_front();
    for (int i = 0; i < taken && !it->alarmRows.empty(); ++i)
        it->alarmRows.pop_front();
    // The distance between the limit and half of it keeps a queue that hovers near 10240 from
    // raising a notice again and again.
    if (it->waiting() < MaxWaitingRows / 2)
        it->dropReported = false;
    it->ring = ring;
    it->hasRing = true;
    it->full = full;
    it->warnRaised = warnRaised;
}

void LogRegistry::setRing(Kind kind, int id, const ST_LOGGINGINFO &ring)
{
    QMutexLocker lock(&m_mutex);
    LogEntry &e = m_logs[kind][id];
    e.ring = ring;
    e.hasRing = true;
}

void LogRegistry::setConfig(Kind kind, int id, const LogConfig &config)
{
    QMutexLocker lock(&m_mutex);
    LogEntry &e = m_logs[kind][id];
    e.config = config;
    e.hasConfig = true;
}

void LogRegistry::setFull(Kind kind, int id, bool full)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_logs[kind].find(id);
    if (it != m_logs[kind].end())
        it->full = full;
}

// Waiting rows and the drop count are left alone, so rows queued before the clearing go into the
// restarted ring.
void LogRegistry::resetForClear(Kind kind, int id, const ST_LOGGINGINFO &ring)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_logs[kind].find(id);
    if (it == m_logs[kind].end())
        return;
    it->ring = ring;
    it->hasRing = true;
    it->full = false;
    it->warnRaised = false;
}

bool LogRegistry::setEnabled(Kind kind, int id, bool on)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_logs[kind].find(id);
    if (it == m_logs[kind].end() || !it->hasConfig)
        return false;
    it->config.enabled = on;
    return true;
}

bool LogRegistry::enabled(Kind kind, int id) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[kind].constFind(id);
    return it != m_logs[kind].constEnd() && it->hasConfig && it->config.enabled;
}

void LogRegistry::removeLocation(int location)
{
    QMutexLocker lock(&m_mutex);
    for (auto &logs : m_logs) {
        for (auto it = logs.begin(); it != logs.end();) {
            // An entry made by setRing alone has no configuration, so its location is unknown and
            // it stays.
            if (it->hasConfig && it->config.locationNumber() == location)
                it = logs.erase(it);
            else
                ++it;
        }
    }
}

quint64 LogRegistry::droppedRows(Kind kind, int id) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_logs[kind].constFind(id);
    return it == m_logs[kind].constEnd() ? 0 : it->droppedRows;
}

void LogRegistry::clear()
{
    QMutexLocker lock(&m_mutex);
    m_logs[Data].clear();
    m_logs[Alarm].clear();
}

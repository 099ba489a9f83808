/*
 * Trends are read from records into one list, and charts are matched to them by a key packed from
 * the trend id. Three paths ask for repaints: the periodic tick and the trigger words collect
 * dirty keys and pass them to updateCharts(), which spreads the repaints over event loop turns,
 * while finished log queries come in through updateDelivered() and repaint at once. Trends must be
 * loaded before a chart registers, since registerChart() hands over only those already in the
 * list.
 */
#include "TrendManager.h"

#include "BufferBitTrend.h"
#include "HMIMetaInfo.h"
#include "LogTrend.h"
#include "RealtimeBitTrend.h"
#include "RealtimeCycleTrend.h"
#include "TrendChart.h"
#include "TrendRecord.h"
#include "TrendTags.h"
#include "TrendThreadHelper.h"
#include "UtilsHelper.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>

#include <cstdlib>

namespace {

TrendManager *g_manager = nullptr;
QDateTime g_startTime;

} // namespace

void TrendManager::initInstance(QObject *parent, const QMap<int, int> &cycleLogTags)
{
    // A second call keeps the existing manager, yet the start time below is taken anew on every
    // call, with or without trends.
    if (!g_manager && QFile::exists(QStringLiteral(":/trends.dat"))) {
        g_manager = new TrendManager(parent, cycleLogTags, std::make_unique<ServiceTrendTags>());
        if (g_manager->load())
            g_manager->setLastTick();
    }
    g_startTime = UtilsHelper::getCurrentDateTime();
}

TrendManager *TrendManager::instance()
{
    return g_manager;
}

QDateTime TrendManager::trendStartTime()
{
    return g_startTime;
}

TrendManager::TrendManager(QObject *parent, const QMap<int, int> &cycleLogTags, std::unique_ptr<TrendTags> tags)
    : QObject(parent)
    , m_tags(std::move(tags))
    , m_cycleLogTags(cycleLogTags)
{
    // Queued, so the tag write runs in a later turn of the event loop, after
    // slot_tagValueChanged() has returned and released m_trendLock.
    connect(this, &TrendManager::setTagValue, this, &TrendManager::slot_setTagValue, Qt::QueuedConnection);
    m_nextChart.setSingleShot(true);
    m_nextChart.setInterval(0);
    connect(&m_nextChart, &QTimer::timeout, this, &TrendManager::updateNextChart);
}

TrendManager::~TrendManager()
{
    if (g_manager == this)
        g_manager = nullptr;
    if (m_queryThread && !m_queryThread->stop()) {
        // A query that does not end must not find its trend gone: the thread,
        // its trends and their tag access stay until the process ends.
        qWarning("TrendManager: the trend query thread did not stop; its trends are kept");
        // Without a parent the thread is no longer deleted by ~QObject; destroying a QThread that
        // still runs aborts the process.
        m_queryThread->setParent(nullptr);
        (void)m_tags.release();
        return;
    }
    // The trends go first: they hold the bare pointer to m_tags, and log trends the one to the
    // query thread, both of which are destroyed only after this body.
    qDeleteAll(m_trends);
}

// Packs y into the high and |x| into the low 16 bits: (-3, 2) and (3, 2) both give 2 * 65536 + 3 =
// 131075. |x| must stay below 65536 or it would run into y.
int TrendManager::keyOf(const QPoint &trendId)
{
    return int((quint32(trendId.y()) << 16) | quint32(std::abs(trendId.x())));
}

bool TrendManager::load()
{
    QFile file(QStringLiteral(":/trends.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return load(file.readAll(), HMIMetaInfo::projectVersion());
}

bool TrendManager::load(const QByteArray &bytes, const ShortVersionInfo &projectVersion)
{
    bool complete = false;
    const QList<TrendRecord> records = TrendRecord::readAll(bytes, projectVersion, &complete);
    for (const TrendRecord &record : records) {
        Trend *trend = createTrend(record.type);
        trend->setTrendType(record.type);
        trend->setLogCycles(m_cycleLogTags);
        trend->read(record);
        if (trend->isValid())
            m_trends.append(trend);
        else
            delete trend;
    }
    if (!complete)
        qWarning("TrendManager: \":/trends.dat\" is damaged after %d records", records.size());
    return complete;
}

// Any type not named here becomes a log trend, and the first of these starts the query thread.
// Without one m_queryThread stays null, hence the null tests elsewhere.
Trend *TrendManager::createTrend(int type)
{
    switch (type) {
    case TrendRecord::BufferBit:
        return new BufferBitTrend(m_tags.get());
    case TrendRecord::RealtimeBit:
        return new RealtimeBitTrend(m_tags.get());
    case TrendRecord::RealtimeCycle:
        return new RealtimeCycleTrend(m_tags.get());
    default:
        return new LogTrend(m_tags.get(), ensureQueryThread());
    }
}

TrendThreadHelper *TrendManager::ensureQueryThread()
{
    if (!m_queryThread) {
        m_queryThread = new TrendThreadHelper(this);
        connect(m_queryThread, &TrendThreadHelper::dataReady, this, &TrendManager::updateDelivered,
                Qt::QueuedConnection);
        m_queryThread->start(QThread::InheritPriority);
    }
    return m_queryThread;
}

void TrendManager::setLastTick()
{
    m_lastTick = UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch();
}

void TrendManager::registerChart(TrendChart *chart, const QPoint &trendId)
{
    const int key = keyOf(trendId);
    int index = 0;
    // The index counts only the trends of this key, in load order: for keys A, B, A the chart of A
    // gets indexes 0 and 1.
    for (Trend *trend : qAsConst(m_trends)) {
        if (trend->key() == key)
            chart->addTrend(trend, index++);
    }
    m_charts.insert(key, chart);
}

void TrendManager::unregisterChart(TrendChart *chart, const QPoint &trendId)
{
    QMutexLocker lock(&m_trendLock);
    const int key = keyOf(trendId);
    const auto it = m_charts.find(key);
    if (it != m_charts.end() && it.value() == chart)
        m_charts.erase(it);
    // Done even when another chart has taken over the key, because the waiting list holds bare
    // pointers and would later call a chart that is gone.
    m_waitingCharts.removeAll(chart);
}

void TrendManager::slot_update()
{
    const qint64 now = UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch();
    // Measured from the clock rather than assumed: a tick arriving after 250 ms passes 250 to the
    // trends.
    const qint64 elapsed = now - m_lastTick;
    m_dirtyKeys.clear();
    for (Trend *trend : qAsConst(m_trends))
        trend->tick(elapsed, m_dirtyKeys);
    m_lastTick = now;
    updateCharts(m_dirtyKeys);
}

// A chart already waiting is repainted once.
void TrendManager::updateCharts(const QList<int> &keys)
{
    for (int key : keys) {
        TrendChart *chart = m_charts.value(key);
        if (chart && !m_waitingCharts.contains(chart))
            m_waitingCharts.append(chart);
    }
    // With three charts newly waiting, the first repaints here and the others in the next two
    // timer turns. An active timer already drains the list.
    if (!m_nextChart.isActive())
        updateNextChart();
}

// The charts of one query's rows repaint in the same turn: asked a turn
// apart, the later would wait a whole repaint frame for the earlier.
void TrendManager::updateDelivered()
{
    if (!m_queryThread)
        return;
    for (int key : m_queryThread->takeReadyKeys()) {
        TrendChart *chart = m_charts.value(key);
        if (!chart)
            continue;
        // Repainting now also settles a request still waiting, so the chart is not painted twice.
        m_waitingCharts.removeAll(chart);
        chart->slot_update();
    }
}

void TrendManager::updateNextChart()
{
    if (m_waitingCharts.isEmpty())
        return;
    // Taken off the list before the call, so a request made during the repaint queues the chart
    // again.
    m_waitingCharts.takeFirst()->slot_update();
    if (!m_waitingCharts.isEmpty())
        m_nextChart.start();
}

void TrendManager::slot_tagValueChanged(int tagId, int value)
{
    if (!(value & 0x8000))
        return;
    // The mutex is not recursive and updateCharts() below may repaint a chart under it, so a
    // chart's slot_update() must not call unregisterChart().
    QMutexLocker lock(&m_trendLock);
    QList<int> dirtyKeys;
    QList<int> handledBits;
    for (Trend *trend : qAsConst(m_trends))
        trend->handleTagValue(tagId, value, dirtyKeys, handledBits);
    for (int bit : qAsConst(handledBits))
        value &= ~(1 << bit);
    if (dirtyKeys.isEmpty())
        return;
    updateCharts(dirtyKeys);
    // Bit 15 marks a trigger and is cleared in the answer, so the written word fails the first
    // test above if it comes back as a change. With 0x8005 and bit 0 handled, 0x0004 is written.
    emit setTagValue(tagId, value & 0x7FFF);
}

void TrendManager::slot_setTagValue(int tagId, int value)
{
    m_tags->write(tagId, QVariant(value));
}

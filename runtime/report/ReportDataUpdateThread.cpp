/*
 * Runs the worker loop that computes report cells outside the GUI thread. Other threads append
 * cells to one of two queues and release a semaphore; run() wakes on it, refreshes history cells
 * first, then computes plain cells, and emits one signal if any text changed. The two queues have
 * separate mutexes, and the history one also guards the query that historyPass() hands to its
 * cells. Work happens with the queue's mutex held, so code reached from compute() or refresh()
 * must not queue into the same queue directly: the mutex is not recursive and the thread would
 * block on itself.
 */
#include "ReportDataUpdateThread.h"

#include "HistoryCellItem.h"
#include "ReportCellItemBasic.h"
#include "UtilsHelper.h"

#include <QMutexLocker>
#include <QScriptEngine>

ReportDataUpdateThread::ReportDataUpdateThread(QObject *parent)
    : QThread(parent)
{
}

ReportDataUpdateThread::~ReportDataUpdateThread()
{
    stopThread();
}

void ReportDataUpdateThread::startThread(Priority priority)
{
    // Set before start(), because run() tests the flag first and would return at once if it were
    // still false.
    m_running = true;
    start(priority);
}

bool ReportDataUpdateThread::stopThread()
{
    if (!isRunning())
        return true;
    // Cleared before the release: the loop wakes from acquire(), finds the flag false and leaves.
    // The other way round it could spend the token on a normal pass and then sleep again.
    m_running = false;
    m_work.release();
    return wait(kStopWaitMs);
}

void ReportDataUpdateThread::wake()
{
    // Makes the test and the release one step. Without it two producers could both see 0 tokens
    // and leave 2, costing an extra empty pass.
    QMutexLocker lock(&m_wakeMutex);
    if (m_work.available() <= 0)
        m_work.release();
}

void ReportDataUpdateThread::queueCell(ReportCellItemBasic *cell)
{
    {
        QMutexLocker lock(&m_cellMutex);
        // A waiting cell keeps its place and is not added twice. One being computed has already
        // left the list, so a change arriving meanwhile queues it again for a later pass.
        if (!m_cells.contains(cell))
            m_cells.append(cell);
    }
    wake();
}

void ReportDataUpdateThread::queueCells(const QList<ReportCellItemBasic *> &cells)
{
    {
        QMutexLocker lock(&m_cellMutex);
        for (ReportCellItemBasic *cell : cells) {
            if (!m_cells.contains(cell))
                m_cells.append(cell);
        }
    }
    wake();
}

void ReportDataUpdateThread::removeCells(const QList<ReportCellItemBasic *> &cells)
{
    // Once this returns, no pass is computing these cells and none will, until somebody queues
    // them again. Deleting a cell relies on that.
    QMutexLocker lock(&m_cellMutex);
    for (ReportCellItemBasic *cell : cells)
        m_cells.removeAll(cell);
}

void ReportDataUpdateThread::queueHistoryCell(HistoryCellItem *cell)
{
    {
        QMutexLocker lock(&m_historyMutex);
        // A pass running between setQuery() and the arrival of the report's cells clears
        // `pending`. The first cell queued for the query's own report therefore raises it again,
        // once, using up `isNew`.
        if (cell->reportId() == m_query.reportId && m_query.isNew) {
            m_query.pending = true;
            m_query.isNew = false;
        }
        if (!m_historyCells.contains(cell))
            m_historyCells.append(cell);
    }
    wake();
}

void ReportDataUpdateThread::queueHistoryCells(const QList<HistoryCellItem *> &cells)
{
    for (HistoryCellItem *cell : cells)
        queueHistoryCell(cell);
}

void ReportDataUpdateThread::removeHistoryCells(const QList<HistoryCellItem *> &cells)
{
    QMutexLocker lock(&m_historyMutex);
    for (HistoryCellItem *cell : cells) {
        m_historyCells.removeAll(cell);
        m_processed.removeAll(cell);
    }
}

int ReportDataUpdateThread::queuedHistoryCellCount() const
{
    QMutexLocker lock(&m_historyMutex);
    return m_historyCells.size();
}

int ReportDataUpdateThread::queuedCellCount() const
{
    QMutexLocker lock(&m_cellMutex);
    return m_cells.size();
}

bool ReportDataUpdateThread::isQueued(const ReportCellItemBasic *cell) const
{
    QMutexLocker lock(&m_cellMutex);
    return m_cells.contains(const_cast<ReportCellItemBasic *>(cell));
}

void ReportDataUpdateThread::setQuery(const ReportHistoryQuery &query)
{
    const QString now = UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QMutexLocker lock(&m_historyMutex);
    // The same query counts as new again while its end lies ahead of now. The comparison is by
    // text, which works for this fixed-width format with the largest unit first: "09:30:00" sorts
    // before "10:00:00".
    const bool isNew = query.condition != m_query.condition || query.start != m_query.start
        || query.end != m_query.end || query.samplingStep != m_query.samplingStep || now < query.end;
    // Flags not yet used up survive a repeated identical query; the values the caller put in these
    // two fields are ignored.
    const bool pending = m_query.pending || isNew;
    const bool wasNew = m_query.isNew || isNew;
    m_query = query;
    m_query.pending = pending;
    m_query.isNew = wasNew;
}

void ReportDataUpdateThread::clearQuery()
{
    QMutexLocker lock(&m_historyMutex);
    m_query.condition.clear();
    m_query.start.clear();
    m_query.end.clear();
    m_query.pending = false;
    m_query.samplingStep = -1;
}

ReportHistoryQuery ReportDataUpdateThread::query() const
{
    QMutexLocker lock(&m_historyMutex);
    return m_query;
}

bool ReportDataUpdateThread::cellPass(QScriptEngine &engine)
{
    bool changed = false;
    // With 70 cells queued, successive passes take 30, 30 and 10, in queue order and with the
    // pause between them.
    int budget = kCellBudget;
    {
        QMutexLocker lock(&m_cellMutex);
        while (budget > 0 && !m_cells.isEmpty()) {
            --budget;
            ReportCellItemBasic *cell = m_cells.takeFirst();
            if (cell && cell->compute(engine))
                changed = true;
        }
    }
    if (budget <= 0)
        wake(); // more may wait: the next pass needs no producer
    return changed;
}

bool ReportDataUpdateThread::historyPass()
{
    bool changed = false;
    int budget = kHistoryBudget;
    {
        QMutexLocker lock(&m_historyMutex);
        while (budget > 0 && !m_historyCells.isEmpty()) {
            --budget;
            HistoryCellItem *cell = m_historyCells.takeFirst();
            if (!cell || m_processed.contains(cell))
                continue;
            m_processed.append(cell);
            // Statistics cells take the query whichever report they belong to; other history cells
            // take it when they are in the query's report.
            if ((m_query.samplingStep > 0 || m_query.conditionTagId > 0)
                && (cell->reportId() == m_query.reportId || cell->isStatistics()))
                cell->setQuery(m_query.condition, m_query.start, m_query.end, m_query.samplingStep,
                               m_query.conditionTagId, m_query.statusTagId, m_query.pending);
            if (cell->refresh())
                changed = true;
            if (m_query.pending && budget % 2 == 0)
                break;
        }
        m_query.pending = false;
    }
    if (budget <= 0)
        wake();
    return changed;
}

void ReportDataUpdateThread::endPass()
{
    // After the pause a history cell may be refreshed again.
    QMutexLocker lock(&m_historyMutex);
    for (HistoryCellItem *cell : qAsConst(m_processed))
        cell->setQueued(false);
    m_processed.clear();
}

void ReportDataUpdateThread::pause()
{
    // In slices, so that a stop does not wait out the pause.
    for (int slept = 0; slept < kPauseMs && m_running; slept += 10)
        msleep(10);
}

void ReportDataUpdateThread::run()
{
    // Created here, not in the constructor, so that the engine belongs to the worker thread. It is
    // kept for all passes.
    QScriptEngine engine;
    while (m_running) {
        m_work.acquire();
        if (!m_running)
            break;
        const bool historyChanged = historyPass();
        // cellPass() stands on the left so that it runs in any case; after a true `historyChanged`
        // the || would skip it.
        if (cellPass(engine) || historyChanged)
            emit cellTextChanged();
        ++m_passes;
        pause();
        endPass();
    }
    HistoryCellItem::closeConnections();
}

#include "ReportDataUpdateThread.h"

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
    m_running = true;
    start(priority);
}

bool ReportDataUpdateThread::stopThread()
{
    if (!isRunning())
        return true;
    m_running = false;
    m_work.release();
    return wait(kStopWaitMs);
}

void ReportDataUpdateThread::wake()
{
    QMutexLocker lock(&m_wakeMutex);
    if (m_work.available() <= 0)
        m_work.release();
}

void ReportDataUpdateThread::queueCell(ReportCellItemBasic *cell)
{
    {
        QMutexLocker lock(&m_cellMutex);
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
    QMutexLocker lock(&m_cellMutex);
    for (ReportCellItemBasic *cell : cells)
        m_cells.removeAll(cell);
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
    const bool isNew = query.condition != m_query.condition || query.start != m_query.start
        || query.end != m_query.end || query.samplingStep != m_query.samplingStep || now < query.end;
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

void ReportDataUpdateThread::pause()
{
    // In slices, so that a stop does not wait out the pause.
    for (int slept = 0; slept < kPauseMs && m_running; slept += 10)
        msleep(10);
}

void ReportDataUpdateThread::run()
{
    QScriptEngine engine;
    while (m_running) {
        m_work.acquire();
        if (!m_running)
            break;
        if (cellPass(engine))
            emit cellTextChanged();
        ++m_passes;
        pause();
    }
}

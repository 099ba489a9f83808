#ifndef REPORTDATAUPDATETHREAD_H
#define REPORTDATAUPDATETHREAD_H

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

class HistoryCellItem;
class QScriptEngine;
class ReportCellItemBasic;

// The parameters of the running history query.
struct ReportHistoryQuery
{
    int reportId = -1;
    QString condition;
    QString start;
    QString end;
    int samplingStep = -1;
    int conditionTagId = -1;
    int statusTagId = -1;
    bool pending = false;
    bool isNew = false;
};

// The one worker of all reports: recomputes queued cells outside the GUI
// thread, at most kCellBudget per pass with a kPauseMs pause after each pass,
// and tells the views when a text changed. Queueing wakes it; at most one
// wake-up stays pending, and a pass that leaves work behind wakes itself.
// A cell is computed while the queue's mutex is held, so a manager that
// takes its cells off the queue waits for the running pass.
class ReportDataUpdateThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kCellBudget = 30;
    static constexpr int kHistoryBudget = 10;
    static constexpr int kPauseMs = 100;
    static constexpr int kStopWaitMs = 10000;

    explicit ReportDataUpdateThread(QObject *parent = nullptr);
    ~ReportDataUpdateThread() override;

    void startThread(Priority priority);
    // Clears the running flag, wakes the loop and waits for it at most
    // kStopWaitMs; false when it still runs.
    bool stopThread();

    void queueCell(ReportCellItemBasic *cell);
    void queueCells(const QList<ReportCellItemBasic *> &cells);
    void removeCells(const QList<ReportCellItemBasic *> &cells);
    int queuedCellCount() const;
    void queueHistoryCell(HistoryCellItem *cell);
    void queueHistoryCells(const QList<HistoryCellItem *> &cells);
    void removeHistoryCells(const QList<HistoryCellItem *> &cells);
    int queuedHistoryCellCount() const;
    bool isQueued(const ReportCellItemBasic *cell) const;
    // Passes run so far (each ends with the pause).
    int passCount() const { return m_passes.load(); }

    void setQuery(const ReportHistoryQuery &query);
    void clearQuery();
    ReportHistoryQuery query() const;

signals:
    void cellTextChanged();

protected:
    void run() override;

private:
    void wake();
    bool cellPass(QScriptEngine &engine);
    bool historyPass();
    void endPass();
    void pause();

    QList<ReportCellItemBasic *> m_cells;
    QList<HistoryCellItem *> m_historyCells;
    QList<HistoryCellItem *> m_processed; // history cells handled since the last pause
    mutable QMutex m_cellMutex;
    mutable QMutex m_historyMutex; // the history queue and the query fields
    QMutex m_wakeMutex;
    QSemaphore m_work;
    ReportHistoryQuery m_query;
    std::atomic<bool> m_running { false };
    std::atomic<int> m_passes { 0 };
};

#endif

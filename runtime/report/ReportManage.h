#ifndef REPORTMANAGE_H
#define REPORTMANAGE_H

#include "ReportCellItemBasic.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <atomic>
#include <vector>

class HistoryCellItem;
class QPainter;
class ReportDataUpdateThread;
class ReportTagAccess;

// The model behind one report view: the template's cells, which cells
// depend on which tags and cells, the grid and cell painting, and the
// routing of changes to the one report update thread. Lives in the GUI
// thread; the update thread reads the cell map and display texts only
// behind textLock().
class ReportManage : public QObject
{
    Q_OBJECT

public:
    explicit ReportManage(QObject *parent = nullptr);
    ~ReportManage() override;

    static void createUpdateThread(QObject *parent);
    // Stops the thread (waiting at most its limit) and deletes it; a thread
    // that still runs then is kept, never deleted under its loop.
    static void deleteUpdateThread();
    static ReportDataUpdateThread *updateThread();
    // The 250 ms tick: every report queues its history areas that are due.
    static void updateAllReports(int elapsedMs);

    void init(int reportId, const ReportTemplate &report);

    ReportCellItemBasic *cellAt(int row, int column) const;
    ReportCellItemBasic *cellByLabel(const QString &label) const;
    ReportCellItemBasic *cellAtPoint(const QPointF &point) const;
    // Thread-safe reads of a cell's display text.
    QString cellText(int row, int column, bool *exists = nullptr) const;
    QString cellTextByLabel(const QString &label) const;
    // Thread-safe reads of the number a cell's display text shows; false
    // when the text is no number (or there is no such cell).
    bool cellNumber(int row, int column, double *value, bool *exists = nullptr) const;
    bool cellNumberByLabel(const QString &label, double *value) const;
    bool setCellText(int row, int column, const QString &text, int tagId);
    void tagIds(QList<int> &ids) const;
    void changeLanguage(const QString &language);
    QList<ReportCellItemBasic *> cells() const { return m_cells.values(); }
    // The cells recomputed when the cell under `key` changes.
    QList<ReportCellItemBasic *> cellDependents(quint32 key) const { return m_cellDependents.values(key); }
    // Read by the update thread too: the map changes only while no cell is queued.
    bool hasCellDependents(quint32 key) const { return m_cellDependents.contains(key); }

    void drawGrid(QPainter *painter, const ReportTemplate &report);
    void paintCells(QPainter *painter);

    int reportId() const { return m_reportId; }
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    void setHiddenRows(int rows);
    int hiddenRows() const { return m_hiddenRows; }
    int totalHeight() const { return m_totalHeight; }
    const QList<HistoryCellDefinition> &historyAreas() const { return m_historyAreas; }

    void setDisplay(bool display) { m_displayed = display; }
    bool isDisplayed() const { return m_displayed; }
    void setSignalFirstTagId(int id) { m_firstPageTagId = id; }
    void setSignalLastTagId(int id) { m_lastPageTagId = id; }
    void setSignalPauseTagId(int id) { m_runningStateTagId = id; }
    int signalFirstTagId() const { return m_firstPageTagId; }
    int signalLastTagId() const { return m_lastPageTagId; }
    int signalPauseTagId() const { return m_runningStateTagId; }

    const QList<HistoryCellItem *> &historyCells() const { return m_historyCells; }
    void queueDueHistoryCells(int elapsedMs);
    void queueHistoryCell(HistoryCellItem *cell) const;
    // The values a record query shows, handed to the other reports' statistics.
    void shareQueryValues(const QHash<int, QStringList> &values, const QSet<int> &types);
    void queryHistory(int reportId, const QString &condition, const QString &start, const QString &end,
                      int samplingStep, int conditionTagId, int statusTagId);
    void resetQuery();
    QString historySql() const { return m_historySql; }
    QString historyHeader() const { return m_historyHeader; }

    // Tests hand their own tag access; the default reaches the tag service.
    void setTagAccess(ReportTagAccess *access);
    ReportTagAccess *tagAccess() const { return m_tagAccess; }
    QReadWriteLock &textLock() const { return m_textLock; }

    // From the computing thread: the cell's text changed and others read it.
    // Changes gather until the GUI thread takes them, with one notice for
    // the lot and no allocation per change.
    void noteCellChanged(ReportCellItemBasic *cell);

signals:
    void cellTextsChanged_S();
    void reportIsChanged();

public slots:
    void slot_TextsChanged();
    void slot_TagChanged(int tagId);

private:
    void clearCells();
    void buildCells(const ReportTemplate &report, const QString &language);
    void applySpans(const QList<CellSpan> &spans);
    void loadReportCellNodes();
    void loadHistoryCellNodes();
    void registerDependencies();
    void queueCells(const QList<ReportCellItemBasic *> &cells) const;
    int columnX(int column) const;
    int rowY(int row) const;
    int spanWidth(int column, int span) const;
    int spanHeight(int row, int span) const;
    static bool insideSpan(const QList<CellSpan> &spans, int row, int column);

    int m_reportId = -1;
    int m_rowCount = 0;
    int m_columnCount = 0;
    bool m_stylesPerLanguage = false;
    std::atomic<bool> m_displayed { false };
    int m_firstPageTagId = -1;
    int m_lastPageTagId = -1;
    int m_runningStateTagId = -1;
    QString m_gridColour;
    QList<qint32> m_rowHeights;
    QList<qint32> m_columnWidths;
    QList<HistoryCellDefinition> m_historyAreas;
    QMap<quint32, ReportCellItemBasic *> m_cells;
    QList<HistoryCellItem *> m_historyCells;
    QHash<int, QStringList> m_sharedValues;
    QSet<int> m_sharedTypes;
    ReportTagDependents m_tagDependents;
    ReportCellDependents m_cellDependents;
    int m_statusTagId = -1;
    bool m_queryRequested = false;
    QString m_historySql;
    QString m_historyHeader;
    int m_hiddenRows = 0;
    int m_totalHeight = 0;
    ReportTagAccess *m_tagAccess;
    mutable QReadWriteLock m_textLock;
    QMutex m_changedLock;
    std::vector<ReportCellItemBasic *> m_changedCells; // behind m_changedLock, reserved for every cell
};

#endif

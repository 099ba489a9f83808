/*
 * Builds a report's cells from its template, records which tags and cells they read, and routes
 * changes to the shared update thread. A tag change queues its dependents; the worker computes
 * them and notes those whose text changed; slot_TextsChanged() then queues the cells that read
 * these, so a chain of cells settles over several passes. The process-wide list of managers lets a
 * history query reach other reports too. m_textLock guards the cell map and display texts,
 * m_changedLock the list of noted cells. Cells must leave the worker's queues before they are
 * deleted.
 */
#include "ReportManage.h"

#include "HMIMetaInfo.h"
#include "HistoryCellItem.h"
#include "ReportCellFactory.h"
#include "ReportDataUpdateThread.h"
#include "ReportTagAccess.h"

#include <QPainter>
#include <QReadLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QWriteLocker>

namespace {

// Every report manager of the process, in creation order (GUI thread only).
QList<ReportManage *> &managers()
{
    static QList<ReportManage *> list;
    return list;
}

// Null before createUpdateThread() and after deleteUpdateThread(), so its users test it first.
// Without the thread a report can still be built and painted, but its queue requests are dropped.
ReportDataUpdateThread *g_updateThread = nullptr;

} // namespace

ReportManage::ReportManage(QObject *parent)
    : QObject(parent)
    , m_tagAccess(ReportTagAccess::service())
{
    managers().append(this);
    // Queued on purpose: a change may be noted while the worker holds its cell queue's mutex. A
    // direct call would reach queueCells() in that same thread and lock the mutex a second time.
    connect(this, &ReportManage::cellTextsChanged_S, this, &ReportManage::slot_TextsChanged, Qt::QueuedConnection);
    // The connection is made only here, so the update thread has to exist before the manager for
    // reportIsChanged() to follow its passes.
    if (g_updateThread)
        connect(g_updateThread, &ReportDataUpdateThread::cellTextChanged, this, &ReportManage::reportIsChanged,
                Qt::QueuedConnection);
}

ReportManage::~ReportManage()
{
    managers().removeAll(this);
    clearCells();
}

void ReportManage::createUpdateThread(QObject *parent)
{
    if (g_updateThread)
        return;
    g_updateThread = new ReportDataUpdateThread(parent);
    g_updateThread->startThread(QThread::LowPriority);
}

void ReportManage::deleteUpdateThread()
{
    if (!g_updateThread)
        return;
    ReportDataUpdateThread *thread = g_updateThread;
    // Cleared before the wait, so that nothing is queued to a thread about to be deleted.
    g_updateThread = nullptr;
    if (!thread->stopThread()) {
        // Still in a pass after the limit: kept, and out of its parent's
        // reach, rather than destroyed under its own loop.
        thread->setParent(nullptr);
        return;
    }
    delete thread;
}

ReportDataUpdateThread *ReportManage::updateThread()
{
    return g_updateThread;
}

void ReportManage::updateAllReports(int elapsedMs)
{
    for (ReportManage *report : qAsConst(managers()))
        report->queueDueHistoryCells(elapsedMs);
}

// While a query is requested, all history cells of a displayed report are queued on each tick, due
// or not. Otherwise a cell has to be due and must not have executed its query yet.
void ReportManage::queueDueHistoryCells(int elapsedMs)
{
    if (!m_displayed || !g_updateThread)
        return;
    for (HistoryCellItem *cell : qAsConst(m_historyCells)) {
        if (m_queryRequested)
            g_updateThread->queueHistoryCell(cell);
        else if (!cell->queryExecuted() && cell->isDue(elapsedMs))
            g_updateThread->queueHistoryCell(cell);
    }
}

void ReportManage::queueHistoryCell(HistoryCellItem *cell) const
{
    if (g_updateThread)
        g_updateThread->queueHistoryCell(cell);
}

void ReportManage::shareQueryValues(const QHash<int, QStringList> &values, const QSet<int> &types)
{
    m_sharedValues = values;
    m_sharedTypes = types;
    for (ReportManage *report : qAsConst(managers())) {
        if (report == this)
            continue;
        for (HistoryCellItem *cell : qAsConst(report->m_historyCells))
            cell->setSharedValues(values, types);
    }
}

// Null restores the default service. The object is not deleted here, so it must outlive its use by
// this manager.
void ReportManage::setTagAccess(ReportTagAccess *access)
{
    m_tagAccess = access ? access : ReportTagAccess::service();
}

void ReportManage::clearCells()
{
    // Copies, because the members are emptied before the cells are deleted.
    const QList<ReportCellItemBasic *> cells = m_cells.values();
    const QList<HistoryCellItem *> history = m_historyCells;
    // Off the queues first: the update thread must never reach a deleted cell.
    if (g_updateThread) {
        // Waits for a running pass, so none of these cells is still being computed when the
        // deletes below start.
        g_updateThread->removeCells(cells);
        g_updateThread->removeHistoryCells(history);
    }
    m_historyCells.clear();
    qDeleteAll(history);
    {
        QMutexLocker lock(&m_changedLock);
        // The list holds plain pointers and must be empty before the cells go. A notice already
        // posted then finds nothing to do.
        m_changedCells.clear();
    }
    {
        // Readers in the update thread look cells up under this lock: from here on they find no
        // cell instead of a deleted one. The deletes can then run outside the lock.
        QWriteLocker lock(&m_textLock);
        m_cells.clear();
    }
    qDeleteAll(cells);
    m_tagDependents.clear();
    m_cellDependents.clear();
}

// The order matters. Row and column sizes come first, as buildCells() places cells by them.
// Dependencies are registered before anything is queued, because the worker reads the dependents
// map without a lock and it must no longer change by then.
void ReportManage::init(int reportId, const ReportTemplate &report)
{
    clearCells();
    m_reportId = reportId;
    m_stylesPerLanguage = report.cellFlag != 0;
    m_gridColour = report.gridColour;
    m_rowCount = report.rowCount;
    m_columnCount = report.columnCount;
    m_rowHeights = report.rowHeights;
    m_columnWidths = report.columnWidths;
    m_historyAreas = report.history;
    // 0 means not measured yet; the next drawGrid() fills it in.
    m_totalHeight = 0;
    // The hidden rows of the previous template are kept but cut to the new size: 12 hidden rows in
    // a report of 8 become 8.
    m_hiddenRows = qBound(0, m_hiddenRows, m_rowCount);
    buildCells(report, HMIMetaInfo::currentI18n());
    {
        QMutexLocker lock(&m_changedLock);
        // A cell stands in the list at most once, thanks to its m_changeNoted flag, so room for
        // all cells means noteCellChanged() never has to allocate.
        m_changedCells.reserve(size_t(m_cells.size()));
    }
    for (const HistoryCellDefinition &definition : report.history) {
        auto *cell = new HistoryCellItem(this, this);
        cell->setDefinition(definition);
        m_historyCells.append(cell);
    }
    loadReportCellNodes();
    loadHistoryCellNodes();
    registerDependencies();
    queueCells(m_cells.values());
    if (g_updateThread)
        g_updateThread->queueHistoryCells(m_historyCells);
}

// Sums the widths to the left and stops at the grid's end. With widths 40, 60 and 50, column 2
// starts at 100 and column 5 gives 150.
int ReportManage::columnX(int column) const
{
    int x = 0;
    for (int c = 0; c < column && c < m_columnWidths.size(); ++c)
        x += m_columnWidths.at(c);
    return x;
}

int ReportManage::rowY(int row) const
{
    int y = 0;
    for (int r = 0; r < row && r < m_rowHeights.size(); ++r)
        y += m_rowHeights.at(r);
    return y;
}

// A span reaching past the grid is cut off: with widths 40, 60 and 50, column 1 with span 3 gives
// 110. value() yields 0 for a negative column, where at() would be out of range.
int ReportManage::spanWidth(int column, int span) const
{
    int width = 0;
    for (int c = column; c < column + span && c < m_columnWidths.size(); ++c)
        width += m_columnWidths.value(c);
    return width;
}

int ReportManage::spanHeight(int row, int span) const
{
    int height = 0;
    for (int r = row; r < row + span && r < m_rowHeights.size(); ++r)
        height += m_rowHeights.value(r);
    return height;
}

void ReportManage::buildCells(const ReportTemplate &report, const QString &language)
{
    // Filled aside and put in place under the lock in one step, so that another thread never sees
    // a half-built map.
    QMap<quint32, ReportCellItemBasic *> cells;
    for (const ReportCellDefinition &definition : report.cells) {
        ReportCellItemBasic *cell = createReportCell(this, definition, language, m_reportId, m_stylesPerLanguage);
        // A cell outside the grid keeps an empty rectangle: it cannot be hit by a point, but stays
        // in the map and can still be read.
        if (definition.column >= 0 && definition.column < m_columnWidths.size() && definition.row >= 0
            && definition.row < m_rowHeights.size())
            cell->setRect(QRectF(columnX(definition.column), rowY(definition.row),
                                 m_columnWidths.at(definition.column), m_rowHeights.at(definition.row)));
        // Of two definitions for the same place the later one wins; the earlier cell is deleted
        // here, before anything else refers to it.
        delete cells.value(cell->key());
        cells.insert(cell->key(), cell);
    }
    {
        QWriteLocker lock(&m_textLock);
        m_cells = cells;
    }
    applySpans(report.spans);
}

// Stretches a span's first cell over the whole area and removes the cells beneath it. A span at
// row 1, column 2 covering 2 rows and 2 columns keeps 1x2 and drops 1x3, 2x2 and 2x3. It runs
// before nodes are loaded and cells queued, so no dependency or queue entry points to a removed
// cell.
void ReportManage::applySpans(const QList<CellSpan> &spans)
{
    QList<ReportCellItemBasic *> removed;
    {
        QWriteLocker lock(&m_textLock);
        for (const CellSpan &span : spans) {
            if (ReportCellItemBasic *first = m_cells.value(ReportCellItemBasic::keyOf(span.row, span.column))) {
                QRectF r = first->rect();
                r.setWidth(spanWidth(span.column, span.columnSpan));
                r.setHeight(spanHeight(span.row, span.rowSpan));
                first->setRect(r);
            }
            for (int row = span.row; row < span.row + span.rowSpan; ++row) {
                for (int column = span.column; column < span.column + span.columnSpan; ++column) {
                    if (row == span.row && column == span.column)
                        continue;
                    // take() gives null for a place already emptied, so overlapping spans do not
                    // delete a cell twice.
                    if (ReportCellItemBasic *inside = m_cells.take(ReportCellItemBasic::keyOf(row, column)))
                        removed.append(inside);
                }
            }
        }
    }
    qDeleteAll(removed);
}

void ReportManage::loadReportCellNodes()
{
    // The `false` keeps Qt from opening the connection here. With the database closed the cells
    // simply stay without nodes.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select Label,NodeData from ReportCell where ReportId = ?"));
    query.addBindValue(m_reportId);
    if (!query.exec())
        return;
    while (query.next()) {
        // Rows for cells removed by a span, or otherwise not in the map, are skipped.
        if (ReportCellItemBasic *cell = cellByLabel(query.value(0).toString()))
            cell->setNodes(ReportNode::readList(query.value(1).toByteArray()));
    }
}

void ReportManage::loadHistoryCellNodes()
{
    if (m_historyCells.isEmpty())
        return;
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select Label,NodeData from HistoryCell where ReportId = ?"));
    query.addBindValue(m_reportId);
    if (!query.exec())
        return;
    while (query.next()) {
        const QString label = query.value(0).toString();
        // No break after a match: history areas sharing a label all receive the nodes.
        for (HistoryCellItem *cell : qAsConst(m_historyCells)) {
            if (cell->label() == label)
                cell->setConditionNodes(ReportNode::readList(query.value(1).toByteArray()));
        }
    }
}

void ReportManage::registerDependencies()
{
    for (ReportCellItemBasic *cell : qAsConst(m_cells))
        cell->registerDependencies(m_tagDependents, m_cellDependents);
}

void ReportManage::queueCells(const QList<ReportCellItemBasic *> &cells) const
{
    // An empty list stops here, which spares the worker a wake-up and the caller a wait for the
    // pass holding the queue's mutex.
    if (g_updateThread && !cells.isEmpty())
        g_updateThread->queueCells(cells);
}

// Takes no lock, since the GUI thread is the one that changes the map. Other threads must go
// through cellText() or cellNumber().
ReportCellItemBasic *ReportManage::cellAt(int row, int column) const
{
    // keyOf(2, 3) is 2 * 65536 + 3 = 131075: the row in the upper 16 bits, the column in the
    // lower.
    return m_cells.value(ReportCellItemBasic::keyOf(row, column));
}

// "3x5" is row 3, column 5. A part that is no number reads as 0, so "ax5" means row 0, column 5;
// anything after a second "x" is ignored.
ReportCellItemBasic *ReportManage::cellByLabel(const QString &label) const
{
    const QStringList parts = label.split(QLatin1Char('x'));
    if (parts.size() < 2)
        return nullptr;
    return cellAt(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt());
}

ReportCellItemBasic *ReportManage::cellAtPoint(const QPointF &point) const
{
    for (ReportCellItemBasic *cell : m_cells) {
        // The rectangle's edges count as inside, so a point on a border shared by two cells goes
        // to the one that comes first in the map.
        if (cell->rect().contains(point))
            return cell;
    }
    return nullptr;
}

QString ReportManage::cellText(int row, int column, bool *exists) const
{
    // Held over both the lookup and the copy of the text, so the cell cannot leave the map in
    // between. `exists` tells a missing cell from one with an empty text.
    QReadLocker lock(&m_textLock);
    const ReportCellItemBasic *cell = m_cells.value(ReportCellItemBasic::keyOf(row, column));
    if (exists)
        *exists = cell != nullptr;
    return cell ? cell->m_displayText : QString();
}

QString ReportManage::cellTextByLabel(const QString &label) const
{
    const QStringList parts = label.split(QLatin1Char('x'));
    if (parts.size() < 2)
        return QString();
    return cellText(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt());
}

// `value` is left untouched when the result is false, while `exists` is set either way. Text and
// number share one lock, so a caller never meets a number half updated.
bool ReportManage::cellNumber(int row, int column, double *value, bool *exists) const
{
    QReadLocker lock(&m_textLock);
    const ReportCellItemBasic *cell = m_cells.value(ReportCellItemBasic::keyOf(row, column));
    if (exists)
        *exists = cell != nullptr;
    if (!cell || !cell->m_displayIsNumber)
        return false;
    *value = cell->m_displayNumber;
    return true;
}

bool ReportManage::cellNumberByLabel(const QString &label, double *value) const
{
    const QStringList parts = label.split(QLatin1Char('x'));
    if (parts.size() < 2)
        return false;
    return cellNumber(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), value);
}

bool ReportManage::setCellText(int row, int column, const QString &text, int tagId)
{
    ReportCellItemBasic *cell = cellAt(row, column);
    return cell && cell->setCellText(text, tagId, false);
}

void ReportManage::tagIds(QList<int> &ids) const
{
    // A tag read by several cells appears once. The ids are appended, so a list collected over
    // several reports can hold the same tag more than once.
    const QList<int> keys = m_tagDependents.uniqueKeys();
    ids.append(keys);
}

void ReportManage::changeLanguage(const QString &language)
{
    for (ReportCellItemBasic *cell : qAsConst(m_cells))
        cell->changeLanguage(language, m_reportId, m_stylesPerLanguage);
}

void ReportManage::setHiddenRows(int rows)
{
    // Unlike init(), a count outside the range means no hidden rows: with 10 rows, 12 gives 0,
    // while 10 hides them all.
    m_hiddenRows = rows >= 0 && rows <= m_rowCount ? rows : 0;
}

// True for a span's first cell as well, so drawGrid() leaves it out and draws the span's own frame
// instead.
bool ReportManage::insideSpan(const QList<CellSpan> &spans, int row, int column)
{
    for (const CellSpan &span : spans) {
        if (row >= span.row && row < span.row + span.rowSpan && column >= span.column
            && column < span.column + span.columnSpan)
            return true;
    }
    return false;
}

void ReportManage::drawGrid(QPainter *painter, const ReportTemplate &report)
{
    if (!painter)
        return;
    painter->save();
    // The colour is hexadecimal text: "ff8000" gives red 255, green 128, blue 0. Text that does
    // not parse gives 0, which is black.
    painter->setPen(QColor(QRgb(m_gridColour.toUInt(nullptr, 16))));
    if (m_totalHeight == 0)
        m_totalHeight = spanHeight(0, m_rowCount);
    // Hidden rows are the last ones: of 10 rows with 3 hidden, rows 0 to 6 are drawn.
    const int visibleRows = m_rowCount - m_hiddenRows;
    for (const ReportCellDefinition &cell : report.cells) {
        if (cell.row >= visibleRows || insideSpan(report.spans, cell.row, cell.column))
            continue;
        const int x = columnX(cell.column);
        const int y = rowY(cell.row);
        // Both corners belong to a QRect, hence the -1: x = 100 with width 60 ends at 159. An
        // outline one pixel wide is drawn one pixel further, at 160, right on the left line of the
        // next cell, so neighbours share a single line.
        painter->drawRect(QRect(QPoint(x, y), QPoint(x + m_columnWidths.value(cell.column) - 1,
                                                     y + m_rowHeights.value(cell.row) - 1)));
    }
    for (const CellSpan &span : report.spans) {
        // The first row decides: a span starting in a visible row is drawn at full height, even
        // where it reaches into hidden rows.
        if (span.row >= visibleRows)
            continue;
        const int x = columnX(span.column);
        const int y = rowY(span.row);
        painter->drawRect(QRect(QPoint(x, y), QPoint(x + spanWidth(span.column, span.columnSpan) - 1,
                                                     y + spanHeight(span.row, span.rowSpan) - 1)));
    }
    painter->restore();
}

void ReportManage::paintCells(QPainter *painter)
{
    if (!painter)
        return;
    painter->save();
    painter->setPen(QColor(QRgb(m_gridColour.toUInt(nullptr, 16))));
    const int visibleRows = m_rowCount - m_hiddenRows;
    for (ReportCellItemBasic *cell : qAsConst(m_cells)) {
        if (cell->row() < visibleRows)
            cell->paint(painter);
    }
    painter->restore();
}

void ReportManage::queryHistory(int reportId, const QString &condition, const QString &start, const QString &end,
                                int samplingStep, int conditionTagId, int statusTagId)
{
    // All reports are flagged, not just the queried one, because statistics cells elsewhere take
    // the query too. Their next tick queues them if they are displayed.
    for (ReportManage *report : qAsConst(managers()))
        report->m_queryRequested = true;
    m_statusTagId = statusTagId;
    if (g_updateThread) {
        ReportHistoryQuery query;
        query.reportId = reportId;
        query.condition = condition;
        query.start = start;
        query.end = end;
        query.samplingStep = samplingStep;
        query.conditionTagId = conditionTagId;
        query.statusTagId = statusTagId;
        g_updateThread->setQuery(query);
    }
    // The SQL text and header are kept only by the manager whose own report is queried.
    if (m_reportId != reportId)
        return;
    for (HistoryCellItem *cell : qAsConst(m_historyCells)) {
        if (cell->isStatistics())
            continue;
        cell->getCellTagInfo();
        cell->historySqlTemplate(&m_historySql);
        // With several areas that are not statistics, the header of the last one remains.
        m_historyHeader = cell->header();
    }
}

void ReportManage::resetQuery()
{
    m_queryRequested = false;
    if (g_updateThread)
        g_updateThread->clearQuery();
    // Shared values are dropped in all reports, matching shareQueryValues(), which hands them out
    // across reports.
    for (ReportManage *report : qAsConst(managers())) {
        report->m_sharedValues.clear();
        report->m_sharedTypes.clear();
        for (HistoryCellItem *cell : qAsConst(report->m_historyCells)) {
            cell->setQueued(false);
            cell->setSharedValues({}, {});
        }
    }
}

void ReportManage::noteCellChanged(ReportCellItemBasic *cell)
{
    bool first = false;
    {
        QMutexLocker lock(&m_changedLock);
        if (cell->m_changeNoted)
            return;
        cell->m_changeNoted = true;
        // Only the change that finds the list empty sends a notice; later ones join the list that
        // notice will collect. Five cells changing before the GUI thread gets there make five
        // entries and one signal.
        first = m_changedCells.empty();
        m_changedCells.push_back(cell);
    }
    // Emitted after the mutex is released, so no receiver runs while it is held.
    if (first)
        emit cellTextsChanged_S();
}

void ReportManage::slot_TextsChanged()
{
    QList<ReportCellItemBasic *> dependents;
    {
        QMutexLocker lock(&m_changedLock);
        for (ReportCellItemBasic *cell : m_changedCells) {
            // Reset under the same lock that empties the list. A change arriving afterwards is
            // noted afresh and sends its own notice instead of being lost.
            cell->m_changeNoted = false;
            dependents += m_cellDependents.values(cell->key());
        }
        m_changedCells.clear(); // keeps its room
    }
    // A cell reading several changed cells occurs more than once here; the thread's queue keeps a
    // single entry. Queueing waits until m_changedLock is free, since a running pass may need that
    // lock to finish.
    queueCells(dependents);
}

void ReportManage::slot_TagChanged(int tagId)
{
    // A tag no cell reads gives an empty list, and nothing is woken.
    queueCells(m_tagDependents.values(tagId));
}

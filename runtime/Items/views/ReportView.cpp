/*
 * Loads a stored report template from the default database connection, records its grid as a
 * picture and paints grid and cells scaled to the item's rectangle. setReportId starts this: load
 * fills the manager, records the grid, computes the scale and places the page keys, each step
 * using the one before. Touches and arrow keys move the current cell through setCurrentCell, and
 * one shared editor opens over an editable cell; its Return key puts the entry into the current
 * cell. Bit tags become signals to the connected history areas, which report back whether their
 * first or last page is reached.
 */
#include "ReportView.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "HistoryCellItem.h"
#include "ItemSupport.h"
#include "LineEditItem.h"
#include "OperationRecordText.h"
#include "PressGate.h"
#include "ReportCellItemBasic.h"
#include "ReportEditValidators.h"
#include "ReportManage.h"
#include "ReportTagAccess.h"
#include "ReportTemplateReader.h"
#include "RuntimePictures.h"
#include "moveKeypad.h"

#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

namespace {

// Touched in the GUI thread only: the first page-state report of the
// program writes both tags.
bool g_forcePageStateWrite = true;

// Decides only the input method hint in openEditor, not what the editor accepts; that is the
// validator's part. Types 1 to 9, 15 and 16 pass, so type 10 gets the plain keyboard.
bool numericType(int type) { return (type >= 1 && type <= 9) || type == 15 || type == 16; }

} // namespace

ReportView::ReportView(QGraphicsItem *parent)
    : AbstractItem(parent)
    , m_manager(new ReportManage(this))
    , m_editor(new LineEditItem(this))
{
    // Without the focusable flag the item would get no key events and no focus events, and the
    // page keys are shown and hidden by those.
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    m_editor->hide();
    m_editor->setMaxLength(128);
    // The filter is how the view learns that the editor lost the focus; eventFilter then closes
    // it.
    m_editor->installEventFilter(this);
    connect(m_editor, &LineEditItem::returnPressed, this, &ReportView::slot_editReturnPressed);
    connect(m_manager, &ReportManage::reportIsChanged, this, &ReportView::slot_cellTextChanged);
}

ReportView::~ReportView() = default;

void ReportView::forcePageStateWrite()
{
    g_forcePageStateWrite = true;
}

// Loads at once, so whatever load reads, such as the key size and the geometry, has to be set
// before the id.
void ReportView::setReportId(int id)
{
    m_reportId = id;
    load();
    repaint();
}

void ReportView::setDisplay(bool on)
{
    m_display = on;
    m_manager->setDisplay(on);
}

// The view's copy only serves the getter; slot_historyCellItemPageSignal reads the id from the
// manager, so both have to be set together.
void ReportView::setSignalFirstTagId(int id)
{
    m_signalFirstTagId = id;
    m_manager->setSignalFirstTagId(id);
}

void ReportView::setSignalLastTagId(int id)
{
    m_signalLastTagId = id;
    m_manager->setSignalLastTagId(id);
}

void ReportView::setSignalPauseTagId(int id)
{
    m_signalPauseTagId = id;
    m_manager->setSignalPauseTagId(id);
}

// Starts by dropping the old keys, grid and template, so any early return below leaves a null grid
// and paint draws nothing. The order after reading matters: the manager is filled before the grid
// is recorded from it, and the scale is known before the keys are placed by it.
void ReportView::load()
{
    clearPageButtons();
    m_grid = QPicture();
    m_template = ReportTemplate();
    m_template.reportId = m_reportId;
    if (m_reportId == -1)
        return;
    // The false keeps Qt from opening a closed connection here; the check below then ends the
    // load.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select StreamData from ReportList where Id = ?"));
    query.addBindValue(m_reportId);
    if (!query.exec() || !query.next())
        return;
    const QByteArray stored = query.value(0).toByteArray();
    if (stored.isEmpty())
        return;
    ReportTemplate report;
    report.reportId = m_reportId;
    ReportTemplateReader(stored).read(&report); // a cut template shows what was whole
    const QRectF g = geometry();
    // Moves an offset of the rectangle into the item's position, since presses, editor and keys
    // are all measured from the item's origin. With a rectangle at (10, 20) and the item at (5,
    // 5), the rectangle goes to (0, 0) and the item to (15, 25). The int conversions cut fractions
    // off.
    if (qAbs(g.x()) > 1e-5 || qAbs(g.y()) > 1e-5) {
        setGeometry(QRectF(0, 0, g.width(), g.height()));
        setPos(qreal(int(pos().x() + g.x())), qreal(int(pos().y() + g.y())));
    }
    m_manager->init(m_reportId, report);
    m_template = report;
    recordGrid();
    computeScale();
    for (HistoryCellItem *cell : m_manager->historyCells()) {
        // An area that wants no keys is connected right away. One that wants them is connected
        // only if they could be made; otherwise it hears none of the view's paging, pause or
        // update signals.
        if (cell->definition().pagingButtons == 0 || makePageButtons(cell))
            connectHistoryCell(cell);
    }
    showPageButtons(false);
}

// Places one key in item coordinates that are already scaled. The key is a child of the view and
// is also listed in m_pageButtons, so whoever deletes it has to clear the list as well.
moveKeypad *ReportView::addPageButton(const QString &icon, const QPoint &at)
{
    auto *button = new moveKeypad(m_functionBtnWidth, m_functionBtnHeight, this);
    button->setIconSize(QSizeF(m_functionBtnWidth, m_functionBtnHeight));
    if (!icon.isEmpty())
        button->setIcon(runtimeIcon(icon));
    button->setPos(at);
    connect(button, &moveKeypad::clicked, this, &ReportView::slot_cellTextChanged);
    // Lets sceneEventFilter see the key lose the focus. Qt installs such a filter only on an item
    // that is in a scene.
    button->installSceneEventFilter(this);
    m_pageButtons.append(button);
    return button;
}

// Back and forward keys on the area's last row (left and right paging) or
// its last column (up and down paging), each half over the grid's edge; the
// pause key beside the back key. An area whose corner cells were merged
// away gets no keys and no paging.
bool ReportView::makePageButtons(HistoryCellItem *cell)
{
    const HistoryCellDefinition &area = cell->definition();
    // Indexes are inclusive: an area starting at row 2 with 5 rows ends at row 6.
    const int lastRow = area.firstRow + area.blockRows - 1;
    const int lastColumn = area.firstColumn + area.blockColumns - 1;
    const bool across = area.orientation == 1;
    const ReportCellItemBasic *back = across ? m_manager->cellAt(lastRow, area.firstColumn)
                                             : m_manager->cellAt(area.firstRow, lastColumn);
    const ReportCellItemBasic *forward = m_manager->cellAt(lastRow, lastColumn);
    if (!back || !forward)
        return false;
    const int half = m_functionBtnWidth / 2;
    const QRectF b = back->rect();
    const QRectF f = forward->rect();
    QPoint backAt;
    QPoint forwardAt;
    QPoint pauseAt;
    if (across) {
        // Cell rectangles are unscaled, key positions are in item pixels, so the scale is applied
        // before the half key is taken off. With 30 pixel keys, scale 1 and a cell at x 0, y 100
        // of height 20, the back key lands at (15, 105) and straddles the edge at y 120; the pause
        // key follows at (45, 105).
        backAt = QPoint(int(half + b.x() * m_scaleX), int((b.y() + b.height()) * m_scaleY - half));
        forwardAt = QPoint(int((f.x() + f.width()) * m_scaleX - half), int((f.y() + f.height()) * m_scaleY - half));
        pauseAt = backAt + QPoint(m_functionBtnWidth, 0);
    } else {
        backAt = QPoint(int((b.x() + b.width()) * m_scaleX - half), int(half + b.y() * m_scaleY));
        forwardAt = QPoint(int((f.x() + f.width()) * m_scaleX - half), int((f.y() + f.height()) * m_scaleY - half));
        pauseAt = backAt + QPoint(0, m_functionBtnHeight);
    }
    moveKeypad *backKey = addPageButton(across ? QStringLiteral(":/images/item_left.png")
                                               : QStringLiteral(":/images/item_up.png"), backAt);
    moveKeypad *forwardKey = addPageButton(across ? QStringLiteral(":/images/item_right.png")
                                                  : QStringLiteral(":/images/item_down.png"), forwardAt);
    moveKeypad *pauseKey = addPageButton(QString(), pauseAt);
    // The pause key is handed to the area instead of being connected here as the two paging keys
    // are.
    cell->setPauseButton(pauseKey);
    connect(backKey, &moveKeypad::clicked, cell, qOverload<>(&HistoryCellItem::slot_pageUp));
    connect(forwardKey, &moveKeypad::clicked, cell, qOverload<>(&HistoryCellItem::slot_pageDown));
    return true;
}

// The list has to be emptied along with the deletes, as showPageButtons and pageButtonHasFocus
// follow its pointers without a check.
void ReportView::clearPageButtons()
{
    for (moveKeypad *button : qAsConst(m_pageButtons)) {
        if (scene())
            scene()->removeItem(button);
        delete button;
    }
    m_pageButtons.clear();
}

void ReportView::showPageButtons(bool shown)
{
    for (moveKeypad *button : qAsConst(m_pageButtons))
        button->setVisible(shown);
}

bool ReportView::pageButtonHasFocus() const
{
    for (const moveKeypad *button : m_pageButtons) {
        if (button->hasFocus())
            return true;
    }
    return false;
}

// Signals go from the view to every area connected here, so one bit tag pages them all; the last
// two connections carry an area's page state and pause request back to the view.
void ReportView::connectHistoryCell(HistoryCellItem *cell)
{
    connect(this, &ReportView::reportPagePrev, cell, &HistoryCellItem::slot_pagePrevious);
    connect(this, &ReportView::reportPageNext, cell, &HistoryCellItem::slot_pageNext);
    connect(this, &ReportView::reportPause, cell, &HistoryCellItem::slot_pagePause);
    connect(this, &ReportView::controlPause, cell, &HistoryCellItem::slot_controlPause);
    connect(this, &ReportView::startReportUpdate, cell, &HistoryCellItem::slot_startReportUpdate);
    connect(cell, &HistoryCellItem::sendPageSignal, this, &ReportView::slot_historyCellItemPageSignal);
    connect(cell, &HistoryCellItem::sendQueryPauseSignal, this, &ReportView::slot_QueryPauseSignal);
}

// The picture is complete only once the painter is destroyed at the end of this method, so its
// size must not be read in here. Call it again whenever something drawGrid depends on changes, as
// slot_hiddenRowsTagIdChanged does.
void ReportView::recordGrid()
{
    m_grid = QPicture();
    QPainter painter(&m_grid);
    m_manager->drawGrid(&painter, m_template);
}

// Divides the item's pixel size by the size of the recorded grid: a grid 400 wide in an item 800
// wide gives 2.0. An empty picture leaves both factors at 1, which also avoids dividing by zero.
void ReportView::computeScale()
{
    m_scaleX = 1.0;
    m_scaleY = 1.0;
    const QRect bounds = m_grid.boundingRect();
    const int pw = bounds.right() - bounds.left() + 1;
    const int ph = bounds.bottom() - bounds.top() + 1;
    const int width = m_reportRect.right() - m_reportRect.left() + 1;
    const int height = m_reportRect.bottom() - m_reportRect.top() + 1;
    if (!bounds.isNull() && pw > 0)
        m_scaleX = qreal(width) / pw;
    // With a hidden rows tag the height comes from the manager's total instead of the picture, so
    // the vertical scale does not depend on how tall the recorded grid came out. A total of 0
    // falls back to the picture.
    const int reference = m_hiddenRowsTagId != -1 && m_manager->totalHeight() != 0 ? m_manager->totalHeight() : ph;
    if (!bounds.isNull() && reference > 0)
        m_scaleY = qreal(height) / reference;
}

void ReportView::setGeometry(const QRectF &rect)
{
    AbstractItem::setGeometry(rect);
    const int left = qRound(rect.x());
    const int top = qRound(rect.y());
    // QRect's corners are inclusive, hence the -1: a width of 799.6 rounds to 800 and, from left
    // 0, ends at 799. computeScale adds the 1 back. A width of 0 gives a scale of 0 once a grid
    // exists, which mousePressEvent checks for.
    m_reportRect = QRect(QPoint(left, top), QPoint(left + qRound(rect.width()) - 1, top + qRound(rect.height()) - 1));
}

// The hidden rows are the last ones: with 10 rows and 3 hidden this returns 7, and rows 0 to 6 can
// be edited and show the selection.
int ReportView::visibleRows() const
{
    return m_manager->rowCount() - m_manager->hiddenRows();
}

void ReportView::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (option)
        painter->setClipRect(option->exposedRect.adjusted(0, 0, 1, 1));
    if (m_grid.isNull())
        return;
    painter->save();
    painter->translate(m_reportRect.topLeft());
    // Computed anew for each paint, so a changed rectangle or a newly recorded grid takes effect
    // without a call from elsewhere.
    computeScale();
    painter->scale(m_scaleX, m_scaleY);
    painter->drawPicture(0, 0, m_grid);
    m_manager->paintCells(painter);
    if (hasFocus()) {
        const ReportCellItemBasic *cell = m_manager->cellAt(m_currentRow, m_currentColumn);
        // The current cell may lie in a hidden row, since a key or a tag can move it there; it
        // then gets no selection frame.
        if (cell && m_currentRow < visibleRows())
            cell->paintSelection(painter);
    }
    painter->restore();
}

void ReportView::repaint()
{
    updateIfVisible();
}

void ReportView::writeTag(int tagId, const QVariant &value) const
{
    m_manager->tagAccess()->write(tagId, value);
}

// Takes 0-based indexes and writes 1-based ones, and only for the part that changed. The member is
// set before its tag is written: row 4 goes out as 5, and when 5 comes back to the tag slot it is
// row 4 again, equals the member and ends there.
void ReportView::setCurrentCell(int row, int column)
{
    bool changed = false;
    if (row != m_currentRow) {
        m_currentRow = row;
        changed = true;
        if (m_currentCellRowTagId != -1)
            writeTag(m_currentCellRowTagId, row + 1);
    }
    if (column != m_currentColumn) {
        m_currentColumn = column;
        changed = true;
        if (m_currentCellColTagId != -1)
            writeTag(m_currentCellColTagId, column + 1);
    }
    // The selection is drawn only while the view has the focus, so without it there is nothing new
    // to show.
    if (changed && hasFocus())
        repaint();
}

void ReportView::setEditorValidator(int dataType)
{
    if (dataType <= 0)
        return;
    // The editor lets go of the old validator before it is deleted, so it never holds a dangling
    // pointer. A null from reportEditValidator leaves the editor without one.
    m_editor->setValidator(nullptr);
    delete m_validator;
    m_validator = reportEditValidator(dataType, this);
    m_editor->setValidator(m_validator);
}

// Returns true only when the editor is open and has been given the focus. On false the view itself
// may be gone, so callers must check that before they touch a member.
bool ReportView::openEditor(int row, int column)
{
    ReportCellItemBasic *cell = m_manager->cellAt(row, column);
    if (!cell || !cell->isEditable())
        return false;
    // The entry writes a tag: only for an operator who holds the item's right.
    PressGate::Steps steps;
    steps.authorizationId = authorizationId();
    steps.context = "ReportView";
    QEventLoop *noHold = nullptr;
    QPointer<ReportView> alive(this);
    // The view can be deleted before the gate returns, so the guard is tested before any member is
    // used again.
    if (PressGate::pass(this, steps, &noHold) != PressGate::Granted || !alive)
        return false;
    m_editor->setText(cell->text());
    m_editor->setInputMethodHints(numericType(cell->tagDataType()) ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
    const QRectF r = cell->rect();
    // The cell's rectangle is scaled to item pixels and made one pixel larger each way: (10, 20,
    // 100, 30) at scale 1.5 becomes (15, 30, 151, 46).
    m_editor->setGeometry(QRectF(r.x() * m_scaleX, r.y() * m_scaleY, r.width() * m_scaleX + 1, r.height() * m_scaleY + 1));
    // Shown before it is focused, because Qt gives a hidden item no immediate focus.
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    return true;
}

// The entry goes to the cell that is current now, not to one remembered from opening. That is why
// the tag slots close the editor when they move the current cell.
void ReportView::slot_editReturnPressed()
{
    m_editor->hide();
    ReportCellItemBasic *cell = m_manager->cellAt(m_currentRow, m_currentColumn);
    if (!cell || !cell->isEditable())
        return;
    const QString entered = m_editor->text();
    const int tagId = cell->definition().tagId;
    const bool writes = cell->definition().writeEnabled && tagId > 0;
    // Read before setCellText, which may change the tag; afterwards the old value for the
    // operation record could be lost.
    const QString old = writes ? m_manager->tagAccess()->value(tagId).toString() : QString();
    cell->setCellText(entered, -1, true);
    // Entering the same text again leaves no record. Without the tag service the record names the
    // tag by its number.
    if (writes && HMIMetaInfo::operationRecordEnabled() && old != entered) {
        HMIService *tags = HMIService::getHMIService();
        const QString name = tags ? tags->tagNodeName(tagId) : QString::number(tagId);
        OperationRecordText::send(OperationRecordText::component(this, "ReportView"),
                                  OperationRecordText::tagChange(name, old, entered));
    }
    repaint();
    // Gives the focus back to the view, so the arrow keys work again and the page keys return.
    setFocus(Qt::OtherFocusReason);
}

// Makes the touched cell current, tries to open the editor on it and then asks the history areas
// to update. A press beside the cells changes nothing, and one on a hidden row only moves the
// current cell.
void ReportView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_scaleX == 0.0 || m_scaleY == 0.0)
        return;
    // Cells are found in unscaled grid coordinates: a press at (150, 60) with scales 1.5 and 2
    // looks up (100, 30).
    const QPointF at(event->pos().x() / m_scaleX, event->pos().y() / m_scaleY);
    ReportCellItemBasic *cell = m_manager->cellAtPoint(at);
    if (!cell)
        return;
    setCurrentCell(cell->row(), cell->column());
    if (cell->row() >= visibleRows())
        return;
    setEditorValidator(cell->tagDataType());
    QPointer<ReportView> alive(this);
    const bool opened = openEditor(cell->row(), cell->column());
    if (!alive)
        return;
    // A tag may have moved the current cell while the gate was being passed. It is set again so
    // that Return writes to the cell the editor covers.
    setCurrentCell(cell->row(), cell->column());
    // The view received this press, so the editor gets it only by being sent it; mouseReleaseEvent
    // passes on the matching release.
    if (opened)
        passToEditor(event);
    emit startReportUpdate();
}

void ReportView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_editor->isVisible())
        passToEditor(event);
}

// Changes the event's position in place to the editor's coordinates, so a caller must not use that
// position as its own afterwards.
void ReportView::passToEditor(QGraphicsSceneMouseEvent *event)
{
    if (!scene())
        return;
    event->setPos(m_editor->mapFromParent(event->pos()));
    scene()->sendEvent(m_editor, event);
}

// Skips positions without a cell, such as those merged away: from row 2 with nothing at row 3 and
// a cell at row 4, a step down lands on row 4. Returns false at the edge and leaves the current
// cell alone. One of the steps must not be 0, or the loop might not end.
bool ReportView::moveCurrent(int rowStep, int columnStep)
{
    for (int k = 1;; ++k) {
        const int row = m_currentRow + rowStep * k;
        const int column = m_currentColumn + columnStep * k;
        if (row < 0 || column < 0 || (rowStep > 0 && row >= m_manager->rowCount())
            || (columnStep > 0 && column >= m_manager->columnCount()))
            return false;
        if (m_manager->cellAt(row, column)) {
            setCurrentCell(row, column);
            return true;
        }
    }
}

void ReportView::keyPressEvent(QKeyEvent *event)
{
    // Keys of the numeric pad carry KeypadModifier, so its Enter and arrows are let through; any
    // other modifier goes to the base class.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        AbstractItem::keyPressEvent(event);
        return;
    }
    bool handled = false;
    switch (event->key()) {
    case Qt::Key_Up: handled = moveCurrent(-1, 0); break;
    case Qt::Key_Down: handled = moveCurrent(1, 0); break;
    case Qt::Key_Left: handled = moveCurrent(0, -1); break;
    case Qt::Key_Right: handled = moveCurrent(0, 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Settled before openEditor, since the view may be gone when that returns; with a cell
        // found, only the event is touched afterwards. The key counts as handled even if the cell
        // may not be edited.
        handled = m_manager->cellAt(m_currentRow, m_currentColumn) != nullptr;
        openEditor(m_currentRow, m_currentColumn);
        break;
    default: break;
    }
    if (handled)
        event->accept();
    else
        AbstractItem::keyPressEvent(event);
}

void ReportView::focusInEvent(QFocusEvent *event)
{
    AbstractItem::focusInEvent(event);
    showPageButtons(true);
}

void ReportView::focusOutEvent(QFocusEvent *event)
{
    AbstractItem::focusOutEvent(event);
    followFocusLater();
}

// The scene names the new focus item only after the old one lost it: a
// touched key takes the focus from the view and the keys stay.
void ReportView::followFocusLater()
{
    // The view is the timer's context object, so the call is dropped if the view is deleted first.
    QTimer::singleShot(0, this, [this] { showPageButtons(hasFocus() || pageButtonHasFocus()); });
}

bool ReportView::sceneEventFilter(QGraphicsItem *, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        followFocusLater();
    // Only watches: false lets the key handle the event itself.
    return false;
}

// Leaving the editor closes it without writing; only Return takes the entry over.
bool ReportView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut)
        m_editor->hide();
    return QObject::eventFilter(watched, event);
}

// The tag counts from 1 and is clamped to the grid: with 10 rows, 50 selects row 9 and 0 selects
// row 0. An empty report gives row 0. Nothing is written back to the tag.
void ReportView::slot_currentCellRowTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const int row = value.toInt(&ok) - 1;
    if (!ok || row == m_currentRow)
        return;
    m_currentRow = qBound(0, row, qMax(0, m_manager->rowCount() - 1));
    // The entry was meant for the former cell, while Return would write it to the new one.
    if (m_editor->isVisible())
        m_editor->hide();
}

void ReportView::slot_currentCellColTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const int column = value.toInt(&ok) - 1;
    if (!ok || column == m_currentColumn)
        return;
    m_currentColumn = qBound(0, column, qMax(0, m_manager->columnCount() - 1));
    if (m_editor->isVisible())
        m_editor->hide();
}

// Emits on the change from false to true only: the values 0, 1, 1, 0, 1 emit twice. While the
// scene does not show the item, a value is dropped and the memory keeps the last level seen
// before.
void ReportView::edgeHandler(const QVariant &value, bool *memory, void (ReportView::*signal)())
{
    if (scene() && !ItemSupport::sceneShowsItem(this))
        return;
    const bool level = value.toBool();
    if (level && !*memory)
        emit(this->*signal)();
    repaint();
    *memory = level;
}

void ReportView::slot_prevPageTagIdChanged(const QVariant &value, int, int)
{
    edgeHandler(value, &m_prevPageMemory, &ReportView::reportPagePrev);
}

void ReportView::slot_nextPageTagIdChanged(const QVariant &value, int, int)
{
    edgeHandler(value, &m_nextPageMemory, &ReportView::reportPageNext);
}

void ReportView::slot_pauseTagIdChanged(const QVariant &value, int, int)
{
    edgeHandler(value, &m_pauseMemory, &ReportView::reportPause);
}

// Passes on the level itself, both on and off, unlike the bit tags above that act on a rising
// edge.
void ReportView::slot_signalPauseTagIdChanged(const QVariant &value, int, int)
{
    if (scene() && !ItemSupport::sceneShowsItem(this))
        return;
    emit controlPause(value.toBool());
    repaint();
}

// Writes only a state that changed, unless the program-wide flag forces both. All areas of the
// view share the two remembered states, so the last area to report decides.
void ReportView::slot_historyCellItemPageSignal(bool first, bool last)
{
    int writtenFirst = -1;
    if (g_forcePageStateWrite || first != m_lastFirstPage) {
        m_lastFirstPage = first;
        if (m_manager->signalFirstTagId() != -1) {
            writtenFirst = m_manager->signalFirstTagId();
            writeTag(writtenFirst, first);
        }
    }
    if (g_forcePageStateWrite || last != m_lastLastPage) {
        m_lastLastPage = last;
        // If both states use the same tag, say 12, and the first was just written to it, the
        // second is left out so as not to overwrite it.
        if (m_manager->signalLastTagId() != -1 && m_manager->signalLastTagId() != writtenFirst)
            writeTag(m_manager->signalLastTagId(), last);
    }
    g_forcePageStateWrite = false;
}

// The request is turned round: pause on means update state off. Every area follows, whichever one
// asked, except the statistics ones.
void ReportView::slot_QueryPauseSignal(bool on)
{
    for (HistoryCellItem *cell : m_manager->historyCells()) {
        if (!cell->isStatistics())
            cell->invokeSetUpdateState(!on);
    }
}

// Applies only to reports without history areas. The grid has to be recorded again because the
// picture still shows the former rows; the cells are painted afresh anyway.
void ReportView::slot_hiddenRowsTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const int rows = value.toInt(&ok);
    if (!ok || !m_manager->historyAreas().isEmpty())
        return;
    m_manager->setHiddenRows(rows);
    recordGrid();
    repaint();
}

void ReportView::slot_TagChanged(const QVariant &, int, int tagId)
{
    m_manager->slot_TagChanged(tagId);
}

// Repaints for changed cells and clicked page keys, but only while display is on.
void ReportView::slot_cellTextChanged()
{
    if (m_display)
        repaint();
}

void ReportView::getTagIds(QList<int> &ids) const
{
    m_manager->tagIds(ids);
}

void ReportView::changeLanguage()
{
    m_manager->changeLanguage(HMIMetaInfo::currentI18n());
}

void ReportView::queryHistoryReport(int reportId, const QString &condition, const QString &start, const QString &end,
                                    int samplingStep, int conditionTagId, int statusTagId)
{
    m_manager->queryHistory(reportId, condition, start, end, samplingStep, conditionTagId, statusTagId);
}

QString ReportView::historySql() const
{
    return m_manager->historySql();
}

QString ReportView::historyHeader() const
{
    return m_manager->historyHeader();
}

/*
 * Declares an item that is set up through properties, driven by tag values and drawn from a
 * template in the database. The tag properties hold ids, with -1 for none, and the slots take the
 * values of such tags. Paging and pause leave the view as signals that load connects to the
 * history areas. Setting reportId does the loading, so it belongs after the properties that
 * loading reads.
 */
#ifndef REPORTVIEW_H
#define REPORTVIEW_H

#include "AbstractItem.h"
#include "ItemType.h"
#include "ReportTemplate.h"

#include <QList>
#include <QPicture>
#include <QPointer>

class HistoryCellItem;
class LineEditItem;
class moveKeypad;
class QValidator;
class ReportManage;

// The screen item of one report: the grid recorded once into a picture,
// the cells drawn by the report's manager, all scaled to the item. The
// operator moves a current cell by touch or keys (reported to tags, 1-based),
// edits editable cells in place once the item's right passes, and pages the
// history areas with bit tags.
class ReportView : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int reportId READ reportId WRITE setReportId)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(int currentCellRowTagId READ currentCellRowTagId WRITE setCurrentCellRowTagId)
    Q_PROPERTY(int currentCellColTagId READ currentCellColTagId WRITE setCurrentCellColTagId)
    Q_PROPERTY(int functionBtnHeight READ functionBtnHeight WRITE setFunctionBtnHeight)
    Q_PROPERTY(int functionBtnWidth READ functionBtnWidth WRITE setFunctionBtnWidth)
    Q_PROPERTY(int prevPageTagId READ prevPageTagId WRITE setPrevPageTagId)
    Q_PROPERTY(int nextPageTagId READ nextPageTagId WRITE setNextPageTagId)
    Q_PROPERTY(int pauseTagId READ pauseTagId WRITE setPauseTagId)
    Q_PROPERTY(int signalFirstTagId READ signalFirstTagId WRITE setSignalFirstTagId)
    Q_PROPERTY(int signalLastTagId READ signalLastTagId WRITE setSignalLastTagId)
    Q_PROPERTY(int signalPauseTagId READ signalPauseTagId WRITE setSignalPauseTagId)
    Q_PROPERTY(int hiddenRowsTagId READ hiddenRowsTagId WRITE setHiddenRowsTagId)

public:
    explicit ReportView(QGraphicsItem *parent = nullptr);
    ~ReportView() override;

    int reportId() const { return m_reportId; }
    void setReportId(int id);
    bool display() const { return m_display; }
    void setDisplay(bool on);
    int currentCellRowTagId() const { return m_currentCellRowTagId; }
    // Stores the id only; the position is written at the next change of row, not now.
    void setCurrentCellRowTagId(int id) { m_currentCellRowTagId = id; }
    int currentCellColTagId() const { return m_currentCellColTagId; }
    void setCurrentCellColTagId(int id) { m_currentCellColTagId = id; }
    int functionBtnHeight() const { return m_functionBtnHeight; }
    // Takes effect when keys are next made by a load; existing keys keep their size and place.
    void setFunctionBtnHeight(int h) { m_functionBtnHeight = h; }
    int functionBtnWidth() const { return m_functionBtnWidth; }
    void setFunctionBtnWidth(int w) { m_functionBtnWidth = w; }
    int prevPageTagId() const { return m_prevPageTagId; }
    void setPrevPageTagId(int id) { m_prevPageTagId = id; }
    int nextPageTagId() const { return m_nextPageTagId; }
    void setNextPageTagId(int id) { m_nextPageTagId = id; }
    int pauseTagId() const { return m_pauseTagId; }
    void setPauseTagId(int id) { m_pauseTagId = id; }
    int signalFirstTagId() const { return m_signalFirstTagId; }
    // Not inline like its neighbours because the manager needs the id as well.
    void setSignalFirstTagId(int id);
    int signalLastTagId() const { return m_signalLastTagId; }
    void setSignalLastTagId(int id);
    int signalPauseTagId() const { return m_signalPauseTagId; }
    void setSignalPauseTagId(int id);
    int hiddenRowsTagId() const { return m_hiddenRowsTagId; }
    // Also changes the scaling: with an id other than -1 the height is measured against the
    // manager's total height.
    void setHiddenRowsTagId(int id) { m_hiddenRowsTagId = id; }

    // The ids of the tags the cells use, ascending, each once.
    void getTagIds(QList<int> &ids) const;
    void changeLanguage();
    void queryHistoryReport(int reportId, const QString &condition, const QString &start, const QString &end,
                            int samplingStep, int conditionTagId, int statusTagId);
    QString historySql() const;
    QString historyHeader() const;

    ReportManage *reportManage() const { return m_manager; }
    LineEditItem *cellEditor() const { return m_editor; }
    // False before a report is loaded and after a load that found no open database, no row or no
    // data.
    bool hasGrid() const { return !m_grid.isNull(); }
    int currentRow() const { return m_currentRow; }
    int currentColumn() const { return m_currentColumn; }
    // The factors from the last load or paint; a new geometry shows here only after the next
    // paint.
    qreal horizontalScale() const { return m_scaleX; }
    qreal verticalScale() const { return m_scaleY; }
    // The keys of the history areas that asked for them, three per area:
    // back, forward, pause. Shown while the view or one of them has focus.
    const QList<moveKeypad *> &pageButtons() const { return m_pageButtons; }
    // The next page-state report writes both tags whatever they held (a
    // fresh program's first report).
    static void forcePageStateWrite();

    // A type number of its own is what lets qgraphicsitem_cast tell this item from others.
    int type() const override { return ItemType::user(ItemType::ReportView); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Also keeps the rounded pixel rectangle that painting and scaling use, so the geometry must
    // be changed through this method.
    void setGeometry(const QRectF &rect) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;

signals:
    void reportPagePrev();
    void reportPageNext();
    void reportPause();
    // Carries the wanted state, while reportPause only says that the pause bit rose.
    void controlPause(bool on);
    // Emitted after a press on a visible cell, whether or not the editor opened.
    void startReportUpdate();

public slots:
    // The value is a 1-based row; one that is no integer is ignored.
    void slot_currentCellRowTagIdChanged(const QVariant &value, int, int);
    void slot_currentCellColTagIdChanged(const QVariant &value, int, int);
    void slot_prevPageTagIdChanged(const QVariant &value, int, int);
    void slot_nextPageTagIdChanged(const QVariant &value, int, int);
    void slot_pauseTagIdChanged(const QVariant &value, int, int);
    void slot_signalPauseTagIdChanged(const QVariant &value, int, int);
    void slot_historyCellItemPageSignal(bool first, bool last);
    void slot_QueryPauseSignal(bool on);
    void slot_hiddenRowsTagIdChanged(const QVariant &value, int, int);
    void slot_editReturnPressed();
    void slot_TagChanged(const QVariant &value, int, int tagId);
    void slot_cellTextChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load();
    void connectHistoryCell(HistoryCellItem *cell);
    // False when a corner cell is missing; the caller then leaves the area unconnected.
    bool makePageButtons(HistoryCellItem *cell);
    moveKeypad *addPageButton(const QString &icon, const QPoint &at);
    void clearPageButtons();
    void showPageButtons(bool shown);
    bool pageButtonHasFocus() const;
    void followFocusLater();
    void recordGrid();
    void computeScale();
    void setCurrentCell(int row, int column);
    bool openEditor(int row, int column);
    void setEditorValidator(int dataType);
    // The memory must be the one that belongs to the tag, and must outlive the call, as it holds
    // the level for the next value.
    void edgeHandler(const QVariant &value, bool *memory, void (ReportView::*signal)());
    bool moveCurrent(int rowStep, int columnStep);
    void writeTag(int tagId, const QVariant &value) const;
    void passToEditor(QGraphicsSceneMouseEvent *event);
    void repaint();
    int visibleRows() const;

    int m_reportId = -1;
    bool m_display = false;
    int m_currentCellRowTagId = -1;
    int m_currentCellColTagId = -1;
    int m_functionBtnHeight = 30;
    int m_functionBtnWidth = 30;
    int m_prevPageTagId = -1;
    int m_nextPageTagId = -1;
    int m_pauseTagId = -1;
    int m_signalFirstTagId = -1;
    int m_signalLastTagId = -1;
    int m_signalPauseTagId = -1;
    int m_hiddenRowsTagId = -1;

    // Created in the constructor and not replaced by a load; a load calls init on the same object.
    ReportManage *m_manager = nullptr;
    LineEditItem *m_editor = nullptr;
    // The validator the editor holds now, or null; it is deleted when the next one is set.
    QValidator *m_validator = nullptr;
    // 0-based. The tag slots clamp it to the grid but do not look for a cell, so it can point at a
    // merged-away position or into an empty report; check cellAt for null before use.
    int m_currentRow = 0;
    int m_currentColumn = 0;
    qreal m_scaleX = 1.0;
    qreal m_scaleY = 1.0;
    // Null means no report is loaded, and paint then returns early.
    QPicture m_grid;
    // Whole pixels with inclusive corners; a load moves its top left to (0, 0).
    QRect m_reportRect { 0, 0, 0, 0 };
    // The last level of each bit tag that was seen while the item was shown, kept to find the
    // rising edge.
    bool m_prevPageMemory = false;
    bool m_nextPageMemory = false;
    bool m_pauseMemory = false;
    // The page state last reported, for all history areas together.
    bool m_lastFirstPage = false;
    bool m_lastLastPage = false;
    // Kept after loading because the grid is recorded from it again when the hidden rows change.
    ReportTemplate m_template;
    QList<moveKeypad *> m_pageButtons; // children of the view
};

#endif

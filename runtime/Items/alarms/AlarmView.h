#ifndef ALARMVIEW_H
#define ALARMVIEW_H

#include "GraphicsWidget.h"

#include <QBitArray>
#include <QColor>
#include <QMap>
#include <QPointer>
#include <QVector>

#include <memory>

class AlarmLogModel;
class AlarmModel;
class ButtonItem;
class FilterDialog;
class ScrollBar;
class QAbstractItemModel;
class QModelIndex;
class QTimer;

// The alarm table of a screen: the rows of a live alarm model or of an alarm
// log's history model, drawn by the item itself (no Qt item view) in the
// class colours, with a focused row that touch, keys, its buttons and tags
// move. It acknowledges, shows information texts, prints, pages the log and
// writes the focused alarm's facts to tags. With a grade or group filter the
// shown rows are a filtered copy: whatever acts on the focused row addresses
// the alarm that row shows.
class AlarmView : public GraphicsWidget
{
    Q_OBJECT
    Q_PROPERTY(bool accordingDateDisplay READ accordingDateDisplay WRITE setAccordingDateDisplay)
    Q_PROPERTY(int modelId READ modelId WRITE setModelId)
    Q_PROPERTY(int authorizationId MEMBER m_authorizationId)
    Q_PROPERTY(bool authorizeVisible MEMBER m_authorizeVisible)
    Q_PROPERTY(QBitArray columnStatus READ columnStatus WRITE setColumnStatus)
    Q_PROPERTY(QByteArray columnWidths READ columnWidths WRITE setColumnWidths)
    Q_PROPERTY(QByteArray columnPosition MEMBER m_columnPosition)
    Q_PROPERTY(QByteArray columnSequence READ columnSequence WRITE setColumnSequence)
    Q_PROPERTY(bool isHeaderHidden READ isHeaderHidden WRITE setHeaderHidden)
    Q_PROPERTY(bool showButtons READ showButtons WRITE setShowButtons)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(bool autoDisplay MEMBER m_autoDisplay)
    Q_PROPERTY(bool showGrid MEMBER m_showGrid)
    Q_PROPERTY(QString styleSheet MEMBER m_styleSheet)
    Q_PROPERTY(bool isTransparent READ isTransparent WRITE setTransparent)
    Q_PROPERTY(bool isDefaultStyle MEMBER m_isDefaultStyle)
    Q_PROPERTY(int previousDayId MEMBER m_previousDayId)
    Q_PROPERTY(int alarmFilterGradeTagId MEMBER m_alarmFilterGradeTagId)
    Q_PROPERTY(int alarmFilterGroupTagId MEMBER m_alarmFilterGroupTagId)
    Q_PROPERTY(int todayId MEMBER m_todayId)
    Q_PROPERTY(int nextDayId MEMBER m_nextDayId)
    Q_PROPERTY(int lastPageId MEMBER m_lastPageId)
    Q_PROPERTY(int nextPageId MEMBER m_nextPageId)
    Q_PROPERTY(int lastPartId MEMBER m_lastPartId)
    Q_PROPERTY(int nextPartId MEMBER m_nextPartId)
    Q_PROPERTY(int totalNumId MEMBER m_totalNumId)
    Q_PROPERTY(int alarmNumberId MEMBER m_alarmNumberId)
    Q_PROPERTY(int alarmTextId MEMBER m_alarmTextId)
    Q_PROPERTY(int alarmClassId MEMBER m_alarmClassId)
    Q_PROPERTY(int alarmInfotextId MEMBER m_alarmInfotextId)
    Q_PROPERTY(int alarmDatetimeId MEMBER m_alarmDatetimeId)
    Q_PROPERTY(bool isDisplayLeaveAlarm READ isDisplayLeaveAlarm WRITE setDisplayLeaveAlarm)
    Q_PROPERTY(QColor focusRowColor MEMBER m_focusRowColor)
    Q_PROPERTY(bool autoPageTurn MEMBER m_autoPageTurn)
    Q_PROPERTY(bool pendingAlarm MEMBER m_pendingAlarm)
    Q_PROPERTY(bool ackAlarm MEMBER m_ackAlarm)

public:
    static constexpr int kColumnCount = 13;
    static constexpr int kButtonSide = 32;
    static constexpr int kHeaderHeight = 32;

    explicit AlarmView(QGraphicsItem *parent = nullptr);
    ~AlarmView() override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QFont font() const override;
    void setScreenActive(bool shown) override;

    // The translation of an alarm text or class name: "T_" keys are the
    // screens', others the alarm views'; an unknown text comes back empty.
    static QString translateText(const QString &text);
    // The untranslated column titles, by model column.
    static QStringList columnTitles();
    // The focused row's text in a cell narrower than it: from character
    // `offset` on, wrapping round after ten blanks once the rest is short.
    static QString scrollText(const QString &text, int offset, int cellWidth, const QFontMetrics &metrics);
    // A cell text cut to its width with "..", each ideograph counted as
    // `ideographWidth` (the language font's pixel size), anything else as "a".
    static QString shortenText(const QString &text, int cellWidth, const QFontMetrics &metrics, int ideographWidth);
    // Frees the style sources shared by all views (the main window's destructor).
    static void releaseStyleWidgets();

    bool accordingDateDisplay() const { return m_accordingDateDisplay; }
    void setAccordingDateDisplay(bool on);
    int modelId() const { return m_modelId; }
    void setModelId(int id);
    QBitArray columnStatus() const { return m_columnStatus; }
    void setColumnStatus(const QBitArray &status);
    QByteArray columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QByteArray &bytes);
    QByteArray columnSequence() const { return m_columnSequence; }
    void setColumnSequence(const QByteArray &bytes);
    bool isHeaderHidden() const { return m_headerHeight == 0; }
    void setHeaderHidden(bool hidden);
    bool showButtons() const { return m_showButtons; }
    void setShowButtons(bool on);
    bool initialized() const { return m_initialized; }
    void setInitialized(bool on);
    bool isTransparent() const { return m_isTransparent; }
    void setTransparent(bool on);
    bool isDisplayLeaveAlarm() const { return m_isDisplayLeaveAlarm; }
    void setDisplayLeaveAlarm(bool on);

    QRect tableRect() const { return m_tableRect; }
    bool hasAlarms() const;
    int rowCount() const;
    int currentRow() const { return m_currentRow; }
    int topRow() const { return m_topRow; }
    int visibleRows() const { return m_visibleRows; }
    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const { return m_headerHeight; }
    int firstColumn() const { return m_firstColumn; }
    QList<int> sequence() const { return m_sequence; }
    QList<int> displayWidths() const { return m_displayWidths; }
    int thumbLength() const { return int(m_thumbLength); }
    int thumbY() const { return int(m_thumbY); }
    // What the last paint drew: rows, and whether it marked more below them.
    int paintedRows() const { return m_paintedRows; }
    bool paintedMoreMark() const { return m_paintedMoreMark; }
    // Characters the focused row's text has scrolled by.
    int marqueeOffset() const { return m_marqueeOffset; }
    bool isShown() const { return m_shown; }
    ButtonItem *button(const QString &name) const;
    ScrollBar *scrollBar() const { return m_scrollBar; }
    // The model shown (a live or a history model), if any.
    QObject *boundModel() const;
    // The focused row as the shown rows count it (system functions, tests).
    void setCurrentRow(int row);
    // Reads a history model's log anew (its screen came up); live models follow by themselves.
    void refresh();

    void setScreenId(int screenId) { m_screenId = screenId; }
    int screenId() const { return m_screenId; }

signals:
    void ackClicked(int row);
    void updateLogModel(bool resetPage);
    void viewPrevious();
    void viewNext();
    void updateLogModelAccordingDay(bool resetPage);
    void viewPreviousAccordingDay();
    void viewNextAccordingDay();
    void autoShow(int screenId);
    void autoHide(int screenId);

public slots:
    void slot_emitAckSgnl();
    void slot_showHelpInfo();
    void slot_previousDayIdChanged(const QVariant &value, int tagId, int status);
    void slot_todayIdChanged(const QVariant &value, int tagId, int status);
    void slot_nextDayIdChanged(const QVariant &value, int tagId, int status);
    void slot_lastPageIdChanged(const QVariant &value, int tagId, int status);
    void slot_nextPageIdChanged(const QVariant &value, int tagId, int status);
    void slot_lastPartIdChanged(const QVariant &value, int tagId, int status);
    void slot_nextPartIdChanged(const QVariant &value, int tagId, int status);
    void slot_alarmFilterGradeTagIdChanged(const QVariant &value, int tagId, int status);
    void slot_alarmFilterGroupTagIdChanged(const QVariant &value, int tagId, int status);

private slots:
    void slot_moveUp();
    void slot_moveDown();
    void slot_movePageUp();
    void slot_movePageDown();
    void slot_dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slot_rowsInserted(const QModelIndex &parent, int first, int last);
    void slot_rowsRemoved(const QModelIndex &parent, int first, int last);
    void slot_print();
    void slot_timeout();
    void slot_scrollLeft();
    void slot_scrollRight();
    void slot_emitUpdateLogModelSgnl();
    void slot_emitPreviousSgnl();
    void slot_emitNextSgnl();
    void slot_enablePreviousButton(bool enabled);
    void slot_enableNextButton(bool enabled);
    void slot_alarmlogUpdate();
    void slot_filter();

protected:
    bool event(QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createButtons();
    ButtonItem *addButton(const char *name, const char *icon, int width, const char *slot);
    void bindLiveModel(AlarmModel *model);
    void bindHistoryModel(AlarmLogModel *model);
    QAbstractItemModel *paintedModel() const;
    int modelAlarmMode() const;
    bool allowed() const;
    bool sceneShown() const;
    bool triggered(const QVariant &value) const;
    int modelRowOfShown(int shownRow) const;

    void updateLayout();
    void rebuildDisplayWidths();
    void recomputeRowHeight();
    void paintRows(QPainter *painter, QAbstractItemModel *model);
    QString cellText(QAbstractItemModel *model, int row, int column) const;
    QString marqueeText(const QString &text, int cellWidth, const QFontMetrics &metrics);
    QString shortenCell(const QString &text, int cellWidth, const QFontMetrics &metrics) const;
    void drawCachedParts(QPainter *painter, int focusOffset);
    void renderRowBackground(int focusOffset);
    void renderHeader(const QFont &font);
    void updateScrollBar();
    void placeScrollThumb(int kind);
    void dragScrollThumb(QGraphicsSceneMouseEvent *event);
    bool pressHeader(const QPointF &pos);
    bool moveUpOnce();
    bool moveDownOnce();
    void writeTotal();
    void writeFocusedRowOutputs();
    void turnPagesByItself();
    void pageUp();
    void pageDown();
    void keepRowsInRange();
    void repaint();

    // Column state.
    QBitArray m_columnStatus;
    QByteArray m_columnWidths;
    QByteArray m_columnSequence;
    QByteArray m_columnPosition;
    QList<int> m_widths;
    QList<int> m_sequence;
    QList<int> m_displayWidths;
    QMap<int, int> m_legacyMap;
    int m_firstColumn = 0;

    // Properties.
    bool m_accordingDateDisplay = false;
    int m_modelId = 0;
    int m_authorizationId = -1;
    bool m_authorizeVisible = false;
    bool m_showButtons = true;
    bool m_initialized = false;
    bool m_autoDisplay = false;
    bool m_showGrid = false;
    QString m_styleSheet;
    bool m_isTransparent = false;
    bool m_isDefaultStyle = true;
    int m_previousDayId = -1;
    int m_alarmFilterGradeTagId = -1;
    int m_alarmFilterGroupTagId = -1;
    int m_todayId = -1;
    int m_nextDayId = -1;
    int m_lastPageId = -1;
    int m_nextPageId = -1;
    int m_lastPartId = -1;
    int m_nextPartId = -1;
    int m_totalNumId = -1;
    int m_alarmNumberId = -1;
    int m_alarmTextId = -1;
    int m_alarmClassId = -1;
    int m_alarmInfotextId = -1;
    int m_alarmDatetimeId = -1;
    bool m_isDisplayLeaveAlarm = true;
    QColor m_focusRowColor{ Qt::blue };
    bool m_autoPageTurn = false;
    bool m_pendingAlarm = true;
    bool m_ackAlarm = true;

    // Rows.
    QPointer<AlarmModel> m_liveModel;
    QPointer<AlarmLogModel> m_historyModel;
    int m_topRow = 0;
    int m_currentRow = 0;
    int m_lastVisibleRow = 0;
    int m_visibleRows = 0;
    bool m_rowsDirty = true;
    bool m_headerDirty = true;
    bool m_sawDataChange = false;
    int m_insertCounter = 100;
    bool m_logWasEmpty = true;
    int m_screenId = -1;
    bool m_shown = false;
    int m_lastRowCount = 0;
    QStringList m_lastStates;
    int m_marqueeOffset = 0;
    int m_textLength = 0;
    int m_marqueeRow = -1;
    int m_paintedRows = 0;
    bool m_paintedMoreMark = false;

    // Layout and drawing.
    QRect m_contentsArea;
    QRect m_tableRect;
    int m_tableBottom = 0;
    int m_headerHeight = kHeaderHeight;
    int m_rowHeight = 0;
    std::unique_ptr<QPixmap> m_rowsImage;
    std::unique_ptr<QPixmap> m_headerImage;
    float m_thumbLength = 0;
    float m_thumbY = kHeaderHeight;
    int m_scrollBarX = 0;
    bool m_pressed = false;
    QPoint m_lastPoint;
    bool m_resizing = false;
    int m_resizeColumn = 0;
    int m_pressX = 0;
    int m_dragIndex = -1;
    QVector<QRect> m_bodyZones;
    QRect m_dragIndicator;
    QFont m_lastHeaderFont;
    mutable QFont m_fallbackProbe;
    mutable QString m_fallbackFamily;

    QMap<QString, ButtonItem *> m_buttons;
    ScrollBar *m_scrollBar;
    QTimer *m_timer;
    std::unique_ptr<FilterDialog> m_filterDialog;
};

#endif

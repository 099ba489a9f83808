#ifndef CHART_H
#define CHART_H

#include "GraphicsWidget.h"
#include "ItemType.h"
#include "TrendChart.h"
#include "moveKeypad.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QVector>

#include <memory>

class ButtonItem;
class QTimer;
class Slider;
class TableItem;
class Trend;

// The upper part of a trend view: the plot frame (up to four value axes, a
// time or point x axis, mark lines) cached in a pixmap, the curves of its
// trend key drawn over it on every paint, the ruler with its data box, the
// button row with the position slider, and the shown window (live, paused,
// paged, zoomed, a given span, a sweep or a window round a display time).
class Chart : public GraphicsWidget, public TrendChart
{
    Q_OBJECT

public:
    // One value axis: Y1 left, Y2 right, Y3 outside Y1, Y4 outside Y2.
    struct ValueAxis
    {
        QColor colour;
        double maximum = 100;
        double minimum = 0;
        double x = 0;
        double width = 0;
        double scale = 5;
        int markLines = 2;
        int minimumTagId = -1;
        int maximumTagId = -1;
        int flag = 4;
        bool show = true;
        bool showMarkLines = false;
    };
    enum Axis { Y1 = 0, Y2 = 1, Y3 = 2, Y4 = 3 };
    static constexpr int ZoomLevels = 13;
    static const double ZoomTable[ZoomLevels];
    // A chart with more than three thick curves repaints at most this often.
    static constexpr int ThickCurvePaintMs = 25;

    explicit Chart(QGraphicsItem *parent = nullptr);
    ~Chart() override;

    int type() const override { return ItemType::user(ItemType::Chart); }

    // TrendChart
    void addTrend(Trend *trend, int index) override;
    int curveRow(int i) const { return m_curveRows.value(i, 0); }
    const QVector<Trend *> &curves() const { return m_curves; }

    void setTable(TableItem *table) { m_table = table; }
    TableItem *table() const { return m_table; }
    void redraw();
    void refresh();
    bool isSceneShown() const;
    // Tells the trends when the chart's screen was shown or hidden; true while shown.
    bool syncShown();
    // Lays the plot out and asks the trends for the window's rows ahead of
    // the first paint of a shown chart.
    void prefetchRows();

    // ---- settings (the view's properties) ----
    ValueAxis &axis(int i) { return m_axes[i]; }
    const ValueAxis &axis(int i) const { return m_axes[i]; }
    int showButtons() const { return m_showButtons; }
    void setShowButtons(int mode);
    bool showTable() const { return m_showTable; }
    void setShowTable(bool on) { m_showTable = on; }
    bool showRuler() const { return m_showRuler; }
    void setShowRuler(bool on);
    QColor rulerColor() const { return m_rulerColor; }
    void setRulerColor(const QColor &c) { m_rulerColor = c; redraw(); }
    QColor scaleColor() const { return m_scaleColor; }
    void setScaleColor(const QColor &c) { m_scaleColor = c; redraw(); }
    bool showCurveData() const { return m_showCurveData; }
    void setShowCurveData(bool on) { m_showCurveData = on; }
    int colorOpacity() const { return m_colorOpacity; }
    void setColorOpacity(int alpha) { m_colorOpacity = alpha; }
    int xMode() const { return m_xMode; }
    void setXMode(int mode);
    bool fromLeft() const { return m_fromLeft; }
    void setFromLeft(bool on);
    bool showXAxis() const { return m_showXAxis; }
    void setShowXAxis(bool on) { m_showXAxis = on; redraw(); }
    double xMin() const { return m_xMin; }
    void setXMin(double v);
    double xMax() const { return m_xMax; }
    void setXMax(double v);
    int xMinTagId() const { return m_xMinTagId; }
    void setXMinTagId(int id) { m_xMinTagId = id; }
    int xMaxTagId() const { return m_xMaxTagId; }
    void setXMaxTagId(int id) { m_xMaxTagId = id; }
    int timeInterval() const { return m_timeInterval; }
    int baseTimeInterval() const { return m_baseTimeInterval; }
    void setTimeInterval(int seconds);
    int pointAmount() const { return m_pointAmount; }
    void setPointAmount(int points);
    double xScale() const { return m_xScale; }
    void setXScale(double v) { m_xScale = v; redraw(); }
    unsigned xFlag() const { return m_xFlag; }
    void setXFlag(double v);
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; redraw(); }
    bool displayOscillograph() const { return m_displayOscillograph; }
    void setDisplayOscillograph(bool on);
    int oscilloTagId() const { return m_oscilloTagId; }
    void setOscilloTagId(int id) { m_oscilloTagId = id; }
    bool displayChecked() const { return m_displayChecked; }
    void setDisplayChecked(bool on);
    int displayTagId() const { return m_displayTagId; }
    void setDisplayTagId(int id) { m_displayTagId = id; }
    int visibleTagId() const { return m_visibleTagId; }
    void setVisibleTagId(int id) { m_visibleTagId = id; }
    int clearTrendTagId() const { return m_clearTrendTagId; }
    void setClearTrendTagId(int id) { m_clearTrendTagId = id; }
    bool showMarkLabels() const { return m_showMarkLabels; }
    void setShowMarkLabels(bool on) { m_showMarkLabels = on; redraw(); }
    bool trendTransparent() const { return m_trendTransparent; }
    void setTrendTransparent(bool on) { m_trendTransparent = on; redraw(); }
    QColor suspendTipColor() const { return m_suspendTipColor; }
    void setSuspendTipColor(const QColor &c) { m_suspendTipColor = c; redraw(); }
    int rulerPositionTagId() const { return m_rulerPositionTagId; }
    void setRulerPositionTagId(int id) { m_rulerPositionTagId = id; }
    int rulerWidthTagId() const { return m_rulerWidthTagId; }
    void setRulerWidthTagId(int id) { m_rulerWidthTagId = id; }
    int moveRulerTagId() const { return m_moveRulerTagId; }
    void setMoveRulerTagId(int id) { m_moveRulerTagId = id; }
    int startTagId() const { return m_startTagId; }
    void setStartTagId(int id) { m_startTagId = id; }
    int decimals() const { return m_decimals; }
    void setDecimals(int d) { m_decimals = d; }
    bool retainDataStop() const { return m_retainDataStop; }
    void setRetainDataStop(bool on);

    // ---- window and ruler ----
    void rulerText(QString &text) const;
    QString rulerText() const;
    double rulerOffset() const;
    void applyZoom(double factor);
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void setRulerFromValue(const QString &text);
    void stepRuler(int direction);
    void setRulerWidth(double width) { m_rulerWidth = width < 0 ? 1.0 : width; refresh(); }
    double rulerWidth() const { return m_rulerWidth; }
    void setRulerEnabled(bool on) { m_rulerEnabled = on; }
    void setRulerPositionText(const QString &text);
    QString rulerPositionText() const { return m_rulerPositionText; }
    void setStartTime(const QDateTime &time);
    void setDisplayTime(const QDateTime &time);
    void goNow();
    void goStart();
    void pageBack();
    void pageForward();

    // ---- state for views and tests ----
    double rulerX() const { return m_rulerX; }
    void setRulerX(double x) { m_rulerX = x; }
    int pageOffset() const { return m_pageOffset; }
    bool historyMode() const { return m_historyMode; }
    double zoomFactor() const { return m_zoomFactor; }
    double zoomLevel() const { return m_zoomLevel; }
    bool sweepActive() const { return m_sweepActive; }
    QDateTime windowEnd() const { return m_windowEnd; }
    QString xPositionText() const { return m_xPositionText; }
    double leftMargin() const { return m_leftMargin; }
    double rightMargin() const { return m_rightMargin; }
    double bottomMargin() const { return m_bottomMargin; }
    double plotHeight() const { return m_plotHeight; }
    int chartWidth() const { return m_chartWidth; }
    QRect chartRect() const { return m_chartRect; }
    QRect fullRect() const { return m_fullRect; }
    int boxColumns() const { return m_boxColumns; }
    int boxRows() const { return m_boxRows; }
    QPointF boxOrigin() const { return m_boxOrigin; }
    int pointCount() const { return m_pointCount; }
    int moveState() const { return m_moveState; }
    bool rulerTimerActive() const;
    int paints() const { return m_paints; }
    // Label width of an axis, for its room at the side of the plot.
    double labelWidth(const ValueAxis &a) const;
    // Where the data box of `columns` x `boxHeight` goes from `origin` (the placement rule).
    QPointF placeDataBox(QPointF origin, double width, double height) const;
    // Columns and rows of a data box of n entries with m rows that fit (0 columns: none).
    static void boxShape(int n, int m, int &columns, int &rows);

    // The frame (axes, x scale, curve layout) drawn as the background pixmap gets it.
    void paintFrame(QPainter *painter);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_goCurrent();
    void slot_goPrevious(moveKeypad::MoveDirection);
    void slot_goPrevious();
    void slot_goNext(moveKeypad::MoveDirection);
    void slot_goNext();
    void slot_moveRulerLeft();
    void slot_moveRulerRight();
    void slot_moveRuler();
    void slot_stopMovingRuler();
    void slot_startTrend();
    void slot_zoomIn();
    void slot_zoomOut();
    void slot_update() override;
    void slot_goPos();
    void slot_goStartPos();
    void goSpecificPos(const QDateTime &startTime, const QDateTime &endTime);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A log trend holds the first rows delivered since the screen was shown.
    bool firstRowsArrived() const;
    // Asks the views for a repaint of the chart and its table now, past their pacing.
    void repaintNow();
    ButtonItem *makeButton(const char *name, const char *icon);
    void layoutButtons();
    void drawBackground();
    void drawScales(QPainter *painter);
    void drawValueAxes(QPainter *painter);
    void drawLeftAxis(QPainter *painter, ValueAxis &a);
    void drawRightAxis(QPainter *painter, ValueAxis &a);
    void drawAxisLabels(QPainter *painter, const ValueAxis &a, double labelX, bool rightAligned, double ticksX,
                        int tickDirection);
    void drawMarkLines(QPainter *painter, const ValueAxis &a);
    void drawXAxis(QPainter *painter);
    void drawPointScale(QPainter *painter, double x0, double xr, double y, double step);
    void drawTimeLabels(QPainter *painter);
    void updateWindow();
    void layoutCurves();
    void drawCurves(QPainter *painter);
    QString curveWindowText() const;
    void drawRuler(QPainter *painter, QString &text);
    void drawDataBox(QPainter *painter);
    int rulerTextWidth() const;
    void setCurvesDirty();
    void moveSlider(double value);
    int zoomIndex() const;
    QDateTime now() const;

    QVector<Trend *> m_curves;
    QList<int> m_curveRows;
    TableItem *m_table = nullptr;

    ButtonItem *m_start = nullptr;
    ButtonItem *m_current = nullptr;
    moveKeypad *m_left = nullptr;
    moveKeypad *m_right = nullptr;
    ButtonItem *m_latest = nullptr;
    Slider *m_slider = nullptr;
    ButtonItem *m_zoomIn = nullptr;
    ButtonItem *m_zoomOut = nullptr;
    ButtonItem *m_rulerLeft = nullptr;
    ButtonItem *m_rulerRight = nullptr;
    QTimer *m_rulerTimer = nullptr;

    int m_innerMargin = 0;
    QRect m_fullRect;
    QRect m_chartRect;
    int m_chartWidth = 0;
    std::unique_ptr<QPixmap> m_background;
    double m_bottomMargin = 0;
    double m_plotHeight = 0;
    double m_leftMargin = 0;
    double m_rightMargin = 0;
    int m_textAscent = 0;
    bool m_redrawNeeded = true;
    ValueAxis m_axes[4];

    int m_showButtons = 0;
    bool m_showTable = true;
    bool m_showRuler = true;
    QColor m_rulerColor { Qt::black };
    QColor m_scaleColor { Qt::black };
    bool m_showCurveData = false;
    int m_colorOpacity = 255;
    int m_xMode = 0;
    bool m_fromLeft = true;
    bool m_showXAxis = true;
    double m_xMin = 0;
    double m_xMax = 100;
    double m_baseXMin = 0;
    double m_baseXMax = 100;
    int m_xMinTagId = -1;
    int m_xMaxTagId = -1;
    int m_timeInterval = 100;
    int m_baseTimeInterval = 100;
    int m_pointAmount = 100;
    int m_basePointAmount = 100;
    double m_xScale = 5;
    unsigned m_xFlag = 4;
    QString m_displayFormat;
    bool m_displayOscillograph = false;
    bool m_sweepActive = false;
    bool m_sweepRestart = false;
    int m_oscilloTagId = -1;
    bool m_displayChecked = false;
    int m_displayTagId = -1;
    int m_visibleTagId = -1;
    int m_clearTrendTagId = -1;
    bool m_showMarkLabels = true;
    bool m_trendTransparent = false;
    QColor m_suspendTipColor { Qt::lightGray };
    int m_rulerPositionTagId = -1;
    int m_rulerWidthTagId = -1;
    int m_moveRulerTagId = -1;
    int m_startTagId = -1;
    int m_decimals = 3;
    bool m_retainDataStop = true;

    // window
    QString m_xPositionText;
    QDateTime m_windowEnd;
    QDateTime m_currentTime;
    QDateTime m_pauseTime;
    QDateTime m_sweepEnd;
    QDateTime m_displayTime;
    QString m_startText;
    QDateTime m_startTime;
    int m_pageOffset = 0;
    bool m_paused = false;
    bool m_historyMode = false;
    bool m_resetToNow = false;
    bool m_specificMode = false;
    double m_zoomFactor = 1.0;
    double m_zoomLevel = 1.0;
    double m_savedZoom = 1.0;
    double m_savedXScale = 5;

    // curves and ruler
    int m_pointCount = 0;
    double m_pixelsPerUnit = -1;
    bool m_zoomChanged = true;
    QString m_lastRulerText;
    int m_boxHeight = 0;
    int m_boxColumns = 0;
    int m_boxRows = 0;
    QPointF m_boxOrigin;
    QMap<QString, QPointF> m_rulerMarks;
    double m_rulerX = -1;
    double m_rulerWidth = 1.0;
    bool m_rulerEnabled = true;
    int m_moveState = 0;
    QString m_rulerPositionText;
    // Whether this chart's trends were last told they are shown.
    bool m_shown = false;
    // Shown, and no log rows drawn since: the screen's picture is not whole.
    bool m_firstRowsAwaited = false;
    QElapsedTimer m_lastThickPaint;
    int m_paints = 0;
};

#endif

/*
 * Builds the chart's buttons, slider and ruler timer, applies the settings that reach beyond one
 * field, lays out the button row and paints the frame from a cached pixmap. Two flags carry a
 * change to the next paint: m_redrawNeeded has the pixmap rebuilt, and m_zoomChanged has the
 * trends given their geometry again. layoutButtons settles how much height is left for the plot,
 * allocates the pixmap to fit and raises both flags. A paint goes from background to scales to
 * curves to data box, since drawing the curves collects the marks the box is made of.
 */
#include "Chart.h"

#include "ButtonItem.h"
#include "RuntimePictures.h"
#include "Slider.h"
#include "TableItem.h"
#include "Trend.h"

#include <QFile>
#include <QGraphicsScene>
#include <QIcon>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// What a button shows while the panel's picture for it is missing.
struct ButtonFace
{
    const char *name;
    const char *icon;
    const char *text;
};

// The constructor picks entries by position, so their order must stay as it is. makeButton finds
// them by name, so the names must be unique.
constexpr ButtonFace kChartFaces[] = {
    { "Start", ":/images/item_pause.png", "||" },
    { "Current", ":/images/item_start_time.png", "|<" },
    { "Left", ":/images/item_page_left.png", "<" },
    { "Right", ":/images/item_page_right.png", ">" },
    { "Current2", ":/images/item_lastest.png", ">|" },
    { "ZoomIn", ":/images/item_zoom_in.png", "+" },
    { "ZoomOut", ":/images/item_zoom_out.png", "-" },
    { "RulerLeft", ":/images/item_ruler_left.png", "<|" },
    { "RulerRight", ":/images/item_ruler_right.png", "|>" },
};

// The shared icon reads its picture when a button first draws it: a screen
// of charts being loaded decodes nothing, and the charts share one decode.
void dressChartButton(ButtonItem *button, const ButtonFace &face)
{
    button->setObjectName(QLatin1String(face.name));
    const QString icon = QLatin1String(face.icon);
    if (QFile::exists(icon))
        button->setIcon(runtimeIcon(icon));
    else
        button->setText(QLatin1String(face.text));
    button->setIconSize(QSizeF(80, 40));
}

} // namespace

// Runs from the largest factor to the smallest, with 1 at index 9. ZoomLevels has to match the
// number of entries, because a shorter list would be padded with zeros.
const double Chart::ZoomTable[Chart::ZoomLevels] = { 864, 256, 128, 64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.12 };

Chart::Chart(QGraphicsItem *parent)
    : GraphicsWidget(parent)
    , m_displayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
{
    // ValueAxis starts with show set, so the two outer axes are switched off here.
    m_axes[Y3].show = false;
    m_axes[Y4].show = false;
    m_start = makeButton(kChartFaces[0].name, kChartFaces[0].icon);
    m_current = makeButton(kChartFaces[1].name, kChartFaces[1].icon);
    m_left = new moveKeypad(moveKeypad::Left, this);
    dressChartButton(m_left, kChartFaces[2]);
    m_right = new moveKeypad(moveKeypad::Right, this);
    dressChartButton(m_right, kChartFaces[3]);
    m_latest = makeButton(kChartFaces[4].name, kChartFaces[4].icon);
    m_slider = new Slider(this);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setGeometry(QRectF(0, 0, 200, 32));
    const QColor bar(0x33, 0x66, 0xFF);
    m_slider->setSliderColor(bar);
    m_slider->setSliderPenColor(bar);
    m_slider->setBarColor(bar);
    m_slider->setBarBackColor(QColor(0xC0, 0xC0, 0xC0));
    m_slider->setValue(0);
    m_slider->setCurrentValueShow(false);
    m_zoomIn = makeButton(kChartFaces[5].name, kChartFaces[5].icon);
    m_zoomOut = makeButton(kChartFaces[6].name, kChartFaces[6].icon);
    m_rulerLeft = makeButton(kChartFaces[7].name, kChartFaces[7].icon);
    m_rulerRight = makeButton(kChartFaces[8].name, kChartFaces[8].icon);
    m_rulerTimer = new QTimer(this);
    m_rulerTimer->setInterval(260);

    connect(m_start, &ButtonItem::clicked, this, &Chart::slot_startTrend);
    connect(m_current, &ButtonItem::clicked, this, &Chart::slot_goCurrent);
    // The left button drives slot_goNext and the right one slot_goPrevious. QOverload is needed
    // because both slots also exist without an argument.
    connect(m_left, QOverload<moveKeypad::MoveDirection>::of(&moveKeypad::clicked), this,
            QOverload<moveKeypad::MoveDirection>::of(&Chart::slot_goNext));
    connect(m_right, QOverload<moveKeypad::MoveDirection>::of(&moveKeypad::clicked), this,
            QOverload<moveKeypad::MoveDirection>::of(&Chart::slot_goPrevious));
    connect(m_latest, &ButtonItem::clicked, this, &Chart::slot_goStartPos);
    connect(m_slider, &Slider::change, this, &Chart::slot_goPos);
    connect(m_zoomIn, &ButtonItem::clicked, this, &Chart::slot_zoomIn);
    connect(m_zoomOut, &ButtonItem::clicked, this, &Chart::slot_zoomOut);
    connect(m_rulerLeft, &ButtonItem::pressed, this, &Chart::slot_moveRulerLeft);
    connect(m_rulerLeft, &ButtonItem::released, this, &Chart::slot_stopMovingRuler);
    connect(m_rulerRight, &ButtonItem::pressed, this, &Chart::slot_moveRulerRight);
    connect(m_rulerRight, &ButtonItem::released, this, &Chart::slot_stopMovingRuler);
    // The timer is only prepared here, not started; while it runs it calls slot_moveRuler every
    // 260 ms.
    connect(m_rulerTimer, &QTimer::timeout, this, &Chart::slot_moveRuler);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    // With this cache the view reuses the last picture until update() is called, so a change that
    // asks for no update stays invisible.
    setCacheMode(QGraphicsItem::ItemCoordinateCache);
    setMinimumHeight(68);
    // Comes last because it measures and places the buttons and the slider, which must all exist
    // by now.
    layoutButtons();
}

Chart::~Chart() = default;

// The face, icon included, comes from the kChartFaces entry with this name; a name without an
// entry gives a bare button.
ButtonItem *Chart::makeButton(const char *name, const char *)
{
    auto *button = new ButtonItem(this);
    for (const ButtonFace &face : kChartFaces) {
        if (qstrcmp(face.name, name) == 0)
            dressChartButton(button, face);
    }
    return button;
}

// Bars go to the front of the list and are therefore painted first, beneath the other curves.
// m_curveRows gets the same insertion, so position i in both lists belongs to one trend. A null
// trend is ignored.
void Chart::addTrend(Trend *trend, int index)
{
    if (!trend)
        return;
    if (trend->curveStyle() != Trend::Bars) {
        m_curves.append(trend);
        m_curveRows.append(index);
    } else {
        // A line added with row 0 and then bars with row 1 give the curves bars, line and the rows
        // 1, 0.
        m_curves.prepend(trend);
        m_curveRows.prepend(index);
    }
    trend->setRetainWhilePaused(m_retainDataStop);
    m_zoomChanged = true;
}

bool Chart::isSceneShown() const
{
    // A scene on which the property was never set yields an invalid variant, which reads as false.
    return scene() && scene()->property("isVisible").toBool();
}

// For changes that show in the cached frame. refresh() alone repaints over the pixmap as it
// stands.
void Chart::redraw()
{
    m_redrawNeeded = true;
    refresh();
}

void Chart::refresh()
{
    updateIfVisible();
    if (m_table)
        m_table->updateIfVisible();
}

// ---- settings ----------------------------------------------------------------------

void Chart::setShowButtons(int mode)
{
    m_showButtons = mode;
    layoutButtons();
}

void Chart::setShowRuler(bool on)
{
    m_showRuler = on;
    // Without a ruler the chart takes no keyboard focus, and so shows no focus frame either.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    m_zoomChanged = true;
    redraw();
}

// Mode 1 counts points, so its range is forced to 0 up to m_pointAmount. Leaving mode 1 keeps that
// range until setXMin or setXMax is called.
void Chart::setXMode(int mode)
{
    m_xMode = mode;
    if (mode == 1) {
        m_xMin = m_baseXMin = 0;
        m_xMax = m_baseXMax = m_pointAmount;
    }
    m_zoomChanged = true;
    redraw();
}

void Chart::setFromLeft(bool on)
{
    m_fromLeft = on;
    m_zoomChanged = true;
    layoutButtons();
    redraw();
}

// NaN and infinity are ignored and leave the old limit. In mode 1 the argument only triggers a
// redraw, as the lower limit stays 0; setXMax likewise stays at m_pointAmount.
void Chart::setXMin(double v)
{
    if (!std::isfinite(v))
        return;
    m_xMin = m_baseXMin = m_xMode == 1 ? 0 : v;
    redraw();
}

void Chart::setXMax(double v)
{
    if (!std::isfinite(v))
        return;
    m_xMax = m_baseXMax = m_xMode == 1 ? m_pointAmount : v;
    redraw();
}

void Chart::setTimeInterval(int seconds)
{
    // An interval of 0 becomes 1 second. The base value is set along with the current one, so both
    // start from the new setting.
    m_timeInterval = m_baseTimeInterval = seconds == 0 ? 1 : seconds;
    m_zoomChanged = true;
    redraw();
}

void Chart::setPointAmount(int points)
{
    m_pointAmount = m_basePointAmount = points;
    if (m_xMode == 1)
        m_xMax = m_baseXMax = points;
    m_zoomChanged = true;
    redraw();
}

void Chart::setXFlag(double v)
{
    // The fraction is cut off, so 4.9 gives 4. Zero, negative values, NaN and infinity give 0, and
    // larger values stop at 4294967295, since converting a double outside the range of unsigned is
    // undefined.
    m_xFlag = v > 0 && std::isfinite(v) ? unsigned(std::min(v, 4294967295.0)) : 0u;
    redraw();
}

void Chart::setDisplayOscillograph(bool on)
{
    m_displayOscillograph = m_sweepActive = m_sweepRestart = on;
    redraw();
}

// The start button is disabled while this is on. The cached frame stays valid, so refresh() is
// enough.
void Chart::setDisplayChecked(bool on)
{
    m_displayChecked = on;
    m_start->setEnabled(!on);
    refresh();
}

// Reaches the trends already added; addTrend passes the value on to later ones.
void Chart::setRetainDataStop(bool on)
{
    m_retainDataStop = on;
    for (Trend *t : qAsConst(m_curves))
        t->setRetainWhilePaused(on);
}

// ---- buttons -------------------------------------------------------------------------

void Chart::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    GraphicsWidget::resizeEvent(event);
    layoutButtons();
}

void Chart::layoutButtons()
{
    const QRect r = QRectF(QPointF(0, 0), size()).toRect();
    const int m = m_innerMargin;
    // Both rectangles start out equal. m_fullRect keeps the whole area, while m_chartRect gives up
    // its lower part below if the buttons are shown.
    m_fullRect = m_chartRect = QRect(QPoint(r.left() + m, r.top() + m), QPoint(r.right() - m, r.bottom() - m));
    const int bw = int(m_start->boundingRect().width());
    const int bh = int(m_start->boundingRect().height());
    const int sw = int(m_slider->boundingRect().width());
    const int w = m_chartRect.right() - m_chartRect.left();
    // Centres the row: nine buttons with their gaps, and in mode 2 the slider with one more gap of
    // 5. With w = 799 and buttons 80 wide, mode 1 gives (799 - 720 - 44) / 2 = 17.
    int s = 0;
    if (m_showButtons == 1)
        s = (w - 9 * bw - 44) / 2;
    else if (m_showButtons == 2)
        s = (w - 9 * bw - sw - 49) / 2;
    // Positions are button centres from here on, so the start moves by half a button: 17 becomes
    // 57.
    s += bw / 2;
    // Taken before m_chartRect is shortened, so the row sits at the bottom of the full area.
    const int y = int(float(m_chartRect.bottom()) - bh * 0.5f);
    int x = s;
    auto place = [&](QGraphicsItem *item) {
        item->setPos(x, y);
        x += bw + 5;
    };
    place(m_start);
    place(m_latest);
    place(m_left);
    if (m_showButtons == 2) {
        const double leftCentre = x - (bw + 5);
        m_slider->setPos(leftCentre + bw, y - m_slider->boundingRect().height() * 0.5);
        x += sw + 5;
    }
    m_slider->setValue(m_fromLeft ? 0 : 100);
    place(m_right);
    place(m_current);
    place(m_zoomIn);
    place(m_zoomOut);
    place(m_rulerLeft);
    const int e = x;
    place(m_rulerRight);
    QGraphicsItem *buttons[] = { m_start, m_latest, m_left, m_right, m_current, m_zoomIn, m_zoomOut, m_rulerLeft,
                                 m_rulerRight };
    // e - s spans the first to the last centre. With buttons 80 wide that is 8 * 85 = 680, plus 80
    // makes 760, which fits a width of 800. A slider 200 wide adds 205, and at 965 the whole row
    // is hidden.
    if (m_showButtons < 1 || w + 1 < (e - s) + bw) {
        for (QGraphicsItem *b : buttons)
            b->hide();
        m_slider->hide();
    } else {
        for (QGraphicsItem *b : buttons)
            b->show();
        m_slider->setVisible(m_showButtons == 2);
        // The plot ends above the row. When the row is hidden, the plot keeps the full height.
        m_chartRect.setBottom(m_chartRect.bottom() - int(5 + bh));
    }
    // At least one pixel each way, because a pixmap with a zero side is null and cannot be painted
    // on.
    m_background = std::make_unique<QPixmap>(std::max(1, m_chartRect.width()), std::max(1, m_chartRect.height()));
    m_redrawNeeded = true;
    // Must be set, like the two flags, before prefetchRows, which reads all three.
    m_chartWidth = m_chartRect.right() - m_chartRect.left() + 1;
    m_zoomChanged = true;
    if (isSceneShown())
        prefetchRows();
    updateIfVisible();
}

// ---- painting ----------------------------------------------------------------------------

void Chart::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    ++m_paints;
    painter->save();
    painter->setFont(font());
    // A transparent chart leaves what lies under it as it is.
    if (!m_trendTransparent)
        painter->fillRect(m_fullRect, Qt::white);
    painter->setClipRect(m_fullRect);
    // The flag stays up while drawBackground runs and is cleared only afterwards, so drawScales
    // can tell the cached frame from the direct drawing below.
    if (m_redrawNeeded) {
        drawBackground();
        m_redrawNeeded = false;
    }
    if (m_background)
        painter->drawPixmap(m_chartRect.topLeft(), *m_background);
    drawScales(painter);
    // Still clear unless drawScales has raised it again; in that case the curves wait for the next
    // paint.
    if (!m_redrawNeeded) {
        // A chart whose screen just came up asks for its log rows at this
        // paint, not at the manager's next refresh.
        syncShown();
        drawCurves(painter);
        if (!m_rulerMarks.isEmpty() && m_showCurveData && m_showRuler)
            drawDataBox(painter);
        // The keys contain the value text, so marks left over would stay beside the next paint's
        // marks as extra entries.
        m_rulerMarks.clear();
    }
    painter->restore();
}

// Raises the flag around drawScales to get the same output as drawBackground, but on the caller's
// painter. The cached pixmap is not rebuilt, although the flag ends up cleared.
void Chart::paintFrame(QPainter *painter)
{
    m_redrawNeeded = true;
    painter->setFont(font());
    drawScales(painter);
    m_redrawNeeded = false;
}

void Chart::drawBackground()
{
    if (!m_background || m_background->isNull())
        return;
    // Without a parent widget the chart stands on the view's own window colour.
    QColor c(Qt::white);
    if (QGraphicsWidget *parent = parentWidget())
        c = parent->palette().brush(QPalette::Current, QPalette::Window).color();
    // A new pixmap has undefined content, so it is filled in either case before anything is drawn.
    if (m_trendTransparent)
        m_background->fill(Qt::transparent);
    else
        m_background->fill(c);
    QPainter p(m_background.get());
    // The dotted focus frame is part of the pixmap, which is why both focus events call redraw()
    // and not just refresh().
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.drawRect(QRect(0, 0, m_chartRect.width() - 1, m_chartRect.height() - 1).adjusted(0, 0, -1, -1));
    }
    p.setFont(font());
    drawScales(&p);
}

// ---- events ------------------------------------------------------------------------------

void Chart::focusInEvent(QFocusEvent *event)
{
    GraphicsWidget::focusInEvent(event);
    if (focusPolicy() != Qt::NoFocus)
        redraw();
}

void Chart::focusOutEvent(QFocusEvent *event)
{
    GraphicsWidget::focusOutEvent(event);
    if (focusPolicy() != Qt::NoFocus)
        redraw();
}

/*
 * Spreads the trends over the plot, asks for their rows ahead of the first paint, and draws the
 * curves, the ruler and the data box. drawCurves lays the curves out again if m_zoomChanged is
 * set, draws the ruler first and then each trend, and stores a mark per shown value in
 * m_rulerMarks. drawDataBox depends on those marks and has to run in the same paint, before they
 * are cleared. Layout needs the margins and plot height, so the axes must have been drawn before
 * it.
 */
#include "Chart.h"

#include "ButtonItem.h"
#include "TableItem.h"
#include "Trend.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Stands for a missing value; texts containing it are kept out of the data box.
const QString kNoValue = QStringLiteral("#####");
const QString kCurveTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

} // namespace

// With a chart width of 800, margins of 60 and 40 and an interval of 100, the plot is 700 wide,
// each unit takes 7 pixels and m_pointCount is 101.
void Chart::layoutCurves()
{
    // A ruler position of -1 means not placed yet. Switching the ruler off returns to it, so the
    // ruler comes back in the middle of the plot, here at 60 + 350 = 410.
    const double plotWidth = m_chartWidth - m_leftMargin - m_rightMargin;
    if (!m_showRuler)
        m_rulerX = -1;
    else if (m_rulerX == -1)
        m_rulerX = m_leftMargin + plotWidth * 0.5;
    // Mode 0 counts seconds, the other modes points. The minimum of 1 keeps the division below
    // defined.
    const int n = std::max(1, m_xMode == 0 ? m_timeInterval : m_pointAmount);
    m_pointCount = n + 1;
    m_pixelsPerUnit = plotWidth / n;
    for (Trend *c : qAsConst(m_curves)) {
        // One such curve is enough to disable zooming for the whole chart.
        if (m_xMode == 1 && c->trendType() == 3) {
            m_zoomIn->setEnabled(false);
            m_zoomOut->setEnabled(false);
        }
        c->setGeometry(m_fromLeft, int(m_leftMargin), int(m_chartWidth - m_rightMargin), 0, m_pointCount, m_xMode,
                       m_plotHeight, m_pixelsPerUnit);
    }
    m_zoomChanged = false;
}

QString Chart::curveWindowText() const
{
    if (m_displayChecked && m_xMode == 0)
        return m_currentTime.toString(kCurveTimeFormat);
    return m_xPositionText;
}

// The plot's columns are known once the background is drawn (the axes take
// their room first) and the window as soon as the screen is shown: the rows
// are asked for then, and the query runs while the screen is laid out and
// painted instead of after its first paint.
void Chart::prefetchRows()
{
    // syncShown() is tested last because it also tells the trends about a change of visibility,
    // which should wait until there is something to lay out.
    if (!m_background || m_chartWidth <= 1 || !syncShown())
        return;
    // The flag is cleared here too, so the first paint reuses this pixmap instead of drawing it a
    // second time.
    if (m_redrawNeeded) {
        drawBackground();
        m_redrawNeeded = false;
    }
    if (m_zoomChanged)
        layoutCurves();
    if (m_xMode == 0)
        updateWindow();
    const QString windowText = curveWindowText();
    for (Trend *c : qAsConst(m_curves))
        c->prefetch(windowText);
}

void Chart::drawCurves(QPainter *painter)
{
    if (m_zoomChanged)
        layoutCurves();
    QString r = m_xPositionText;
    double o = -1;
    if (m_showRuler) {
        // Distance of the ruler from the edge where the curves begin. With width 800, margins 60
        // and 40 and the ruler at 200, this is 140 from the left or 560 from the right. It stays
        // -1 without a ruler.
        o = m_fromLeft ? m_rulerX - m_leftMargin : m_chartWidth - m_rightMargin - m_rulerX;
        if (!m_showTable) {
            QString scratch;
            drawRuler(painter, scratch);
        }
        drawRuler(painter, r);
    }
    // In the point modes the position is cut to a whole number, so 12.7 is shown as 12.
    if (m_xMode == 1 || m_xMode == 2)
        r = QString::number(qint64(r.toDouble()));
    const bool live = !m_historyMode && !m_paused && !m_displayChecked;
    const QString windowText = curveWindowText();
    const qint64 rulerSeconds = QDateTime::fromString(r, kCurveTimeFormat).toSecsSinceEpoch();
    int multiPixel = 0;
    for (int i = 0; i < m_curves.size(); ++i) {
        Trend *c = m_curves.at(i);
        if (c->isMultiPixel())
            ++multiPixel;
        painter->save();
        const int index = c->axisIndex();
        // An axis index outside 1 to 3 falls back to Y1.
        const ValueAxis &a = m_axes[index >= 1 && index <= 3 ? index : 0];
        c->setLiveScroll(live);
        c->paint(*painter, windowText, m_displayFormat, a.maximum, a.minimum, m_sweepActive);
        if (m_showTable)
            c->setRulerTime(rulerSeconds);
        if (m_xMode == 2)
            c->setPointOffset(m_xPositionText.toInt());
        QString v = kNoValue;
        c->rulerText(o, v, m_historyMode, m_sweepActive);
        // s is the text for display, v the raw one. With three decimals a float tag's 1.23456
        // becomes 1.235, while the missing value marker passes unchanged.
        QString s = v;
        if (c->isFloatTag() && v != kNoValue)
            s = QString::asprintf("%.*f", m_decimals, v.toDouble());
        // Keeps the last usable position text, which becomes the heading of the data box.
        if (!r.contains(kNoValue))
            m_lastRulerText = r;
        const bool valueShown = m_xMode == 0 ? !v.contains(kNoValue) : !(r.contains(kNoValue) || v.contains(kNoValue));
        if (m_showCurveData && m_showRuler && valueShown) {
            QString name;
            c->name(name);
            QPoint mark(0, 0);
            c->drawRulerMark(*painter, o, v, mark);
            // Curve 0 named Temp at 12.500 gets the key 0%Temp:12.500. drawDataBox and
            // rulerTextWidth take it apart at the percent sign and the colon, so the format must
            // change in all three places together. Name and value are filled in by one arg() call,
            // so a %3 inside a name is not replaced.
            m_rulerMarks[QStringLiteral("%1%%2:%3").arg(i).arg(name, s)] = mark;
        }
        painter->restore();
        if (m_table) {
            m_table->setCellText(curveRow(i), 2, s);
            m_table->setCellText(curveRow(i), 3, r);
        }
    }
    if (m_table)
        m_table->refreshBody();
    // Thick curves are dear to draw: such a chart asks for its next paint no
    // sooner than the throttle allows instead of stalling the GUI thread.
    if (m_curves.size() > 3 && multiPixel > 3)
        m_lastThickPaint.start();
}

// Width 1.0 gives a plain line, any other width a translucent band measured in x units. On a plot
// of 700 pixels with a range of 0 to 100, a width of 10 makes a band of 70 pixels centred on
// m_rulerX. Without a positive range no band is drawn, but the text is still filled in.
void Chart::drawRuler(QPainter *painter, QString &text)
{
    painter->setPen(m_rulerColor);
    if (m_rulerWidth == 1.0) {
        painter->drawLine(QPointF(m_rulerX, m_chartRect.height()), QPointF(m_rulerX, 0));
    } else if (m_xMax - m_xMin > 0) {
        QColor fill = m_rulerColor;
        fill.setAlpha(80);
        painter->setBrush(fill);
        const double w = (m_chartWidth - m_leftMargin - m_rightMargin) * m_rulerWidth / (m_xMax - m_xMin);
        painter->drawRect(QRect(int(m_rulerX - w * 0.5), 0, int(w), m_chartRect.height()));
        painter->setBrush(Qt::NoBrush);
    }
    rulerText(text);
}

// One row is always for the ruler text. If all entries fit, five of them take two columns and 5 /
// 2 + 2 = 4 rows.
void Chart::boxShape(int n, int m, int &columns, int &rows)
{
    columns = 0;
    rows = 0;
    if (m >= n) {
        columns = 2;
        rows = n % 2 == 0 ? n / 2 + 1 : n / 2 + 2;
        return;
    }
    if (m <= 0)
        return;
    // Seven entries with room for four rows leave a remainder of 3, hence 5 columns and 7 / 5 + 2
    // = 3 rows. A remainder of 0 leaves zero columns.
    const int q = n % m;
    if (q < 1)
        return;
    columns = q + 2;
    rows = n % columns == 0 ? n / columns + 1 : n / columns + 2;
}

QPointF Chart::placeDataBox(QPointF origin, double width, double height) const
{
    // Keeps 40 pixels free for the button row if one is configured.
    const double b = m_showButtons != 0 ? 40 : 0;
    const double f = m_fullRect.width();
    const double g = m_fullRect.height();
    double x = origin.x();
    double y = origin.y();
    const bool above = y - height >= 0;
    const bool below = y + height + b <= m_plotHeight;
    const bool left = x - width >= m_leftMargin;
    const bool right = x + width + m_rightMargin <= f;
    // With room on both sides vertically, the box stays below its origin. If it would pass the
    // right edge, it is pushed back: full width 800, box 180 and right margin 40 put x at 580.
    if (above && below) {
        if (left && !right)
            x = f - width - m_rightMargin;
    } else if (above) {
        // Room only above: the box moves over the origin with a gap of 8, or down to the bottom of
        // the area if it has no room to the left.
        if (left) {
            y = y - height - 8;
            if (!right)
                x = f - width - m_rightMargin;
        } else {
            y = g - height - m_bottomMargin - (b != 0 ? b : 8);
            if (x < m_leftMargin)
                x += m_leftMargin;
        }
    } else if (!(left && right)) {
        if (y < 0)
            y = 0;
        if (left)
            x = f - width - m_rightMargin;
        else if (x < m_leftMargin)
            x += m_leftMargin;
    }
    return QPointF(x, y);
}

int Chart::rulerTextWidth() const
{
    const QFontMetrics metrics(font());
    const int wa = metrics.horizontalAdvance(QLatin1Char('a'));
    const int wc = metrics.horizontalAdvance(QChar(0x554A));
    QStringList texts;
    // Only the part after the percent sign is measured, as the curve number is not drawn.
    for (auto it = m_rulerMarks.cbegin(); it != m_rulerMarks.cend(); ++it)
        texts.append(it.key().mid(it.key().indexOf(QLatin1Char('%')) + 1));
    if (!m_rulerMarks.isEmpty())
        texts.append(QStringLiteral("hh:mm:ss.zzz"));
    int widest = 0;
    for (const QString &text : qAsConst(texts)) {
        // An estimate by character class, not a measurement of the text, so proportional fonts can
        // come out wider or narrower than drawn.
        int w = 0;
        for (const QChar ch : text)
            w += ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FA5 ? wc - 5 : wa;
        widest = std::max(widest, w);
    }
    return widest;
}

void Chart::drawDataBox(QPainter *painter)
{
    qint64 largest = 0;
    // Makes the first value count as it is. Starting from 0 would hide the largest of purely
    // negative values, such as -3 out of -5 and -3.
    bool any = false;
    for (auto it = m_rulerMarks.cbegin(); it != m_rulerMarks.cend(); ++it) {
        const double v = it.key().section(QLatin1Char(':'), 1, 1).toDouble();
        // The clamp keeps the conversion to qint64 in range; NaN and infinity count as 0.
        const qint64 whole = std::isfinite(v) ? qint64(std::clamp(v, -9e18, 9e18)) : 0;
        largest = any ? std::max(largest, whole) : whole;
        any = true;
    }
    const QString largestText = QString::number(largest);
    QPointF anchor(0, 0);
    // The box hangs on the first mark whose key contains the largest whole part: of 12.5 and 80.25
    // that is 80. Without a match the anchor stays at 0, 0.
    for (auto it = m_rulerMarks.cbegin(); it != m_rulerMarks.cend(); ++it) {
        if (it.key().contains(largestText)) {
            anchor = it.value();
            break;
        }
    }
    const int n = m_rulerMarks.size();
    painter->save();
    painter->setPen(QPen(Qt::red, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QColor fill = m_suspendTipColor;
    fill.setAlpha(m_colorOpacity);
    painter->setBrush(fill);
    QPointF origin(anchor.x() + 4, anchor.y() + 4);
    const int fh = painter->fontMetrics().height();
    // A font height of 15 gives a step of 12, so a plot height of 300 allows 300 / 12 - 1 = 24
    // rows.
    const int rowStep = std::max(1, fh * 4 / 5);
    const int m = int(m_plotHeight / rowStep - 1);
    const int cw = std::max(rulerTextWidth(), 90);
    boxShape(n, m, m_boxColumns, m_boxRows);
    if (m < n && m <= 0) {
        painter->restore();
        return;
    }
    if (m_boxColumns > 0) {
        m_boxHeight = m_boxRows * fh + 8;
        origin = placeDataBox(origin, m_boxColumns * cw, m_boxHeight);
        painter->drawRect(QRect(int(origin.x()), int(origin.y()), m_boxColumns * cw, m_boxHeight));
    }
    m_boxOrigin = origin;
    double y = origin.y() + fh;
    painter->drawText(QPointF(origin.x() + 2, y), m_lastRulerText);
    // The marks are sorted as text, where 10 comes before 2. Keyed by the curve number, the rows
    // are back in numeric order.
    QMap<int, QString> rows;
    for (auto it = m_rulerMarks.cbegin(); it != m_rulerMarks.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        const int percent = parts[0].indexOf(QLatin1Char('%'));
        rows.insert(parts[0].left(percent).toInt(), parts[0].mid(percent + 1) + QLatin1Char(':') + parts[1]);
    }
    int line = 0;
    double x = origin.x();
    for (int k = 0; k < rows.size() && m_boxColumns > 0; ++k) {
        if (k % m_boxColumns == 0) {
            ++line;
            y = fh * line + origin.y() + fh + 1;
            x = origin.x();
        } else {
            x = origin.x() + (k % m_boxColumns) * cw;
        }
        // k is the curve number here as well as in rows, so each text gets the colour of its own
        // curve.
        const QColor colour = k < m_curves.size() ? m_curves.at(k)->color() : QColor();
        painter->setPen(QPen(colour, 1.0));
        painter->drawText(QPointF(x + 2, y - 2), rows.value(k));
    }
    painter->restore();
}

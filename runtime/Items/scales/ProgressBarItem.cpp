/*
 * Turns a tag value and its range into a style option and a text, then paints both through one
 * widget shared by the items. The setters store raw numbers and request a repaint; clamping,
 * scaling to int and the handling of odd ranges wait until barOption and text run. Since the
 * widget carries the style sheet of whichever item painted last, paint must install its own sheet
 * before it asks for the option. The shared objects are created on demand and live until
 * releaseSharedProgressBar.
 */
#include "ProgressBarItem.h"

#include "ItemSupport.h"
#include "ProgressBarPicture.h"
#include "QSSProgressBar.h"
#include "ScaleMath.h"
#include "StyleSheetPalette.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <limits>

namespace {

// The bar's own text sits in a strip this wide at the right of an unstyled
// horizontal bar.
constexpr int kTextStrip = 20;
// The steps a range too wide for int is drawn in.
constexpr int kWideRangeSteps = 1000000;

// NaN and infinities fail these comparisons too, which matters because converting such a double to
// int is undefined.
bool fitsInt(double v)
{
    return v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max());
}

QSSProgressBar *g_sharedBar = nullptr;
// Made with the shared bar and deleted with it: it holds style colours.
ProgressBarPicture *g_lastBar = nullptr;

} // namespace

ProgressBarItem::ProgressBarItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    sharedProgressBar();
}

// The pointer stays owned here, so callers must not delete it. The widget is never shown by this
// code, hence the explicit polish that showing would otherwise bring.
QSSProgressBar *ProgressBarItem::sharedProgressBar()
{
    if (!g_sharedBar) {
        g_sharedBar = new QSSProgressBar;
        g_sharedBar->ensurePolished();
    }
    return g_sharedBar;
}

// Clearing the pointers lets a later paint build both objects anew and makes a second call do
// nothing.
void ProgressBarItem::releaseSharedProgressBar()
{
    delete g_sharedBar;
    g_sharedBar = nullptr;
    delete g_lastBar;
    g_lastBar = nullptr;
}

void ProgressBarItem::setFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    updateIfVisible();
}

void ProgressBarItem::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    updateIfVisible();
}

void ProgressBarItem::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    updateIfVisible();
}

void ProgressBarItem::setInvertedAppearance(bool on)
{
    const bool unchanged = on && m_inverted;
    m_inverted = on;
    if (!unchanged)
        updateIfVisible();
}

void ProgressBarItem::setTextVisible(bool on)
{
    const bool unchanged = on && m_textVisible;
    m_textVisible = on;
    if (!unchanged)
        updateIfVisible();
}

void ProgressBarItem::setMinimum(double minimum)
{
    setRange(minimum, m_maximum);
}

void ProgressBarItem::setMaximum(double maximum)
{
    setRange(m_minimum, maximum);
}

// A tag repeating its value (each poll, each script write) repaints nothing.
void ProgressBarItem::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateIfVisible();
}

// Both ends are stored: a range written whole (two tags, a script) must not
// lose its maximum because the minimum changed too.
void ProgressBarItem::setRange(double minimum, double maximum)
{
    // The ends are not ordered against each other, so two limit tags may arrive in either
    // sequence. A reversed range in between is stored as it is, and text and barOption cope with
    // it.
    bool stored = false;
    if (!ScaleMath::fuzzyEqual(minimum, m_minimum)) {
        m_minimum = minimum;
        stored = true;
    }
    if (!ScaleMath::fuzzyEqual(maximum, m_maximum)) {
        m_maximum = maximum;
        stored = true;
    }
    // Without a tag the bar goes to the middle of its new range: 0..25 gives 13, as 12.5 rounds
    // away from zero. A value set by hand must therefore follow the range, or it is overwritten.
    if (stored && tagId() == -1)
        m_value = std::round((m_minimum + m_maximum) / 2);
    updateIfVisible();
}

// A value that is no number ("#####" of a lost connection) keeps the last
// one shown rather than dropping the bar to zero.
void ProgressBarItem::slot_tagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    setValue(v);
}

void ProgressBarItem::slot_minValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (!ItemSupport::sceneIsHidden(this) && ScaleMath::toNumber(value, &v))
        setMinimum(v);
}

void ProgressBarItem::slot_maxValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (!ItemSupport::sceneIsHidden(this) && ScaleMath::toNumber(value, &v))
        setMaximum(v);
}

QString ProgressBarItem::text() const
{
    const double span = m_maximum - m_minimum;
    QString text = m_format;
    text.replace(QLatin1String("%m"), QString::number(span, 'g', 6));
    text.replace(QLatin1String("%v"), QString::number(m_value, 'g', 6));
    // A reversed range has no percentage; the whole "%p%" gives way, so no stray percent sign
    // follows the word.
    if (span < 0)
        return text.replace(QLatin1String("%p%"), QLatin1String("Error"));
    // An empty range counts as full, in line with the full bar that barOption gives for equal
    // ends.
    double percent = 100;
    if (std::fabs(span) > 1e-12)
        percent = qBound(0.0, double(float(m_value - m_minimum)) * 100 / span, 100.0);
    // Rounds to thousandths, then cuts to hundredths: 2 of 3 is 66.6667, becomes 66667, then 6666,
    // and shows as 66.66.
    const double hundredths = std::trunc(std::round(percent * 1000) / 10);
    // A percentage that is whole at six digits skips the cut, so 99.99999 prints as 100.00 and not
    // 99.99.
    if (QString::number(percent, 'g', 6).contains(QLatin1Char('.')))
        percent = hundredths / 100;
    text.replace(QLatin1String("%p"), QString::number(percent, 'f', 2));
    // Cuts at the first point in the finished text and puts one percent sign in place of the rest.
    // Nothing is rounded: "99.99%" becomes "99%".
    const int point = text.indexOf(QLatin1Char('.'));
    if (!m_showDecimalPoint && point >= 0)
        return text.left(point) + QLatin1Char('%');
    return text;
}

QStyleOptionProgressBar ProgressBarItem::barOption() const
{
    QStyleOptionProgressBar bar;
    sharedProgressBar()->fillStyleOption(&bar);
    const QRectF g = geometry();
    bar.rect = QRect(qRound(g.x()), qRound(g.y()), qRound(g.width()), qRound(g.height()));
    // Equal ends would leave nothing to divide by, so a full bar of 1 in 0..1 stands in.
    if (ScaleMath::fuzzyEqual(m_minimum, m_maximum)) {
        bar.minimum = 0;
        bar.maximum = 1;
        bar.progress = 1;
    } else {
        // Small spans are stretched so that the bar moves smoothly.
        const double scale = m_maximum - m_minimum < 100 ? 100 : 1;
        const double low = qMin(m_minimum, m_maximum);
        const double high = qMax(m_minimum, m_maximum);
        // NaN is caught before the clamp because it has no order and must not reach the int
        // conversion. Sorting the ends first gives qBound valid limits even for a reversed range.
        const double value = std::isnan(m_value) ? low : qBound(low, m_value, high);
        // The test uses the scaled ends, and the clamped value lies between them, so all three
        // conversions fit. In 0..1 a value of 0.256 is drawn as 25 of 0..100.
        if (fitsInt(low * scale) && fitsInt(high * scale)) {
            bar.minimum = int(m_minimum * scale);
            bar.maximum = int(m_maximum * scale);
            bar.progress = int(value * scale);
        } else {
            // The style takes int: a range past it is drawn as its share of
            // a fixed one, computed in double.
            const double share = std::isfinite(high - low) ? (value - m_minimum) / (m_maximum - m_minimum) : 0;
            bar.minimum = 0;
            bar.maximum = kWideRangeSteps;
            bar.progress = int(std::round(qBound(0.0, share, 1.0) * kWideRangeSteps));
        }
    }
    // The style must draw no text of its own, because drawText adds the item's text afterwards.
    bar.text.clear();
    bar.textVisible = false;
    bar.orientation = m_orientation;
    bar.invertedAppearance = m_inverted;
    // Styles may read the direction from this state flag as well as from the orientation field, so
    // the two have to agree.
    bar.state = m_orientation == Qt::Horizontal ? bar.state | QStyle::State_Horizontal
                                                : bar.state & ~QStyle::State_Horizontal;
    const QColor text = pen().color();
    const QColor window = storedBrush().color();
    bar.palette.setColor(QPalette::WindowText, text);
    bar.palette.setColor(QPalette::Window, window);
    return bar;
}

bool ProgressBarItem::drawsTextBeside() const
{
    return m_orientation == Qt::Horizontal && m_textVisible && m_styleSheet.isEmpty();
}

void ProgressBarItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (option)
        painter->setClipRect(option->exposedRect);
    QSSProgressBar *shared = sharedProgressBar();
    // Setting a sheet makes Qt restyle the widget, so neighbours with the same sheet skip it. The
    // comparison also clears a sheet left by another item when this one has none.
    if (shared->styleSheet() != m_styleSheet)
        shared->setStyleSheet(m_styleSheet);
    QStyleOptionProgressBar bar = barOption();
    // Narrowing the bar here frees the strip at the right that drawText moves the label towards.
    if (drawsTextBeside())
        bar.rect.setRight(bar.rect.right() - kTextStrip);
    painter->setPen(pen());
    painter->setFont(font());
    if (!g_lastBar)
        g_lastBar = new ProgressBarPicture;
    g_lastBar->draw(painter, bar, m_styleSheet, shared);
    if (m_textVisible)
        drawText(painter, bar);
}

// The option is taken by value, so the palette change for the text stays local to this call.
void ProgressBarItem::drawText(QPainter *painter, QStyleOptionProgressBar bar)
{
    QSSProgressBar *shared = sharedProgressBar();
    QPalette sheetPalette = bar.palette;
    if (styleSheetPalette(shared, m_styleSheet, &sheetPalette))
        bar.palette = sheetPalette;
    // The rectangle comes from the already narrowed bar, which is why the shift below equals the
    // width taken off in paint.
    QRect label = shared->style()->subElementRect(QStyle::SE_ProgressBarLabel, &bar, shared);
    if (drawsTextBeside())
        label.translate(kTextStrip, 0);
    painter->setPen(bar.palette.color(QPalette::WindowText));
    painter->drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text());
}

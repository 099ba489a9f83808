/*
 * Turns angle and speed values from tags into a painted LED ring. A new angle passes through
 * setAngle, which works out the lit index and the direction of travel; paint then lays the LEDs
 * from litLeds over a cached pixmap of the unlit ring. Clock ticks only fill a buffer of recent
 * angles, which tailLength reads through isStill to decide whether a tail is drawn. Setters that
 * change the look of the unlit ring mark the pixmap stale, and the next paint renders it again.
 * Angles, speeds and ticks count only while the screen is active, and a file-wide counter tracks
 * the active rings.
 */
#include "LedLightItem.h"

#include "ClockThread.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "LedClock.h"
#include "ReadInfo.h"

#include <QPainter>

namespace {

int g_activeRings = 0;

// The % operator keeps the sign of its left side, so the second step lifts negatives: -20 becomes
// 340, while 360 becomes 0.
int wrap360(int degrees)
{
    return ((degrees % 360) + 360) % 360;
}

} // namespace

LedLightItem::LedLightItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    setFillStyle(0);
    // Queued, so the slot runs in the ring's own thread and the samples need no lock, whichever
    // thread emits the tick.
    connect(LedClock::shared(), &ClockThread::timeout, this, &LedLightItem::slot_timeout, Qt::QueuedConnection);
}

LedLightItem::~LedLightItem()
{
    // A ring deleted while its screen is shown gets no further setScreenActive(false), so it
    // leaves the count here.
    if (m_active)
        --g_activeRings;
}

int LedLightItem::activeCount()
{
    return g_activeRings;
}

void LedLightItem::setLightNum(int count)
{
    // Clamped to 4..32, which also keeps the division below away from zero: 40 becomes 32 LEDs of
    // 11.25 degrees.
    m_lightNum = qBound(4, count, 32);
    m_degreesPerLed = 360.0f / m_lightNum;
    m_backgroundStale = true;
    updateIfVisible();
}

void LedLightItem::setLedRadius(int radius)
{
    m_ledRadius = radius;
    m_backgroundStale = true;
    updateIfVisible();
}

void LedLightItem::setLightOnColor(const QColor &color)
{
    // The pixmap holds unlit LEDs only, so this colour needs a repaint but no new background.
    m_lightOnColor = color;
    updateIfVisible();
}

void LedLightItem::setLightOffColor(const QColor &color)
{
    m_lightOffColor = color;
    m_backgroundStale = true;
    updateIfVisible();
}

void LedLightItem::setGeometry(const QRectF &rect)
{
    // Compared before the base call, while geometry() still returns the old rectangle.
    if (rect.size().toSize() != geometry().size().toSize())
        m_backgroundStale = true;
    AbstractItem::setGeometry(rect);
}

void LedLightItem::setScreenActive(bool on)
{
    // Repeated calls with the same state stop here; otherwise one ring would be counted twice.
    if (on == m_active)
        return;
    m_active = on;
    if (!on) {
        --g_activeRings;
        return;
    }
    ++g_activeRings;
    ClockThread *clock = LedClock::shared();
    // The first ring shown starts the shared clock; hiding a ring does not stop it, as others may
    // still sample.
    if (!clock->isRunning())
        clock->start(QThread::NormalPriority);
    HMIService *service = HMIService::getHMIService();
    if (tagId() != -1 && service)
        service->refreshTags({ tagId() }, ReadInfo { 200, 1, false });
}

void LedLightItem::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this) || !m_active)
        return;
    bool ok = false;
    const uint v = value.toUInt(&ok);
    if (!ok)
        return;
    if (int(v) == m_previousAngle) {
        if (m_drawnLost)
            updateIfVisible();
        return;
    }
    setAngle(int(v));
    updateIfVisible();
}

void LedLightItem::setAngle(int angle)
{
    m_previousAngle = m_angle;
    m_angle = angle;
    // The shorter way round gives the direction: from 350 to 10, forward is 20 and backward 340,
    // so the ring runs forward. A tie, such as a half turn, counts as backward.
    const int forward = wrap360(angle - m_previousAngle);
    const int backward = wrap360(m_previousAngle - angle);
    m_backward = backward <= forward;
    m_previousLitIndex = m_litIndex;
    m_litIndex = angle / qMax(1, int(m_degreesPerLed));
}

void LedLightItem::slot_graphicsViewRotateTagValueChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok) {
        m_speed = 0;
        return;
    }
    if (m_active && v != m_speed) {
        m_speed = v;
        updateIfVisible();
    }
}

void LedLightItem::slot_visibleTagValueChanged(const QVariant &, int)
{
}

void LedLightItem::slot_timeout()
{
    if (!m_active)
        return;
    // A circular buffer: after slot 10 the index returns to 0 and the oldest angle is overwritten.
    m_samples[m_sampleIndex] = m_angle;
    m_sampleIndex = (m_sampleIndex + 1) % SampleCount;
    ++m_samplesTaken;
}

// Compares slot 0 with five others. Before the first tick the slots are all zero, so a new ring
// counts as still.
bool LedLightItem::isStill() const
{
    for (int i : { 1, 3, 5, 7, 9 })
        if (m_samples[i] != m_samples[0])
            return false;
    return true;
}

int LedLightItem::tailLength() const
{
    if (m_speed < 3 || m_speed < m_ledTailsSpeed || isStill())
        return 1;
    int n = m_ledTails;
    if (n == -1) {
        // With -1 the tail covers the LEDs passed since the last angle. Going forward from 23 to 2
        // on 25 LEDs gives -21, which wraps to 4.
        const int moved = m_backward ? m_previousLitIndex - m_litIndex : m_litIndex - m_previousLitIndex;
        n = ((moved % m_lightNum) + m_lightNum) % m_lightNum;
    }
    return qMax(1, n);
}

QVector<QPair<int, int>> LedLightItem::litLeds() const
{
    QVector<QPair<int, int>> leds;
    const int n = tailLength();
    int alpha = 255;
    for (int k = 0; k < n; ++k) {
        int index = m_backward ? m_litIndex + k : m_litIndex - k;
        if (index < 0)
            index += m_lightNum;
        if (m_backward && index >= m_lightNum)
            index -= m_lightNum;
        leds.append({ index, alpha });
        // Equal steps down from the head: four LEDs get 255, 192, 129 and 66.
        alpha -= 255 / n;
    }
    return leds;
}

bool LedLightItem::angleTagLost() const
{
    HMIService *service = HMIService::getHMIService();
    return tagId() != -1 && service && !service->isTagConnected(tagId());
}

// Draws at the top of the ring; the caller must first move the origin to the centre and rotate to
// the LED's angle.
void LedLightItem::drawLed(QPainter *painter, int side) const
{
    painter->drawEllipse(QRectF(0, -side / 2, m_ledRadius, m_ledRadius));
}

void LedLightItem::renderBackground(const QSize &size)
{
    // At least 1x1, because a QPainter cannot draw on a null pixmap.
    m_background = QPixmap(size.expandedTo(QSize(1, 1)));
    m_background.fill(Qt::transparent);
    QPainter painter(&m_background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush());
    painter.drawRect(QRect(QPoint(0, 0), size));
    const int w = size.width();
    const int h = size.height();
    painter.translate(w / 2, h / 2);
    m_degreesPerLed = 360.0f / m_lightNum;
    painter.setBrush(m_lightOffColor);
    for (int i = 0; i < m_lightNum; ++i) {
        drawLed(&painter, qMin(w, h));
        painter.rotate(m_degreesPerLed);
    }
    const QRectF g = geometry();
    // These rectangles are in item coordinates, unlike the ring above, which is drawn from the
    // pixmap's own corner. At height 200 the lower text starts 125 below the top and the upper one
    // 65.
    m_lowerText = QRectF(g.x() + w / 4, g.y() + h / 2 + (h / 2) * 0.25, w / 2, 50);
    m_upperText = QRectF(g.x() + w / 4, g.y() + (h / 2) * 0.65, w / 2, 50);
    m_backgroundStale = false;
}

void LedLightItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setClipRect(boundingRect());
    painter->setPen(pen());
    const QRect r = geometry().toRect();
    if (m_background.size() != r.size() || m_backgroundStale)
        renderBackground(r.size());
    painter->drawPixmap(r, m_background);

    // Remembered for slot_tagIdChanged, which repaints on an unchanged value if the marks are
    // still showing.
    m_drawnLost = angleTagLost();
    if (m_drawnLost) {
        painter->drawText(m_lowerText, Qt::AlignCenter, QStringLiteral("####"));
        return;
    }
    const int side = qMin(r.width(), r.height());
    const QVector<QPair<int, int>> leds = litLeds();
    painter->save();
    painter->translate(geometry().center());
    painter->setPen(Qt::NoPen);
    for (const auto &led : leds) {
        painter->save();
        painter->rotate(led.first * m_degreesPerLed);
        QColor colour = m_lightOnColor;
        colour.setAlpha(led.second);
        painter->setBrush(colour);
        drawLed(painter, side);
        painter->restore();
    }
    painter->restore();
    painter->setFont(font());
    painter->drawText(m_upperText, Qt::AlignCenter, QString::number(m_speed));
    painter->drawText(m_lowerText, Qt::AlignCenter, QString::number(m_angle));
}

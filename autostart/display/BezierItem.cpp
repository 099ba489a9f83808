/*
 * Animates one cubic curve by keeping its recent shapes in a flat list, nine values to a curve.
 * The constructor fills that list before the timer starts, so the first paint already shows a full
 * trail. Each timeout then picks the next colour, calls advance() to store the current curve and
 * move its points, and repaints the area the trail covered before and after.
 */
#include "BezierItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>

namespace Supervisor {

namespace {

constexpr int kStepMs = 150;
constexpr int kFillSteps = 50;

// Linear mix, 0 percent giving from and 100 giving to: 255 to 0 at 50 percent is 127.5, rounded to
// 128.
int blend(int from, int to, int percent)
{
    return qBound(0, qRound(from + (to - from) * percent / 100.0), 255);
}

QPainterPath curvePath(const QList<qreal> &values, int at)
{
    QPainterPath path(QPointF(values.at(at), values.at(at + 1)));
    path.cubicTo(values.at(at + 2), values.at(at + 3), values.at(at + 4), values.at(at + 5), values.at(at + 6),
                 values.at(at + 7));
    return path;
}

} // namespace

BezierItem::BezierItem(const QRectF &rect, QGraphicsItem *parent)
    : QGraphicsRectItem(rect, parent),
      m_points{ 277, 327, 230, 314, 236, 326, 257, 326 }
{
    for (int i = 0; i < 8; ++i)
        m_velocities << -(QRandomGenerator::global()->bounded(400) / 100.0);
    for (int i = 0; i < kFillSteps; ++i)
        advance();
    m_timer = new QTimer(this);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, &BezierItem::slot_timeout);
    m_timer->start();
}

void BezierItem::advance()
{
    m_trail << m_points << qreal(m_colour.rgb() & 0xFFFFFF);
    // Whole curves leave from the front, so every record still starts at a multiple of nine.
    while (m_trail.size() > kTrailLimit)
        m_trail.erase(m_trail.begin(), m_trail.begin() + kValuesPerCurve);
    const qreal w = rect().width();
    const qreal h = rect().height();
    if (w <= 0 || h <= 0)
        return;
    for (int i = 0; i < m_points.size(); ++i) {
        // Even indexes are x values, bounded by the width, odd ones y values, bounded by the
        // height. A value of 1.5 moving by -2 stops at 0 and its velocity becomes +2.
        const qreal limit = i % 2 ? h : w;
        qreal value = m_points.at(i) + m_velocities.at(i);
        if (value < 0 || value > limit) {
            value = value < 0 ? 0 : limit;
            m_velocities[i] = -m_velocities.at(i);
        }
        m_points[i] = value;
    }
}

void BezierItem::slot_timeout()
{
    m_colourPercent = qBound(0, m_colourPercent, 100);
    const QColor red(Qt::red);
    const QColor green(Qt::green);
    m_colour = QColor(blend(red.red(), green.red(), m_colourPercent), blend(red.green(), green.green(), m_colourPercent),
                      blend(red.blue(), green.blue(), m_colourPercent));
    m_colourPercent += m_colourStep;
    if (m_colourPercent >= 100 || m_colourPercent <= 0)
        m_colourStep = -m_colourStep;
    const QRectF before = trailBounds();
    advance();
    update(before | trailBounds());
}

QRectF BezierItem::trailBounds() const
{
    QRectF bounds;
    for (int at = 0; at + kValuesPerCurve <= m_trail.size(); at += kValuesPerCurve)
        bounds |= curvePath(m_trail, at).boundingRect();
    return bounds.adjusted(-1, -1, 1, 1);
}

void BezierItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int at = 0; at + kValuesPerCurve <= m_trail.size(); at += kValuesPerCurve) {
        // The oldest curve has opacity 0, the newest of a full trail 441 / 450 = 0.98.
        painter->setOpacity(qreal(at) / kTrailLimit);
        painter->setPen(QColor(QRgb(m_trail.at(at + 8))));
        painter->drawPath(curvePath(m_trail, at));
    }
    painter->restore();
}

} // namespace Supervisor

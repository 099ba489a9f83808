#include "TimerItem.h"

#include <QGraphicsScene>
#include <QPainter>

namespace {

constexpr int kMaxCatchUpIntervals = 5;

// The item's own picture: a clock face with two hands.
void paintClockIcon(QPainter *painter, const QRectF &rect)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 2)
        return;
    const QRectF face(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1, side - 2, side - 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(40, 40, 40), qMax<qreal>(1, side / 16)));
    painter->setBrush(QColor(250, 250, 240));
    painter->drawEllipse(face);
    const QPointF centre = face.center();
    painter->drawLine(centre, centre + QPointF(0, -side * 0.35));
    painter->drawLine(centre, centre + QPointF(side * 0.25, 0));
    painter->restore();
}

} // namespace

TimerItem::TimerItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

QRectF TimerItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), geometry().size());
}

void TimerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_fillStyle == 0)
        return;
    const qreal half = m_pen.widthF() / 2;
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRect(boundingRect().adjusted(half, half, -half, -half));
    paintClockIcon(painter, boundingRect().toRect());
}

bool TimerItem::sceneVisible() const
{
    const QGraphicsScene *owner = scene();
    const QVariant visible = owner ? owner->property("isVisible") : QVariant();
    return !visible.isValid() || visible.toBool();
}

void TimerItem::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (!sceneVisible())
        return;
    bool ok = false;
    const int control = value.toInt(&ok);
    if (!ok)
        return;
    m_running = control == m_runValue;
    m_lastTick = QDateTime();
}

bool TimerItem::isTimeUp(const QDateTime &now)
{
    if (!m_running || !sceneVisible())
        return false;
    if (!m_lastTick.isValid()) {
        m_lastTick = now;
        return false;
    }
    const qint64 elapsed = m_lastTick.msecsTo(now);
    if (elapsed < 0) {
        m_lastTick = now;
        return false;
    }
    if (elapsed < m_interval)
        return false;
    m_lastTick = m_lastTick.addMSecs(m_interval);
    if (elapsed > qint64(kMaxCatchUpIntervals) * m_interval)
        m_lastTick = now;
    if (m_singleShot)
        m_running = false;
    return true;
}

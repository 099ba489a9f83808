/*
 * Shows a picture on the screen and tells its caller when an interval has run out. A tag value
 * equal to m_runValue starts the timing and another number stops it; isTimeUp() is then polled
 * with the current time. Both ignore calls while the scene is hidden.
 */
#include "TimerItem.h"

#include "RuntimePictures.h"

#include <QGraphicsScene>
#include <QPainter>

namespace {

constexpr int kMaxCatchUpIntervals = 5;

} // namespace

TimerItem::TimerItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    initRuntimePictures();
    m_picture = QPixmap(QStringLiteral(":/images/item_timer.png"));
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
    // Half the pen's width is taken off each side so that the outline stays inside boundingRect().
    const qreal half = m_pen.widthF() / 2;
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRect(boundingRect().adjusted(half, half, -half, -half));
    painter->drawPixmap(boundingRect().toRect(), m_picture);
}

bool TimerItem::sceneVisible() const
{
    const QGraphicsScene *owner = scene();
    const QVariant visible = owner ? owner->property("isVisible") : QVariant();
    // No scene, or a scene without the property, counts as visible.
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
    // Clearing the tick makes the next isTimeUp() start a new interval, even when the run value is
    // merely repeated.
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
    // The clock was set back, so the interval starts again from now.
    if (elapsed < 0) {
        m_lastTick = now;
        return false;
    }
    if (elapsed < m_interval)
        return false;
    // Stepping by the interval, not to now, keeps the rhythm: with 1000 ms and a poll at 2500, two
    // calls in a row return true and 500 ms remain. Beyond five intervals the backlog is dropped.
    m_lastTick = m_lastTick.addMSecs(m_interval);
    if (elapsed > qint64(kMaxCatchUpIntervals) * m_interval)
        m_lastTick = now;
    if (m_singleShot)
        m_running = false;
    return true;
}

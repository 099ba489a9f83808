/*
 * Shows on a rectangle what a script draws in another thread. draw2d creates the shared frame on
 * first use; each notice from it is queued to this item as a repaint, and paint fetches the
 * waiting picture.
 */
#include "CanvasItem.h"

#include "CanvasFrame.h"
#include "ItemSupport.h"
#include "ItemType.h"
#include "ScreenScene.h"

#include <QPainter>

CanvasItem::CanvasItem(QGraphicsItem *parent)
    : RectShape(parent)
{
    qRegisterMetaType<CanvasHandle>("CanvasHandle");
    setBrush(QBrush(Qt::white));
}

CanvasItem::~CanvasItem()
{
    // Clears the callback that captured this item and schedules the context's deletion.
    if (m_frame)
        m_frame->itemGone();
}

int CanvasItem::type() const
{
    return ItemType::user(ItemType::Canvas);
}

CanvasHandle CanvasItem::draw2d()
{
    if (!m_frame) {
        // The size is rounded to whole pixels: 99.6 by 50.2 gives a picture of 100 by 50.
        m_frame = std::make_shared<CanvasFrame>(QSize(qRound(rect().width()), qRound(rect().height())));
        m_frame->setNotify([this] {
            // Runs in the publishing thread with the frame locked, so it only queues the call.
            QMetaObject::invokeMethod(this, &CanvasItem::slot_draw2dChanged, Qt::QueuedConnection);
        });
    }
    return CanvasHandle{ m_frame };
}

void CanvasItem::slot_draw2dChanged()
{
    updateIfVisible();
}

void CanvasItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    // A pen narrower than 0.5 rounds to 0 and draws no outline.
    if (qRound(pen().widthF()) != 0)
        painter->setPen(pen());
    else
        painter->setPen(Qt::NoPen);
    painter->setBrush(storedBrush());
    painter->drawRect(insetRect());
    painter->restore();
    QImage fresh;
    // A frame can be taken only once, so it is kept in m_shown for repaints that find nothing new.
    if (m_frame && m_frame->takeFresh(&fresh))
        m_shown = fresh;
    if (!m_shown.isNull())
        painter->drawImage(QPoint(int(rect().x()), int(rect().y())), m_shown);
}

QVariant CanvasItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    if (change == ItemSceneHasChanged) {
        if (auto *screen = qobject_cast<ScreenScene *>(scene())) {
            // Unique, so returning to the same screen does not relay its signals twice.
            connect(screen, &ScreenScene::loaded, this, &CanvasItem::loaded, Qt::UniqueConnection);
            connect(screen, &ScreenScene::cleared, this, &CanvasItem::cleared, Qt::UniqueConnection);
        }
    }
    return RectShape::itemChange(change, value);
}

/*
 * Shows a picture whose place, size and angle follow tags. Position and size values refer to the
 * upright rectangle the turned item covers, measured in its parent's coordinates, or the scene's
 * without a parent. Each slot first passes its value through takes, then uses seenTransform to
 * convert between that rectangle and the item's own. paint stretches the picture to the current
 * bounds, so resizing by tag needs no reload.
 */
#include "SimpleGraphicsView.h"

#include "ItemSupport.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// The item's own transform with its rotation, scale and origin, without its position.
QTransform seenTransform(const QGraphicsItem *item)
{
    // The placed transform includes the position, which the translation applied after it takes
    // away again. An unturned item at (50, 20) thus yields the identity.
    const QTransform placed = item->parentItem() ? item->itemTransform(item->parentItem()) : item->sceneTransform();
    return placed * QTransform::fromTranslate(-item->pos().x(), -item->pos().y());
}

} // namespace

SimpleGraphicsView::SimpleGraphicsView(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    setFillStyle(0);
}

void SimpleGraphicsView::setPixmapName(const QString &name)
{
    m_pixmapName = name;
    m_picture = setupPixmap(name, geometry().size().toSize());
    updateIfVisible();
}

bool SimpleGraphicsView::takes(const QVariant &value, double *v) const
{
    if (ItemSupport::sceneIsHidden(this))
        return false;
    bool ok = false;
    *v = value.toDouble(&ok);
    // Text such as "nan" or "inf" may convert without error, yet would spoil the geometry, so only
    // finite numbers pass.
    return ok && std::isfinite(*v);
}

void SimpleGraphicsView::slot_itemXPosTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (!takes(value, &v))
        return;
    // An item of 100 by 40 turned by 90 degrees about its centre covers x from 30 to 70. For a
    // value of 200 the position becomes 170, which puts the visible left edge at 200.
    const QRectF seen = seenTransform(this).mapRect(boundingRect());
    setPos(v - seen.left(), pos().y());
}

void SimpleGraphicsView::slot_itemYPosTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (!takes(value, &v))
        return;
    const QRectF seen = seenTransform(this).mapRect(boundingRect());
    setPos(pos().x(), v - seen.top());
}

// Changes one side of the covered rectangle and maps the result back to item coordinates. With 100
// by 40 turned by 90 degrees the covered width is 40; setting it to 60 makes the item 100 by 60,
// so its own height changes.
void SimpleGraphicsView::resizeSeen(double extent, bool width)
{
    const QTransform t = seenTransform(this);
    QRectF seen = t.mapRect(geometry());
    if (width)
        seen.setWidth(extent);
    else
        seen.setHeight(extent);
    setGeometry(t.inverted().mapRect(seen));
    updateIfVisible();
}

void SimpleGraphicsView::slot_itemWidthTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (takes(value, &v))
        resizeSeen(v, true);
}

void SimpleGraphicsView::slot_itemHeightTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (takes(value, &v))
        resizeSeen(v, false);
}

void SimpleGraphicsView::slot_itemRotateTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (!takes(value, &v))
        return;
    const QRectF g = geometry();
    // Set anew each time because the size may have changed since the last turn; the item then
    // turns about its present middle.
    setTransformOriginPoint(g.center());
    setRotation(v);
}

void SimpleGraphicsView::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // Callers may pass no style option, in which case the painter's clip stays as it is.
    if (option)
        painter->setClipRect(option->exposedRect);
    if (fillStyle() != 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        painter->drawRect(geometry());
    }
    if (m_picture.isNull())
        return;
    // Rounded to whole pixels for both ways of drawing, stretched or centred at the picture's own
    // size.
    const QRect r = boundingRect().toRect();
    if (!m_useOriginSize)
        painter->drawPixmap(r, m_picture);
    else
        QApplication::style()->drawItemPixmap(painter, r, Qt::AlignCenter, m_picture);
}

/*
 * Takes the group's extent from its children and keeps its moves inside the scene, while painting
 * nothing itself.
 */
#include "Group.h"

#include "ItemSupport.h"

Group::Group(QGraphicsItem *parent)
    : QObject(nullptr)
    , QGraphicsItemGroup(parent)
{
    // Without this flag Qt sends no ItemPositionChange, and the clamping in itemChange would never
    // run.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

QRectF Group::boundingRect() const
{
    return childrenBoundingRect();
}

void Group::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}

QVariant Group::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // A group not yet in a scene has no limits to be held to, so its position passes unchanged.
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return QGraphicsItemGroup::itemChange(change, value);
}

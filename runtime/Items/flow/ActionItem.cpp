#include "ActionItem.h"

#include "PictureLoader.h"

#include <QFileInfo>
#include <QPainter>

ActionItem::ActionItem(const QString &actionId, const QString &indexId, int left)
    : m_picture(QStringLiteral(":/images/icnfun0.png"))
    , m_actionId(actionId)
    , m_indexId(indexId)
    , m_left(left)
{
    setFlags(ItemIsSelectable | ItemClipsToShape);
    // Above the connectors, whichever was added last: a diagram opened from
    // a file draws as the one composed by taps.
    setZValue(1);
}

void ActionItem::setPicture(const QString &name)
{
    const QSize size(Width, Height);
    QPixmap picture = PictureLoader::load(name, size);
    // Raster files load at their own size: every step is one size.
    if (!picture.isNull() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (picture.isNull()) {
        picture = QPixmap(size);
        picture.fill(Qt::transparent);
    }
    m_picture = picture;
    update();
}

QRectF ActionItem::boundingRect() const
{
    return QRectF(0, 0, Width, Height);
}

void ActionItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->drawPixmap(0, 0, m_picture);
    if (isSelected()) {
        painter->setPen(QPen(Qt::black, 2, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(1, 1, Width - 2, Height - 2));
    }
}

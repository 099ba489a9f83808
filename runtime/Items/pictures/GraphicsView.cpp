/*
 * Draws one picture that is loaded when its name is set and kept in two copies, as loaded and as
 * mirrored. The flip setters rebuild the mirrored copy from the loaded one, and paint uses only
 * the mirrored copy. Rotation and view transform are left to QGraphicsItem, so they never touch
 * the pixels.
 */
#include "GraphicsView.h"

#include "ItemType.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

GraphicsView::GraphicsView(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setFillStyle(0);
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

void GraphicsView::setPixmapName(const QString &name)
{
    m_pixmapName = name;
    // Passes the size the item has now, cut to whole pixels, so 99.9 becomes 99.
    m_loadedPixmap = setupPixmap(name, QSize(int(geometry().width()), int(geometry().height())));
    // Needed before mirror(), which returns early on a null picture; otherwise the old picture
    // would stay on screen after a failed load.
    m_displayPixmap = m_loadedPixmap;
    mirror();
    updateIfVisible();
}

void GraphicsView::setRotateVal(qreal degrees)
{
    m_rotateVal = degrees;
    setRotation(degrees);
    updateIfVisible();
}

void GraphicsView::setViewTransform(const QTransform &transform)
{
    m_viewTransform = transform;
    // Rotation is held apart from this matrix in QGraphicsItem, so the angle of setRotateVal stays
    // in force.
    setTransform(transform, false);
    updateIfVisible();
}

void GraphicsView::setFlipHorFlag(bool on)
{
    m_flipHor = on;
    mirror();
    updateIfVisible();
}

void GraphicsView::setFlipVerFlag(bool on)
{
    m_flipVer = on;
    mirror();
    updateIfVisible();
}

void GraphicsView::mirror()
{
    // Always from the loaded picture, so the order of the writes does not count.
    if (m_loadedPixmap.isNull())
        return;
    m_displayPixmap = QPixmap::fromImage(m_loadedPixmap.toImage().mirrored(m_flipHor, m_flipVer));
}

int GraphicsView::type() const
{
    return ItemType::user(ItemType::GraphicsView);
}

void GraphicsView::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    if (fillStyle() != 0) {
        // Keeps the fill's pen and brush from reaching the drawing that follows.
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        painter->drawRect(geometry());
        painter->restore();
    }
    if (m_displayPixmap.isNull())
        return;
    const QRectF b = boundingRect();
    const QRect target(qRound(b.x()), qRound(b.y()), qRound(b.width()), qRound(b.height()));
    if (m_useOriginSize)
        QApplication::style()->drawItemPixmap(painter, target, Qt::AlignHCenter | Qt::AlignVCenter, m_displayPixmap);
    else
        painter->drawPixmap(target, m_displayPixmap, QRect());
}

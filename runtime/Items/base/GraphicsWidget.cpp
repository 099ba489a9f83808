/*
 * Gives widget-like items plain item behaviour: the mouse, key and hover handlers go straight to
 * QGraphicsItem and skip QGraphicsWidget's level. Fonts are decoded once when set and looked up by
 * the current language when asked for, and repaints and position limits are passed to ItemSupport.
 */
#include "GraphicsWidget.h"

#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "ShortVersionInfo.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>

GraphicsWidget::GraphicsWidget(QGraphicsItem *parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
{
}

void GraphicsWidget::updateIfVisible(const QRectF &rect)
{
    ItemSupport::updateIfVisible(this, rect);
}

QFont GraphicsWidget::font() const
{
    // The base is named explicitly, since a bare font() would call this method again.
    if (HMIMetaInfo::projectVersion() < VERSION_0_8_8_9)
        return QGraphicsWidget::font();
    return ItemSupport::languageFont(m_fonts, m_isTemplate, this);
}

bool GraphicsWidget::hasLanguageFont() const
{
    // Looks only for an exact entry under the current language and does not ask which font would
    // stand in.
    return m_fonts.contains(HMIMetaInfo::currentI18n());
}

void GraphicsWidget::setI18nFonts(const QByteArray &bytes)
{
    m_i18nFonts = bytes;
    m_fonts = ItemSupport::decodeFonts(bytes);
}

void GraphicsWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsWidget::paint(painter, option, widget);
}

void GraphicsWidget::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // An ignored event goes on to the items beneath.
    event->ignore();
}

void GraphicsWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // QGraphicsItem ignores a press unless the item is selectable or movable, so a subclass that
    // wants the moves and the release must accept the press itself.
    QGraphicsItem::mousePressEvent(event);
}

void GraphicsWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseMoveEvent(event);
}

void GraphicsWidget::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

// QGraphicsItem's default would call mousePressEvent here.
void GraphicsWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // A double click is not a second press.
    event->accept();
}

void GraphicsWidget::keyPressEvent(QKeyEvent *event)
{
    QGraphicsItem::keyPressEvent(event);
}

void GraphicsWidget::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsItem::keyReleaseEvent(event);
}

void GraphicsWidget::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverMoveEvent(event);
}

QVariant GraphicsWidget::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change != ItemPositionChange || !scene())
        return QGraphicsWidget::itemChange(change, value);
    // A child's position is relative to its parent widget, so it is taken as it is; only an item
    // without a parent widget is held inside the scene.
    if (parentWidget())
        return value;
    return ItemSupport::keepInsideScene(this, value.toPointF(), QGraphicsWidget::boundingRect());
}

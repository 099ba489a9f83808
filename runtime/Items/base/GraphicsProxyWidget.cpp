/*
 * Adapts Qt's proxy item to the screen: the language font is chosen through ItemSupport and pushed
 * into the hosted widget, operation names are read from that widget, and moves are passed through
 * a scene limit.
 */
#include "GraphicsProxyWidget.h"

#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "ShortVersionInfo.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QWidget>

GraphicsProxyWidget::GraphicsProxyWidget(QGraphicsItem *parent, Qt::WindowFlags flags)
    : QGraphicsProxyWidget(parent, flags)
{
}

QFont GraphicsProxyWidget::font() const
{
    return ItemSupport::languageFont(m_fonts, m_isTemplate, this);
}

void GraphicsProxyWidget::setI18nFonts(const QByteArray &bytes)
{
    m_i18nFonts = bytes;
    m_fonts = ItemSupport::decodeFonts(bytes);
}

QStringList GraphicsProxyWidget::operationNames() const
{
    // An empty proxy has no names to offer.
    return widget() ? widget()->property("operationNames").toStringList() : QStringList();
}

void GraphicsProxyWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *paintWidget)
{
    QGraphicsProxyWidget::paint(painter, option, paintWidget);
    // Set after the base has painted, so a changed font shows from the next paint on.
    if (widget() && HMIMetaInfo::projectVersion() >= VERSION_0_8_8_9)
        widget()->setFont(font());
}

void GraphicsProxyWidget::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // Qt's proxy would pass the event to the hosted widget; ignoring it here keeps that widget's
    // context menu closed.
    event->ignore();
}

QVariant GraphicsProxyWidget::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The returned point is the one Qt moves the item to. Without a scene there is nothing to keep
    // it inside.
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), QGraphicsWidget::boundingRect());
    return QGraphicsProxyWidget::itemChange(change, value);
}

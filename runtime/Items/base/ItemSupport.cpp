/*
 * Helpers shared by screen items, which keep no state between calls. Repaint requests go through
 * updateIfVisible, which asks sceneShowsItem first and then reports the changed area to a
 * ScreenScene. The geometry helpers clamp moves, build hit shapes and stack text lines.
 * decodeFonts and encodeFonts set the same project stream version, so that one reads what the
 * other wrote, and languageFont picks from the resulting map.
 */
#include "ItemSupport.h"

#include "BoundedStream.h"
#include "HMIMetaInfo.h"
#include "ScreenScene.h"
#include "StreamVersion.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QIODevice>
#include <QPainterPathStroker>
#include <QPen>
#include <QTextLayout>

#include <algorithm>

namespace ItemSupport {

bool sceneShowsItem(const QGraphicsItem *item)
{
    const QGraphicsScene *scene = item->scene();
    if (const auto *screen = qobject_cast<const ScreenScene *>(scene))
        return screen->isVisible();
    // A scene without the property yields an invalid variant, which converts to false, so it
    // counts as not shown here although sceneIsHidden does not call it hidden.
    return !scene || scene->property("isVisible").toBool();
}

bool sceneIsHidden(const QGraphicsItem *item)
{
    const QGraphicsScene *scene = item->scene();
    if (!scene)
        return false;
    const QVariant visible = scene->property("isVisible");
    return visible.isValid() && !visible.toBool();
}

void updateIfVisible(QGraphicsItem *item, const QRectF &rect)
{
    if (!sceneShowsItem(item))
        return;
    item->update(rect);
    // A null rectangle means the whole item to QGraphicsItem::update, so the scene is told the
    // full bounds in that case; either way it receives scene coordinates.
    if (auto *screen = qobject_cast<ScreenScene *>(item->scene()))
        screen->noteItemUpdate(rect.isNull() ? item->sceneBoundingRect() : item->mapRectToScene(rect));
}

QPointF keepInsideScene(const QGraphicsItem *item, const QPointF &proposed, const QRectF &bounds)
{
    // The item must already be in a scene, since the pointer is used unchecked.
    const QRectF sceneRect = item->scene()->sceneRect();
    const QPointF step = proposed - item->pos();
    const QRectF moved = item->sceneBoundingRect().translated(step.x(), step.y());
    if (sceneRect.contains(moved))
        return proposed;
    const QRectF local = item->transform().mapRect(bounds);
    // The left edge is clamped first and the right edge last, so the right one wins. In a scene
    // from 0 to 800, an item 100 wide proposed at 750 ends at 700, and one 900 wide ends at -100.
    const qreal x = std::min(sceneRect.x() + sceneRect.width() - moved.width(), std::max(moved.x(), sceneRect.x()));
    const qreal y = std::min(sceneRect.y() + sceneRect.height() - moved.height(), std::max(moved.y(), sceneRect.y()));
    // x and y are the corner of the item's box, not its position. If the transformed bounds start
    // at -5, a corner at 700 needs the position 705.
    return QPointF(x - local.x(), y - local.y());
}

QPainterPath strokedShape(const QPainterPath &path, const QPen &pen)
{
    QPainterPathStroker stroker;
    stroker.setCapStyle(pen.capStyle());
    // A tiny positive width stands in for a hairline pen's 0, so the outline hugs the path.
    stroker.setWidth(pen.widthF() > 0 ? pen.widthF() : 0.00000001);
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    QPainterPath stroke = stroker.createStroke(path);
    stroke.addPath(path);
    return stroke;
}

bool fuzzyEqual(qreal a, qreal b)
{
    // The comparison is relative, so 0 equals only 0.
    return qFuzzyCompare(float(a), float(b));
}

bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width())
        && fuzzyEqual(a.height(), b.height());
}

int qt4Round(qreal value)
{
    if (value >= 0.0)
        return int(value + 0.5);
    // Shifting by a lower integer makes the truncated value non-negative. For -2.5, below is -3,
    // int(1.0) is 1, and the result is -2; -2.6 gives 0 - 3 = -3.
    const int below = int(value - 1);
    return int(value - below + 0.5) + below;
}

QRectF layoutTextLines(QTextLayout &layout)
{
    if (layout.text().isEmpty())
        return QRectF();
    layout.setCacheEnabled(true);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    qreal width = 0;
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        width = std::max(width, line.naturalTextWidth());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    return QRectF(0, 0, width, y);
}

QMap<QString, QFont> decodeFonts(const QByteArray &bytes)
{
    QMap<QString, QFont> fonts;
    if (bytes.isEmpty())
        return fonts;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    // Entries read before the damage are dropped too, so callers never get half a map.
    if (!BoundedStream::readMap(in, &fonts))
        fonts.clear();
    return fonts;
}

QByteArray encodeFonts(const QMap<QString, QFont> &fonts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << fonts;
    return bytes;
}

QFont languageFont(const QMap<QString, QFont> &fonts, bool isTemplate, const QGraphicsItem *item)
{
    const auto own = fonts.constFind(HMIMetaInfo::currentI18n());
    if (own != fonts.constEnd())
        return own.value();
    if (const QGraphicsScene *scene = item->scene())
        return isTemplate ? HMIMetaInfo::currentI18nFont() : scene->font();
    return QFont();
}

} // namespace ItemSupport

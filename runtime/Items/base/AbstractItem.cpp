/*
 * Lays out, measures and paints the text of a screen item and keeps the item inside its scene. A
 * geometry with a width or height bounds the item; without one the measured text rectangle does.
 * Position changes pass through itemChange(), which notes the position asked for before correcting
 * it, and setGeometry() asks for it again once the size is known. With automatic sizing, setText()
 * has adjustSize() derive the geometry from the text.
 */
#include "AbstractItem.h"

#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "ItemType.h"
#include "PictureLoader.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// QTextLayout breaks lines at the line separator character, not at '\n'. The swap is one for one,
// so text lengths and format ranges stay valid.
QString layoutText(const QString &text)
{
    QString copy = text;
    copy.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return copy;
}

// How far [start, start + size] reaches past `limit`, or 0.
int overflow(qreal start, qreal size, int limit)
{
    // 90 + 30 against 100 gives 20; the fraction is cut, so reaching past by 0.6 counts as 0.
    return start + size > limit ? int(start + size - limit) : 0;
}

} // namespace

AbstractItem::AbstractItem(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
    penRef().setColor(Qt::black);
    // Moves reach itemChange, which keeps the item inside its scene.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
    AbstractShapeItem::setBrush(QBrush(Qt::white, Qt::SolidPattern));
}

void AbstractItem::setWordSpace(int space)
{
    m_wordSpace = space;
    updateIfVisible();
}

void AbstractItem::setLetterSpace(int space)
{
    m_letterSpace = space;
    updateIfVisible();
}

void AbstractItem::setBlockSpace(int space)
{
    m_blockSpace = space;
    updateIfVisible();
}

void AbstractItem::setFont(const QFont &font)
{
    for (const QString &language : HMIMetaInfo::i18ns())
        m_fonts.insert(language, font);
}

QFont AbstractItem::font() const
{
    return ItemSupport::languageFont(m_fonts, m_isTemplate, this);
}

void AbstractItem::setText(const QString &text)
{
    const QFont current = font();
    // The font is compared too: after a language switch the same text may come in another font and
    // need a new size.
    if (text == m_text && current == m_lastTextFont)
        return;
    m_text = text;
    emit textChanged(text);
    // Sizing comes first: once it has set a geometry, updateTextRect() only repaints. Without a
    // scene adjustSize() does nothing, and an item with no geometry is measured there instead.
    if (autoResize())
        adjustSize();
    updateTextRect();
    m_lastTextFont = font();
}

// An item with a geometry of its own is bounded by it: the text's extent is
// laid out only for an item that has none. Laying out every text at each
// change (a language switch sets hundreds) doubled the shaping of the paint.
void AbstractItem::updateTextRect()
{
    if (hasGeometry()) {
        updateIfVisible();
        return;
    }
    measureTextRect();
}

void AbstractItem::measureTextRect()
{
    QRectF rect(0, 0, 0, 0);
    if (!m_text.isEmpty()) {
        QTextLayout layout(layoutText(m_text), font());
        rect = ItemSupport::layoutTextLines(layout);
    }
    // An unchanged extent skips the geometry change and spares the scene's index. Otherwise
    // prepareGeometryChange() has to run while boundingRect() still returns the old rectangle.
    if (!ItemSupport::fuzzyEqual(rect, cachedBoundingRect())) {
        prepareGeometryChange();
        setCachedBoundingRect(rect);
    }
    updateIfVisible();
}

bool AbstractItem::hasGeometry() const
{
    // One dimension is enough, so a flat line of width 50 and height 0 has a geometry.
    return m_geometry.width() != 0 || m_geometry.height() != 0;
}

void AbstractItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QFont itemFont = font();
    painter->setFont(itemFont);
    const QString text = layoutText(m_text);
    QTextLayout layout(text, itemFont);
    QPen textPen;
    // The stored brush colours the glyphs, since a text layout draws them with the painter's pen.
    textPen.setBrush(storedBrush());
    painter->setPen(textPen);
    if (pen().style() == Qt::NoPen && storedBrush().style() == Qt::SolidPattern) {
        painter->setBrush(Qt::NoBrush);
    } else {
        // Glyphs outlined with the item's pen.
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = text.length();
        range.format.setProperty(QTextFormat::TextOutline, pen());
        layout.setFormats({ range });
    }
    ItemSupport::layoutTextLines(layout);
    layout.draw(painter, QPointF(0, 0));
}

void AbstractItem::setGeometry(const QRectF &rect)
{
    if (ItemSupport::fuzzyEqual(rect, m_geometry))
        return;
    prepareGeometryChange();
    m_geometry = rect;
    // Whole units only, with the fraction cut: a width of 20.7 is kept as 20.
    m_geometrySize = QSize(int(rect.width()), int(rect.height()));
    if (!hasGeometry())
        measureTextRect();   // the text bounds the item again
    // A screen places an item before it sizes it: the place was judged
    // against the bounds of its text (a translation key, as long as it
    // happens to be), not against the item's own size.
    if (scene() && pos() != m_askedPos)
        setPos(m_askedPos);
    // A visible offline mark keeps its old area until it is told to follow.
    offlineMarkFollows();
    updateIfVisible();
}

void AbstractItem::setI18nFonts(const QByteArray &bytes)
{
    m_i18nFonts = bytes;
    m_fonts = ItemSupport::decodeFonts(bytes);
}

void AbstractItem::setAutoResize(bool on)
{
    m_autoResize = on;
    if (on)
        adjustSize();
}

QRectF AbstractItem::boundingRect() const
{
    return hasGeometry() ? m_geometry : cachedBoundingRect();
}

bool AbstractItem::contains(const QPointF &point) const
{
    // Only the geometry counts, not the text rectangle: an item bounded by its text alone contains
    // no point.
    return m_geometry.contains(point);
}

QPainterPath AbstractItem::shape() const
{
    QPainterPath path;
    path.addRect(m_geometry);
    // A geometry without width and height adds nothing to the path, which is then returned empty
    // and unstroked.
    if (path.isEmpty())
        return path;
    return ItemSupport::strokedShape(path, pen());
}

bool AbstractItem::handlesArrowKey(bool) const
{
    return false;
}

int AbstractItem::type() const
{
    return ItemType::user(ItemType::AbstractItem);
}

// Both pointers must be valid. Lines are compared by measured width, not by length. If the widest
// measures 60 with 10 characters, an average character of 7 and letter space 2, the width is 60 +
// 7 + 20 + 4 = 91. Two lines of spacing 18 with block space 3 need 36 + 3.5 + 6 = 45.5 in height.
void AbstractItem::textSize(qreal *width, qreal *height) const
{
    const QFontMetricsF metrics(font());
    const int lines = m_text.count(QLatin1Char('\n')) + 1;
    const QStringList parts = m_text.split(QLatin1Char('\n'));
    QString widest = m_text;
    if (lines >= 2) {
        widest = parts.first();
        for (const QString &part : parts) {
            if (metrics.horizontalAdvance(part) > metrics.horizontalAdvance(widest))
                widest = part;
        }
    }
    *width = metrics.horizontalAdvance(widest) + metrics.averageCharWidth() + widest.length() * m_letterSpace + 4.0;
    *height = metrics.lineSpacing() * lines + metrics.averageCharWidth() * 0.5 + parts.size() * m_blockSpace;
    // For fonts reporting a negative descent, each line gets the height of the tallest one,
    // measured from its real bounds.
    if (metrics.descent() < 0) {
        int lineHeight = int(metrics.lineSpacing() + m_blockSpace);
        for (const QString &part : parts)
            lineHeight = std::max(lineHeight, int(m_blockSpace + metrics.boundingRect(part).height()));
        *height = parts.size() * lineHeight + metrics.averageCharWidth() * 0.5;
    }
}

// Does nothing outside a scene, whose size sets the limits. The scene's edges are taken as 0 and
// its width or height.
void AbstractItem::adjustSize()
{
    const QGraphicsScene *itemScene = scene();
    if (!itemScene)
        return;
    qreal w = 0;
    qreal h = 0;
    textSize(&w, &h);
    const int sceneWidth = qRound(itemScene->sceneRect().width());
    const int sceneHeight = qRound(itemScene->sceneRect().height());
    const QRectF bounds = sceneBoundingRect();
    int dx = 0;
    int dy = 0;
    // In a scene 800 wide, an item at 750 needing 100 is pushed left by 50. One needing 900 is cut
    // to 800 and pushed by its whole x, to start at 0.
    if (bounds.x() + w > sceneWidth) {
        if (w > sceneWidth) {
            dx = int(bounds.x());
            w = sceneWidth;
        } else {
            dx = overflow(bounds.x(), w, sceneWidth);
        }
    }
    if (bounds.y() + h > sceneHeight) {
        if (h > sceneHeight) {
            dy = int(bounds.y());
            h = sceneHeight;
        } else {
            dy = overflow(bounds.y(), h, sceneHeight);
        }
    }
    if (inherits("TextField")) {
        // A static text remembers how far it was pushed, to move back for a shorter text.
        if (dx > 0 || dy > 0) {
            m_keepInSceneShift += QPoint(dx, dy);
        } else {
            // Undoes the former push, then works out the one still needed. Pushed by 50 to x 700
            // in a scene 800 wide, a text now 70 wide would go back to 750 and end at 820; so it
            // is pushed by 20, lands at 730 and remembers 20.
            m_geometry.translate(m_keepInSceneShift.x(), m_keepInSceneShift.y());
            if (bounds.x() + w + m_keepInSceneShift.x() > sceneWidth)
                dx = int(bounds.x() + w + m_keepInSceneShift.x() - sceneWidth);
            if (bounds.y() + h + m_keepInSceneShift.y() > sceneHeight)
                dy = int(bounds.y() + h + m_keepInSceneShift.y() - sceneHeight);
            m_keepInSceneShift = QPoint(dx, dy);
        }
    }
    prepareGeometryChange();
    // The push goes into the rectangle; pos() and the position asked for stay as they are.
    m_geometry = QRectF(m_geometry.x() - dx, m_geometry.y() - dy, w, h);
    m_geometrySize = QSize(int(w), int(h));
    updateIfVisible();
}

void AbstractItem::focusInEvent(QFocusEvent *event)
{
    // Focus gained by keyboard or from code doesn't activate the item; focusOutEvent() makes the
    // same distinction.
    if (event->reason() == Qt::MouseFocusReason)
        emit activate();
    QGraphicsItem::focusInEvent(event);
    updateIfVisible();
}

void AbstractItem::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::MouseFocusReason)
        emit deactivate();
    QGraphicsItem::focusOutEvent(event);
    updateIfVisible();
}

QVariant AbstractItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        // Keeps the uncorrected position; the value returned below replaces it as the item's
        // actual one. Without a scene there are no edges to judge by, so the position passes
        // unchanged.
        m_askedPos = value.toPointF();
        if (scene())
            return ItemSupport::keepInsideScene(this, m_askedPos, boundingRect());
    }
    return QGraphicsItem::itemChange(change, value);
}

bool AbstractItem::centerOrigin(QObject *object, QGraphicsItem *item)
{
    if (!object || !item || !object->inherits("AbstractItem"))
        return false;
    const QRectF bounds = item->boundingRect();
    const QPointF centre(bounds.x() + bounds.width() * 0.5, bounds.y() + bounds.height() * 0.5);
    // A centre within one unit of the origin counts as centred, so a second call changes nothing.
    if (QRectF(-1, -1, 2, 2).contains(centre))
        return false;
    const QRectF g = object->property("geometry").toRectF();
    const QRectF centred(-std::trunc(g.width() * 0.5), -std::trunc(g.height() * 0.5), g.width(), g.height());
    const QPointF p = object->property("pos").toPointF();
    // Position and rectangle move in opposite directions, so the picture stays put. Geometry (0,
    // 0, 101, 40) at pos (10, 10) becomes (-50, -20, 101, 40) at (60, 30), with its left edge
    // still at 10.
    const QPoint moved(int(p.x() + g.x() - centred.x()), int(p.y() + g.y() - centred.y()));
    const QTransform t = item->transform();
    // Rotation and scale are kept; only the translation goes.
    if (!t.isIdentity())
        item->setTransform(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0));
    // Geometry goes first because itemChange() judges the new position by the bounds: the old
    // rectangle would reach further right and down and could get the item pushed back.
    object->setProperty("geometry", centred);
    object->setProperty("pos", QPointF(moved));
    return true;
}

QPixmap AbstractItem::setupPixmap(const QString &name, const QSize &size)
{
    return PictureLoader::load(name, size);
}

/*
 * A tag change becomes text through CodeText, encode() turns that into a small image, and paint
 * stretches the stored pixmap over the item's rectangle. The encoding happens in the slot, so a
 * repaint never repeats it. The outer bounds are cached in m_bounds, emptied when the rectangle or
 * the picture changes, and worked out again at the next boundingRect() call.
 */
#include "QRCodeItem.h"

#include "CodeText.h"
#include "ItemSupport.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <qrencode.h>

#include <cerrno>

namespace {

const QString kPlaceholder = QStringLiteral(":/images/qrcode.png");

} // namespace

QRCodeItem::QRCodeItem(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
    , m_picture(kPlaceholder)
{
}

void QRCodeItem::setRect(const QRectF &rect)
{
    if (ItemSupport::fuzzyEqual(rect, m_rect))
        return;
    // Has to come before m_rect changes, so that the scene still knows the old area.
    prepareGeometryChange();
    m_rect = rect;
    m_bounds = QRectF();
    updateIfVisible();
}

QImage QRCodeItem::encode(const QString &text, int level, const QColor &foreground, const QColor &background,
                          int *error)
{
    const QByteArray bytes = text.toUtf8();
    const QRecLevel levels[] = { QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H };
    // Cleared so that a value left by an earlier call is not reported as this failure; a refusal
    // that sets no errno gives -1.
    errno = 0;
    QRcode *code = QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     levels[qBound(0, level, 3)]);
    if (!code) {
        if (error)
            *error = errno ? -errno : -1;
        return QImage();
    }
    // A code of 21 modules with 4 light ones on each side makes an image of 29 by 29 pixels.
    const int side = code->width + 2 * MarginModules;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(background.red(), background.green(), background.blue()));
    const QRgb ink = qRgb(foreground.red(), foreground.green(), foreground.blue());
    // In libqrencode the lowest bit of a module's byte is its colour, 1 for dark; the other bits
    // tell what the module is used for.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + MarginModules, y + MarginModules, ink);
    QRcode_free(code);
    return image;
}

void QRCodeItem::slot_tagIdChanged(const QVariant &value, int, int tagId)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    const QString text = CodeText::of(value, tagId);
    if (text.isEmpty() || text == m_text)
        return;
    // Stored before encoding, so a refused text is not tried again each time the same value
    // arrives.
    m_text = text;
    ++m_encodings;
    int error = 0;
    const QImage image = encode(text, m_level, pen().color(), storedBrush().color(), &error);
    if (image.isNull())
        qWarning().noquote() << "qrcode slot_tagIdChanged writePNG=" << error;
    m_picture = QPixmap::fromImage(image);
    m_bounds = QRectF();
    updateIfVisible();
}

QRectF QRCodeItem::boundingRect() const
{
    if (m_bounds.isNull()) {
        // Half of the pen lies outside the rectangle: a width of 4 adds 2 on each side.
        const qreal half = pen().style() == Qt::NoPen ? 0 : pen().widthF() / 2;
        m_bounds = m_rect.adjusted(-half, -half, half, half);
    }
    return m_bounds;
}

QPainterPath QRCodeItem::shape() const
{
    QPainterPath path;
    path.addRect(m_rect);
    if (path.isEmpty())
        return path;
    QPainterPathStroker stroker;
    stroker.setCapStyle(pen().capStyle());
    stroker.setJoinStyle(pen().joinStyle());
    stroker.setMiterLimit(pen().miterLimit());
    // A pen of width 0 still needs a positive stroker width, so a tiny one is used.
    stroker.setWidth(pen().widthF() > 0 ? pen().widthF() : 1e-8);
    return stroker.createStroke(path).united(path);
}

QVariant QRCodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is announced before the move, so the returned point replaces the requested one.
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return AbstractShapeItem::itemChange(change, value);
}

void QRCodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_picture.isNull())
        return;
    painter->save();
    const QRect target(qRound(m_rect.left()), qRound(m_rect.top()), qRound(m_rect.width()), qRound(m_rect.height()));
    painter->drawPixmap(target, m_picture);
    painter->restore();
}

/*
 * Hands tag text to a ZintSymbol, which encodes it at once, so paint only has to draw the finished
 * vector.
 */
#include "BarCode.h"

#include "CodeText.h"
#include "ItemSupport.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

BarCode::BarCode(QGraphicsItem *parent)
    : AbstractItem(parent)
{
}

void BarCode::setRect(const QRectF &rect)
{
    if (ItemSupport::fuzzyEqual(rect, geometry()))
        return;
    setGeometry(rect);
    updateIfVisible();
}

void BarCode::setHideText(bool hide)
{
    if (hide == m_symbol.hideText())
        return;
    m_symbol.setHideText(hide);
    updateIfVisible();
}

void BarCode::slot_tagIdChanged(const QVariant &value, int, int tagId)
{
    // Dropped before m_text changes, so the same value still counts as new once the scene shows
    // again.
    if (ItemSupport::sceneIsHidden(this))
        return;
    const QString text = CodeText::of(value, tagId);
    if (text.isEmpty() || text == m_text)
        return;
    m_text = text;
    m_symbol.setText(text);
    updateIfVisible();
}

void BarCode::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRect r = option ? option->rect : geometry().toRect();
    // QRect::right() is left + width - 1, so 1 is added back: left 0 and width 100 give 99, then
    // 100.
    const QRectF target(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
    painter->save();
    m_symbol.render(painter, target, foregroundColor(), backgroundColor());
    painter->restore();
}

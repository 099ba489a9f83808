/*
 * Owns one zint symbol, encodes into it when the text or the hide-text flag changes, and replays
 * the resulting vector on a painter. m_error joins the two halves: when it is not empty, render()
 * shows it as text in place of the bars.
 */
#include "ZintSymbol.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

#include <zint.h>

namespace {

constexpr int kCode128 = BARCODE_CODE128;
constexpr int kWhitespace = 1;

} // namespace

ZintSymbol::ZintSymbol()
    : m_symbol(ZBarcode_Create())
    , m_text(QStringLiteral("barcode"))
{
    // Gives render() something to draw before the first setText().
    encode();
}

ZintSymbol::~ZintSymbol()
{
    ZBarcode_Delete(m_symbol);
}

void ZintSymbol::setText(const QString &text)
{
    m_text = text;
    encode();
}

void ZintSymbol::setHideText(bool hide)
{
    m_hideText = hide;
    encode();
}

void ZintSymbol::encode()
{
    if (!m_symbol)
        return;
    // The same symbol is reused, so the output of the last run is freed first.
    ZBarcode_Clear(m_symbol);
    m_symbol->symbology = kCode128;
    m_symbol->whitespace_width = kWhitespace;
    m_symbol->input_mode = UNICODE_MODE;
    m_symbol->show_hrt = m_hideText ? 0 : 1;
    const QByteArray bytes = m_text.toUtf8();
    ++m_encodings;
    int result = ZBarcode_Encode(m_symbol, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    // Results below ZINT_ERROR are success or warnings, so the vector is still built; the worse of
    // the two results decides whether there is an error.
    if (result < ZINT_ERROR)
        result = qMax(result, ZBarcode_Buffer_Vector(m_symbol, 0));
    m_error = result >= ZINT_ERROR ? QString::fromUtf8(m_symbol->errtxt) : QString();
}

void ZintSymbol::render(QPainter *painter, const QRectF &rect, const QColor &foreground,
                        const QColor &background) const
{
    painter->fillRect(rect, background);
    if (!m_error.isEmpty() || !m_symbol || !m_symbol->vector) {
        painter->setPen(foreground);
        painter->drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, m_error);
        return;
    }
    const zint_vector *vector = m_symbol->vector;
    if (vector->width <= 0 || vector->height <= 0)
        return;
    painter->save();
    painter->translate(rect.topLeft());
    // Both axes scale on their own to fill the rectangle: a vector of 100 by 50 in 200 by 200 gets
    // the factors 2 and 4.
    painter->scale(rect.width() / vector->width, rect.height() / vector->height);
    for (const zint_vector_rect *bar = vector->rectangles; bar; bar = bar->next)
        painter->fillRect(QRectF(bar->x, bar->y, bar->width, bar->height), foreground);
    painter->setPen(foreground);
    for (const zint_vector_string *line = vector->strings; line; line = line->next) {
        QFont font = painter->font();
        font.setPixelSize(qMax(1, int(line->fsize)));
        painter->setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(line->text), line->length);
        const qreal width = QFontMetricsF(font).horizontalAdvance(text);
        // An halign of 1 starts the text at x, 2 ends it there and other values centre it: x 50
        // and width 20 give 50, 30 or 40.
        const qreal left = line->halign == 1 ? line->x : line->halign == 2 ? line->x - width : line->x - width / 2;
        painter->drawText(QPointF(left, line->y), text);
    }
    painter->restore();
}

/*
 * Draws the panel's line in one of two ways. Normally QLineEdit paints it; while the flag set by
 * showWhollySelected is on, paintEvent draws the frame, one highlight rectangle and the text
 * itself. The text's layout is kept between paints, and the left edge of the text is worked out
 * from its width and the alignment.
 */
#include "InputLine.h"

#include <QPainter>
#include <QtMath>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The line edit's own margins around its text, inside the contents.
constexpr int kHorizontalMargin = 2;

} // namespace

InputLine::InputLine(QWidget *parent)
    : QLineEdit(parent)
{
}

void InputLine::showWhollySelected(bool on)
{
    // paintEvent gives a real selection precedence, so one left in place would hide the highlight.
    // This runs before the early return, as a selection may have been made while the flag was
    // already on.
    if (on && hasSelectedText())
        deselect();
    if (m_whollySelected == on)
        return;
    m_whollySelected = on;
    update();
}

void InputLine::paintEvent(QPaintEvent *event)
{
    // The text as the echo mode shows it, so a masked entry stays masked in the highlight too.
    const QString shown = displayText();
    if (!m_whollySelected || shown.isEmpty() || hasSelectedText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    painter.setClipRect(contents);
    if (m_laidOut.text() != shown || m_laidOutFont != font()) {
        // Left to detect the format, QStaticText would read an entry that looks like markup as
        // rich text.
        m_laidOut.setTextFormat(Qt::PlainText);
        m_laidOut.setText(shown);
        m_laidOut.prepare(QTransform(), font());
        m_laidOutFont = font();
    }
    const QFontMetrics metrics = fontMetrics();
    const int height = metrics.height();
    // The added 1 rounds an odd spare pixel downwards: contents 31 high and text 20 high give a
    // top offset of 6.
    int top = contents.y() + (contents.height() - height + 1) / 2;
    if (alignment() & Qt::AlignTop)
        top = contents.y() + 1;
    else if (alignment() & Qt::AlignBottom)
        top = contents.y() + contents.height() - height - 1;
    const QRect line = contents.adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
    const int width = qCeil(m_laidOut.size().width());
    // A text wider than the line shows its end, where the caret is.
    int left = line.x();
    if (width > line.width())
        left = line.x() + line.width() - width;
    else if (alignment() & Qt::AlignRight)
        left = line.x() + line.width() - width;
    else if (alignment() & Qt::AlignHCenter)
        left = line.x() + (line.width() - width) / 2;
    // The Active group is named outright, so the colours do not fade when the line's window is
    // inactive.
    painter.fillRect(QRect(left, top, width, height), palette().brush(QPalette::Active, QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    painter.drawStaticText(QPoint(left, top), m_laidOut);
}

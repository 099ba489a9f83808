/*
 * Draws the fixed parts of a printed page (title, rules, footer) and its table cells into a bitmap
 * held in memory. The constructor sets the bitmap's resolution, measures the fonts against it and
 * leaves a painter active, which the drawing methods share. That painter keeps its last font, so
 * setBody must come before cells and text widths. A caller checks isNull() first, since without a
 * bitmap the painter is not started.
 */
#include "PageCanvas.h"

#include "UtilsHelper.h"

#include <QFontInfo>
#include <QFontMetrics>

namespace {

constexpr int kBold = 75;
constexpr int kNormal = 50;
// 96 dpi in dots per metre: the canvas's resolution for point sizes.
constexpr int kCanvasDotsPerMetre = 3780;

QFont pointFont(int points, int weight)
{
    QFont font(PageCanvas::fontFamily());
    font.setPointSize(points);
    font.setWeight(weight);
    // A 1-bit page takes no grey edges: glyphs are made and cached as bits.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

QString PageCanvas::fontFamily()
{
    return QFontInfo(QFont(QStringLiteral("Droid Sans Fallback"))).family();
}

int PageCanvas::scaleOf(int dpi)
{
    if (dpi <= 0)
        dpi = 96;
    // A view at 96 dpi gives 600 / 96 = 6, so a body of 60 points; 700 dpi gives 0, raised to 1.
    return qMax(1, 600 / dpi);
}

PageCanvas::PageCanvas(int dpi)
    : m_image(kWidth, kHeight, QImage::Format_Mono)
{
    if (m_image.isNull())
        return;
    // Index 0 white, 1 black: a cleared page is all zero bits.
    m_image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    // The resolution must be set before the metrics below, which turn points into dots by it.
    m_image.setDotsPerMeterX(kCanvasDotsPerMetre);
    m_image.setDotsPerMeterY(kCanvasDotsPerMetre);
    m_image.fill(0);
    const int s = scaleOf(dpi);
    m_title = pointFont(16 * s, kBold);
    m_subtitle = pointFont(14 * s, kBold);
    m_body = pointFont(10 * s, kNormal);
    m_titleHeight = QFontMetrics(m_title, &m_image).height();
    m_bodyHeight = QFontMetrics(m_body, &m_image).height();
    m_painter.begin(&m_image);
    m_painter.setPen(Qt::black);
}

PageCanvas::~PageCanvas()
{
    end();
}

void PageCanvas::clear()
{
    // Index 0 is white; painter, pen and font stay as they were for the next page.
    m_image.fill(0);
}

void PageCanvas::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PageCanvas::rule(int y)
{
    m_painter.drawLine(kLeft, y, kRight, y);
}

void PageCanvas::title(const QString &text)
{
    m_painter.setFont(m_title);
    const int width = m_painter.fontMetrics().horizontalAdvance(text);
    // QRect counts both corners as inside, hence the -1: the text box ends one dot above the rule.
    m_painter.drawText(QRect(QPoint(kLeft, kTop - 2 * m_titleHeight), QPoint(kLeft + width - 1, kTop - m_titleHeight - 1)),
                       Qt::AlignLeft, text);
    rule(kTop - m_titleHeight);
}

void PageCanvas::subtitle(const QString &text, int top, int bottom, Qt::Alignment align)
{
    m_painter.setFont(m_subtitle);
    const int width = m_painter.fontMetrics().horizontalAdvance(text);
    m_painter.drawText(QRect(QPoint(kLeft, top), QPoint(kLeft + width - 1, bottom)), int(align), text);
}

int PageCanvas::subtitleHeight() const
{
    return QFontMetrics(m_subtitle, &m_image).height();
}

void PageCanvas::setBody(bool bold, bool italic)
{
    QFont font = m_body;
    font.setWeight(bold ? kBold : kNormal);
    font.setItalic(italic);
    m_painter.setFont(font);
}

int PageCanvas::textWidth(const QString &text) const
{
    return m_painter.fontMetrics().horizontalAdvance(text);
}

void PageCanvas::cell(int x, int y, int width, int height, const QString &text, int flags)
{
    m_painter.drawText(QRect(x, y, width, height), flags, text);
}

void PageCanvas::footer(int page, bool bold)
{
    setBody(bold, false);
    // drawText at a point places the baseline, so one font height below the rule keeps the text
    // under it.
    const int below = kBottom + m_painter.fontMetrics().height();
    const QString date = UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_painter.drawText(QPoint(kLeft, below), date);
    const QString number = QString::number(page);
    m_painter.drawText(QPoint(kRight - textWidth(number) - 10, below), number);
    rule(kBottom);
}

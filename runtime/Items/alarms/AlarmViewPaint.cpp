// Layout, painting, the header and the scroll thumb of the alarm view.
#include "AlarmView.h"

#include "AlarmLogModel.h"
#include "AlarmModel.h"
#include "ButtonItem.h"
#include "HMIMetaInfo.h"
#include "QSSFrame.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFrame>
#include <QStyleOptionGraphicsItem>
#include <QStyleOptionHeader>

#include <cmath>

namespace {

constexpr int kThumbWidth = 16;
constexpr int kMarqueeGap = 10;
// Half-width of the grab strip around a column border. Title zones give up the same margin, so a
// column 20 pixels wide has no zone left to drag by and can only be resized.
constexpr int kBorderGrab = 10;
// Applied when a resize drag ends, so a column cannot be shrunk until its border is out of reach.
constexpr int kMinColumnWidth = 20;
// Room kept free at each side of a cell's text: a full cell would touch its
// neighbour's text (a date running into the state letter).
constexpr int kCellPadding = 3;

// Style sources shared by all views, created by the first one.
QPointer<QHeaderView> g_header;
// Both are QPointers and read null once the widget is deleted, so the accessors below simply
// create it again on next use.
QPointer<QSSFrame> g_frame;

// The header is never put on screen; it only lends its style, palette and style sheet to
// renderHeader().
QHeaderView *sharedHeader()
{
    if (!g_header) {
        g_header = new QHeaderView(Qt::Horizontal);
        g_header->setObjectName(QStringLiteral("hHeader"));
        // Qt polishes a widget when it is first shown, which does not happen here, so style sheet
        // rules have to be applied by hand.
        g_header->ensurePolished();
    }
    return g_header;
}

// Created on first use and restyled by paint() for whichever view is drawing, so its style sheet
// is the one of the last painted view.
QSSFrame *sharedFrame()
{
    if (!g_frame)
        g_frame = new QSSFrame;
    return g_frame;
}

// Pushes each channel to the opposite extreme: (200, 100, 0) becomes (0, 255, 255). A channel of
// 127 turns to 255, one of 128 to 0, so mid grey still gets a readable counterpart.
QColor contrastOf(const QColor &c)
{
    return QColor(c.red() < 128 ? 255 : 0, c.green() < 128 ? 255 : 0, c.blue() < 128 ? 255 : 0, 255);
}

int half(int v)
{
    return v / 2;
}

} // namespace

void AlarmView::releaseStyleWidgets()
{
    delete g_header.data();
    delete g_frame.data();
}

// Leaves a fifth of the font height plus two pixels as spacing, truncated: a font height of 20
// gives rows of 26.
void AlarmView::recomputeRowHeight()
{
    m_rowHeight = int(QFontMetrics(font()).height() * 1.2 + 2);
}

// Derives all geometry from the contents rectangle and replaces both cached pixmaps. New pixmaps
// have undefined content and the dirty flags are not touched here, so whoever triggers a new
// layout must also set m_rowsDirty and m_headerDirty.
void AlarmView::updateLayout()
{
    // The width lookup below dereferences the button it finds, so nothing can be placed before the
    // buttons exist, and every name in the list must be registered.
    if (m_buttons.isEmpty())
        return;
    const QRectF cr = contentsRect();
    const int l = int(std::round(cr.x()));
    const int t = int(std::round(cr.y()));
    // Right and bottom are inclusive, as in QRect: a width of 400 starting at 0 gives r = 399.
    const int r = l + int(std::round(cr.width())) - 1;
    const int b = t + int(std::round(cr.height())) - 1;
    m_contentsArea = QRect(QPoint(l, t), QPoint(r, b));
    const int w = kButtonSide;
    const int h = kButtonSide;
    auto width = [this](const char *name) { return m_buttons.value(QLatin1String(name))->width(); };
    const int help = width("Help");
    const int next = width("Next");
    // Positions are button centres, counted from the left edge for the first five and from the
    // right edge for the rest. With l = 0 ScrollLeft sits at 16 + 2 = 18, with r = 399 ScrollRight
    // at 383. Next and Ack share one slot, both ending at r - 2 * w - 2.
    const QList<QPair<const char *, int>> centres = {
        { "ScrollLeft", l + half(w) + 2 },
        { "PageUp", w + half(w) + 3 },
        { "Help", l + 2 * w + half(help) + 4 },
        { "Print", l + 2 * w + help + half(width("Print")) + 5 },
        { "Search", l + 2 * w + 2 * help + half(width("Search")) + 6 },
        { "Update", r - 2 * w - 2 * next - half(width("Update")) - 4 },
        { "Previous", r - 2 * w - half(3 * next) - 3 },
        { "Next", r - 2 * w - half(next) - 2 },
        { "Ack", r - 2 * w - half(width("Ack")) - 2 },
        { "PageDown", r - w - half(width("PageDown")) - 1 },
        { "ScrollRight", r - half(w) },
    };
    const int y = b - half(h) - 1;
    for (const auto &centre : centres)
        m_buttons.value(QLatin1String(centre.first))->setPos(centre.second, y);

    m_tableBottom = m_showButtons ? b - h : b;
    m_scrollBarX = r - ScrollBar::kWidth + 1;
    m_scrollBar->setPos(m_scrollBarX, t + m_headerHeight + 1);
    recomputeRowHeight();
    // Two pixels stay free for the frame on each side, and the button row is taken off the bottom.
    // A 400 x 300 item at the origin with header and buttons gets (2, 34) to (397, 265), which is
    // 232 high.
    m_tableRect = QRect(QPoint(l + 2, t + m_headerHeight + 2), QPoint(r - 2, m_showButtons ? b - 2 - h : b - 2));
    // Counts whole rows only: 232 / 26 gives 8. A table squeezed to nothing gives 0, which users
    // of this value must expect before dividing by it.
    m_visibleRows = m_rowHeight > 0 ? qMax(0, m_tableRect.height()) / m_rowHeight : 0;
    // Clamping a negative size yields a null pixmap, which the render and draw steps test for. A
    // hidden header, of height 0, ends up the same way.
    m_rowsImage = std::make_unique<QPixmap>(m_tableRect.size().expandedTo(QSize(0, 0)));
    m_headerImage = std::make_unique<QPixmap>(qMax(0, m_tableRect.width()), m_headerHeight);
}

void AlarmView::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // An empty table in auto-display mode takes itself off the screen from within its own paint;
    // nothing is drawn in that pass.
    if (m_autoDisplay && boundModel() && rowCount() == 0) {
        emit autoHide(m_screenId);
        hide();
        return;
    }
    // An empty exposed rectangle is ignored, since clipping to it would suppress the whole
    // drawing.
    if (option && !option->exposedRect.isEmpty())
        painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    // Repeated from updateLayout() so that a font changed since the last layout still gives
    // matching row heights and row counts.
    recomputeRowHeight();
    m_visibleRows = m_rowHeight > 0 ? qMax(0, m_tableRect.height()) / m_rowHeight : 0;
    const QFont itemFont = font();
    painter->setFont(itemFont);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter->fillRect(m_contentsArea, palette().brush(group, QPalette::Button));

    QSSFrame *frame = sharedFrame();
    // Setting a style sheet makes Qt restyle the widget, so it is done only when the last view to
    // paint used a different one.
    if (frame->styleSheet() != m_styleSheet)
        frame->setStyleSheet(m_styleSheet);
    QStyleOptionFrame frameOption;
    frameOption.initFrom(frame);
    frameOption.frameShape = QFrame::StyledPanel;
    frameOption.lineWidth = 1;
    frameOption.midLineWidth = 0;
    frameOption.state |= QStyle::State_Sunken;
    frameOption.rect = m_contentsArea;
    frame->style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frameOption, painter, frame);

    QAbstractItemModel *model = paintedModel();
    // Reset before the early return, so that paintedRows() and paintedMoreMark() report nothing
    // drawn when there is no model.
    m_paintedRows = 0;
    m_paintedMoreMark = false;
    // Must precede paintRows(): the pixmap with the window fill and the focus bar lies under the
    // row texts.
    drawCachedParts(painter, m_currentRow - m_topRow);
    if (!model)
        return;
    paintRows(painter, model);
    if (m_dragIndicator.isValid()) {
        // Undoes the kBorderGrab margin of the title zone: a column from 0 to 99 has the zone 10
        // to 89 and is outlined at full width again.
        const QRect r(QPoint(m_dragIndicator.left() - 10, m_dragIndicator.top()),
                      QPoint(m_dragIndicator.right() + 10, m_dragIndicator.bottom()));
        painter->setPen(Qt::red);
        painter->drawRect(r);
        // m_dragIndex counts from the first column in view, so m_firstColumn is added to reach the
        // sequence; a position outside it gives -1 and draws no title.
        const int k = m_sequence.value(m_firstColumn + m_dragIndex, -1);
        if (k >= 0 && k < kColumnCount)
            painter->drawText(r, Qt::AlignLeft, QCoreApplication::translate("AlarmView", columnTitles().at(k).toLatin1()));
    }
    if (m_autoPageTurn)
        turnPagesByItself();
    updateScrollBar();
}

// Draws from m_topRow until the model ends or no further whole row fits. The loop variable c is a
// display position, while k = m_sequence[c] is the model column; widths go by c, contents by k.
void AlarmView::paintRows(QPainter *painter, QAbstractItemModel *model)
{
    QStyleOption styleOption;
    styleOption.initFrom(sharedFrame());
    const QColor gridColour =
        QColor::fromRgba(QRgb(sharedFrame()->style()->styleHint(QStyle::SH_Table_GridLineColor, &styleOption, sharedFrame())));
    const QPen gridPen(QBrush(gridColour), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QFontMetrics metrics(font());
    // A newly focused row starts its scrolling text from the first character.
    if (m_currentRow != m_marqueeRow) {
        m_marqueeRow = m_currentRow;
        m_marqueeOffset = 0;
    }
    const int n = model->rowCount();
    int y = m_tableRect.top();
    painter->save();
    // Intersecting keeps the exposed-area clip set by paint() and also stops text from spilling
    // over the header or the buttons.
    painter->setClipRect(m_tableRect, Qt::IntersectClip);
    for (int row = m_topRow; row >= 0 && row < n; ++row) {
        // The model's background colour for column 0 is used as the text pen of the whole row; the
        // fill behind it comes from the cached pixmap.
        const QVariant background = model->index(row, 0).data(Qt::BackgroundRole);
        const QColor rowColour = background.canConvert<QColor>() ? background.value<QColor>() : QColor();
        const bool focused = row == m_currentRow;
        painter->setPen(focused && m_isDefaultStyle ? contrastOf(palette().color(QPalette::WindowText)) : rowColour);
        int x = m_tableRect.left();
        for (int c = m_firstColumn; c < m_sequence.size() && c < m_displayWidths.size(); ++c) {
            const int width = m_displayWidths.at(c);
            const QRect cell(QPoint(x, y), QPoint(x + width - 1, y + m_rowHeight - 1));
            const QRect textCell = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
            const int k = m_sequence.at(c);
            QString text = cellText(model, row, k);
            if (k == 0 && focused)
                text = marqueeText(text, textCell.width(), metrics);
            // Only these three model columns are cut with dots, and only while their status bit is
            // set. testBit() needs an index within the array, so m_columnStatus must reach bit 9
            // when column 9 is shown.
            for (int kind : { 9, 6, 5 }) {
                if (k == kind && m_columnStatus.testBit(kind))
                    text = shortenCell(text, textCell.width(), metrics);
            }
            // The first displayed column and the shortened ones are left-aligned, so that their
            // beginning stays readable; the others are centred.
            const bool left = c == 0 || ((k == 5 || k == 6 || k == 9) && m_columnStatus.testBit(k));
            painter->drawText(textCell, left ? Qt::AlignLeft : Qt::AlignHCenter, text);
            if (m_showGrid) {
                // The grid changes the pen, so the text pen is put back for the next cell of the
                // row.
                const QPen textPen = painter->pen();
                painter->setPen(gridPen);
                painter->drawLine(cell.bottomLeft(), cell.bottomRight());
                painter->drawLine(cell.topRight(), cell.bottomRight());
                painter->setPen(textPen);
            }
            x += width;
        }
        ++m_paintedRows;
        y += m_rowHeight;
        // Leaving here when no row follows keeps the mark below for the case that rows really
        // remain.
        if (row + 1 >= n)
            break;
        // With the table from 34 to 265 and rows of 26, y is 242 after eight rows; a ninth would
        // end at 267, so the mark goes into the remaining strip instead. As the test follows the
        // drawing, at least one row is painted however low the table is.
        if (y + m_rowHeight - 1 > m_tableRect.bottom()) {
            painter->drawText(QRect(QPoint(m_tableRect.left(), y), QPoint(m_tableRect.right(), m_tableRect.bottom() - 1)),
                              Qt::AlignTop | Qt::AlignHCenter, QStringLiteral("~~~~~"));
            m_paintedMoreMark = true;
            break;
        }
    }
    painter->restore();
}

QString AlarmView::cellText(QAbstractItemModel *model, int row, int column) const
{
    // In agent mode the history model delivers a row's columns as roles 32 + column of its first
    // cell, not as separate cells.
    if (m_historyModel && m_historyModel->isAgentMode())
        return model->index(row, 0).data(32 + column).toString();
    return model->index(row, column).data(Qt::DisplayRole).toString();
}

// Called for model column 0 of the focused row only, so m_textLength is the full length of that
// text, even when it fits and does not scroll.
QString AlarmView::marqueeText(const QString &text, int cellWidth, const QFontMetrics &metrics)
{
    m_textLength = text.size();
    return scrollText(text, m_marqueeOffset, cellWidth, metrics);
}

QString AlarmView::scrollText(const QString &text, int offset, int cellWidth, const QFontMetrics &metrics)
{
    if (cellWidth >= metrics.horizontalAdvance(text))
        return text;
    // An offset past the end is clamped and leaves an empty rest, so the text starts over after
    // the gap.
    const int from = qBound(0, offset, text.size());
    QString shown = text.mid(from);
    const QString gap(kMarqueeGap, QLatin1Char(' '));
    // With 10 pixels per character, a cell of 200 and 30 characters, offset 20 leaves exactly 200
    // including the gap and shows the rest alone; offset 21 leaves 190, so the gap and the first
    // 21 characters follow.
    if (metrics.horizontalAdvance(shown + gap) < cellWidth)
        shown += gap + text.left(from);
    return shown;
}

QString AlarmView::shortenCell(const QString &text, int cellWidth, const QFontMetrics &metrics) const
{
    // The language font has to be sized in pixels: QFont::pixelSize() returns -1 for a font sized
    // in points.
    return shortenText(text, cellWidth, metrics, HMIMetaInfo::currentI18nFont().pixelSize());
}

// Sums estimated widths instead of measuring each prefix. With "a" 6 wide, ".." 4 wide and a cell
// of 50, it stops once the sum reaches 40: seven letters make 42, so seven are kept and the result
// takes about 46. The character that reaches the limit is kept, so even a tiny cell shows one.
QString AlarmView::shortenText(const QString &text, int cellWidth, const QFontMetrics &metrics, int ideographWidth)
{
    if (cellWidth >= metrics.horizontalAdvance(text))
        return text;
    const int a = metrics.horizontalAdvance(QLatin1Char('a'));
    const int d = metrics.horizontalAdvance(QStringLiteral(".."));
    int sum = 0;
    int n = 0;
    for (const QChar ch : text) {
        ++n;
        sum += ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FA5 ? ideographWidth : a;
        if (sum + d + a >= cellWidth)
            break;
    }
    return text.left(n) + QStringLiteral("..");
}

void AlarmView::drawCachedParts(QPainter *painter, int focusOffset)
{
    // The focus bar is part of this pixmap, so a change of focused row, top row or focus colour
    // shows only after m_rowsDirty is set.
    if (m_rowsDirty) {
        renderRowBackground(focusOffset);
        m_rowsDirty = false;
    }
    if (m_rowsImage && !m_rowsImage->isNull()) {
        // Clears the window fill and the focus bar alike, so that whatever lies behind the item
        // shows through.
        if (m_isTransparent)
            m_rowsImage->fill(Qt::transparent);
        painter->drawPixmap(m_tableRect.topLeft(), *m_rowsImage);
    }
    // The font is compared as well, so a font change redraws the titles without anyone setting the
    // flag.
    if (m_headerDirty || painter->font() != m_lastHeaderFont) {
        renderHeader(painter->font());
        m_headerDirty = false;
        m_lastHeaderFont = painter->font();
    }
    if (m_headerImage && !m_headerImage->isNull())
        painter->drawPixmap(QRect(m_contentsArea.left() + 1, m_contentsArea.top() + 1,
                                  m_tableRect.right() - m_tableRect.left(), m_headerHeight),
                            *m_headerImage);
}

// The offset is the focused row's distance from the top row: row 7 with top row 5 gives 2, so with
// rows of 26 the bar covers 52 to 77 of the pixmap. An empty model gets the plain fill and no bar.
void AlarmView::renderRowBackground(int focusOffset)
{
    if (!m_rowsImage || m_rowsImage->isNull())
        return;
    m_rowsImage->fill(palette().color(QPalette::Window));
    if (rowCount() < 1)
        return;
    QPainter p(m_rowsImage.get());
    const QRect focus(QPoint(0, focusOffset * m_rowHeight),
                      QPoint(m_tableRect.right() - m_tableRect.left() - 1, focusOffset * m_rowHeight + m_rowHeight - 1));
    const QColor cyan(0, 255, 255);
    // The default style darkens pure cyan a little; any other focus colour is used as set.
    p.fillRect(focus, m_focusRowColor == cyan && m_isDefaultStyle ? QColor(0, 215, 215) : m_focusRowColor);
    if (hasFocus())
        p.setPen(QPen(QBrush(Qt::white), 1, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin));
    // The outline is drawn in either case: dotted white with keyboard focus, otherwise with the
    // painter's default pen.
    p.drawRect(focus.adjusted(0, 1, -1, -1));
}

void AlarmView::renderHeader(const QFont &font)
{
    if (!m_headerImage || m_headerImage->isNull())
        return;
    m_headerImage->fill(Qt::transparent);
    QHeaderView *header = sharedHeader();
    QPainter p(m_headerImage.get());
    p.setFont(font);
    const QStringList titles = columnTitles();
    int x = 2;
    for (int c = m_firstColumn; c < m_displayWidths.size() && c < m_sequence.size(); ++c) {
        const int w = m_displayWidths.at(c);
        const int k = m_sequence.at(c);
        if (k < 0 || k >= titles.size())
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        // Replaces the state initFrom() took from the hidden header widget, so the titles look
        // enabled or disabled as this item is.
        option.state = QStyle::State_Raised | QStyle::State_Horizontal;
        if (isEnabled())
            option.state |= QStyle::State_Enabled;
        option.orientation = Qt::Horizontal;
        option.section = 0;
        option.rect = QRect(QPoint(x, 2), QPoint(x + w - 1, m_headerHeight - 1));
        option.text = QCoreApplication::translate("AlarmView", titles.at(k).toLatin1());
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        header->style()->drawControl(QStyle::CE_Header, &option, &p, header);
        x += w;
    }
}

void AlarmView::setTransparent(bool on)
{
    QPalette colours = palette();
    QColor window = colours.color(QPalette::Window);
    QColor button = colours.color(QPalette::Button);
    if (on) {
        // With zero alpha the background fill in paint() leaves the scene behind visible.
        window.setAlpha(0);
        button.setAlpha(0);
        // The header widget is shared, so this applies to the titles of all views when they next
        // render them.
        sharedHeader()->setStyleSheet(QStringLiteral("background-color:transparent"));
        for (ButtonItem *b : qAsConst(m_buttons))
            b->setBrush(Qt::transparent);
        colours.setColor(QPalette::WindowText, Qt::black);
    } else {
        window.setAlpha(255);
        button.setAlpha(255);
    }
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::Button, button);
    setPalette(colours);
    m_isTransparent = on;
}

// ---- the scroll thumb ----------------------------------------------------------

void AlarmView::updateScrollBar()
{
    // Compares the height of all rows with the table height. The bar is hidden when everything
    // fits, which also keeps a zero total out of the division below.
    const int total = rowCount() * m_rowHeight;
    const int h = m_tableRect.height();
    if (total <= h || h <= 0) {
        if (m_scrollBar->isVisible())
            m_scrollBar->hide();
        return;
    }
    // The thumb is to the table as the table is to all rows: 20 rows of 26 make 520, so 232 * 232
    // / 520 gives 103. The division is an integer one, and m_thumbLength holds whole pixels.
    m_thumbLength = float(h * h / total);
    m_scrollBar->setLength(int(m_thumbLength));
    m_scrollBar->show();
}

void AlarmView::placeScrollThumb(int kind)
{
    // Relies on m_thumbLength from the last updateScrollBar(), which runs at the end of paint().
    const int n = rowCount();
    const int h = m_tableRect.height();
    // Without a whole row in sight, or a single row, there is nothing to place by.
    if (m_visibleRows <= 0 || n <= 1 || m_thumbLength <= 0)
        return;
    // Kinds 0 and 1 place the thumb by page, the others by row. The page step reduces to h /
    // pages: 20 rows at 8 per page are 3 pages, 232 / 3 = 77.3, so row 9, on the second page, puts
    // the thumb at 32 + 77.3. By row it would be 32 + 129 / 19 * 9, about 93.
    if (kind == 0 || kind == 1) {
        const int pages = n / m_visibleRows + (n % m_visibleRows ? 1 : 0);
        m_thumbY = m_headerHeight
                   + (m_thumbLength + (h - pages * m_thumbLength) / pages) * float(m_currentRow / m_visibleRows);
    } else {
        m_thumbY = m_headerHeight + ((h - m_thumbLength) / float(n - 1)) * m_currentRow;
    }
    if (m_thumbY < m_headerHeight)
        m_thumbY = m_headerHeight;
    // The table starts two pixels below the header, so the row formula ends short of its bottom:
    // 161 for a thumb of 103 where 163 is flush. The last row is therefore aligned to the bottom
    // edge explicitly.
    const bool atEnd = (kind == 2 || kind == 3) && m_currentRow == n - 1;
    if (m_thumbY + m_thumbLength > h + m_headerHeight || atEnd)
        m_thumbY = m_tableRect.bottom() - m_thumbLength + 1;
    m_scrollBar->setPos(m_contentsArea.right() - kThumbWidth, m_thumbY);
}

void AlarmView::dragScrollThumb(QGraphicsSceneMouseEvent *event)
{
    const int n = rowCount();
    const QPointF pos = event->pos();
    if (!m_pressed || !m_scrollBar->isVisible() || n <= 0 || pos.x() < m_scrollBarX || pos.x() > m_contentsArea.right())
        return;
    // Only the direction matters: a move event over the bar shifts the thumb by one row's step and
    // calls moveDownOnce() or moveUpOnce() at most once, however far the pointer went.
    const float dy = float(pos.y()) - m_lastPoint.y();
    // The lowest position of the thumb's top. With a table bottom of 267 and a thumb of 103 it is
    // 164, and 20 rows give steps of 8.2, rounded to 8 when applied.
    const float track = m_tableBottom - m_thumbLength;
    const float step = track / n;
    if (m_thumbY < m_headerHeight || m_thumbY > track)
        return;
    const int right = m_contentsArea.right() - kThumbWidth;
    if (dy > 0) {
        m_thumbY = qMin(m_thumbY + std::round(step), track);
        m_scrollBar->setPos(right, m_thumbY);
        moveDownOnce();
    } else {
        m_thumbY -= std::round(step);
        // Estimates the row the thumb now stands for, only to decide whether moveUpOnce() may run:
        // from 109 the thumb goes to 101, and 69 / 8.2 gives 8.
        int index = step > 0 ? int((m_thumbY - m_headerHeight) / step) : 0;
        if (m_thumbY <= m_headerHeight) {
            m_thumbY = m_headerHeight;
            index = 0;
        }
        m_scrollBar->setPos(right, m_thumbY);
        if (index >= 0 && index <= n - m_visibleRows + 1)
            moveUpOnce();
    }
    event->setPos(QPointF(right, m_thumbY));
    repaint();
}

// ---- header interaction --------------------------------------------------------

bool AlarmView::pressHeader(const QPointF &pos)
{
    // Widths of 100 and 80 give border strips 90 to 109 and 170 to 189, and title zones 10 to 89
    // and 110 to 169. The title zones are kept in a member because the release handler looks up
    // the drop target in them. A hidden header gives zones without height, so nothing is hit.
    const QPoint point = pos.toPoint();
    QVector<QRect> borders;
    m_bodyZones.clear();
    int x = 0;
    for (int c = m_firstColumn; c < m_displayWidths.size(); ++c) {
        const int w = m_displayWidths.at(c);
        borders << QRect(QPoint(x + w - kBorderGrab, 0), QPoint(x + w + kBorderGrab - 1, m_headerHeight - 1));
        m_bodyZones << QRect(QPoint(x + kBorderGrab, 0), QPoint(x + w - kBorderGrab - 1, m_headerHeight - 1));
        x += w;
    }
    for (int i = 0; i < borders.size(); ++i) {
        if (borders.at(i).contains(point)) {
            // The width stays as it is while the mouse moves; the release handler applies the
            // distance from m_pressX.
            m_resizing = true;
            m_resizeColumn = m_firstColumn + i;
            m_pressX = point.x();
            setCursor(Qt::SplitHCursor);
            return true;
        }
    }
    for (int i = 0; i < m_bodyZones.size(); ++i) {
        if (m_bodyZones.at(i).contains(point)) {
            m_dragIndex = i;
            m_dragIndicator = m_bodyZones.at(i);
            return true;
        }
    }
    return false;
}

void AlarmView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // The indicator is valid only while a title is being dragged. Movement is relative, so
    // m_lastPoint must already hold the press position when the first move arrives.
    if (m_dragIndicator.isValid()) {
        const QPoint point = event->pos().toPoint();
        m_dragIndicator.translate(point.x() - m_lastPoint.x(), 0);
        m_lastPoint = point;
        repaint();
        return;
    }
    dragScrollThumb(event);
}

void AlarmView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressed = false;
    event->accept();
    const QPoint point = event->pos().toPoint();
    if (m_resizing) {
        m_resizing = false;
        // A column of 100 grabbed at 95 and released at 40 becomes 45; released at 5 it would be
        // 10 and is held at 20.
        if (m_resizeColumn >= 0 && m_resizeColumn < m_displayWidths.size())
            m_displayWidths[m_resizeColumn] =
                qMax(kMinColumnWidth, m_displayWidths.at(m_resizeColumn) + point.x() - m_pressX);
        m_headerDirty = true;
        unsetCursor();
    } else if (m_dragIndex >= 0) {
        // Uses the zones stored at the press. Dropping a title on itself, on a border strip or
        // outside the header changes nothing.
        for (int i = 0; i < m_bodyZones.size(); ++i) {
            if (i == m_dragIndex || !m_bodyZones.at(i).contains(point))
                continue;
            const int from = m_firstColumn + m_dragIndex;
            const int to = m_firstColumn + i;
            if (from < m_sequence.size() && to < m_sequence.size() && from < m_displayWidths.size()
                && to < m_displayWidths.size()) {
                // The two columns trade places rather than shifting those between: dragging the
                // first of 0, 1, 2, 3 onto the third gives 2, 1, 0, 3. Both lists are swapped
                // together so that each width stays with its column.
                m_sequence.swapItemsAt(from, to);
                m_displayWidths.swapItemsAt(from, to);
                m_rowsDirty = m_headerDirty = true;
            }
            break;
        }
    } else {
        GraphicsWidget::mouseReleaseEvent(event);
    }
    // Cleared after every release, whatever the gesture was; a valid indicator left behind would
    // make the next mouse move continue the drag.
    m_dragIndex = -1;
    m_dragIndicator = QRect();
    repaint();
}

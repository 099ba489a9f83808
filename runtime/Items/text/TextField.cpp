/*
 * Draws a text of one or more lines inside a framed box, and can move it through the box as a
 * running text. paint() settles font, pen and palette, draws the frame, then hands drawLines()
 * either the item's inner area or the running box. slot_timeout() moves that box one step and asks
 * for a repaint. The tag decides through m_scrollEnabled whether the text may run, but the step
 * does not test this: isScrollActive() is there for the caller to ask.
 */
#include "TextField.h"

#include "ItemSupport.h"
#include "ItemType.h"
#include "LabelStyle.h"
#include "QSSLabel.h"
#include "StyleSheetPalette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {

// One language for all text fields, created on first use.
QString &sharedLanguage()
{
    static QString language;
    return language;
}

} // namespace

TextField::TextField(QGraphicsItem *parent)
    : AbstractItem(parent)
    , m_labelStyle(std::make_unique<LabelStyle>())
{
    setFillStyle(0);
    setBrush(QBrush(QColor(236, 233, 216, 255), Qt::SolidPattern));
    // With no accepted buttons, mouse presses go on to whatever lies beneath the text.
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

TextField::~TextField() = default;

void TextField::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    updateIfVisible();
}

void TextField::setStyleSheet(const QString &styleSheet)
{
    m_styleSheet = styleSheet;
    // The sheet reaches the label only at the next paint(), which clears this mark; the border is
    // parsed at once.
    setStyleSheetDirty(true);
    m_labelStyle->parseBorder(styleSheet);
}

void TextField::setTagId(int id)
{
    // Id -1 means no tag. Any other id stops the text until slot_tagIdChanged() brings a 1.
    m_scrollEnabled = id == -1;
    AbstractItem::setTagId(id);
}

int TextField::type() const
{
    return ItemType::user(ItemType::TextField);
}

bool TextField::isScrollActive() const
{
    return m_direction != NoDirection && ItemSupport::sceneShowsItem(this) && m_scrollEnabled;
}

void TextField::slot_tagIdChanged(const QVariant &value, int, int)
{
    // Values that arrive while the screen is not shown are dropped, not kept for later.
    if (!ItemSupport::sceneShowsItem(this))
        return;
    bool ok = false;
    const int v = value.toInt(&ok);
    // 1 runs the text and other numbers stop it; a value that is no number leaves the state as it
    // was.
    if (ok)
        m_scrollEnabled = v == 1;
}

void TextField::setCurrentI18n(const QString &language)
{
    sharedLanguage() = language;
}

QString TextField::currentI18n()
{
    return sharedLanguage();
}

void TextField::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    AbstractItem::hoverEnterEvent(event);
    m_hovered = true;
}

void TextField::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    AbstractItem::hoverLeaveEvent(event);
    m_hovered = false;
}

void TextField::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    QFont itemFont = font();
    itemFont.setWordSpacing(wordSpace());
    itemFont.setLetterSpacing(QFont::AbsoluteSpacing, letterSpace());
    painter->setFont(itemFont);
    // Without a pen the text takes the stored brush's colour, as every text
    // of the item base does: projects colour plain captions that way.
    painter->setPen(pen().style() == Qt::NoPen ? QPen(storedBrush().color(), 0) : pen());
    painter->setBrush(brush());

    QSSLabel *label = m_labelStyle->label();
    QStyleOption styleOption;
    styleOption.initFrom(label);
    styleOption.palette = option->palette;
    if (m_hovered)
        styleOption.state |= QStyle::State_MouseOver;
    if (styleSheetDirty()) {
        setStyleSheetDirty(false);
        label->setStyleSheet(m_styleSheet);
    }
    // A palette taken from the sheet overrides the item's own pen and brush set above.
    if (label->style() && styleSheetPalette(label, m_styleSheet, &styleOption.palette)) {
        painter->setPen(QPen(styleOption.palette.windowText(), 0));
        painter->setBrush(styleOption.palette.window());
    }

    // The save and restore keep the frame's pen away from the text, which is drawn with the pen
    // chosen above. Without a complete border the pen is NoPen, and drawRect() still fills the
    // background.
    painter->save();
    painter->setPen(m_labelStyle->framePen());
    painter->drawRect(geometry());
    painter->restore();

    QRectF area = geometry().adjusted(2, 1, -2, -1);
    // Before the first step m_scrollRect is invalid, so a running text first stands in its resting
    // place.
    if (m_direction != NoDirection && m_scrollRect.isValid())
        area = m_scrollRect;
    // The running box starts and ends outside the item, so the text has to be clipped.
    painter->setClipRect(option->exposedRect);
    drawLines(painter, QRect(qRound(area.x()), qRound(area.y()), qRound(area.width()), qRound(area.height())),
              styleOption.palette);
}

void TextField::drawLines(QPainter *painter, const QRect &area, const QPalette &palette) const
{
    const QStringList lines = text().split(QLatin1Char('\n'));
    const QFontMetrics metrics(painter->font());
    int lineHeight = metrics.lineSpacing() + blockSpace();
    if (metrics.descent() < 0) {
        for (const QString &line : lines)
            lineHeight = std::max(lineHeight, metrics.boundingRect(line).height() + blockSpace());
    }
    int top = area.y();
    const int total = lines.size() * lineHeight;
    // Places the block of lines as a whole. With height 60 and two lines of 20, it moves down 20
    // for bottom and 10 for centre. A block too tall for the area starts at the top.
    if (total <= area.height() && !(m_alignment & Qt::AlignTop))
        top += (m_alignment & Qt::AlignBottom) ? area.height() - total : (area.height() - total) / 2;
    QStyle *style = m_labelStyle->label()->style();
    for (const QString &line : lines) {
        // NoRole makes the style keep the painter's pen instead of taking a text colour from the
        // palette.
        style->drawItemText(painter, QRect(area.x(), top, area.width(), lineHeight), int(m_alignment), palette,
                            isEnabled(), line, QPalette::NoRole);
        top += lineHeight;
    }
}

void TextField::slot_timeout()
{
    // The measures are kept between steps, so a new text, font or geometry counts only after
    // resetTextMetrics().
    if (!m_metricsValid)
        measureRunningBox();
    advanceRunningBox();
    m_scrollRect = QRect(m_textX, m_textY, m_textWidth, m_textHeight);
    updateIfVisible();
}

// Sizes the box and puts it just outside the edge where the text comes in. Across the direction of
// movement it takes the item's full size, so that drawLines() can still align the text there.
void TextField::measureRunningBox()
{
    const QStringList lines = text().split(QLatin1Char('\n'));
    const QFontMetrics metrics(font());
    m_textHeight = lines.size() * metrics.lineSpacing();
    m_textWidth = 0;
    // Letter spacing is added by hand because paint() sets it only on its own copy of the font.
    for (const QString &line : lines)
        m_textWidth = std::max(m_textWidth, metrics.horizontalAdvance(line) + line.size() * letterSpace());
    const QRectF g = geometry();
    switch (m_direction) {
    case LeftToRight:
        m_textX = int(g.x() - m_textWidth);
        m_textY = int(g.y());
        m_textHeight = int(g.height());
        break;
    case RightToLeft:
        m_textX = int(g.x() + g.width());
        m_textY = int(g.y());
        m_textHeight = int(g.height());
        break;
    case TopToBottom:
        m_textX = int(g.x());
        m_textY = int(g.y() - m_textHeight);
        m_textWidth = int(g.width());
        break;
    case BottomToTop:
        m_textX = int(g.x());
        m_textY = int(g.y() + g.height());
        m_textWidth = int(g.width());
        break;
    case NoDirection:
        break;
    }
    m_metricsValid = true;
}

// Moves the box by m_offsetSpeed and sends it back to its start once it has left the far edge.
// With x 10, width 100 and a text 40 wide, left to right starts at -30 and jumps back there on
// reaching 110.
void TextField::advanceRunningBox()
{
    const QRectF g = geometry();
    switch (m_direction) {
    case LeftToRight:
        m_textX += m_offsetSpeed;
        if (m_textX >= g.x() + g.width())
            m_textX = int(g.x() - m_textWidth);
        break;
    case RightToLeft:
        m_textX -= m_offsetSpeed;
        if (m_textX <= g.x() - m_textWidth)
            m_textX = int(g.x() + g.width());
        break;
    case TopToBottom:
        m_textY += m_offsetSpeed;
        if (m_textY >= g.y() + g.height())
            m_textY = int(g.y() - m_textHeight);
        break;
    case BottomToTop:
        m_textY -= m_offsetSpeed;
        if (m_textY <= g.y() - m_textHeight)
            m_textY = int(g.y() + g.height());
        break;
    case NoDirection:
        break;
    }
}

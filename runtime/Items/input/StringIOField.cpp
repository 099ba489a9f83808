/*
 * Shows a text tag, writes typed text back and moves the text through the field as a marquee. Tag
 * updates arrive in slot_tagIdChanged and are kept in m_shownText, the last accepted value, to
 * which the field returns when a write fails. commitText picks the tag by edit mode, writes the
 * entry and records old and new value. For the marquee, slot_timeout moves m_textRect and paint
 * draws the text there; clearing m_layoutReady restarts the run, and focus suspends it through
 * m_scrollEnabled.
 */
#include "StringIOField.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "TagDataType.h"
#include "TagValueConverter.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>

namespace {

HMIService *stringFieldService()
{
    return HMIService::getHMIService();
}

// The family the font database gives the panel's fallback font, looked up once.
QString fallbackFamily()
{
    static const QString family = QFontInfo(QFont(QStringLiteral("Droid Sans Fallback"))).family();
    return family;
}

} // namespace

StringIOField::StringIOField(QGraphicsItem *parent)
    : LineEditItem(parent)
{
    setMaxLength(255);
    setInputMethodHints(Qt::ImhNone);
    connect(this, &LineEditItem::textEdited, this, &StringIOField::slot_textEdited);
    connect(this, &LineEditItem::tagEdited, this, &StringIOField::slot_tagEdited);
}

void StringIOField::setEditMode(EditMode mode)
{
    m_editMode = mode;
    const bool output = mode == Output;
    setFlag(QGraphicsItem::ItemIsFocusable, !output);
    setAcceptedMouseButtons(output ? Qt::NoButton : Qt::LeftButton);
    setCursor(output ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void StringIOField::setDirection(Direction direction)
{
    // The next tick then places the text anew at the edge where it enters.
    m_direction = direction;
    m_layoutReady = false;
}

QFont StringIOField::font() const
{
    // layOutMarquee measures with this font and paint draws with it, so the measured width
    // includes the letter spacing.
    QFont f = LineEditItem::font();
    f.setFamily(fallbackFamily());
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpace());
    return f;
}

bool StringIOField::needScroll() const
{
    return m_direction != NoDirection && !ItemSupport::sceneIsHidden(this) && m_scrollEnabled;
}

// ---- tag values -----------------------------------------------------------------------------

void StringIOField::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this) || m_editMode == Input)
        return;
    QString shown = value.toString();
    // A text that is too long is replaced as a whole: with a limit of 5, "ABCDEF" becomes "#####".
    if (shown.length() > maxLength())
        shown = QString(maxLength(), QLatin1Char('#'));
    if (shown == TagValueConverter::offlineText() && HMIMetaInfo::displayZero()) {
        HMIService *tags = stringFieldService();
        if (tags && !tags->isTagConnected(tagId()))
            shown.clear();
    }
    // The new value is kept even during an entry, but the typed text is left alone; slot_tagEdited
    // can bring m_shownText back later.
    m_shownText = shown;
    m_layoutReady = false;
    if (!isEditing()) {
        setText(shown);
        slot_selectAll();
    }
    updateIfVisible();
}

void StringIOField::slot_tagEdited()
{
    setText(m_shownText);
    slot_selectAll();
}

// ---- entry ----------------------------------------------------------------------------------

int StringIOField::entryTag() const
{
    switch (m_editMode) {
    case Input:
        // In Input mode a write tag of -2 stands for the field's own tag.
        return writeTagId() == -2 ? tagId() : writeTagId();
    case InOutput:
        return m_readWriteSame ? tagId() : writeTagId();
    default:
        return -1;
    }
}

int StringIOField::targetTag()
{
    m_separateWriteTag = (m_editMode == Input && writeTagId() != -2) || (m_editMode == InOutput && !m_readWriteSame);
    return entryTag();
}

void StringIOField::slot_textEdited()
{
    if (m_editMode == Output)
        return;
    const int target = targetTag();
    setTagId(target);
    if (target == -1)
        return;
    const QGraphicsScene *itemScene = scene();
    if (!itemScene || ItemSupport::sceneIsHidden(this) || itemScene->views().isEmpty())
        return;
    setToolTip(QStringLiteral("%1/%2").arg(textLength(text())).arg(maxLength()));
}

void StringIOField::commitText(const QString &entry)
{
    if (m_editMode == Output)
        return;
    // targetTag also refreshes m_separateWriteTag, on which the choice of the old value below
    // depends.
    const int target = targetTag();
    HMIService *tags = stringFieldService();
    if (target == -1 || !tags)
        return;
    if (m_readWriteSame && entry == m_shownText)
        return;
    // The old value has to be taken before the write, or the record could hold the new one twice.
    // m_shownText belongs to the displayed tag, so a separate write tag is asked for its own
    // value.
    const QString oldValue = m_separateWriteTag ? tags->tagValue(target).toString() : m_shownText;
    if (!tags->setTagValue(target, entry, false, false, true, true, false, false)) {
        setText(m_shownText);
        slot_selectAll();
        return;
    }
    recordOperation(oldValue, entry, tags->tagNodeName(target));
    // Input mode ignores updates in slot_tagIdChanged, so the accepted entry is stored here; in
    // InOutput mode m_shownText waits for the tag's next update.
    if (m_editMode == Input) {
        m_shownText = entry;
        m_layoutReady = false;
    }
}

void StringIOField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    LineEditItem::keyPressEvent(event);
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        QToolTip::hideText();
}

void StringIOField::focusInEvent(QFocusEvent *event)
{
    // While the field has focus, needScroll stops the ticks and paint leaves the drawing to the
    // base class, so the entry stands still.
    m_scrollEnabled = false;
    LineEditItem::focusInEvent(event);
}

void StringIOField::focusOutEvent(QFocusEvent *event)
{
    LineEditItem::focusOutEvent(event);
    m_scrollEnabled = true;
}

// ---- marquee --------------------------------------------------------------------------------

void StringIOField::layOutMarquee()
{
    // The start position lies just outside the edge where the text enters. For a field with left
    // 100 and width 200 and a text 80 wide, LeftToRight starts at x = 20 and RightToLeft at x =
    // 300. Across the direction of travel the rectangle takes the field's size, so the alignment
    // still works there.
    const QRect area = geometry().toRect();
    const QFontMetrics metrics(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    m_textWidth = widest;
    m_textHeight = lines.size() * metrics.lineSpacing();
    switch (m_direction) {
    case LeftToRight:
        m_x = area.left() - m_textWidth;
        m_y = area.top();
        m_textHeight = area.height();
        break;
    case RightToLeft:
        m_x = area.left() + area.width();
        m_y = area.top();
        m_textHeight = area.height();
        break;
    case TopToBottom:
        m_x = area.left();
        m_y = area.top() - m_textHeight;
        m_textWidth = area.width();
        break;
    case BottomToTop:
        m_x = area.left();
        m_y = area.top() + area.height();
        m_textWidth = area.width();
        break;
    default:
        break;
    }
    m_layoutReady = true;
}

void StringIOField::slot_timeout()
{
    // The first tick after a change only places the text; later ones move it by m_offsetSpeed.
    // Once it has left the field completely it jumps back to its start: in the example of
    // layOutMarquee, LeftToRight goes from 300 back to 20.
    if (!m_layoutReady) {
        layOutMarquee();
    } else {
        const QRect area = geometry().toRect();
        switch (m_direction) {
        case LeftToRight:
            m_x += m_offsetSpeed;
            if (m_x >= area.left() + area.width())
                m_x = area.left() - m_textWidth;
            break;
        case RightToLeft:
            m_x -= m_offsetSpeed;
            if (m_x <= area.left() - m_textWidth)
                m_x = area.left() + area.width();
            break;
        case TopToBottom:
            m_y += m_offsetSpeed;
            if (m_y >= area.top() + area.height())
                m_y = area.top() - m_textHeight;
            break;
        case BottomToTop:
            m_y -= m_offsetSpeed;
            if (m_y <= area.top() - m_textHeight)
                m_y = area.top() + area.height();
            break;
        default:
            break;
        }
    }
    m_textRect = QRect(m_x, m_y, m_textWidth, m_textHeight);
    updateIfVisible();
}

void StringIOField::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // An invalid rectangle means that no step has been made yet, or that an empty text has no
    // width to run sideways.
    if (m_direction == NoDirection || !m_scrollEnabled || !m_textRect.isValid()) {
        LineEditItem::paint(painter, option, widget);
        return;
    }
    painter->save();
    if (fillStyle() != 0)
        drawFieldFrame(painter, option);
    // The text rectangle starts and ends outside the field, so the text is clipped, but only after
    // the frame has been drawn.
    painter->setClipRect(geometry());
    painter->setPen(pen());
    painter->setFont(font());
    const QString shown = echoMode() == Password ? QString(text().length(), QLatin1Char('*')) : text();
    painter->drawText(m_textRect, int(alignment()), shown);
    painter->restore();
}

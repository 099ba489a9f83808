/*
 * Turns tag values and press state into the text or picture of a button. A tag value passes
 * through selectorOf, which reduces it to a bit state, bit number or plain value, then through
 * listEntryIndex to a position in the texts or pictures loaded by the list setters. The base class
 * does the drawing: paint refreshes the picture when needed, and initStyleOption swaps in the
 * pressed look. The mode has to be set before a list id, since the id setters load only in their
 * own mode.
 */
#include "Button.h"

#include "HMIService.h"
#include "HMIStyle.h"
#include "ItemSupport.h"
#include "StyleSheetColors.h"
#include "TextGraphLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionToolButton>

#include <limits>

namespace {

// Gives the number of the top bit for a data type code, 31 for a code not listed. selectorOf stops
// at list bits above it.
int highestBitOf(int dataType)
{
    switch (dataType) {
    case 9: return 0;
    case 1: case 2: return 7;
    case 3: case 4: return 15;
    case 15: case 16: return 63;
    default: return 31;
    }
}

// setBackgroundColor takes this face colour as "no colour of its own" and leaves the sheet's
// background alone.
const QColor kPlainFace(236, 233, 216);

} // namespace

Button::Button(QGraphicsItem *parent)
    : PushButtonItem(parent)
    , m_onText(QCoreApplication::translate("Button", "Text"))
{
    // Press and release both emit change, so one full press gives two signals.
    connect(this, &PushButtonItem::pressed, this, &Button::change);
    connect(this, &PushButtonItem::released, this, &Button::change);
    applyToolButtonStyle();
}

// ---- properties ------------------------------------------------------------------------------

void Button::setIconName(const QString &name)
{
    m_iconName = name;
    setIcon(loadIcon(this, name));
}

void Button::setOnIconName(const QString &name)
{
    m_onIconName = name;
    m_onIcon = loadIcon(this, name);
}

void Button::setOnIcon(const QIcon &icon)
{
    m_onIcon = icon;
    updateIfVisible();
}

void Button::setButtonMode(ButtonMode mode)
{
    m_buttonMode = mode;
    applyToolButtonStyle();
}

void Button::setShowText(int show)
{
    // Compared before the new value is stored. The flag makes the next paint in a graphic mode
    // load the picture again.
    m_showTextChanged = show != m_showText;
    m_showText = show;
    applyToolButtonStyle();
}

void Button::setTextListId(int id)
{
    m_textListId = id;
    // In another mode only the id is kept, and a later setButtonMode does not load the list.
    if (m_buttonMode != TextList)
        return;
    m_listTexts = TextGraphLibrary::listOf(id, true);
    // The list mode and bits are shared with the graphic list; the bits are fetched only for mode
    // 1, the one case in selectorOf that reads them.
    m_listMode = TextGraphLibrary::valueOf(id, true);
    if (m_listMode == 1)
        m_listBits = TextGraphLibrary::stateItem(id, true);
}

void Button::setGraphListId(int id)
{
    m_graphListId = id;
    if (m_buttonMode != GraphicList)
        return;
    m_listPictures = TextGraphLibrary::listOf(id, false);
    m_listMode = TextGraphLibrary::valueOf(id, false);
    if (m_listMode == 1)
        m_listBits = TextGraphLibrary::stateItem(id, false);
}

void Button::applyToolButtonStyle()
{
    switch (m_buttonMode) {
    case Graphic:
    case GraphicList:
        setToolButtonStyle(m_showText == 1   ? Qt::ToolButtonTextUnderIcon
                           : m_showText == 2 ? Qt::ToolButtonTextBesideIcon
                                             : Qt::ToolButtonIconOnly);
        break;
    case Text:
    case TextList:
    case TextLibrary:
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    // The style stays as it was, because paint returns for this mode before any tool button is
    // drawn.
    case Invisible:
        break;
    }
}

void Button::setPicture(const QString &name)
{
    // The name is remembered per mode, because paint loads from it again after a size change.
    if (m_buttonMode == Graphic)
        m_iconName = name;
    else
        m_listPictureName = name;
    setIcon(loadIcon(this, name));
}

void Button::updateTextList()
{
    if (m_buttonMode != TextList)
        return;
    m_listTexts.clear();
    for (const QString &entry : TextGraphLibrary::listOf(m_textListId, true)) {
        const QString translated = QCoreApplication::translate("ScreenScene", entry.toUtf8().constData());
        // translate returns the source text when it finds no translation, so such an entry becomes
        // empty instead of showing its source.
        m_listTexts << (translated == entry ? QString() : translated);
    }
    // The index from the last tag value is used again, so the shown text changes language without
    // waiting for a new value.
    setText(m_entryIndex >= 0 && m_entryIndex < m_listTexts.size() ? m_listTexts.at(m_entryIndex) : QString());
}

// ---- colours ---------------------------------------------------------------------------------

void Button::setBrush(const QBrush &brush)
{
    PushButtonItem::setBrush(brush);
    if (originalStyleSheet().isEmpty() || !ItemSupport::sceneShowsItem(this))
        return;
    // Starts from the original sheet each time: the colour texts to replace are gone from a sheet
    // already recoloured.
    QString sheet = originalStyleSheet();
    if (isAppearanceApplied())
        sheet = StyleSheetColors::recolour(sheet, QStringLiteral("QSSButton"), pen().color(), this->brush().color());
    setStyleSheet(sheet);
}

void Button::setBackgroundColor(const QColor &color)
{
    PushButtonItem::setBackgroundColor(color);
    if (originalStyleSheet().isEmpty() || !ItemSupport::sceneShowsItem(this))
        return;
    QColor text = pen().color();
    // Black text, like the plain face below, counts as not set; the invalid colour makes recolour
    // keep what the sheet declares.
    if (text == QColor(Qt::black))
        text = QColor();
    QColor background = brush().color();
    if (background == kPlainFace)
        background = QColor();
    setStyleSheet(StyleSheetColors::recolour(originalStyleSheet(), QStringLiteral("QSSButton"), text, background));
}

// ---- tag values ------------------------------------------------------------------------------

int Button::selectorOf(qint64 v) const
{
    switch (m_listMode) {
    case 0:
        // The state of one bit: for value 5, position 2 gives 1 and position 1 gives 0. A position
        // outside 0 to 63 gives -1, which also avoids an undefined shift.
        return m_bitPos >= 0 && m_bitPos < 64 ? int((quint64(v) >> m_bitPos) & 1u) : -1;
    case 1: {
        // Exactly one listed bit may be set. With bits 0, 1 and 2 listed, value 4 gives 2, while 5
        // (two bits) and 0 (none) give -1. The first bit out of range ends the search, so the bits
        // listed after it are not looked at.
        int selector = -1;
        for (int bit : m_listBits) {
            if (bit > m_highestBit || bit < 0 || bit > 63)
                break;
            if (quint64(v) & (quint64(1) << bit)) {
                if (selector != -1)
                    return -1;
                selector = bit;
            }
        }
        return selector;
    }
    case 2:
        // This type takes only 0 up to the largest int; the other types may also be negative. A
        // value that does not fit gives -1 instead of being cut to a wrong entry.
        if (m_tagDataType == 6)
            return (quint64(v) >> 32) == 0 && v <= std::numeric_limits<int>::max() ? int(v) : -1;
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v) : -1;
    default:
        return -1;
    }
}

int Button::listEntryIndex(int value) const
{
    if (m_buttonMode == TextList)
        return TextGraphLibrary::stateIndex(m_textListId, value, true);
    if (m_buttonMode == GraphicList)
        return TextGraphLibrary::stateIndex(m_graphListId, value, false);
    return -1;
}

void Button::slot_tagIdChanged(const QVariant &value, int, int tagId)
{
    if (m_buttonMode == Text || m_buttonMode == Graphic || m_buttonMode == Invisible) {
        // These modes ignore the tag, so the sender is disconnected at its first value. A direct
        // call has no sender and simply returns.
        if (QObject *relay = sender())
            disconnect(relay, nullptr, this, SLOT(slot_tagIdChanged(QVariant,int,int)));
        return;
    }
    // Asked once, before the first selectorOf call needs it. Without a service the type becomes 0,
    // which is no longer -1, so it is not asked again.
    if (m_tagDataType == -1) {
        HMIService *service = HMIService::getHMIService();
        m_tagDataType = service ? int(service->tagDataType(tagId)) : 0;
        m_highestBit = highestBitOf(m_tagDataType);
    }
    if (ItemSupport::sceneIsHidden(this))
        return;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        return;
    const int selector = selectorOf(v);
    // In mode 2 a selector of -1 can be the tag's real value, so it is still looked up; in the
    // other modes a negative selector means no entry.
    m_entryIndex = selector < 0 && m_listMode != 2 ? -1 : listEntryIndex(selector);
    if (m_buttonMode == TextList)
        m_shownList = m_listTexts;
    else if (m_buttonMode == GraphicList)
        m_shownList = m_listPictures;
    else
        m_entryIndex = -1;
    // No entry gives an empty string, which clears the text or loads the picture under an empty
    // name.
    const QString entry = m_entryIndex >= 0 && m_entryIndex < m_shownList.size() ? m_shownList.at(m_entryIndex)
                                                                                 : QString();
    if (m_buttonMode == TextList)
        setText(entry);
    else if (m_buttonMode == GraphicList)
        setPicture(entry);
    updateIfVisible();
}

// ---- painting --------------------------------------------------------------------------------

void Button::initStyleOption(QStyleOptionToolButton *option, const QStyleOptionGraphicsItem *itemOption) const
{
    PushButtonItem::initStyleOption(option, itemOption);
    const bool down = pressState() == Pressed;
    if (isGraphicMode()) {
        if (m_showText < 1)
            option->text.clear();
        else
            option->text = down && m_onTextEnable ? m_onText : text();
        // A pressed GraphicList button matches neither branch and keeps the icon the base class
        // filled in.
        if (m_onGraphEnable) {
            if (down && m_buttonMode == Graphic)
                option->icon = m_onIcon;
            else if (pressState() == Released)
                option->icon = icon();
        }
        return;
    }
    option->icon = QIcon();
    // A negative library id means no text is chosen, so the button shows none.
    option->text = m_buttonMode == TextLibrary && textLibraryId() < 0 ? QString() : text();
    if (m_onTextEnable && down && m_buttonMode == Text)
        option->text = m_onText;
}

void Button::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (m_buttonMode == Invisible) {
        painter->save();
        const auto *style = qobject_cast<const HMIStyle *>(QApplication::style());
        if (hasFocus() && style && style->drawFocus())
            painter->setPen(QPen(pen().color(), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        else
            painter->setPen(Qt::NoPen);
        painter->drawRect(geometry());
        painter->restore();
        return;
    }
    if (isGraphicMode()) {
        const QSize size = geometrySize();
        // The loaded size starts at -1, so the first paint loads the picture. Recording the size
        // afterwards keeps later paints of the same size from loading it again.
        if (size.width() != m_loadedWidth || size.height() != m_loadedHeight || m_showTextChanged) {
            setPicture(m_buttonMode == Graphic ? m_iconName : m_listPictureName);
            m_loadedWidth = size.width();
            m_loadedHeight = size.height();
            m_showTextChanged = false;
        }
    }
    PushButtonItem::paint(painter, option, widget);
}

/*
 * Draws and edits one line of text as a graphics item, with no line edit widget in the scene.
 * Keys, input-method commits and the mouse change the text, caret and selection; setText() passes
 * the text to a QTextLayout, which drawing, hit testing and caret queries share. Return hands an
 * entry to commitText(), while Escape, or losing the focus in mid-entry, brings displayText()
 * back. Frames are drawn by the style through one hidden QSSLineEdit common to the fields, and the
 * pictures are kept for reuse. Value, unit and commit are empty here.
 */
#include "LineEditItem.h"

#include "PressPosition.h"

#include "EntryValidators.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "OperationRecordText.h"
#include "PressGate.h"
#include "PLCStringConverter.h"
#include "QSSLineEdit.h"
#include "StyleSheetColors.h"
#include "StyleSheetPalette.h"
#include "TagDataType.h"
#include "UserModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGraphicsItem>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kBlinkMs = 500;
constexpr int kSmallestUpdateMs = 500;
const QColor kDisabledFace(212, 208, 200);
const QColor kDefaultBackground(236, 233, 216);
const QColor kSelectionBackground(49, 106, 197);
// Width of a clip of which only the left edge matters: 1048576 pixels.
constexpr qreal kFarRight = 1 << 20;

// Gives the pointer by reference, so that styleSource() can fill it and releaseSharedObjects() can
// reset it.
QSSLineEdit *&hiddenLineEdit()
{
    static QSSLineEdit *edit = nullptr;
    return edit;
}

// Looks at the first character only; isInsertable() tests them all.
bool isPrintable(const QString &text)
{
    return !text.isEmpty() && text.at(0).isPrint();
}

// Text an entry may take: no control character (Ctrl+A gives 0x01) ever
// reaches a tag.
bool isInsertable(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

// The keys that need the operator's right before they act.
bool needsRight(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return isPrintable(text);
    }
}

QStyleOptionFrame frameOption(const QSSLineEdit *source, const QRectF &rect, QStyle::State state,
                              const QPalette &palette)
{
    QStyleOptionFrame option;
    // initFrom() fills the option from the hidden edit, so the field's own state, rectangle and
    // palette have to be set after it.
    option.initFrom(source);
    option.lineWidth = source->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, source);
    option.midLineWidth = 0;
    option.state = state | QStyle::State_Sunken;
    option.rect = rect.toRect();
    option.palette = palette;
    return option;
}

// What a focused frame kept as a picture was drawn for.
struct FrameKey
{
    QSize size;
    qreal pixelRatio = 0;
    int state = 0;
    QRgb text = 0;
    QRgb base = 0;
    qint64 palette = 0;
    // Only compared as an address, never called through.
    const QStyle *style = nullptr;
    QString sheet;

    // Whatever the drawing of a frame comes to depend on must be compared here too, or fields
    // would be given pictures of another look.
    bool operator==(const FrameKey &other) const
    {
        return size == other.size && pixelRatio == other.pixelRatio && state == other.state && text == other.text
            && base == other.base && palette == other.palette && style == other.style && sheet == other.sheet;
    }
};

struct KeptFrame
{
    FrameKey key;
    QPixmap picture;
};

// Frames shared by the fields that look alike, the latest first: a screen's
// fields come in a few sizes and looks, focus and hover add a state each.
constexpr std::size_t kKeptFrames = 16;

std::vector<KeptFrame> &keptFrames()
{
    static std::vector<KeptFrame> frames;
    return frames;
}

// A hit moves to the front, A B C becoming C A B when C is found, so the last entry is the one
// unused for longest. The returned pointer leads into the vector and holds only until the vector
// changes again.
const QPixmap *keptFrame(const FrameKey &key)
{
    std::vector<KeptFrame> &frames = keptFrames();
    const auto found = std::find_if(frames.begin(), frames.end(), [&key](const KeptFrame &f) { return f.key == key; });
    if (found == frames.end())
        return nullptr;
    std::rotate(frames.begin(), found, found + 1);
    return &frames.front().picture;
}

// Expects a key that keptFrame() has just missed, as it does not look for duplicates. With 16
// frames kept, the one unused for longest makes room.
void keepFrame(const FrameKey &key, const QPixmap &picture)
{
    std::vector<KeptFrame> &frames = keptFrames();
    // Pictures go with the application, also where no main window lets them go.
    static const bool dropAtExit = (qAddPostRoutine([] { keptFrames().clear(); }), true);
    Q_UNUSED(dropAtExit);
    if (frames.size() >= kKeptFrames)
        frames.pop_back();
    frames.insert(frames.begin(), KeptFrame{ key, picture });
}

} // namespace

LineEditItem::LineEditItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    // Builds the shared edit with the first field, so that creating and polishing it does not fall
    // into a paint.
    styleSource();
    setFlags(flags() | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsFocusable
             | QGraphicsItem::ItemAcceptsInputMethod);
    setCursor(Qt::IBeamCursor);
    setAcceptHoverEvents(true);
    // Every repaint (caret blink, selection) and every caret query would
    // shape the text again: keep the shaped glyphs until the text changes.
    m_layout.setCacheEnabled(true);
    m_blinkTimer.setInterval(kBlinkMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &LineEditItem::blinkCursor);
    // The commit hangs on the signal, so the slot runs wherever returnPressed() is emitted.
    connect(this, &LineEditItem::returnPressed, this, &LineEditItem::slot_returnPressed);
}

LineEditItem::~LineEditItem()
{
    delete m_unsignedDecimals;
    delete m_signedDecimals;
}

// Creates the edit at first use, and again after releaseSharedObjects(). It is never shown here,
// and Qt polishes a widget only on showing, so ensurePolished() makes its style settings valid for
// measuring.
QSSLineEdit *LineEditItem::styleSource()
{
    QSSLineEdit *&edit = hiddenLineEdit();
    if (!edit) {
        edit = new QSSLineEdit;
        edit->ensurePolished();
    }
    return edit;
}

// The pointer is reset after the delete, so a field still alive builds a new edit when it next
// needs one. Validators got from EntryValidators must be out of use by now, as release() deletes
// them.
void LineEditItem::releaseSharedObjects()
{
    QSSLineEdit *&edit = hiddenLineEdit();
    delete edit;
    edit = nullptr;
    keptFrames().clear();
    EntryValidators::release();
}

// Each field has one validator for signed and one for unsigned numbers, and a new call changes the
// pattern of the one handed out before. With two decimals "12.34" is accepted, "12." is still
// incomplete and "12.345" is invalid. `decimals` must be at least 1, since {1,0} is no valid
// quantifier. The destructor deletes both objects.
QValidator *LineEditItem::decimalValidator(bool isSigned, int decimals)
{
    QRegularExpressionValidator *&validator = isSigned ? m_signedDecimals : m_unsignedDecimals;
    if (!validator)
        validator = new QRegularExpressionValidator;
    const QString pattern = isSigned ? QStringLiteral("[+-]?[0-9]*\\.?[0-9]{1,%1}")
                                     : QStringLiteral("[0-9]*\\.?[0-9]{1,%1}");
    validator->setRegularExpression(QRegularExpression(pattern.arg(decimals)));
    return validator;
}

// ---- properties -----------------------------------------------------------------------------

void LineEditItem::setEchoMode(EchoMode mode)
{
    m_echoMode = mode;
    rebuildLayout();
}

void LineEditItem::setInputEnabled(bool on)
{
    m_inputEnabled = on;
    // inputMethodQuery() answers ImEnabled from this flag, so it has to follow the setting.
    setFlag(QGraphicsItem::ItemAcceptsInputMethod, on);
}

void LineEditItem::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    updateIfVisible();
}

void LineEditItem::setStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    // The first sheet that is not empty is kept as the base of recolourStyleSheet(), so that
    // colours are not put into an already recoloured sheet.
    if (m_initialStyleSheet.isEmpty() && !sheet.isEmpty())
        m_initialStyleSheet = sheet;
    updateIfVisible();
}

// The argument is the text of the key being typed, so a limit could depend on it; here it does
// not. inputMethodEvent() goes by m_maxLength directly.
int LineEditItem::effectiveMaxLength(const QString &) const
{
    return m_maxLength;
}

void LineEditItem::commitText(const QString &)
{
}

// The text that Escape and a lost focus go back to, and that is drawn while a keypad holds the
// entry.
QString LineEditItem::displayText() const
{
    return QString();
}

// With 0, drawIdle() shows no unit, whatever numUnit() gives.
int LineEditItem::numUnitType() const
{
    return 0;
}

QString LineEditItem::numUnit() const
{
    return QString();
}

// ---- text -----------------------------------------------------------------------------------

QFont LineEditItem::font() const
{
    QFont itemFont = AbstractItem::font();
    // Added here so that the layout, the width measurement and the input method's font query all
    // use the same spacing.
    itemFont.setLetterSpacing(QFont::AbsoluteSpacing, letterSpace());
    return itemFont;
}

void LineEditItem::setText(const QString &text)
{
    AbstractItem::setText(text);
    rebuildLayout();
}

// Brings the layout in line with the text, echo mode and font. The line is given no width, so a
// long text stays on one line and drawEditing() scrolls it.
void LineEditItem::rebuildLayout()
{
    QString shown = text();
    if (m_echoMode == Password && (flags() & QGraphicsItem::ItemIsFocusable)) {
        QSSLineEdit *source = styledSource();
        QStyleOptionFrame option = frameOption(source, boundingRect(), QStyle::State_ReadOnly, source->palette());
        const int mask = source->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, source);
        // One masking character for each character of the text, so caret and selection positions
        // still count in text(). The mask goes into the layout itself, so whatever draws from the
        // layout shows the mask.
        shown = QString(shown.length(), QChar(mask));
    }
    // Focus and selection changes come through here too: shaping the same
    // text again in the same font would only cost time.
    if (m_layout.lineCount() == 1 && m_layout.text() == shown && m_layout.font() == font()) {
        updateIfVisible();
        return;
    }
    m_layout.clearLayout();
    m_layout.setText(shown);
    m_layout.setFont(font());
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    m_layout.endLayout();
    updateIfVisible();
}

// For a string tag, length is counted in what the converter makes of the text, less one, so a
// character may count for more than one. Other tags, or no service, count QChars.
int LineEditItem::textLength(const QString &text) const
{
    HMIService *service = HMIService::getHMIService();
    if (service && tagId() >= 0 && service->tagDataType(tagId()) == TagType_String)
        return PLCStringConverter::fromString(text, -1).size() - 1;
    return text.length();
}

// Keeps the order of the keys and leaves out those the validator could not use: under "[0-9]+",
// "1A2" gives "12".
QString LineEditItem::takenKeys(const QString &keys) const
{
    QString taken;
    for (const QChar key : keys) {
        if (takesCharacter(key))
            taken += key;
    }
    return taken;
}

// Asks the validator itself instead of keeping a list of keys. Under "[+-]?[0-9]+" the '-' passes,
// because "-" alone is an unfinished entry; under "[0-9]+" the '.' fails, because "0.0" is
// invalid.
bool LineEditItem::takesCharacter(QChar key) const
{
    if (!m_validator)
        return true;
    // Any place in an entry of numbers that would hold the key.
    const QStringList probes = key == QLatin1Char('.')
        ? QStringList{ QStringLiteral("0.0") }
        : QStringList{ QString(key), QString(key) + QLatin1Char('0'), QString(key) + QLatin1Char('1') };
    // A copy, because validate() takes its text by reference and may change it.
    for (QString probe : probes) {
        int at = probe.length();
        if (m_validator->validate(probe, at) != QValidator::Invalid)
            return true;
    }
    return false;
}

// Judges the text only up to and including `position`, so the middle of an entry can be edited
// without the rest being tested. A 3 typed at position 1 of "12.5" is tested as "13", and then the
// whole "132.5" is kept. Unfinished entries pass, or no number could be typed digit by digit.
bool LineEditItem::acceptsText(QString &text, int position) const
{
    if (!m_validator)
        return true;
    const QString whole = text;
    QString tested = text;
    if (tested.length() > position + 1)
        tested.truncate(position + 1);
    int at = position;
    const QValidator::State state = m_validator->validate(tested, at);
    if (state == QValidator::Acceptable || state == QValidator::Intermediate) {
        text = whole;
        return true;
    }
    // QValidator's own fixup() changes nothing, so this second try matters only for a validator
    // with its own. A corrected text has to be complete; unfinished is not enough here.
    m_validator->fixup(tested);
    at = position;
    if (m_validator->validate(tested, at) != QValidator::Acceptable)
        return false;
    text = tested;
    return true;
}

// A start of -1 or a length of 0 means no selection: the format list stays empty and the text is
// drawn plain. The caret is not moved; that is up to the caller.
void LineEditItem::setSelection(int start, int length)
{
    m_selectionStart = start;
    m_selectionLength = length;
    m_selectionFormats.clear();
    if (start >= 0 && length > 0) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setForeground(Qt::white);
        range.format.setBackground(kSelectionBackground);
        m_selectionFormats.append(range);
    }
    updateIfVisible();
}

void LineEditItem::slot_selectAll()
{
    setSelection(0, text().length());
    // The caret sits at the end, so Shift+Left takes characters off the right end of the
    // selection.
    m_caret = text().length();
}

void LineEditItem::slot_selectNotAll()
{
    setSelection(0, 0);
}

void LineEditItem::clear()
{
    setSelection(-1, 0);
    m_caret = 0;
    // Clearing begins an entry, so leaving the field without Return brings displayText() back.
    m_editing = true;
    setText(QString());
}

void LineEditItem::blinkCursor()
{
    m_caretVisible = !m_caretVisible;
    updateIfVisible();
}

void LineEditItem::slot_returnPressed()
{
    // With no entry under way, Return only starts one: the selection goes and nothing is
    // committed. The next Return commits.
    if (!m_editing) {
        dropSelection();
        m_editing = true;
        return;
    }
    // Ended before the commit: should a question put by the commit take the focus, focusOutEvent()
    // would otherwise replace the entry with displayText().
    m_editing = false;
    slot_selectAll();
    // A commit may ask the operator first: a screen switch meanwhile deletes the field.
    QPointer<LineEditItem> alive(this);
    commitText(text());
    if (alive)
        emit tagEdited();
}

// An authorization id of -1 needs no right, and the user model is then not asked.
bool LineEditItem::checkRight()
{
    return authorizationId() == -1 || userModel()->checkAuthority(authorizationId(), true);
}

// During an entry the arrows move the caret; outside one they are reported as not handled. The
// argument makes no difference here.
bool LineEditItem::handlesArrowKey(bool) const
{
    return m_editing;
}

// ---- geometry of the text -------------------------------------------------------------------

int LineEditItem::horizontalTextOffset() const
{
    // Leaves 2 pixels on each side. In a field 100 wide 96 are available: a text of 40 starts at 1
    // when left-aligned, at 55 when right-aligned and at 28 when centred. A text of 96 or more
    // starts at 1 in any alignment.
    const qreal available = boundingRect().width() - 4;
    const QFont current = font();
    // Hit tests, caret queries and each paint of an entry come here, so the text is measured again
    // only when it or its font has changed.
    if (!m_widthMeasured || m_measuredText != m_layout.text() || m_measuredFont != current) {
        m_measuredText = m_layout.text();
        m_measuredFont = current;
        m_textWidth = QFontMetricsF(current).size(Qt::TextSingleLine, m_measuredText).width();
        m_widthMeasured = true;
    }
    const qreal textWidth = m_textWidth;
    if (textWidth >= available)
        return 1;
    qreal offset = 1;
    if (m_alignment & Qt::AlignRight)
        offset = available - textWidth - 1;
    else if (m_alignment & Qt::AlignHCenter)
        offset = (available - textWidth) / 2;
    return int(offset);
}

int LineEditItem::cursorAt(qreal x) const
{
    if (m_layout.lineCount() == 0)
        return 0;
    // The reverse of the origin in drawEditing(): margin and alignment offset come off, the scroll
    // is added. With the field's left edge at 0, an offset of 1 and a scroll of 25, x = 50 becomes
    // 50 - 1 - 2 + 25 = 72 within the line. The two places must change together, or a tap would
    // put the caret beside the finger.
    const qreal local = x - (boundingRect().left() + horizontalTextOffset()) - 2 + m_horizontalScroll;
    return m_layout.lineAt(0).xToCursor(local);
}

// ---- painting -------------------------------------------------------------------------------

QSSLineEdit *LineEditItem::styledSource() const
{
    // Fields share the source: its frame width, style and masking character
    // are those of the last field's sheet until this one's is set.
    QSSLineEdit *source = styleSource();
    // Setting a sheet makes Qt polish the widget again, so an equal one is not set twice.
    if (source->styleSheet() != m_styleSheet)
        source->setStyleSheet(m_styleSheet);
    return source;
}

void LineEditItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    QSSLineEdit *source = styledSource();
    painter->save();
    if (fillStyle() != 0)
        drawFrame(painter, option, source);
    // The frame is already drawn and is not limited by this clip; the text is.
    painter->setClipRect(option->exposedRect);
    painter->setPen(pen());
    painter->setFont(font());
    // Tested before the focus, so a focused field shows its value without caret or selection while
    // the keypad holds the entry. The idle case draws the layout's text instead of text(), which
    // keeps a masked entry masked.
    if (showsValueUnderKeypad())
        drawIdle(painter, displayText());
    else if (hasFocus())
        drawEditing(painter);
    else
        drawIdle(painter, m_layout.text());
    painter->restore();
}

void LineEditItem::setKeypadEntry(bool on)
{
    if (m_keypadEntry == on)
        return;
    m_keypadEntry = on;
    // Outside an entry the flag changes nothing that is drawn, so no repaint is needed.
    if (m_editing)
        updateIfVisible();
}

bool LineEditItem::showsValueUnderKeypad() const
{
    // A masked entry keeps its own look: the value must not show in clear.
    return m_keypadEntry && m_editing && m_echoMode == Normal && entryTag() >= 0;
}

void LineEditItem::drawFieldFrame(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    drawFrame(painter, option, styledSource());
}

void LineEditItem::drawFrame(QPainter *painter, const QStyleOptionGraphicsItem *option, QSSLineEdit *source)
{
    // A disabled field gives up its own colours: its face is grey, and its text is the same grey
    // at half the brightness.
    const QColor textColour = isEnabled() ? pen().color() : kDisabledFace.darker(200);
    const QBrush base = isEnabled() ? brush() : QBrush(kDisabledFace);
    QStyle::State state = option->state;
    if (m_hover)
        state |= QStyle::State_MouseOver;
    const QRect rect = boundingRect().toRect();
    const QTransform &transform = painter->transform();
    // The style strokes the frame's rounded rectangle antialiased, the
    // costliest part of a field's paint, and a polled or running field
    // repaints on every change (a focused one for every caret blink too):
    // fields that look alike share one picture of their frame. Kept only
    // where a blit lands exactly as the drawing would.
    const bool keep = base.style() == Qt::SolidPattern && painter->opacity() == 1.0
        && transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
        && transform.dy() == std::floor(transform.dy());
    FrameKey key;
    if (keep) {
        // Filled by position, so the values must follow the order of FrameKey's members. The
        // compiler would not notice text and base colour swapped, as both are plain numbers of one
        // type.
        key = FrameKey{ rect.size(), painter->device()->devicePixelRatioF(), int(state), textColour.rgba(),
                        base.color().rgba(), option->palette.cacheKey(), source->style(), m_styleSheet };
        if (const QPixmap *kept = keptFrame(key)) {
            painter->drawPixmap(rect.topLeft(), *kept);
            return;
        }
    }
    QPalette palette = option->palette;
    palette.setColor(QPalette::All, QPalette::WindowText, textColour);
    palette.setBrush(QPalette::All, QPalette::Base, base);
    const QStyleOptionFrame frame = frameOption(source, boundingRect(), state, palette);
    if (!keep) {
        source->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, source);
        return;
    }
    // Sized in device pixels: 100 by 30 at a ratio of 1.5 makes 150 by 45. With the ratio set on
    // the pixmap, the drawing below goes on in the item's units.
    QPixmap pixmap(rect.size() * key.pixelRatio);
    pixmap.setDevicePixelRatio(key.pixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixmap is copied into the store and drawn.
        QPainter onPixmap(&pixmap);
        onPixmap.setRenderHints(painter->renderHints());
        // The frame's rectangle is in item coordinates; its corner has to fall on the pixmap's
        // origin.
        onPixmap.translate(-rect.topLeft());
        source->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &onPixmap, source);
    }
    keepFrame(key, pixmap);
    painter->drawPixmap(rect.topLeft(), pixmap);
}

void LineEditItem::drawIdle(QPainter *painter, const QString &text)
{
    // A field showing a polled value repaints with every change: its sheet's
    // colours are resolved once per sheet.
    const qint64 applicationPalette = QApplication::palette().cacheKey();
    if (!m_sheetColours.resolved || m_sheetColours.sheet != m_styleSheet
        || m_sheetColours.applicationPalette != applicationPalette) {
        QPalette sheetPalette;
        m_sheetColours.found = styleSheetPalette(styledSource(), m_styleSheet, &sheetPalette);
        m_sheetColours.text = sheetPalette.color(QPalette::WindowText);
        m_sheetColours.base = sheetPalette.base().color();
        m_sheetColours.sheet = m_styleSheet;
        m_sheetColours.applicationPalette = applicationPalette;
        m_sheetColours.resolved = true;
    }
    // Colours found for the sheet take the place of the pen that paint() set.
    if (m_sheetColours.found) {
        painter->setPen(m_sheetColours.text);
        painter->setBrush(m_sheetColours.base);
    }
    QString shown = text;
    const QString unit = numUnit();
    if (numUnitType() != 0 && !unit.isEmpty()) {
        // An underscore marks the unit as a key to translate in the "ScreenScene" context, and a
        // key without a translation is shown as it stands. Other units are shown unchanged.
        const QString unitText = unit.contains(QLatin1Char('_'))
            ? QCoreApplication::translate("ScreenScene", unit.toUtf8().constData())
            : unit;
        shown += QLatin1Char(' ') + unitText;
    }
    painter->drawText(geometry().adjusted(3, 3, -3, -3), int(m_alignment), shown);
}

void LineEditItem::drawEditing(QPainter *painter)
{
    if (m_layout.lineCount() == 0)
        return;
    const QRectF area = boundingRect().adjusted(2, 0, -2, 0);
    painter->setClipRect(area.adjusted(0, 0, 1, 1), Qt::IntersectClip);
    const QTextLine line = m_layout.lineAt(0);
    const qreal textWidth = qRound(line.naturalTextWidth());
    const qreal caretX = line.cursorToX(m_caret);
    // Scrolls just far enough to show the caret. In an area 96 wide, a caret at 120 moves the
    // scroll from 0 to 120 - 96 + 1 = 25 and so stands at 95; a caret left of the view becomes its
    // left edge. The last case takes back empty room once the text has become shorter: a width of
    // 100 at scroll 40 goes to 105 - 96 - 4 = 5.
    if (textWidth + 9 > area.width()) {
        if (caretX - m_horizontalScroll >= area.width())
            m_horizontalScroll = caretX - area.width() + 1;
        else if (caretX - m_horizontalScroll < 0)
            m_horizontalScroll = caretX;
        else if ((textWidth + 5) - m_horizontalScroll < area.width())
            m_horizontalScroll = std::max<qreal>(0, (textWidth + 5) - area.width() - 4);
    } else {
        m_horizontalScroll = 0;
    }
    qreal top = 0;
    if (m_alignment & Qt::AlignTop)
        top = 3;
    else if (m_alignment & Qt::AlignBottom)
        top = area.height() - line.height();
    else
        top = int((boundingRect().height() - line.height()) / 2);
    const QPointF origin(area.left() - m_horizontalScroll + horizontalTextOffset(), area.top() + top);
    // The short way paints nothing when it returns false, so the general drawing can take over.
    if (!drawWhollySelected(painter, line, origin))
        m_layout.draw(painter, origin, m_selectionFormats);
    if (m_caretVisible)
        m_layout.drawCursor(painter, origin, m_caret);
}

bool LineEditItem::drawWhollySelected(QPainter *painter, const QTextLine &line, const QPointF &origin) const
{
    // Every opening of the keyboard selects the whole text. Qt's general
    // selection drawing builds paths and their difference to clip by; for a
    // whole left-to-right line that is one fill and one run in the
    // selection's colour clipped to it.
    const QString &shown = m_layout.text();
    // A selection reaching past the end of the text counts as whole too.
    if (m_selectionStart != 0 || m_selectionLength < shown.length() || shown.isEmpty() || shown.isRightToLeft())
        return false;
    // Text positions are fixed point, in 64ths of a pixel; the selection
    // spans the advances (the natural width also holds a last overhang).
    const qreal left = std::round(origin.x() * 64) / 64 + line.x();
    const qreal advances = line.cursorToX(shown.length()) - line.cursorToX(0);
    const QRectF lineRect = line.naturalTextRect().translated(origin);
    const QRect selected =
        (lineRect & QRectF(left, origin.y() + line.y(), advances, line.height())).toAlignedRect();
    painter->fillRect(selected, kSelectionBackground);
    painter->save();
    painter->setClipRect(selected, Qt::IntersectClip);
    // The text's own pen, kept before white replaces it, for the ink beside the selection.
    const QPen textPen = painter->pen();
    painter->setPen(Qt::white);
    line.draw(painter, origin);
    painter->restore();
    // Ink past the last advance (a negative bearing, letters drawn closer)
    // shows beside the selection in the text's colour.
    const QFont &font = m_layout.font();
    const qreal spacing = font.letterSpacing();
    // Absolute spacing is in pixels, so below 0 draws letters closer. Otherwise it is a percentage
    // with 100 as normal: 90 draws closer, and 0 is a font whose spacing was not set.
    const bool closer = font.letterSpacingType() == QFont::AbsoluteSpacing ? spacing < 0 : spacing > 0 && spacing < 100;
    if (closer || QFontMetricsF(font).rightBearing(shown.back()) < 0) {
        painter->save();
        painter->setPen(textPen);
        // Begins exactly where the fill ends. QRect::right() would lie one pixel further left,
        // inside the selection.
        painter->setClipRect(QRectF(selected.x() + selected.width(), lineRect.top(), kFarRight, lineRect.height()),
                             Qt::IntersectClip);
        line.draw(painter, origin);
        painter->restore();
    }
    return true;
}

// ---- style-sheet colours --------------------------------------------------------------------

void LineEditItem::setBrush(const QBrush &brush)
{
    // The base class takes the brush first, because recolourStyleSheet() reads the stored colours
    // back.
    AbstractItem::setBrush(brush);
    recolourStyleSheet();
}

void LineEditItem::setBackgroundColor(const QColor &color)
{
    AbstractItem::setBackgroundColor(color);
    recolourStyleSheet();
}

void LineEditItem::recolourStyleSheet()
{
    // Without a first sheet there is nothing to recolour, and nothing is done before the field is
    // in a scene whose "isVisible" property is true.
    if (m_initialStyleSheet.isEmpty() || !scene() || !scene()->property("isVisible").toBool())
        return;
    // Black text and the default background count as not chosen and go on as invalid colours.
    const QColor textColor = pen().color() == QColor(Qt::black) ? QColor() : pen().color();
    const QColor background = backgroundColor() == kDefaultBackground ? QColor() : storedBrush().color();
    // Starts from the first sheet each time, so repeated changes do not pile up.
    m_styleSheet = StyleSheetColors::recolour(m_initialStyleSheet, QStringLiteral("QSSLineEdit"), textColor, background);
    updateIfVisible();
}

// ---- focus, mouse, keys ---------------------------------------------------------------------

void LineEditItem::focusInEvent(QFocusEvent *event)
{
    AbstractItem::focusInEvent(event);
    // The first press after gaining the focus selects the whole text again.
    m_firstPressDone = false;
    m_blinkTimer.start();
    if (!text().isEmpty())
        slot_selectAll();
    // Repaints an empty field too, for which slot_selectAll() was not called.
    rebuildLayout();
}

void LineEditItem::focusOutEvent(QFocusEvent *event)
{
    AbstractItem::focusOutEvent(event);
    m_blinkTimer.stop();
    m_caret = 0;
    m_selectionStart = 0;
    m_selectionLength = 0;
    m_selectionFormats.clear();
    // An entry left without Return is given up. m_editing has to stay set until after this test,
    // and slot_returnPressed() clears it before a commit, so committed text is not taken back
    // here.
    if (m_editing && text() != displayText())
        setText(displayText());
    m_editing = false;
    m_hover = false;
    updateIfVisible();
}

void LineEditItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // An ignored press is offered to the items beneath.
        event->ignore();
        return;
    }
    event->accept();
    // An entry that cannot reach the controller is refused at the tap, before
    // anything is typed; its release opens no keyboard.
    m_pressRefused = PressGate::refusesOffline(this, entryTag(), metaObject()->className());
    if (m_pressRefused) {
        // If the field had the focus, this runs focusOutEvent(), which also gives up an entry
        // under way.
        clearFocus();
        return;
    }
    if (!checkRight())
        return;
    // The first press selects everything, so that typing replaces it. A later one sets the caret,
    // and the empty selection started there is the one mouseMoveEvent() extends.
    if (!m_firstPressDone) {
        slot_selectAll();
        m_firstPressDone = true;
    } else if (!text().isEmpty()) {
        m_caret = cursorAt(event->pos().x());
        m_caretVisible = true;
        m_selectionFormats.clear();
        m_selectionStart = m_caret;
        m_selectionLength = 0;
    }
    m_pressPosition = event->pos();
    updateIfVisible();
    emit textEdited();
}

void LineEditItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || text().isEmpty())
        return;
    m_caret = cursorAt(event->pos().x());
    // The selection starts at the pressed position. Pressed at 5 and dragged to 3, the distance is
    // -2 and the selection becomes 3 with length 0 + 2; on to 2, the distance from 3 is -1 and the
    // length 2 + 1 = 3.
    const int distance = m_caret - m_selectionStart;
    if (distance > 0)
        setSelection(m_selectionStart, distance);
    else if (distance < 0)
        setSelection(m_caret, m_selectionLength - distance);
}

void LineEditItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (m_pressRefused || !checkRight())
        return;
    // The event names the viewport, whose parent is the view. An event that did not come through a
    // view asks for no keyboard.
    QWidget *viewWidget = event->widget() ? event->widget()->parentWidget() : nullptr;
    const bool fromView = qobject_cast<QGraphicsView *>(viewWidget) != nullptr;
    if (fromView && (flags() & QGraphicsItem::ItemIsFocusable) && boundingRect().contains(m_pressPosition)) {
        // As Qt's line edit asks for the input panel, the click never counted
        // as the one that gave the focus: the style's hint cannot hold it back.
        if (event->button() == Qt::LeftButton && qApp->autoSipEnabled()) {
            QEvent request(QEvent::RequestSoftwareInputPanel);
            QCoreApplication::sendEvent(viewWidget, &request);
        }
        emit textEdited();
    }
}

void LineEditItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    setSelection(0, text().length());
}

void LineEditItem::slot_setCursorPosition()
{
    const QGraphicsScene *itemScene = scene();
    if (!itemScene || itemScene->views().isEmpty())
        return;
    QGraphicsView *view = itemScene->views().first();
    const QPointF scenePos = view->mapToScene(view->viewport()->mapFromGlobal(PressPosition::lastGlobal()));
    // Replays the last press as an event for this field alone, so that the offline check, the
    // right and the rule of the first press apply as to a real one. The position goes from screen
    // to viewport, scene and item, through the scene's first view.
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    press.setScenePos(scenePos);
    press.setPos(mapFromScene(scenePos));
    mousePressEvent(&press);
}

void LineEditItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hover = true;
    updateIfVisible();
}

void LineEditItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hover = false;
    updateIfVisible();
}

// Each editing case works on a copy of the text and only notes whether the selection is to be
// dropped or redrawn. The common end then sets the selection, brings the caret into range and
// hands the copy to setText(). A case that leaves early, as Escape does, has to do its own share.
void LineEditItem::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const QString keyText = event->text();
    // Arrows, Home, End and Escape pass without the right, as they change no value.
    if (authorizationId() != -1 && needsRight(key, keyText) && !checkRight()) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        m_editing = false;
        setText(displayText());
        slot_selectAll();
        AbstractItem::keyPressEvent(event);
        return;
    }
    QString edited = text();
    const int oldCaret = m_caret;
    // Home and End select only with Shift and no other modifier; Left and Right select with any
    // combination that includes Shift.
    const bool shiftOnly = event->modifiers() == Qt::ShiftModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    bool drop = false;
    bool highlight = false;
    bool deleting = false;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleting = true;
        if (hasSelection()) {
            edited.remove(m_selectionStart, m_selectionLength);
            m_caret = m_selectionStart;
            drop = true;
        } else if (key == Qt::Key_Backspace && m_caret > 0) {
            edited.remove(m_caret - 1, 1);
            --m_caret;
        } else if (key == Qt::Key_Delete) {
            // With the caret at the end there is nothing behind it, and remove() leaves the text
            // as it is.
            edited.remove(m_caret, 1);
        }
        m_editing = true;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        drop = true;
        break;
    case Qt::Key_Home:
        m_caret = 0;
        if (shiftOnly) {
            m_selectionStart = 0;
            m_selectionLength = oldCaret;
            highlight = true;
        }
        break;
    case Qt::Key_End:
        m_caret = edited.length();
        if (shiftOnly) {
            m_selectionStart = oldCaret;
            m_selectionLength = edited.length() - oldCaret;
            highlight = true;
        }
        break;
    case Qt::Key_Left:
        m_caret = oldCaret - 1;
        if (!shift) {
            drop = true;
        } else if (m_caret >= 0) {
            // With 2 to 5 selected and the caret at 5, Shift+Left shortens the selection to 2 to
            // 4. With the caret at 2 it moves the start to 1, and the length grows from 3 to 4.
            if (hasSelection() && m_caret + 1 != m_selectionStart) {
                --m_selectionLength;
            } else {
                m_selectionStart = m_caret;
                ++m_selectionLength;
            }
            highlight = true;
        }
        m_editing = true;
        break;
    case Qt::Key_Right:
        m_caret = oldCaret + 1;
        if (!shift) {
            drop = true;
        } else if (m_caret <= edited.length()) {
            // The mirror of Shift+Left: with 2 to 5 selected and the caret at 2, the start moves
            // to 3 and the length falls to 2. With the caret at 5, the length grows to 4.
            if (hasSelection() && oldCaret == m_selectionStart) {
                ++m_selectionStart;
                --m_selectionLength;
            } else {
                if (!hasSelection())
                    m_selectionStart = oldCaret;
                ++m_selectionLength;
            }
            highlight = true;
        }
        m_editing = true;
        break;
    default: {
        const int length = textLength(edited);
        // The limit is asked for only when a key is inserted; a key that replaces a selection is
        // not held against it.
        const int limit = effectiveMaxLength(keyText);
        QString candidate = edited;
        // Stays -1 when the key has no place to go: a control key, or a text already at its limit.
        int at = -1;
        if (!isInsertable(keyText)) {
            // A control key (Ctrl+A and the like) edits nothing.
        } else if (hasSelection() && m_selectionLength <= length) {
            at = m_selectionStart;
            candidate.replace(m_selectionStart, m_selectionLength, keyText);
        } else if (!hasSelection() && length < limit) {
            at = m_caret;
            candidate.insert(m_caret, keyText);
        }
        if (at >= 0 && !keyText.isEmpty() && acceptsText(candidate, at)) {
            // The selection goes only once the validator has taken the text, so a refused key
            // leaves both text and selection as they were.
            if (hasSelection())
                drop = true;
            edited = candidate;
            m_caret = at + keyText.length();
            if (isPrintable(keyText)) {
                m_editing = true;
                emit textEdited();
            }
        }
        break;
    }
    }
    if (drop)
        setSelection(-1, 0);
    else if (highlight)
        setSelection(m_selectionStart, m_selectionLength);
    // Left at the start gives -1 and Right at the end one more than the length; both are brought
    // back before the layout is asked where the caret stands.
    m_caret = qBound(0, m_caret, edited.length());
    m_caretVisible = true;
    setText(edited);
    emit textEdited();
    if (deleting)
        emit textEdited();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The commit behind returnPressed() may delete this field. The event is accepted first,
        // and nothing of the field may be touched after the signal, so the base class is not
        // called either.
        event->accept();
        emit returnPressed();
        return;
    }
    AbstractItem::keyPressEvent(event);
}

void LineEditItem::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is used; text still being composed is not shown.
    const QString commit = event->commitString();
    QString edited = text();
    // Counts the old text in full, so the selection about to be replaced is added to the limit
    // instead. At a limit of 8, a text of 8 with 3 selected takes a commit of 2, since 10 is not
    // above 3 + 8, and ends up with 7.
    const int newLength = textLength(edited) + textLength(commit);
    int at = -1;
    QString candidate = edited;
    if (!isInsertable(commit)) {
        // Nothing of a commit with control characters is taken.
    } else if (hasSelection() && newLength <= m_selectionLength + m_maxLength) {
        at = m_selectionStart;
        candidate.replace(m_selectionStart, m_selectionLength, commit);
    } else if (!hasSelection() && newLength <= m_maxLength) {
        at = m_caret;
        candidate.insert(m_caret, commit);
    }
    if (at >= 0 && !commit.isEmpty() && acceptsText(candidate, at)) {
        if (hasSelection())
            setSelection(-1, 0);
        edited = candidate;
        m_caret = at + commit.length();
        if (isPrintable(commit)) {
            m_editing = true;
            emit textEdited();
        }
    }
    m_caret = qBound(0, m_caret, edited.length());
    m_caretVisible = true;
    setText(edited);
    emit textEdited();
    event->accept();
}

QVariant LineEditItem::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return bool(flags() & QGraphicsItem::ItemAcceptsInputMethod);
    case Qt::ImHints:
        return int(inputMethodHints());
    case Qt::ImCursorRectangle: {
        const QTextLine line = m_layout.lineCount() > 0 ? m_layout.lineAt(0) : QTextLine();
        const qreal x = line.isValid() ? line.cursorToX(m_caret) : 0;
        // The same sum as the origin in drawEditing(), plus the caret's place in the line, so the
        // input method is told where the caret is really drawn.
        const qreal left = boundingRect().left() + 2 + horizontalTextOffset() - m_horizontalScroll + x;
        return QRectF(left, boundingRect().top(), 1, boundingRect().height());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return m_caret;
    case Qt::ImSurroundingText:
        return text();
    case Qt::ImCurrentSelection:
        return hasSelection() ? text().mid(m_selectionStart, m_selectionLength) : QString();
    case Qt::ImMaximumTextLength:
        return m_maxLength;
    case Qt::ImAnchorPosition:
        return hasSelection() ? m_selectionStart : m_caret;
    default:
        return AbstractItem::inputMethodQuery(query);
    }
}

// ---- refresh gate and records ---------------------------------------------------------------

int LineEditItem::updateInterval(const QString &settingsPath)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    const int interval = settings.value(QStringLiteral("LineEditItem/IOUpdateTime"), 0).toInt();
    // A missing or unreadable setting counts as 0 and ends up at the floor, as does any value
    // below it: 200 gives 500, while 1200 stays 1200.
    return std::max(interval, kSmallestUpdateMs);
}

bool LineEditItem::updateDue(const QDateTime &now)
{
    // The first call only starts the count and lets nothing through.
    if (!m_lastUpdate.isValid()) {
        m_lastUpdate = now;
        return false;
    }
    const qint64 interval = updateInterval(QCoreApplication::applicationDirPath() + QStringLiteral("/setting.ini"));
    // The clock was set back. Without a new start the field would wait until the old time came
    // round again.
    if (now < m_lastUpdate) {
        m_lastUpdate = now;
        return false;
    }
    const qint64 passed = m_lastUpdate.msecsTo(now);
    if (passed < interval)
        return false;
    // Moves on by one interval instead of to `now`, so a late call does not slow the pace: at 500
    // ms, a call after 620 lets the next through 380 later. After a gap of more than five
    // intervals the count starts from `now`, or the missed intervals would all be let through in a
    // row.
    m_lastUpdate = passed > 5 * interval ? now : m_lastUpdate.addMSecs(interval);
    return true;
}

void LineEditItem::recordOperation(const QVariant &oldValue, const QVariant &newValue, const QString &tagName)
{
    // Both the panel's setting and the field's own must be on.
    if (!HMIMetaInfo::operationRecordEnabled() || !operationRecordEnabled())
        return;
    const QString oldText = oldValue.toString();
    const QString newText = newValue.toString();
    HMIService *service = HMIService::getHMIService();
    // A tag id above 0 names a tag that can switch the record off: while its value is 0, nothing
    // is written.
    if (operationRecordTagId() > 0 && service && service->tagValue(operationRecordTagId()).toDouble() == 0)
        return;
    if (oldText == newText)
        return;
    const QString component = OperationRecordText::component(this, "LineEditItem");
    QString action = OperationRecordText::translatedWriteAction(this);
    // The field's own wording, where it has one, takes the old value at %1 and the new one at %2.
    if (!action.isEmpty())
        action.replace(QLatin1String("%1"), oldText).replace(QLatin1String("%2"), newText);
    else
        action = OperationRecordText::tagChange(tagName, oldText, newText);
    // Comes last and replaces either wording, so the values of a masked entry do not reach the
    // record.
    if (m_echoMode == Password)
        action = OperationRecordText::tagChange(tagName, QStringLiteral("***"), QStringLiteral("***"));
    OperationRecordText::send(component, action);
}

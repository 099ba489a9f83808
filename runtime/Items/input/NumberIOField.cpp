/*
 * Shows a numeric tag as text and turns the operator's entry back into a tag value. A tag value
 * passes through slot_tagIdChanged, which merges the limits, sets the colour and stores m_raw,
 * then through showScaledValue and display to setShownText. An entry goes the other way:
 * slot_textEdited switches tagId() to the write target and loads m_dataType and the limits, then
 * commitText picks a converter, writes the result and records it. The converters rely on that
 * preparation, so an edit start has to come before a commit. Both paths share m_shownText,
 * m_value, m_upper and m_lower.
 */
#include "NumberIOField.h"

#include "EntryValidators.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "NumberFormat.h"
#include "QSSMessageBox.h"
#include "TagDataType.h"
#include "TagValueConverter.h"
#include "WriteInfo.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace {

// Compared literally in limitOf, so it has to stay equal to the default of m_upperLimit and
// m_lowerLimit in the header.
const QString kNoLimit = QStringLiteral("<No limit>");
const QString kUnavailable = QStringLiteral("########");
// Serves both as an absolute bound in nearZero and as the relative tolerance for double
// comparisons.
constexpr double kNearZero = 1e-12;

bool nearZero(double v)
{
    return std::fabs(v) <= kNearZero;
}

// The tolerance grows with the larger operand: with 1e-5, values around 100 may differ by about
// 0.001. Against exactly 0 only another 0 is equal, which is why callers test for zero with
// nearZero.
bool fuzzyEqual(double a, double b, double relative)
{
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

// Hint texts are looked up in the context "QObject", the message boxes in "NumberIOField";
// changing a context loses the existing translations.
QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// Six significant digits, with an exponent for large numbers: 1234567 becomes 1.23457e+06. This
// keeps a huge bound short where fixed() would print all its digits.
QString general(double v)
{
    return QString::number(v);
}

// May give null; callers in this code test the result before they use it.
HMIService *service()
{
    return HMIService::getHMIService();
}

// The write of an ordinary operator entry: setTagValue(tag, value, false,
// false, true, true, false) as one request.
WriteInfo operatorWrite()
{
    WriteInfo info;
    info.op = 101;
    info.priority = 0;
    info.wait = true;
    info.mustWrite = false;
    info.forceOnline = false;
    info.deviceOnly = false;
    info.checkLimit = true;
    info.storeWritten = true;
    return info;
}

} // namespace

NumberIOField::NumberIOField(QGraphicsItem *parent)
    : LineEditItem(parent)
{
    // Matches the default mode Dec; setShowMode adjusts it for the other modes.
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(this, &LineEditItem::textEdited, this, &NumberIOField::slot_textEdited);
    connect(this, &LineEditItem::tagEdited, this, &NumberIOField::slot_tagEdited);
}

// ---- properties -----------------------------------------------------------------------------

void NumberIOField::setEditMode(EditMode mode)
{
    m_editMode = mode;
    // An output field takes neither focus nor mouse buttons, so Qt passes clicks on it to the
    // items beneath.
    if (mode == Output) {
        setFlag(QGraphicsItem::ItemIsFocusable, false);
        setAcceptedMouseButtons(Qt::NoButton);
        setCursor(Qt::ArrowCursor);
    } else {
        setFlag(QGraphicsItem::ItemIsFocusable, true);
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::IBeamCursor);
    }
}

void NumberIOField::setShowMode(ShowMode mode)
{
    m_showMode = mode;
    // Hexadecimal entry needs the letters A to F, which a numbers-only input method would not
    // offer.
    setInputMethodHints(mode == Hex ? Qt::ImhNone : Qt::ImhFormattedNumbersOnly);
}

void NumberIOField::setInitialized(bool on)
{
    m_initialized = on;
    // The present colours become the normal look, to which applyLimitLook and commitText return,
    // so they have to be set before this call.
    m_normalBackground = backgroundColor();
    m_normalTextColor = pen().color();
    // One more character makes room for a minus sign; effectiveMaxLength takes it back for entries
    // without one. Seven-segment output is left out because updateLcdMetrics counts maxLength as
    // digit cells, and an extra cell would shrink the digits.
    if (!(m_editMode == Output && m_lcdDisplay) && m_showMode == Dec)
        setMaxLength(maxLength() + 1);
}

int NumberIOField::effectiveMaxLength(const QString &typed) const
{
    if (m_showMode != Dec)
        return maxLength();
    const QLatin1Char minus('-');
    // Either the typed text or the text already in the field may carry the sign. With a width of
    // 5, raised to 6 by setInitialized, "-12345" fits whole while an unsigned entry ends at 5
    // digits.
    if (typed.startsWith(minus) || text().startsWith(minus))
        return maxLength();
    return maxLength() - 1;
}

// ---- shown value ----------------------------------------------------------------------------

void NumberIOField::display(double v)
{
    // Holds the number in shown units, after scaling; commitText compares a decimal entry with it
    // to detect an unchanged value.
    m_value = v;
    HMIService *tags = service();
    // The type is asked from the service at each call, since m_dataType is not filled before the
    // first edit.
    const int type = tags ? int(tags->tagDataType(tagId())) : -1;
    bool overflow = false;
    QString text = NumberFormat::formatDouble(m_showMode, maxLength(), m_decimals, &overflow, type, m_leadingZero, v);
    setShownText(overflow ? TagValueConverter::offlineText() : text);
}

void NumberIOField::display(int v)
{
    m_value = v;
    bool overflow = false;
    QString text = NumberFormat::formatInteger(v, m_showMode, maxLength(), &overflow, m_dataType);
    setShownText(overflow ? TagValueConverter::offlineText() : text);
}

void NumberIOField::setShownText(const QString &shown)
{
    // Equal text needs no repaint, but the offline text is set again each time. Callers that must
    // force a redraw clear m_shownText first, as convertDecimalEntry does.
    if (shown == m_shownText && shown != TagValueConverter::offlineText())
        return;
    // Stored before the editing test, so a value that arrives during an entry is kept without
    // overwriting what the operator types; restoreShownText and slot_tagEdited bring it up later.
    m_shownText = shown;
    if (isEditing())
        return;
    const int before = text().length();
    setText(shown);
    if (shown.length() != before)
        slot_selectAll();
}

void NumberIOField::showScaledValue()
{
    // Scaling applies to decimal mode alone; the other modes show the raw number. With offset 10,
    // factor 2 and raw value 5 the field shows 20.
    display(m_showMode == Dec ? m_minValue + m_maxValue * m_raw : m_raw);
}

void NumberIOField::slot_minValueTagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    bool ok = false;
    const double offset = value.toDouble(&ok);
    // "#####" of a broken link keeps the last offset: 0 would show and write wrong values.
    if (!ok)
        return;
    m_minValue = offset;
    // The stored m_raw is scaled anew, so a new offset shows at once without waiting for the next
    // tag value.
    showScaledValue();
}

void NumberIOField::slot_maxValueTagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    bool ok = false;
    const double factor = value.toDouble(&ok);
    // A text that is no number keeps the last factor, for the same reason as with the offset.
    if (!ok)
        return;
    m_maxValue = factor;
    showScaledValue();
}

void NumberIOField::slot_tagEdited()
{
    setText(m_shownText);
    slot_selectAll();
}

bool NumberIOField::slot_minus()
{
    const QString current = text();
    // Refuses when there is no number to change the sign of: the field is empty or its whole text
    // is selected. The false result tells the caller that nothing was changed.
    if (current.isEmpty() || (selectionStart() == 0 && selectionLength() == current.length()))
        return false;
    QString changed = current;
    if (changed.startsWith(QLatin1Char('-'))) {
        changed.remove(0, 1);
        setCursorPosition(std::max(0, cursorPosition() - 1));
    } else {
        changed.prepend(QLatin1Char('-'));
        setCursorPosition(cursorPosition() + 1);
    }
    setText(changed);
    // Marks the field as being edited, so that the next tag value does not replace the changed
    // text through setShownText.
    setEditing(true);
    return true;
}

// ---- tag values -----------------------------------------------------------------------------

void NumberIOField::slot_tagIdChanged(const QVariant &value, int state, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    // The item's size or maxLength may have changed since the last value, so the digit metrics are
    // taken afresh before the text is drawn.
    if (m_editMode == Output && m_lcdDisplay)
        updateLcdMetrics();
    HMIService *tags = service();
    if (!tags)
        return;
    const int type = int(tags->tagDataType(tagId()));
    // An input field does not show the tag's value; it just learns whether the tag is a float
    // type. Its text comes from commitText.
    if (m_editMode == Input) {
        m_floatTag = NumberFormat::isFloatType(type);
        return;
    }
    double upper = 0;
    double lower = 0;
    int unavailable = -1;
    tags->tagLimitEx(tagId(), &upper, &lower, &unavailable);
    // The limits stay in raw tag units here, because applyLimitLook compares them with the
    // unscaled tag value. slot_textEdited later converts them for the entry.
    mergeFieldLimits(&upper, &lower);
    m_upper = upper;
    m_lower = lower;
    // Done once, with the first tag value; later values leave the validator alone. A field whose
    // mode or decimals change after that keeps the validator it has.
    if (!m_validatorChosen) {
        m_floatTag = NumberFormat::isFloatType(type);
        if (m_editMode != Output)
            chooseValidator();
        m_validatorChosen = true;
    }
    applyLimitLook(value, state);
    if (!TagValueConverter::isOfflineText(value)) {
        m_raw = value.toDouble();
        // An integer tag carries its decimals as an implied point: raw 1234 with 2 decimals
        // becomes 12.34. convertDecimalEntry multiplies by the same scale when it writes.
        if (!m_floatTag && m_decimals > 0)
            m_raw /= NumberFormat::scale(m_decimals);
        showScaledValue();
    } else if (HMIMetaInfo::displayZero()) {
        // The zero takes the same form as a real value, for example 0.00 with 2 decimals. m_raw is
        // not touched, so the last good value survives the outage.
        const bool asNumber = m_showMode == Dec && (m_floatTag || m_decimals > 0);
        setShownText(asNumber ? NumberFormat::formatDouble(NumberFormat::Dec, maxLength(), m_decimals, nullptr, type,
                                                           m_leadingZero, 0.0)
                              : QStringLiteral("0"));
    } else {
        setShownText(TagValueConverter::offlineText());
    }
    updateIfVisible();
}

// Decimal entries get a signed validator and BCD entries an unsigned one, and the number of
// decimals matters in these two modes alone. Call it after m_showMode and m_decimals are set.
void NumberIOField::chooseValidator()
{
    switch (m_showMode) {
    case Hex:
        setValidator(EntryValidators::hexadecimal());
        break;
    case Bin:
        setValidator(EntryValidators::binary());
        break;
    case BCD:
        setValidator(m_decimals > 0 ? decimalValidator(false, m_decimals) : EntryValidators::unsignedDecimal());
        break;
    default:
        setValidator(m_decimals > 0 ? decimalValidator(true, m_decimals) : EntryValidators::signedDecimal());
        break;
    }
}

// Picks the background from the reported state first, then lets a comparison with the merged
// limits overrule it. A text that is no number, or limits that are both 0, leave the reported
// state in charge.
void NumberIOField::applyLimitLook(const QVariant &value, int state)
{
    // Without setInitialized there is no saved background yet, so the present one is taken before
    // a limit colour can replace it.
    if (!m_normalBackground.isValid())
        m_normalBackground = backgroundColor();
    QColor color = m_normalBackground;
    bool flashing = false;
    if (state == 1 || state == 4) {
        color = m_upperLimitColor;
        flashing = true;
    } else if (state == 2 || state == 5) {
        color = m_lowerLimitColor;
        flashing = true;
    }
    bool ok = false;
    const double current = value.toDouble(&ok);
    if (ok && (!nearZero(m_upper) || !nearZero(m_lower))) {
        HMIService *tags = service();
        // A float tag is compared in single precision. The float 0.1 widened to double is about
        // 0.1000000015 and would lie above a limit of 0.1, though both are the same float.
        const bool single = tags && tags->tagDataType(tagId()) == TagType_Float;
        const bool below = single ? float(current) < float(m_lower) : current < m_lower;
        const bool above = single ? float(current) > float(m_upper) : current > m_upper;
        if (below) {
            color = m_lowerLimitColor;
            flashing = true;
            state = 5;
        } else if (above) {
            color = m_upperLimitColor;
            flashing = true;
            state = 4;
        } else {
            // The value lies within its limits, so a reported limit state is cancelled, and state
            // 0 lets the brush below change even if 3 was reported.
            color = m_normalBackground;
            flashing = false;
            state = 0;
        }
    }
    // The brush is touched when the colour really changes, which spares a repaint for each tag
    // value. State 3 leaves the present colour as it is.
    if (color != m_appliedColor && state != 3) {
        m_appliedColor = color;
        setBrush(QBrush(color));
    }
    // Listeners get one signal per change, not one per tag value.
    if (flashing != m_flashing) {
        m_flashing = flashing;
        emit limitFlash(flashing);
    }
}

// ---- limits and hint ------------------------------------------------------------------------

bool NumberIOField::limitOf(const QString &text, double *limit) const
{
    if (text == kNoLimit)
        return false;
    // The part after the last '#' is the kind and the part before it the number: "80#1" gives the
    // constant 80, "80#2" the present value of tag 80.
    const int hash = text.lastIndexOf(QLatin1Char('#'));
    const QString number = hash < 0 ? text : text.left(hash);
    const QString kind = hash < 0 ? text : text.mid(hash + 1);
    if (kind == QLatin1String("2")) {
        HMIService *tags = service();
        *limit = tags ? tags->tagValue(number.toInt()).toDouble() : 0.0;
    } else {
        *limit = number.toDouble();
    }
    return true;
}

void NumberIOField::mergeFieldLimits(double *upper, double *lower)
{
    // Reset first and assigned at the end, so hintKind sees the kind that belongs to this merge.
    m_fieldLimitKind = NoLimit;
    int kind = NoLimit;
    const bool upperSet = limitOf(m_upperLimit, &m_fieldUpper);
    // The stricter upper limit wins: with 100 from the tag and 80 from the field the result is 80.
    // If the tag reports 0 for both of its limits, it counts as having none and the field's 80 is
    // taken as it is.
    if (!upperSet) {
        // Provisional: without an upper limit the kind can end as LowerOnly or, if the lower one
        // is missing too, as NoLimit.
        kind = LowerOnly;
    } else {
        *upper = (!nearZero(*upper) || !nearZero(*lower)) ? std::min(m_fieldUpper, *upper) : m_fieldUpper;
        kind = UpperOnly;
    }
    if (!limitOf(m_lowerLimit, &m_fieldLower)) {
        if (!upperSet)
            kind = NoLimit;
    } else {
        *lower = (!nearZero(*upper) || !nearZero(*lower)) ? std::max(m_fieldLower, *lower) : m_fieldLower;
        kind = kind == UpperOnly ? BothLimits : LowerOnly;
    }
    m_fieldLimitKind = kind;
}

// Adds the tag's kind and the field's kind and reads the result from the sum. Limits that touch
// different ends combine: a tag with an upper limit (1) and a field with a lower one (2) give 3,
// so both are shown.
int NumberIOField::hintKind(int tagLimitKind, double upper) const
{
    const int sum = tagLimitKind + m_fieldLimitKind;
    const auto both = [&] {
        const bool ordered = fuzzyEqual(upper, m_lower, kNearZero) || upper > m_lower;
        return ordered && !nearZero(upper) ? BothLimits : NoLimit;
    };
    switch (sum) {
    case 1:
        return UpperOnly;
    case 2:
        // A sum of 2 is ambiguous: 1 + 1 means two upper limits, while 2 + 0 and 0 + 2 mean one
        // lower limit.
        return tagLimitKind == 1 ? UpperOnly : LowerOnly;
    case 4:
        // Again two cases: 2 + 2 is a lower limit on both sides, while 1 + 3 and 3 + 1 cover both
        // ends.
        return tagLimitKind == 2 ? LowerOnly : both();
    case 3:
    case 5:
    case 6:
        return both();
    default:
        return NoLimit;
    }
}

QString NumberIOField::buildHint(int hint, int unavailable) const
{
    const bool showBoth = HMIMetaInfo::showTagToolTips();
    // The code 1 means that the lower limit could not be read, 2 the upper one and 3 both.
    const bool minGone = unavailable == 1 || unavailable == 3;
    const bool maxGone = unavailable == 2 || unavailable == 3;
    const bool anyGone = minGone || maxGone;
    QString minText;
    QString maxText;
    if (m_showMode == Dec) {
        // Limits are kept unscaled, so they pass through the same formula as the value. Offset 10
        // and factor 2 turn the limits 0 and 50 into 10 and 110.
        const double lo = m_minValue + m_maxValue * m_lower;
        const double hi = m_minValue + m_maxValue * m_upper;
        minText = minGone ? kUnavailable : fixed(lo, m_decimals);
        maxText = maxGone ? kUnavailable : fixed(hi, m_decimals);
        if (showBoth) {
            // When both ends are always shown, an end that hintKind does not count as limited is
            // printed in the short general form, since a float bound may be very large. A limited
            // end keeps the field's decimals.
            if (NumberFormat::isFloatType(m_dataType)) {
                if (hint == NoLimit) {
                    minText = general(lo);
                    maxText = general(hi);
                } else if (hint == UpperOnly) {
                    minText = general(lo);
                    maxText = anyGone ? kUnavailable : fixed(hi, m_decimals);
                } else if (hint == LowerOnly) {
                    minText = anyGone ? kUnavailable : fixed(lo, m_decimals);
                    maxText = general(hi);
                }
            }
        } else {
            // Only the end that the hint will show needs care: it is marked unavailable if either
            // limit could not be read.
            if (hint == UpperOnly)
                maxText = anyGone ? kUnavailable : fixed(hi, m_decimals);
            else if (hint == LowerOnly)
                minText = anyGone ? kUnavailable : fixed(lo, m_decimals);
        }
    } else if (NumberFormat::isFloatType(m_dataType)) {
        // Hexadecimal, binary and BCD forms of a float are not offered as limits.
        minText = kUnavailable;
        maxText = kUnavailable;
    } else {
        const auto limitText = [this](double limit) {
            if (m_showMode == BCD) {
                // BCD entries carry no sign, so a negative limit is shown as 0.
                limit = std::max(limit, 0.0);
                QString text = m_decimals > 0 ? NumberFormat::formatDouble(NumberFormat::BCD, 0, m_decimals, nullptr,
                                                                           m_dataType, false, limit)
                                              : NumberFormat::formatInteger(qint64(std::trunc(limit)),
                                                                            NumberFormat::BCD, 0, nullptr, m_dataType);
                return text;
            }
            QString text = NumberFormat::formatInteger(qint64(std::trunc(limit)), m_showMode,
                                                       limit < 0 ? maxLength() : 0, nullptr, m_dataType);
            // A negative limit was formatted with the field's full width; its leading zeros are
            // cut here, but one character is always left.
            while (limit < 0 && text.length() > 1 && text.startsWith(QLatin1Char('0')))
                text.remove(0, 1);
            return text;
        };
        minText = minGone ? kUnavailable : limitText(m_lower);
        maxText = maxGone ? kUnavailable : limitText(m_upper);
        if (m_showMode == BCD) {
            minText.replace(EntryValidators::bcdLetters(), QStringLiteral("9"));
            maxText.replace(EntryValidators::bcdLetters(), QStringLiteral("9"));
        }
    }
    QString result;
    if (showBoth) {
        result = translated("Min:%1 Max:%2").arg(minText, maxText);
    } else {
        switch (hint) {
        case UpperOnly:
            result = translated("Max:%1").arg(maxText);
            break;
        case LowerOnly:
            result = translated("Min:%1").arg(minText);
            break;
        case BothLimits:
            result = translated("Min:%1 Max:%2").arg(minText, maxText);
            break;
        default:
            break;
        }
    }
    // Puts each limit on a line of its own: "Min:0 Max:100" becomes two lines in the tool tip. Any
    // other space in a translated text breaks the line as well.
    result.replace(QLatin1Char(' '), QLatin1Char('\n'));
    return result;
}

int NumberIOField::entryTag() const
{
    switch (m_editMode) {
    case Input:
        // A write tag of -2 means that the entry goes to the displayed tag itself.
        return writeTagId() == -2 ? tagId() : writeTagId();
    case InOutput:
        return m_readWriteSame ? tagId() : writeTagId();
    default:
        return -1;
    }
}

void NumberIOField::slot_textEdited()
{
    int target = -1;
    switch (m_editMode) {
    case Input:
        target = writeTagId() == -2 ? tagId() : writeTagId();
        // Remembered for commitText, which must then read the old value from the write tag,
        // because the shown text belongs to another one.
        m_separateWriteTag = writeTagId() != -2;
        break;
    case InOutput:
        target = m_readWriteSame ? tagId() : writeTagId();
        m_separateWriteTag = !m_readWriteSame;
        break;
    default:
        return;
    }
    // From here on tagId() is the write target; the limit lookup below, commitText and
    // convertDecimalEntry all rely on it.
    setTagId(target);
    if (target == -1)
        return;
    const QGraphicsScene *itemScene = scene();
    if (!itemScene || ItemSupport::sceneIsHidden(this) || itemScene->views().isEmpty())
        return;
    HMIService *tags = service();
    if (!tags)
        return;
    double upper = 0;
    double lower = 0;
    int unavailable = -1;
    const int tagKind = tags->tagLimitEx(tagId(), &upper, &lower, &unavailable);
    // convertRadixEntry checks the range against this type, and commitText formats with it.
    m_dataType = int(tags->tagDataType(tagId()));
    mergeFieldLimits(&upper, &lower);
    m_upper = upper;
    m_lower = lower;
    // Has to come before the division below: hintKind compares the undivided upper limit with
    // m_lower, and both must be in the same unit.
    const int hint = hintKind(tagKind, upper);
    if (!m_floatTag && m_decimals > 0) {
        // Brings the limits of an integer tag into the unit of the typed number: 5000 with 2
        // decimals becomes 50. The hint and the decimal converter both expect them so.
        m_upper /= NumberFormat::scale(m_decimals);
        m_lower /= NumberFormat::scale(m_decimals);
    }
    setToolTip(buildHint(hint, unavailable));
}

// ---- commit ---------------------------------------------------------------------------------

void NumberIOField::restoreShownText()
{
    setText(m_shownText);
    slot_selectAll();
}

// Reads the entry as a bit pattern of the tag's width and then gives it the tag's sign. "FF"
// becomes -1 for an Int8 tag and 255 for a UInt8 tag, while "1FF" is refused for both.
NumberIOField::Outcome NumberIOField::convertRadixEntry(const QString &entry, QVariant *written)
{
    const int base = m_showMode == Hex ? 16 : 2;
    bool ok = false;
    const quint64 parsed = entry.toULongLong(&ok, base);
    if (!ok)
        return Outcome::Refused;   // wider than 64 bits
    qint64 number = 0;
    quint64 unsignedNumber = 0;
    bool isUnsigned = false;
    switch (m_dataType) {
    case TagType_Int8:
    case TagType_UInt8:
        if (parsed > 0xFF)
            return Outcome::Refused;
        // The narrowing cast carries the sign: patterns from 80 to FF turn into -128 to -1.
        number = m_dataType == TagType_Int8 ? qint64(qint8(parsed)) : qint64(parsed);
        break;
    case TagType_Int16:
    case TagType_UInt16:
        if (parsed > 0xFFFF)
            return Outcome::Refused;
        number = m_dataType == TagType_Int16 ? qint64(qint16(parsed)) : qint64(parsed);
        break;
    case TagType_Int32:
    case TagType_UInt32:
        if (parsed > 0xFFFFFFFFull)
            return Outcome::Refused;
        number = m_dataType == TagType_Int32 ? qint64(qint32(parsed)) : qint64(parsed);
        break;
    case TagType_Int64:
        // The whole 64-bit pattern: a wider entry never reached here.
        number = qint64(parsed);
        break;
    case TagType_UInt64:
        // Kept apart from the signed number, since values above the signed 64-bit maximum would
        // turn negative there.
        unsignedNumber = parsed;
        isUnsigned = true;
        break;
    default: {
        // Other types are parsed as signed 64-bit numbers, so a pattern with the top bit set is
        // refused.
        const qint64 signedParse = entry.toLongLong(&ok, base);
        if (!ok)
            return Outcome::Refused;
        number = signedParse;
        break;
    }
    }
    const double asDouble = isUnsigned ? double(unsignedNumber) : double(number);
    // The value is already shown, so nothing is written and the commit just restores the text.
    // m_value holds the raw number in these modes, as only Dec is scaled.
    if (asDouble == m_value)
        return Outcome::Refused;
    if (asDouble < m_lower || asDouble > m_upper) {
        // Unsigned 32- and 64-bit entries beyond the limits end the commit silently.
        if (m_dataType == TagType_UInt32 || m_dataType == TagType_UInt64)
            return Outcome::Unchanged;
        return Outcome::Exceeded;
    }
    *written = isUnsigned ? QVariant(unsignedNumber) : QVariant(number);
    return Outcome::Written;
}

NumberIOField::Outcome NumberIOField::convertBcdEntry(const QString &entry, QVariant *written)
{
    double d = entry.toDouble();
    if (!m_floatTag)
        d *= NumberFormat::scale(m_decimals);
    const qint64 rounded = qRound64(d);
    bool ok = false;
    // Reading the decimal digits as hexadecimal yields the BCD code: the entry 25 becomes 0x25,
    // which is 37. With one decimal on an integer tag, 2.5 is first scaled to 25 and ends the
    // same.
    const quint32 code = QString::number(quint32(rounded)).toUInt(&ok, 16);
    const double factor = NumberFormat::scale(m_decimals);
    if (!ok || code < m_lower * factor || code > m_upper * factor)
        return Outcome::Exceeded;
    *written = double(code);
    return Outcome::Written;
}

// Undoes the display scaling, raw = (entry - minValue) / maxValue, and checks the limits on the
// raw result. With offset 10 and factor 2 the entry 30 gives 10. Integers without decimals,
// integers with decimals and floats each have their own branch.
NumberIOField::Outcome NumberIOField::convertDecimalEntry(const QString &entry, QVariant *written, bool *integerWrite,
                                                          double *printedNumber)
{
    HMIService *tags = service();
    const int type = tags ? int(tags->tagDataType(tagId())) : m_dataType;
    m_floatTag = NumberFormat::isFloatType(type);
    // A factor of practically zero cannot be divided by; the entry is then taken unscaled.
    const bool scaled = std::fabs(m_maxValue) > kNearZero;
    if (!m_floatTag && m_decimals == 0) {
        bool ok = false;
        // Parsed as an integer and not as a double, so an unscaled entry keeps all its 64-bit
        // digits. commitText writes it through writeTagValue for this reason marked by
        // integerWrite.
        qint64 v = entry.toLongLong(&ok);
        if (!ok)
            return Outcome::Exceeded;
        if (scaled)
            v = qint64((double(v) - m_minValue) / m_maxValue);
        if (v < m_lower || v > m_upper)
            return Outcome::Exceeded;
        *written = v;
        *integerWrite = true;
        return Outcome::Written;
    }
    if (!m_floatTag) {
        double e = entry.toDouble();
        if (scaled)
            e = (e - m_minValue) / m_maxValue;
        // Compared before the decimals are scaled in, because slot_textEdited has divided the
        // limits as well. The entry 12.34 with 2 decimals is checked as 12.34 and written as 1234.
        if (e < m_lower || e > m_upper)
            return Outcome::Exceeded;
        *written = double(qRound64(e * NumberFormat::scale(m_decimals)));
        return Outcome::Written;
    }
    QString printed;
    double number = 0;
    bool exceeded = false;
    if (type == TagType_Float) {
        // Rounded to the shown decimals first, so the tag receives what the field will display:
        // 1.256 with 2 decimals is written as 1.26.
        printed = QString::number(entry.toFloat(), 'f', m_decimals);
        float f = printed.toFloat();
        if (scaled)
            f = (f - float(m_minValue)) / float(m_maxValue);
        // The tolerance lets an entry equal to a limit pass despite single-precision rounding.
        const bool aboveLower = fuzzyEqual(f, m_lower, 1e-5) || f > m_lower;
        const bool belowUpper = fuzzyEqual(f, m_upper, 1e-5) || f < m_upper;
        exceeded = !aboveLower || !belowUpper;
        number = printed.toDouble();
        *written = f;
    } else {
        const int point = entry.indexOf(QLatin1Char('.'));
        // The 'g' format counts significant digits, so the places before the point are added:
        // "123.456" with 2 decimals gives 3 + 2 = 5 digits and prints 123.46.
        const int precision = (point < 0 ? entry.length() : point) + m_decimals;
        printed = QString::number(entry.toDouble(), 'g', precision);
        double d = printed.toDouble();
        if (scaled)
            d = (d - m_minValue) / m_maxValue;
        const bool aboveLower = fuzzyEqual(d, m_lower, kNearZero) || d > m_lower;
        const bool belowUpper = fuzzyEqual(d, m_upper, kNearZero) || d < m_upper;
        exceeded = !aboveLower || !belowUpper;
        number = printed.toDouble();
        *written = d;
    }
    *printedNumber = number;
    if (exceeded)
        return Outcome::Exceeded;
    if (printed == m_shownText) {
        // Cleared so that setShownText does not take the equal text for an unchanged one and skip
        // it.
        m_shownText.clear();
        display(number);
    }
    return Outcome::Written;
}

void NumberIOField::commitText(const QString &entry)
{
    HMIService *tags = service();
    const int target = tagId();
    if (target < 0 || !tags)
        return;
    // An empty entry or a lone sign is no number, so it cancels the entry instead of writing 0.
    if (entry.isEmpty() || entry == QLatin1String("-") || entry == QLatin1String("+")) {
        restoreShownText();
        return;
    }
    // A decimal entry equal to the shown value is not written again. Zero is excluded from this
    // shortcut, so a 0 typed over a shown 0 still goes to the tag.
    if (m_showMode == Dec && m_readWriteSame && fuzzyEqual(entry.toDouble(), m_value, kNearZero)
        && !nearZero(m_value)) {
        restoreShownText();
        return;
    }
    // Fetched before the write, because recordOperation needs the value that the entry replaces.
    const QString oldText = m_separateWriteTag ? tags->tagValue(target).toString() : m_shownText;
    if (comfirmBeforeOperation()) {
        // The box runs an event loop of its own: a screen switch may delete this field meanwhile.
        QPointer<NumberIOField> alive(this);
        QSSMessageBox box(QSSMessageBox::Question, QCoreApplication::translate("NumberIOField", "Information"),
                          QCoreApplication::translate("NumberIOField", "Are you sure to operate?"),
                          HMIMetaInfo::mainWidget());
        const int answer = box.exec();
        if (!alive)
            return;
        if (answer != 1) {
            restoreShownText();
            return;
        }
    }
    QVariant written;
    bool integerWrite = false;
    double printedNumber = 0;
    Outcome outcome = Outcome::Refused;
    switch (m_showMode) {
    case Hex:
    case Bin:
        outcome = convertRadixEntry(entry, &written);
        break;
    case BCD:
        outcome = convertBcdEntry(entry, &written);
        break;
    default:
        outcome = convertDecimalEntry(entry, &written, &integerWrite, &printedNumber);
        break;
    }
    if (outcome == Outcome::Unchanged) {
        // Leaves the typed text in place, without a restore, a message or a record.
        return;
    }
    if (outcome == Outcome::Refused) {
        restoreShownText();
        return;
    }
    if (outcome == Outcome::Written) {
        // The integer branch sends its 64-bit number with the request from operatorWrite; the
        // other conversions go through setTagValue. A zero result from either counts as a failed
        // write.
        const bool done = integerWrite ? tags->writeTagValue(target, written, operatorWrite()) != 0
                                       : tags->setTagValue(target, written, false, false, true, true, false, false) != 0;
        if (!done)
            outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Written) {
        // Comes before the message box, since the field may no longer exist once the box closes. A
        // failed write restores the text too but shows no message.
        restoreShownText();
        if (outcome == Outcome::Exceeded && HMIMetaInfo::isShowLimitEnabled()) {
            QSSMessageBox warning(QSSMessageBox::Warning, QCoreApplication::translate("NumberIOField", "Information"),
                                  QCoreApplication::translate("NumberIOField", "The input value exceeds limit!"),
                                  HMIMetaInfo::mainWidget());
            QPointer<NumberIOField> alive(this);
            warning.exec();
            if (!alive)
                return;
        }
    }
    // slot_tagIdChanged does not redraw an input field, so the commit itself formats the entry and
    // takes back the limit colour and the flashing.
    if (m_editMode == Input) {
        const bool exceeded = outcome == Outcome::Exceeded;
        if (m_showMode == Dec) {
            m_value = entry.toDouble();
            if (!exceeded)
                setText(NumberFormat::formatDouble(NumberFormat::Dec, maxLength(), m_decimals, nullptr, m_dataType,
                                                   false, m_value));
        }
        slot_selectAll();
        if (m_appliedColor.isValid() && m_appliedColor != m_normalBackground) {
            setBrush(QBrush(m_normalBackground));
            setForegroundColor(m_normalTextColor);
        }
        m_appliedColor = m_normalBackground;
        if (m_flashing) {
            m_flashing = false;
            emit limitFlash(false);
        }
        if (outcome == Outcome::Written && !m_floatTag)
            m_shownText = NumberFormat::formatDouble(m_showMode, maxLength(), m_decimals, nullptr, m_dataType, false,
                                                     m_value);
        if (outcome == Outcome::Written && m_floatTag)
            display(printedNumber);
    }
    // Only a write that took place is an operator's action worth recording.
    if (outcome == Outcome::Written)
        recordOperation(oldText, entry, tags->tagNodeName(target));
    QToolTip::hideText();
}

bool NumberIOField::takesCharacter(QChar key) const
{
    if (!LineEditItem::takesCharacter(key))
        return false;
    if (key != QLatin1Char('-') || m_showMode != Dec)
        return true;
    // Tests the limits in shown units, since these are what the operator types. Both ends are
    // needed because a negative factor swaps them: offset 10, factor -1 and limits 0 to 50 give 10
    // and -40, so a minus is accepted.
    const double lowest = m_minValue + m_maxValue * m_lower;
    const double highest = m_minValue + m_maxValue * m_upper;
    return std::min(lowest, highest) < 0;
}

void NumberIOField::keyPressEvent(QKeyEvent *event)
{
    // Copied first, so that the code after the base handler needs neither the event nor the
    // field's members; hideText is static.
    const int key = event->key();
    LineEditItem::keyPressEvent(event);
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        QToolTip::hideText();
}

// ---- seven segments -------------------------------------------------------------------------

void NumberIOField::updateLcdMetrics()
{
    const int w = geometrySize().width();
    const int h = geometrySize().height();
    const int n = maxLength();
    // Each digit takes 6/5 of a segment, and one more fifth closes the row; the height takes 12/5.
    // A size of 200 x 60 with 5 digits allows 32 by width and 25 by height, so the segment is 25
    // and the pitch 30.
    m_segmentLength = std::min(5 * w / (6 * n + 1), 5 * h / 12);
    m_pitch = 6 * m_segmentLength / 5;
}

void NumberIOField::paintSegments(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    const QPoint origin(qRound(geometry().x()), qRound(geometry().y()));
    const QPalette palette(storedBrush().color());
    const QColor light = palette.color(QPalette::Active, QPalette::Light);
    const QColor dark = palette.color(QPalette::Active, QPalette::Dark);
    // The glyph outlines depend on segment length, position and background colour, so they are
    // built again when one of these differs from the last paint.
    if (m_segmentLength != m_cachedSegmentLength || origin != m_glyphOrigin || storedBrush().color() != m_glyphColor) {
        m_cachedSegmentLength = m_segmentLength;
        m_glyphOrigin = origin;
        m_glyphColor = storedBrush().color();
        m_glyphs.rebuild(m_segmentLength, origin, light, dark);
    }
    const int s = m_segmentLength;
    const int w = geometrySize().width();
    const int h = geometrySize().height();
    const int m = m_shownText.length();
    // Without a horizontal alignment the row is centred as if all maxLength cells were filled.
    // Aligned text counts its real characters: 3 of them at pitch 30 and segment 25, set right in
    // a width of 200, start at 115.
    int x = (w - maxLength() * m_pitch + s / 5) / 2;
    int y = (h - 2 * s) / 2;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        x = w - m * m_pitch + s / 5;
    else if (horizontal & Qt::AlignHCenter)
        x = (w - m * m_pitch + s / 5) / 2;
    else if (horizontal & Qt::AlignLeft)
        x = 0;
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    if (vertical & Qt::AlignTop)
        y = 0;
    else if (vertical & Qt::AlignBottom)
        y = h - 2 * s;
    painter->save();
    painter->setClipRect(option->exposedRect);
    QPen outline(light, 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    int index = 0;
    for (const QChar c : qAsConst(m_shownText)) {
        const ushort unicode = c.unicode();
        // The glyph table is indexed by one byte; characters beyond it map to 0 and are drawn if a
        // glyph exists for that code.
        const uchar code = unicode < 256 ? uchar(unicode) : 0;
        // A skipped character does not advance index, so it leaves no gap in the row.
        if (!m_glyphs.has(code))
            continue;
        const QPointF shift(index * m_pitch + x, y);
        painter->setPen(outline);
        painter->setBrush(QBrush(pen().color()));
        painter->drawPath(m_glyphs.path(code).translated(shift));
        // The edges are drawn in glyph coordinates with a moved painter. The inner save and
        // restore keep the shifts of successive digits from adding up.
        painter->save();
        painter->translate(shift);
        for (const SevenSegmentGlyphs::Edge &edge : m_glyphs.edges(code)) {
            painter->setPen(QPen(edge.color, 1));
            painter->drawLine(edge.line);
        }
        painter->restore();
        ++index;
    }
    painter->restore();
}

void NumberIOField::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // The offline text and an empty text are left to the base class, which draws them as ordinary
    // text.
    if (m_editMode == Output && m_lcdDisplay && text() != TagValueConverter::offlineText() && !m_shownText.isEmpty()) {
        paintSegments(painter, option);
        return;
    }
    LineEditItem::paint(painter, option, widget);
}

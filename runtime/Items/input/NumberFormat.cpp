/*
 * Turns tag values into the text of a fixed-width field, in hexadecimal, binary, BCD or plain
 * decimal form. formatDouble is the entry for fractional values: it reduces them to an integer and
 * hands it to formatInteger for the first three forms, and does the decimal form itself. Text that
 * does not fit is still returned, and the overflow flag tells the caller.
 */
#include "NumberFormat.h"

#include "EntryValidators.h"
#include "TagDataType.h"

#include <QRegularExpression>
#include <QValidator>

#include <cmath>

namespace {

bool is64Bit(int dataType)
{
    return dataType == TagType_Int64 || dataType == TagType_UInt64;
}

// The flag is optional: a caller that passes null gets the text alone.
void setOverflow(bool *overflow, bool value)
{
    if (overflow)
        *overflow = value;
}

// A negative value widens to 16 hex digits, so the surplus sign digits are cut. Int16 keeps its
// four: -1 at width 6 gives 00FFFF, and at width 2 FFFF, which then counts as overflow.
QString hexText(qint64 value, int width, int dataType)
{
    QString text = QString::number(quint64(value), 16).toUpper().rightJustified(width, QLatin1Char('0'));
    if (value < 0 && text.length() > width) {
        if (dataType == TagType_Int16)
            text = text.right(4).rightJustified(width, QLatin1Char('0'));
        else
            text = text.right(width);
    }
    if (text.length() > width && is64Bit(dataType))
        text = text.right(width);
    return text;
}

QString binaryText(qint64 value, int width, int dataType)
{
    QString text = QString::number(quint64(value), 2);
    if (text.length() < width)
        text = text.rightJustified(width, value < 0 ? QLatin1Char('1') : QLatin1Char('0'));
    if (is64Bit(dataType) && text.length() >= width && value >= 1)
        text = text.right(32);
    if (value < 0) {
        if (dataType == TagType_Int16)
            text = text.right(16).rightJustified(width, QLatin1Char('0'));
        else if (text.length() > width)
            text = text.right(width);
    }
    return text;
}

} // namespace

namespace NumberFormat {

double scale(int decimals)
{
    return std::pow(10.0, decimals);
}

bool isFloatType(int dataType)
{
    return dataType == TagType_Float || dataType == TagType_Double;
}

QString formatInteger(qint64 value, int mode, int width, bool *overflow, int dataType)
{
    QString text;
    switch (mode) {
    case Hex:
        text = hexText(value, width, dataType);
        break;
    case Bin:
        text = binaryText(value, width, dataType);
        break;
    // The hex digits are read as decimal ones: 4660 is 0x1234 and shows as 1234.
    case BCD: {
        text = QString::number(quint64(value), 16).toUpper();
        if (value < 0 && text.length() > width)
            text = dataType == TagType_Int16 ? text.right(4) : text.right(width);
        int position = 0;
        if (EntryValidators::unsignedDecimal()->validate(text, position) != QValidator::Acceptable) {
            // Returns at once, because the length check at the end would overwrite the flag.
            setOverflow(overflow, true);
            return text;
        }
        break;
    }
    default:
        text = QString::number(value);
        break;
    }
    // A minus sign counts here: -123 overflows width 3.
    setOverflow(overflow, text.length() > width);
    return text;
}

QString formatDouble(int mode, int width, int decimals, bool *overflow, int dataType, bool leadingZero,
                     double value)
{
    if (mode == Hex || mode == Bin)
        return formatInteger(qint64(std::trunc(value)), mode, width, overflow, dataType);
    if (mode == BCD) {
        if (isFloatType(dataType))
            return formatInteger(qint64(std::trunc(value)), BCD, width, overflow, dataType);
        // With two decimals, 46.6 becomes 4660, whose BCD digits 1234 come back as 12.34.
        const qint64 scaled = qRound64(value * scale(decimals));
        QString digits = formatInteger(scaled, BCD, width, overflow, dataType);
        digits.replace(EntryValidators::bcdLetters(), QStringLiteral("9"));
        return QString::asprintf("%.*f", decimals, digits.toDouble() / scale(decimals));
    }
    QString text = QString::asprintf("%.*f", decimals, value);
    const int missing = width - text.length();
    if (leadingZero && missing > 0) {
        // The sign comes off first so that the zeros land behind it: -1.5 at width 6 becomes
        // -01.5.
        const bool negative = text.startsWith(QLatin1Char('-'));
        if (negative)
            text.remove(0, 1);
        text.prepend(QString(missing - 1, QLatin1Char('0')));
        if (negative)
            text.prepend(QLatin1Char('-'));
    }
    // Unlike in formatInteger, the minus sign is free: -123.4 fits width 5.
    const bool tooLong = text.contains(QLatin1Char('-')) ? text.length() > width + 1 : text.length() > width;
    setOverflow(overflow, tooLong);
    return text;
}

} // namespace NumberFormat

/*
 * Judges a text in steps: surrounding space, sign, digits, conversion, then range. Only a number
 * outside the range needs the digit counts of the bounds, which tell whether more typing could
 * still help.
 */
#include "QLongLongValidator.h"

#include <limits>

namespace {

// Decimal digits of the magnitude of a bound (at least 1).
int digitsOf(qlonglong value)
{
    // Unsigned arithmetic also holds the magnitude of the lowest value, 9223372036854775808, which
    // has no positive qlonglong.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

QLongLongValidator::QLongLongValidator(QObject *parent)
    : QLongLongValidator(std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max(), parent)
{
}

QLongLongValidator::QLongLongValidator(qlonglong bottom, qlonglong top, QObject *parent)
    : QValidator(parent)
    , m_bottom(bottom)
    , m_top(top)
{
}

void QLongLongValidator::setRange(qlonglong bottom, qlonglong top)
{
    // Setting the same range again emits no changed signal.
    if (bottom == m_bottom && top == m_top)
        return;
    m_bottom = bottom;
    m_top = top;
    emit changed();
}

QValidator::State QLongLongValidator::validate(QString &input, int &) const
{
    const QString text = input.trimmed();
    if (text != input)
        return Invalid;
    if (text.isEmpty())
        return Intermediate;
    const QChar sign = text.at(0);
    const bool negative = sign == QLatin1Char('-');
    const bool signed_ = negative || sign == QLatin1Char('+');
    if (negative && m_bottom >= 0)
        return Invalid;
    if (sign == QLatin1Char('+') && m_top < 0)
        return Invalid;
    const int first = signed_ ? 1 : 0;
    // A lone sign is a beginning; signs the range rules out were refused above.
    if (text.size() == first)
        return Intermediate;
    for (int i = first; i < text.size(); ++i) {
        // isDigit also accepts digits of other scripts; they lie above '9' and are refused here.
        if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
            return Invalid;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // A number too long for 64 bits fails the conversion.
    if (!ok)
        return Invalid;
    if (value >= m_bottom && value <= m_top)
        return Acceptable;
    // More digits move the value away from zero: only a value still short of
    // the bound on its side can come into the range.
    const int digits = text.size() - first;
    // With the range 100 to 500, "50" is below the bottom and has two digits of three:
    // intermediate. "600" is above the top: invalid.
    if (value >= 0)
        return m_top >= 0 && value < m_bottom && digits < digitsOf(m_top) ? Intermediate : Invalid;
    // Mirrored for negatives: with -500 to -100, "-5" is intermediate and "-600" invalid.
    return m_bottom < 0 && value > m_top && digits < digitsOf(m_bottom) ? Intermediate : Invalid;
}

#ifndef SCALEMATH_H
#define SCALEMATH_H

#include <QVariant>

#include <cmath>

// Small numeric rules the scale items share: range comparisons at the
// relative tolerance of doubles and tag values that must convert.
namespace ScaleMath {

inline bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
}

// The value as a double; false for texts such as "#####" that are no number.
inline bool toNumber(const QVariant &value, double *out)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

} // namespace ScaleMath

#endif

/*
 * Converts values linearly between a raw and an engineering range, and streams the four bounds.
 * Both conversions scale the offset from the source's lower bound, make it whole unless the type
 * is float or double, then add the target's lower bound. They divide by a range width without
 * testing it, so isUsable() must hold first.
 */
#include "TagScaling.h"
#include "TagDataType.h"

#include <QDataStream>

#include <cmath>

namespace {

bool keepsFraction(int dataType)
{
    return dataType == TagType_Float || dataType == TagType_Double;
}

} // namespace

bool TagScaling::isUsable() const
{
    return std::isfinite(rawHigh) && std::isfinite(rawLow) && std::isfinite(engHigh) && std::isfinite(engLow)
        && rawHigh != rawLow && engHigh != engLow;
}

double TagScaling::roundFirstDecimal(double m)
{
    const double whole = std::trunc(m);
    // fmod keeps the sign, so -2.5 gives -5 and rounds to -3, while 2.49 gives 4 and stays 2.
    const double decimal = std::fmod(std::trunc(m * 10.0), 10.0);
    if (decimal >= 5.0)
        return whole + 1.0;
    if (decimal <= -5.0)
        return whole - 1.0;
    return whole;
}

double TagScaling::toRaw(double value, int dataType) const
{
    // With raw 0 to 10 and engineering 0 to 100, writing 57 gives 5.7, rounded to 6, which
    // toEngineering turns into 60.
    const double m = (value - engLow) * (rawHigh - rawLow) / (engHigh - engLow);
    return (keepsFraction(dataType) ? m : roundFirstDecimal(m)) + rawLow;
}

double TagScaling::toEngineering(double raw, int dataType) const
{
    const double f = (engHigh - engLow) / (rawHigh - rawLow);
    const double o = (raw - rawLow) * (engHigh - engLow) / (rawHigh - rawLow);
    if (keepsFraction(dataType))
        return o + engLow;
    // A finer engineering scale rounds its first decimal; a coarser or equal
    // one shows the whole steps reached.
    return (f < 1.0 ? roundFirstDecimal(o) : std::trunc(o)) + engLow;
}

bool TagScaling::operator==(const TagScaling &o) const
{
    return rawHigh == o.rawHigh && rawLow == o.rawLow && engHigh == o.engHigh && engLow == o.engLow;
}

QDataStream &operator<<(QDataStream &out, const TagScaling &scaling)
{
    return out << scaling.rawHigh << scaling.rawLow << scaling.engHigh << scaling.engLow;
}

QDataStream &operator>>(QDataStream &in, TagScaling &scaling)
{
    // Read into a local first, so a failed read leaves the caller's scaling unchanged.
    TagScaling read;
    in >> read.rawHigh >> read.rawLow >> read.engHigh >> read.engLow;
    if (in.status() == QDataStream::Ok)
        scaling = read;
    return in;
}

#ifndef TAGSCALING_H
#define TAGSCALING_H

#include <QtGlobal>

class QDataStream;

// Linear scaling between a device's raw value and the engineering value the
// user sees. A write rounds on the first decimal; a read does so only where
// the engineering scale is the finer one (factor below 1) and otherwise takes
// the integer part, so a value read back need not be the value written.
struct TagScaling
{
    double rawHigh = 0.0;
    double rawLow = 0.0;
    double engHigh = 0.0;
    double engLow = 0.0;

    // Equal bounds on either side would divide by zero; such a scaling is
    // refused when the table is loaded.
    bool isUsable() const;

    // Engineering value -> raw value. Float and double tags keep the
    // fraction; other types round on the first decimal, away from zero.
    double toRaw(double value, int dataType) const;
    // Raw value -> engineering value. Float and double tags keep the
    // fraction; other types round on the first decimal when the factor
    // (engHigh - engLow) / (rawHigh - rawLow) is below 1, else take the
    // integer part.
    double toEngineering(double raw, int dataType) const;

    // Integer part of `m` plus one away from zero when its first decimal
    // is 5 or more.
    static double roundFirstDecimal(double m);

    bool operator==(const TagScaling &o) const;
    bool operator!=(const TagScaling &o) const { return !(*this == o); }
};

// The entry body of the scaling table of ":/Tags.dat" (the tag id precedes it).
QDataStream &operator<<(QDataStream &out, const TagScaling &scaling);
QDataStream &operator>>(QDataStream &in, TagScaling &scaling);

#endif

#ifndef TAGSCALING_H
#define TAGSCALING_H

#include <QtGlobal>

class QDataStream;

// Linear scaling between a device's raw value and the engineering value the
// user sees. Both directions round the same way, so that a value written and
// read back comes back unchanged.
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
    // Raw value -> engineering value, rounded as toRaw rounds.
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

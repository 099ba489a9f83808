#ifndef TAGLIMIT_H
#define TAGLIMIT_H

#include <QtGlobal>
#include <QtNumeric>

class QDataStream;

// The upper and lower limit of one tag. A side is a constant or the id of
// another tag whose value is the limit.
struct TagLimit
{
    enum Kind : qint8 { None = 0, Constant = 1, LimitTag = 2 };

    qint8 upperKind = None;
    qint8 lowerKind = None;
    double upper = 0.0;   // the constant, or the limit tag's id
    double lower = 0.0;

    int upperTagId() const { return upperKind == LimitTag ? tagIdOf(upper) : -1; }
    int lowerTagId() const { return lowerKind == LimitTag ? tagIdOf(lower) : -1; }
    // A damaged file may carry any double where a tag id belongs.
    static int tagIdOf(double v) { return qIsFinite(v) && v >= 0 && v <= 2147483647.0 ? int(v) : -1; }
    bool operator==(const TagLimit &o) const;
    bool operator!=(const TagLimit &o) const { return !(*this == o); }
};

// The entry body of the limit table of ":/Tags.dat" (the tag id precedes it).
QDataStream &operator<<(QDataStream &out, const TagLimit &limit);
QDataStream &operator>>(QDataStream &in, TagLimit &limit);

#endif

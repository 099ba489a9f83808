/*
 * Compares tag limits and streams them; both stream operators must keep the same field order and
 * types.
 */
#include "TagLimit.h"

#include <QDataStream>

bool TagLimit::operator==(const TagLimit &o) const
{
    return upperKind == o.upperKind && lowerKind == o.lowerKind && upper == o.upper && lower == o.lower;
}

QDataStream &operator<<(QDataStream &out, const TagLimit &limit)
{
    return out << limit.upperKind << limit.lowerKind << limit.upper << limit.lower;
}

QDataStream &operator>>(QDataStream &in, TagLimit &limit)
{
    TagLimit read;
    in >> read.upperKind >> read.lowerKind >> read.upper >> read.lower;
    // Assigned only after a complete read, so a truncated stream leaves `limit` unchanged.
    if (in.status() == QDataStream::Ok)
        limit = read;
    return in;
}

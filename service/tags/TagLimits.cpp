/*
 * Resolves each configured limit to a number at the moment of the call, because a limit may be
 * another tag's current value. side() does this for one bound, and the range queries, the write
 * test and the state reports all build on it. The range queries fill a side without a usable limit
 * from the data type, while the test and the states simply ignore such a side. Nothing is cached,
 * so a result holds only for the values read during that call.
 */
#include "TagLimits.h"
#include "TagDataType.h"
#include "TagLimit.h"
#include "TagTable.h"
#include "TagValueConverter.h"
#include "TagValueSource.h"

TagLimits::TagLimits(const TagTable &table, const TagValueSource &source) : m_table(table), m_source(source)
{
}

void TagLimits::defaultRange(int dataType, double *upper, double *lower)
{
    switch (dataType) {
    case TagType_Int8: *upper = 127; *lower = -128; break;
    case TagType_UInt8: *upper = 255; *lower = 0; break;
    case TagType_Int16: *upper = 32767; *lower = -32768; break;
    case TagType_UInt16: *upper = 65535; *lower = 0; break;
    case TagType_Int32: *upper = 2147483647.0; *lower = -2147483648.0; break;
    case TagType_UInt32: *upper = 4294967295.0; *lower = 0; break;
    case TagType_Float: *upper = 3.402823e38; *lower = -3.402823e38; break;
    case TagType_Double: *upper = 1.7976931348623e308; *lower = -1.7976931348623e308; break;
    case TagType_Bit: *upper = 1; *lower = 0; break;
    case TagType_UInt32Kind: *upper = 9990000; *lower = 0; break;
    case TagType_Int64: *upper = 154325790816159.0; *lower = -154325790816159.0; break;
    case TagType_UInt64: *upper = 154325790816159.0; *lower = 0; break;
    // An unknown type gets the range 0 to 0.
    default: *upper = 0; *lower = 0; break;
    }
}

// `bound` is written only when the result is Present, so callers check the result before using it.
// Offline is kept apart from Absent so that tagLimitEx() can tell a silent limit tag from a side
// without a limit.
TagLimits::Side TagLimits::side(qint8 kind, double configured, double *bound) const
{
    if (kind == TagLimit::Constant) {
        *bound = configured;
        return Side::Present;
    }
    if (kind != TagLimit::LimitTag)
        return Side::Absent;
    const int limitTagId = int(configured);
    if (!m_source.tagExists(limitTagId))
        return Side::Absent;
    const QVariant value = m_source.tagValue(limitTagId);
    if (TagValueConverter::isOfflineText(value))
        return Side::Offline;
    *bound = value.toDouble();
    return Side::Present;
}

// The two results weigh the sides differently: the return value counts upper as 1 and lower as 2,
// `offline` counts upper as 2 and lower as 1. A constant upper limit with an offline lower limit
// tag returns 1, sets `offline` to 1 and takes the lower bound from the data type.
int TagLimits::fillRange(int tagId, const TagLimit *limit, double *upper, double *lower, int *offline) const
{
    double defaultUpper = 0;
    double defaultLower = 0;
    defaultRange(m_source.tagDataType(tagId), &defaultUpper, &defaultLower);
    *upper = 0;
    *lower = 0;
    const Side up = limit ? side(limit->upperKind, limit->upper, upper) : Side::Absent;
    const Side down = limit ? side(limit->lowerKind, limit->lower, lower) : Side::Absent;
    if (up != Side::Present)
        *upper = defaultUpper;
    if (down != Side::Present)
        *lower = defaultLower;
    if (offline)
        *offline = (up == Side::Offline ? 2 : 0) + (down == Side::Offline ? 1 : 0);
    return (up == Side::Present ? 1 : 0) + (down == Side::Present ? 2 : 0);
}

int TagLimits::tagLimit(int tagId, double *upper, double *lower) const
{
    if (!m_source.tagExists(tagId))
        return 0;
    return fillRange(tagId, m_table.limit(tagId), upper, lower, nullptr);
}

int TagLimits::tagLimitEx(int tagId, double *upper, double *lower, int *offline) const
{
    *offline = 0;
    const int configured = fillRange(tagId, m_table.limit(tagId), upper, lower, offline);
    // Crosses the bounds so that no value fits. With upper 100 and the lower tag offline, lower
    // becomes 101. With both offline on an Int16 tag, upper becomes -32768 and lower -32767; upper
    // must take the old lower before that is raised.
    switch (*offline) {
    case 1: *lower = *upper + 1; break;
    case 2: *upper = *lower - 1; break;
    case 3: *upper = *lower; *lower = *lower + 1; break;
    default: break;
    }
    return configured;
}

int TagLimits::getUpperLimitTagId(int tagId) const
{
    const TagLimit *limit = m_table.limit(tagId);
    return limit ? limit->upperTagId() : -1;
}

int TagLimits::getLowerLimitTagId(int tagId) const
{
    const TagLimit *limit = m_table.limit(tagId);
    return limit ? limit->lowerTagId() : -1;
}

// The bounds themselves are allowed, and a side whose limit tag is offline or unknown refuses
// nothing.
bool TagLimits::testLimit(int tagId, const QVariant &value) const
{
    const TagLimit *limit = m_table.limit(tagId);
    if (!limit)
        return true;
    // A float tag's 0.1 widened to double is slightly above the double 0.1, so a double comparison
    // would refuse a value equal to its limit. Rounding both to float makes them equal.
    const bool asFloat = m_source.tagDataType(tagId) == TagType_Float;
    const double v = value.toDouble();
    double bound = 0;
    if (side(limit->upperKind, limit->upper, &bound) == Side::Present) {
        if (asFloat ? float(v) > float(bound) : v > bound)
            return false;
    }
    if (side(limit->lowerKind, limit->lower, &bound) == Side::Present) {
        if (asFloat ? float(v) < float(bound) : v < bound)
            return false;
    }
    return true;
}

bool TagLimits::exceedsUpper(const TagLimit &limit, double v) const
{
    double bound = 0;
    return side(limit.upperKind, limit.upper, &bound) == Side::Present && v > bound;
}

bool TagLimits::underrunsLower(const TagLimit &limit, double v) const
{
    double bound = 0;
    return side(limit.lowerKind, limit.lower, &bound) == Side::Present && v < bound;
}

// The limits are tested before the comparison with `previous`, so a value that stays too high is
// still AboveUpper, not Unchanged. If the bounds cross, the upper one wins.
int TagLimits::ownState(int tagId, const QVariant &previous) const
{
    const QVariant current = m_source.storedValue(tagId);
    if (const TagLimit *limit = m_table.limit(tagId)) {
        const double v = current.toDouble();
        if (exceedsUpper(*limit, v))
            return AboveUpper;
        if (underrunsLower(*limit, v))
            return BelowLower;
    }
    return current == previous ? Unchanged : InRange;
}

// No previous value is needed: the tag's own value may be the same while its bound moved.
int TagLimits::dependantState(int tagId) const
{
    const TagLimit *limit = m_table.limit(tagId);
    if (!limit)
        return InRange;
    const double v = m_source.storedValue(tagId).toDouble();
    if (exceedsUpper(*limit, v))
        return DependantAbove;
    if (underrunsLower(*limit, v))
        return DependantBelow;
    return InRange;
}

QVector<TagLimits::Report> TagLimits::limitDisposal(int tagId, const QVariant &previous, bool always, bool ownOnly,
                                                    bool screenShown) const
{
    QVector<Report> reports;
    // The change is judged on stored values, while the reports carry the display value.
    const bool changed = m_source.storedValue(tagId) != previous;
    if ((!ownOnly || screenShown) && (always || changed))
        reports.append({ tagId, ownState(tagId, previous), m_source.tagValue(tagId) });
    // With `ownOnly` set and no screen shown, the list returned here is empty.
    if (ownOnly || !(always || changed))
        return reports;
    // Dependants follow the tag's own report, each judged against the limits as they stand now.
    for (int dependant : m_table.limitDependants(tagId))
        reports.append({ dependant, dependantState(dependant), m_source.tagValue(dependant) });
    return reports;
}

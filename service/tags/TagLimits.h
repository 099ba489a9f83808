#ifndef TAGLIMITS_H
#define TAGLIMITS_H

#include <QVariant>
#include <QVector>

class TagTable;
class TagValueSource;
struct TagLimit;

// Evaluates the limits of the tag table against current tag values: the
// ranges input items show, the test of the write path and the limit states
// reported after a value change.
class TagLimits
{
public:
    enum State {
        InRange = 0,          // value changed
        AboveUpper = 1,
        BelowLower = 2,
        Unchanged = 3,
        DependantAbove = 4,   // a tag whose limit tag changed is above its upper limit
        DependantBelow = 5
    };

    // One limit state to report (tagValueChanged without the raw bytes).
    struct Report
    {
        int tagId = 0;
        int state = InRange;
        QVariant value;   // the display value ("#####" while the connection is down)
    };

    TagLimits(const TagTable &table, const TagValueSource &source);

    // The bounds of a data type for a side without a limit.
    static void defaultRange(int dataType, double *upper, double *lower);

    // 0 no side configured, 1 upper only, 2 lower only, 3 both. A limit tag
    // without a value ("#####") or unknown counts as no limit. 0 with the
    // outputs untouched for an unknown tag.
    int tagLimit(int tagId, double *upper, double *lower) const;
    // As tagLimit; *offline gets 2 for an upper and 1 for a lower limit tag
    // without a value, and the range is then made empty.
    int tagLimitEx(int tagId, double *upper, double *lower, int *offline) const;
    int getUpperLimitTagId(int tagId) const;
    int getLowerLimitTagId(int tagId) const;

    // False when `value` lies outside a configured side (float tags compare
    // in float). True for a tag without limits.
    bool testLimit(int tagId, const QVariant &value) const;

    // The tag's own state for its current value: 1, 2, else 3 when equal to
    // `previous`, else 0.
    int ownState(int tagId, const QVariant &previous) const;
    // State of a tag whose limit tag changed: 4, 5 or 0.
    int dependantState(int tagId) const;

    // The reports of the limit disposal after the value of `tagId` changed
    // from `previous`: the tag itself (when `ownOnly` is false or a screen
    // is shown, and unless nothing changed and `always` is false), then its
    // dependants (when `ownOnly` is false and `always` or a change).
    QVector<Report> limitDisposal(int tagId, const QVariant &previous, bool always, bool ownOnly,
                                  bool screenShown) const;

private:
    enum class Side { Absent, Offline, Present };
    Side side(qint8 kind, double configured, double *bound) const;
    bool exceedsUpper(const TagLimit &limit, double v) const;
    bool underrunsLower(const TagLimit &limit, double v) const;
    int fillRange(int tagId, const TagLimit *limit, double *upper, double *lower, int *offline) const;

    const TagTable &m_table;
    const TagValueSource &m_source;
};

#endif

#include "SystemAlarmLifetime.h"

namespace {

struct ClearingPair
{
    int raising;
    int clearing;
};

const ClearingPair kClearingPairs[] = {
    { 100003, 100004 },   // connection failure, until "Connection successful"
    { 100013, 100004 },   // connection set off line, until it connects again
    { 100024, 100025 },   // remote link down, until it is up again
};

} // namespace

QList<QPair<int, int>> SystemAlarmLifetime::clearingPairs()
{
    QList<QPair<int, int>> pairs;
    for (const ClearingPair &p : kClearingPairs)
        pairs.append(qMakePair(p.raising, p.clearing));
    return pairs;
}

bool SystemAlarmLifetime::isStanding(int id)
{
    for (const ClearingPair &p : kClearingPairs) {
        if (p.raising == id)
            return true;
    }
    return false;
}

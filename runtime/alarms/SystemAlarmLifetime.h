#ifndef SYSTEMALARMLIFETIME_H
#define SYSTEMALARMLIFETIME_H

#include <QList>
#include <QPair>

// How long a system alarm stands. Most of the panel's own messages report
// an event (a link came back, a disk went in or out, a write failed) and
// are shown for the keep time only; a few raise a condition that stands
// until another system alarm reports its end (a connection that fails
// stands until it connects again).
class SystemAlarmLifetime
{
public:
    // The raising id of each standing condition with the id that ends it.
    // Several conditions may end with the same id.
    static QList<QPair<int, int>> clearingPairs();
    // True for a raising id of clearingPairs(): it stands until its end comes.
    static bool isStanding(int id);
};

#endif

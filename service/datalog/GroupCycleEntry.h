#ifndef GROUPCYCLEENTRY_H
#define GROUPCYCLEENTRY_H

struct ST_GROUPINFO;

// A cyclic group log, counted up by the one-second tick.
struct GroupCycleEntry
{
    ST_GROUPINFO *group = nullptr;   // not owned: the group-log table's
    int periodMs = 0;
    int elapsedMs = 0;
};

#endif

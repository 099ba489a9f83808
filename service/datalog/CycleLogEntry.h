#ifndef CYCLELOGENTRY_H
#define CYCLELOGENTRY_H

namespace UDRuntime { class TagNode; }

// Cyclic data logging of one tag, counted down by the one-second tick.
struct CycleLogEntry
{
    int remainingMs = 0;
    UDRuntime::TagNode *node = nullptr;   // not owned: the device manager's
    int periodMs = 0;
};

#endif

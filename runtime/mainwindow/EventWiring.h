#ifndef EVENTWIRING_H
#define EVENTWIRING_H

#include "EventConnectionRecord.h"

#include <QList>

#include <functional>

class QObject;

// Turns the project's event-connection records into connections from relay
// signals to slots of `target` (the main window): a system function gets its
// argument text through a QSignalMapper, a "script_<name>" slot becomes
// execScript("<name>,<argument>"). A function the target lacks gets a
// NotAvailableNotice instead.
class EventWiring
{
public:
    EventWiring() = delete;

    // The relay of a record's kind and object id; null when there is none.
    using RelayLookup = std::function<QObject *(int kind, int objectId)>;

    // Kinds -1 job, -2 tag, -3 analog alarm, -4 discrete alarm, -5 data log,
    // -6 alarm log, -7 hot key; others are skipped. A tag record enables its
    // relay's events even when the connection cannot be made. Returns the
    // number of connections made.
    static int wire(const QList<EventConnectionRecord> &records, const RelayLookup &relayOf, QObject *target);

    static constexpr int kFirstKind = -7;
    static constexpr int kLastKind = -1;
    static constexpr int kTagKind = -2;
};

#endif

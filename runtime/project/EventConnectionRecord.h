#ifndef EVENTCONNECTIONRECORD_H
#define EVENTCONNECTIONRECORD_H

#include <QByteArray>
#include <QList>
#include <QString>

// One event connection of the project settings: a signal of a project
// object's relay (kind -1 job, -2 tag, -3 analog alarm, -4 discrete alarm,
// -5 data log, -6 alarm log, -7 hot key) bound to a main-window slot (a
// system function, or a script when the slot name starts with "script_").
struct EventConnectionRecord
{
    int kind = 0;
    int objectId = 0;
    QString signal;     // signature, e.g. "valueChanged()"
    QString slot;       // slot name, e.g. "SetBit" or "script_Mix"
    QString argument;   // argument text; empty for slots without one

    bool operator==(const EventConnectionRecord &o) const
    {
        return kind == o.kind && objectId == o.objectId && signal == o.signal && slot == o.slot
            && argument == o.argument;
    }

    // The block is a stream of records up to its end. Reading keeps the whole
    // records before damage and reports it through `damaged`.
    static QList<EventConnectionRecord> readBlock(const QByteArray &block, bool *damaged = nullptr);
    static QByteArray writeBlock(const QList<EventConnectionRecord> &records);
};

#endif

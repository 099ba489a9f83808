#ifndef COMMREGISTRY_H
#define COMMREGISTRY_H

#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QVector>

class CommConnection;
class CommDriver;

namespace UDRuntime {
class TagNode;
}

// What the polling threads and the connections need of the runtime's table of
// connections, threads and tags. The device manager's registry implements it;
// tests give a small one. Lookups are made from the polling threads without a
// lock: the tables must not change while polling threads run.
class CommRegistry
{
public:
    virtual ~CommRegistry() = default;

    // Enabled connections, in creation order.
    virtual QVector<CommConnection *> connections() const = 0;
    virtual CommConnection *connection(int id) const = 0;
    // Every polling thread, in creation order.
    virtual QList<CommDriver *> drivers() const = 0;
    // Tag node by tag id (index tags are looked up here), or null.
    virtual UDRuntime::TagNode *tagNode(int id) const = 0;

    // Records a page group key as handed out with its tags; false when it was
    // known already. Called from any thread: the implementation guards it.
    virtual bool addKnownGroupKey(int key) = 0;
    virtual bool isKnownGroupKey(int key) const = 0;

    // Counts one more error on the port (by its short name, e.g. "COM2");
    // returns the new count.
    virtual int incrementErrorCounter(const QByteArray &portName) = 0;
    // Hands a connection status change to the service (report kind 3).
    virtual void reportConnectionStatus(int connectionId, const UDRuntime::Error &error) = 0;
};

#endif

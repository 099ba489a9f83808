#ifndef UDRUNTIME_ABSTRACTCONNECTION_H
#define UDRUNTIME_ABSTRACTCONNECTION_H

namespace UDRuntime {

// What the engine needs to know of the runtime's per-connection object that
// queued a container: its state (3 = connected).
class AbstractConnection
{
public:
    enum State { StateUnknown = 0, StateFirstAnswer = 1, StateError = 2, StateConnected = 3, StateOffline = 4 };

    virtual ~AbstractConnection() = default;
    virtual int connectionState() const = 0;
};

} // namespace UDRuntime

#endif

#ifndef S7TRANSPORT_H
#define S7TRANSPORT_H

#include <chrono>
#include <cstddef>
#include <cstdint>

// The byte stream under the S7 client: a TCP socket in use, a scripted stream
// in tests and fuzzing. Every call is bounded by a deadline and reports 0 or
// an errno value (ETIMEDOUT when the deadline passed, ECONNRESET when the
// peer closed).
class S7Transport
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    virtual ~S7Transport() = default;

    // address: dotted IPv4 text.
    virtual int connect(const char *address, uint16_t port, Deadline deadline) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual int sendAll(const uint8_t *data, size_t size, Deadline deadline) = 0;
    // Exactly size bytes, or an error.
    virtual int recvExact(uint8_t *buffer, size_t size, Deadline deadline) = 0;
};

#endif

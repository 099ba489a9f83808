#ifndef UDRUNTIME_PHYSICALDEVICE_H
#define UDRUNTIME_PHYSICALDEVICE_H

#include "UDDevice.h"
#include "Error.h"

#include <atomic>

namespace UDRuntime {

// A transport of a protocol device: a serial port, a network client, or a link a protocol
// brings itself. Transports declare "multiscreenFlag" and "multiscreen_master" for the engine,
// serial ones also the serial settings ("timeout", "baudRate", "parity", ...).
class PhysicalDevice : public UDDevice
{
public:
    PhysicalDevice();
    ~PhysicalDevice() override;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // Bytes read.
    virtual int read(void *buffer, int size) = 0;
    // Bytes written; a short count is a failed send.
    virtual int write(const void *data, int size) = 0;
    // One request and its answer; 0 = not supported by this transport.
    virtual int writeAndRead(const void *request, int size, void *answer, int *answerLen, int timeoutMs);
    // Discards buffered data; 3 = both directions.
    virtual void flush(int mode) = 0;
    virtual void setTimeout(int kind, int milliseconds) = 0;
    // Sends on a multi-screen link, telling the peer how long the answer will be.
    virtual int multiScreenWrite(const void *data, int size, int ackLen) = 0;
    // Waits for an answer and reads it.
    virtual int selectRead(void *buffer, int size) = 0;

    bool setProperty(const char *name, const QVariant &value) override;
    // "multiscreenFlag" and "multiscreen_master" as last set: the engine asks
    // before every exchange, a property look-up each time would cost a lock.
    bool isMultiScreenSlave() const { return m_multiScreenSlave.load(std::memory_order_acquire); }
    bool isMultiScreenMaster() const { return m_multiScreenMaster.load(std::memory_order_acquire); }

    // The last open error, reported by the polling thread when open() fails.
    Error lastError;

private:
    std::atomic<bool> m_multiScreenSlave{ false };
    std::atomic<bool> m_multiScreenMaster{ false };
};

} // namespace UDRuntime

#endif // UDRUNTIME_PHYSICALDEVICE_H

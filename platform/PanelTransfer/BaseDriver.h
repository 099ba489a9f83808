#ifndef BASEDRIVER_H
#define BASEDRIVER_H

#include "PanelTransferGlobal.h"

#include <atomic>

// The common interface of the panel's transfer drivers. Every wait is bounded
// by the driver's time-out; a lost line or peer is an error, never a hang.
class PANELTRANSFER_EXPORT BaseDriver
{
public:
    enum flushMod {
        FlushInput = 1,
        FlushOutput = 2,
        FlushBoth = 3
    };

    BaseDriver() = default;
    virtual ~BaseDriver();
    BaseDriver(const BaseDriver &) = delete;
    BaseDriver &operator=(const BaseDriver &) = delete;

    virtual bool isOpen() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool reopen();
    // Waits at most the time-out for data, then reads what is there (up to
    // `length`). Bytes read; 0 when nothing came; negative on error.
    virtual int read(void *buffer, int length) = 0;
    // Bytes written; fewer than `length` (or negative) is a failed send.
    virtual int write(const void *data, int length) = 0;
    virtual void flush(flushMod mode) = 0;
    virtual void setTimeout(int ms);
    int timeout() const { return m_timeoutMs.load(std::memory_order_relaxed); }

protected:
    // A link's owner may change it while the link's own thread waits.
    std::atomic<int> m_timeoutMs{200};
};

#endif

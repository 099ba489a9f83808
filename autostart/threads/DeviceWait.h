#ifndef DEVICEWAIT_H
#define DEVICEWAIT_H

// A wait for a device to become readable that another thread can cut short
// (an eventfd beside the device in one poll), so that a thread blocked on a
// quiet device still stops at once, without terminate().
class DeviceWait
{
public:
    enum Result { Readable, Stopped, Failed };

    DeviceWait();
    ~DeviceWait();
    DeviceWait(const DeviceWait &) = delete;
    DeviceWait &operator=(const DeviceWait &) = delete;

    // Blocks until `fd` is readable or stop() was called (since the last rearm()).
    Result wait(int fd);
    // Callable from any thread.
    void stop();
    // Clears a stop, for a thread started again.
    void rearm();
    bool isValid() const { return m_event >= 0; }

private:
    int m_event;
};

#endif

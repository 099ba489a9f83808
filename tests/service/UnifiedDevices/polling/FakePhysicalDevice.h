#ifndef FAKEPHYSICALDEVICE_H
#define FAKEPHYSICALDEVICE_H

#include "PhysicalDevice.h"

#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

// A transport without a line: opening can be made to fail, a read can be made
// to block, and the threads that opened and closed it are recorded.
class FakePhysicalDevice : public UDRuntime::PhysicalDevice
{
public:
    enum Kind { Serial, Ethernet };

    explicit FakePhysicalDevice(Kind kind, const QByteArray &portName = QByteArray());

    bool open() override;
    void close() override;
    bool isOpen() override { return m_open.load(); }
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    void flush(int) override {}
    void setTimeout(int, int) override {}
    int multiScreenWrite(const void *, int size, int) override { return size; }
    int selectRead(void *buffer, int size) override { return read(buffer, size); }

    std::atomic<bool> failOpen{false};
    std::atomic<int> readBlockMs{0};   // a read waits this long, then delivers nothing
    std::atomic<bool> answers{false};  // a read delivers the bytes asked for (0x11 each)
    std::atomic<int> openCalls{0};
    std::atomic<int> closeCalls{0};

    QSet<QThread *> closeThreads() const;

private:
    std::atomic<bool> m_open{false};
    mutable QMutex m_lock;
    QSet<QThread *> m_closeThreads;
};

#endif

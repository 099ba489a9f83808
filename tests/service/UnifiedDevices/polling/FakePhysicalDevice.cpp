/*
 * Simulates a port through atomics, so a test can steer it while a polling thread uses it. open
 * and close switch m_open, which decides whether read and write move bytes. Only the set of
 * closing threads needs the mutex.
 */
#include "FakePhysicalDevice.h"
#include "FakeTransportProperties.h"

#include <QMutexLocker>

#include <cstring>

FakePhysicalDevice::FakePhysicalDevice(Kind kind, const QByteArray &portName)
{
    if (kind == Serial) {
        setShortName(portName.isEmpty() ? QByteArray("COM1") : portName);
        FakeTransportProperties::addSerial(*this);
    } else {
        setShortName(portName.isEmpty() ? QByteArray("Ethernet") : portName);
        FakeTransportProperties::addEthernet(*this);
    }
    addProperty("multiscreenFlag", 0);
    addProperty("multiscreen_master", 0);
}

bool FakePhysicalDevice::open()
{
    ++openCalls;
    // A failed open still counts in openCalls and leaves m_open as it was.
    if (failOpen.load()) {
        lastError = UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
        return false;
    }
    lastError = UDRuntime::Error();
    m_open.store(true);
    return true;
}

void FakePhysicalDevice::close()
{
    ++closeCalls;
    m_open.store(false);
    QMutexLocker lock(&m_lock);
    m_closeThreads.insert(QThread::currentThread());
}

int FakePhysicalDevice::read(void *buffer, int size)
{
    // The wait comes before the open check, so a closed port blocks too, and a close during the
    // wait makes the read return 0.
    const int ms = readBlockMs.load();
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
    if (!answers.load() || !m_open.load() || size <= 0)
        return 0;
    memset(buffer, 0x11, static_cast<size_t>(size));
    return size;
}

int FakePhysicalDevice::write(const void *data, int size)
{
    Q_UNUSED(data)
    return m_open.load() ? size : 0;
}

QSet<QThread *> FakePhysicalDevice::closeThreads() const
{
    QMutexLocker lock(&m_lock);
    return m_closeThreads;
}

/*
 * Plays the device's side of a link in memory, handing out queued answers and keeping a copy of
 * each frame written.
 */
#include "FakePhysicalDevice.h"

#include <cstring>

FakePhysicalDevice::FakePhysicalDevice()
{
    addProperty("multiscreenFlag", 0);
    addProperty("multiscreen_master", 0);
}

int FakePhysicalDevice::read(void *buffer, int size)
{
    if (m_script.isEmpty())
        return 0;
    const QByteArray answer = m_script.takeFirst();
    // Null and empty differ here: null returns -1, while an empty answer copies nothing and
    // returns 0.
    if (answer.isNull())
        return -1;
    const int n = qMin(size, answer.size());
    std::memcpy(buffer, answer.constData(), size_t(n));
    return n;
}

int FakePhysicalDevice::write(const void *data, int size)
{
    sent.append(QByteArray(static_cast<const char *>(data), size));
    if (shortWrites > 0) {
        --shortWrites;
        return size - 1;
    }
    return size;
}

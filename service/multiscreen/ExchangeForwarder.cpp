#include "ExchangeForwarder.h"

#include "BlockFrameDevice.h"
#include "PhysicalDevice.h"

#include <QtCore/QMutexLocker>

#include <algorithm>

namespace {

constexpr int FlushInput = 1;

} // namespace

int ExchangeForwarder::exchange(UDRuntime::BlockFrameDevice &device, const char *request, int size, int expected,
                                char *answer, int answerSize)
{
    UDRuntime::PhysicalDevice *link = device.physicalDevice();
    if (!link || !request || size <= 0 || !answer || answerSize <= 0)
        return 0;
    const bool serial = link->shortName().contains("COM");
    QMutexLocker locker(&device.exchangeLock());
    for (int i = 0; i < Attempts; ++i) {
        const int received = attempt(*link, serial, request, size, expected, answer, answerSize);
        if (received > 0)
            return received;
    }
    return 0;
}

int ExchangeForwarder::attempt(UDRuntime::PhysicalDevice &link, bool serial, const char *request, int size,
                               int expected, char *answer, int answerSize)
{
    // whatever a late answer left behind must not pass for this one
    link.flush(FlushInput);
    if (link.write(request, size) != size)
        return 0;
    if (serial)
        return readSerial(link, expected, answer, answerSize);
    return std::max(0, link.read(answer, answerSize));
}

int ExchangeForwarder::readSerial(UDRuntime::PhysicalDevice &link, int expected, char *answer, int answerSize)
{
    const int wanted = std::min(std::max(expected, 1), answerSize);
    int received = 0;
    int emptyReads = 0;
    while (received < wanted) {
        const int n = link.read(answer + received, answerSize - received);
        if (n < 0)
            break;
        if (n == 0 && ++emptyReads > MaxEmptyReads)
            break;
        received += n;
    }
    return received;
}

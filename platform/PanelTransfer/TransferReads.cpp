/*
 * Reads from a driver within a time limit: one function picks the driver's own timed read, the
 * other repeats it until the length is reached, the link fails or time runs out.
 */
#include "TransferReads.h"

#include "NetClientDriver.h"
#include "UartDriver.h"

#include <QtCore/QDeadlineTimer>

namespace TransferReads {

int readWithin(BaseDriver &driver, void *buffer, int length, int ms)
{
    if (auto *net = dynamic_cast<NetClientDriver *>(&driver))
        return net->selectRead(buffer, length, ms);
    if (auto *uart = dynamic_cast<UartDriver *>(&driver))
        return uart->readFor(buffer, length, ms);
    // Another driver waits its own time-out.
    return driver.read(buffer, length);
}

int readExactly(BaseDriver &driver, void *buffer, int length, int timeoutMs)
{
    auto *bytes = static_cast<char *>(buffer);
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    int got = 0;
    while (got < length) {
        const int left = int(deadline.remainingTime());
        // Ends the loop only once something came: with a time-out of 0 the driver is still asked
        // once, with 0 ms.
        if (left <= 0 && got > 0)
            break;
        const int n = readWithin(driver, bytes + got, length - got, qMax(left, 0));
        if (n < 0)
            return n;
        got += n;
        if (n == 0 && deadline.hasExpired())
            break;
    }
    return got;
}

} // namespace TransferReads

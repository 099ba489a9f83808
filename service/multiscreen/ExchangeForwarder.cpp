/*
 * Passes a slave panel's request to a controller over a connection of the master and collects the
 * answer. exchange() takes the device's lock and repeats attempt() until bytes arrive; attempt()
 * tries the NT Link turn first where that protocol is used, and otherwise flushes, writes and
 * calls readAnswer(). How an answer ends depends on the protocol's own length rule or, without
 * one, on the expected length byte and the kind of link.
 */
#include "ExchangeForwarder.h"

#include "BlockFrameDevice.h"
#include "PhysicalDevice.h"
#include "SlaveFrameLength.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QVariant>

#include <algorithm>

namespace {

constexpr int FlushInput = 1;
constexpr int LengthByteRange = 256;
constexpr int NtlinkProtocol = 80;
// Code, two length bytes and the sum: no NT Link answer is shorter, so a
// smaller length byte stands for 256 more.
constexpr int ShortestNtlinkAnswer = 5;

} // namespace

int ExchangeForwarder::exchange(UDRuntime::BlockFrameDevice &device, const char *request, int size, int expected,
                                char *answer, int answerSize)
{
    UDRuntime::PhysicalDevice *link = device.physicalDevice();
    if (!link || !request || size <= 0 || !answer || answerSize <= 0)
        return 0;
    const bool serial = link->shortName().contains("COM");
    const int protocolId = device.protocolId();
    // Held across all attempts, so no other holder of the lock can come between a request, its
    // answer and a repeat.
    QMutexLocker locker(&device.exchangeLock());
    for (int i = 0; i < Attempts; ++i) {
        const int received = attempt(*link, serial, protocolId, request, size, expected, answer, answerSize);
        // Any byte ends the repeats, even if the answer broke off, since readAnswer() returns what
        // it has when the line goes quiet.
        if (received > 0)
            return received;
    }
    return 0;
}

int ExchangeForwarder::attempt(UDRuntime::PhysicalDevice &link, bool serial, int protocolId, const char *request,
                               int size, int expected, char *answer, int answerSize)
{
    // A result of 0 falls through to the plain write and read, which serves a line without a
    // probe.
    if (protocolId == NtlinkProtocol) {
        const int answered = exchangeAtTurn(link, request, size, expected, answer, answerSize);
        if (answered > 0)
            return answered;
    }
    // whatever a late answer left behind must not pass for this one
    link.flush(FlushInput);
    if (link.write(request, size) != size)
        return 0;
    return readAnswer(link, serial, protocolId, expected, answer, answerSize);
}

int ExchangeForwarder::readAnswer(UDRuntime::PhysicalDevice &link, bool serial, int protocolId, int expected,
                                  char *answer, int answerSize)
{
    // At least one byte is awaited, and never more than the buffer holds. Without a length rule,
    // an expected byte of 10 lets the answer end at 10, 266 or 522 bytes but not between.
    const int wanted = std::min(std::max(expected, 1), answerSize);
    int received = 0;
    int emptyReads = 0;
    while (received < answerSize) {
        if (received > 0) {
            const int whole = SlaveFrameLength::answerOf(protocolId, reinterpret_cast<const unsigned char *>(answer),
                                                         received);
            // Bytes behind the frame are cut off: with 12 received and a frame of 10, the result
            // is 10.
            if (whole > 0)
                return std::min(whole, received);
            if (whole == SlaveFrameLength::OutOfStep)
                return received;   // not this protocol's answer: the slave judges it
            // No rule of its own: the low length byte says where it may end.
            if (whole == SlaveFrameLength::Unknown && received >= wanted
                && (received - wanted) % LengthByteRange == 0)
                return serial ? readOnWithinGap(link, answer, received, answerSize) : received;
        }
        const int n = link.read(answer + received, answerSize - received);
        if (n < 0)
            break;
        if (n == 0) {
            // The count covers the whole answer and is not reset by data. A serial line gives up
            // at the fifth empty read, a network link at the first.
            if (++emptyReads > (serial ? MaxEmptyReads : 0))
                break;
            continue;
        }
        received += n;
    }
    return received;
}

int ExchangeForwarder::readOnWithinGap(UDRuntime::PhysicalDevice &link, char *answer, int received, int answerSize)
{
    QVariant configured;
    link.getProperty("timeout", configured);
    link.setTimeout(0, SerialGapMs);
    while (received < answerSize) {
        const int n = link.read(answer + received, answerSize - received);
        if (n <= 0)
            break;
        received += n;
    }
    // Each way out of the loop passes here; otherwise later reads on this link would keep the 60
    // ms gap as their time-out.
    link.setTimeout(0, configured.toInt());
    return received;
}

int ExchangeForwarder::exchangeAtTurn(UDRuntime::PhysicalDevice &link, const char *request, int size, int expected,
                                      char *answer, int answerSize)
{
    // The byte holds the length modulo 256, so an expected 2 is taken as 258. If that exceeds the
    // buffer, nothing is sent at this turn.
    int length = expected < ShortestNtlinkAnswer ? expected + LengthByteRange : expected;
    if (length > answerSize)
        return 0;
    if (link.writeAndRead(request, size, answer, &length, 0) == 0)
        return 0;
    return length;
}

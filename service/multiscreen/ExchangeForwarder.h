#ifndef EXCHANGEFORWARDER_H
#define EXCHANGEFORWARDER_H

namespace UDRuntime {
class BlockFrameDevice;
class PhysicalDevice;
}

// Runs one request of a slave panel on one of the master's own connections:
// under the protocol device's exchange lock (the master's polling takes it
// too, so the two never interleave on the line) up to three attempts of
// writing the frame and reading the controller's answer.
class ExchangeForwarder
{
public:
    static constexpr int Attempts = 3;
    static constexpr int MaxEmptyReads = 4;

    ExchangeForwarder() = delete;

    // Bytes of the answer placed in `answer` (at most answerSize); 0 when none came.
    static int exchange(UDRuntime::BlockFrameDevice &device, const char *request, int size, int expected,
                        char *answer, int answerSize);

private:
    static int attempt(UDRuntime::PhysicalDevice &link, bool serial, const char *request, int size, int expected,
                       char *answer, int answerSize);
    // A serial answer comes in pieces: read until the expected length is in,
    // tolerating MaxEmptyReads reads that bring nothing.
    static int readSerial(UDRuntime::PhysicalDevice &link, int expected, char *answer, int answerSize);
};

#endif

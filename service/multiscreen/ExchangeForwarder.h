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
//
// The slave's length byte carries only the low 8 bits of the answer's
// length: an answer is read to the length its own header or end mark tells
// (SlaveFrameLength::answerOf) where the protocol has one; otherwise past
// that byte while more comes (a serial line: within a short gap; a network
// link: until the length agrees with the byte), each read within the link's
// time-out.
//
// On an NT Link line the controller polls: the line probe owning it sends the
// request at this panel's turn and reads the answer of the length expected;
// a line without a probe is written and read as any other.
class ExchangeForwarder
{
public:
    static constexpr int Attempts = 3;
    static constexpr int MaxEmptyReads = 4;
    // A serial answer has ended when the line stays quiet this long.
    static constexpr int SerialGapMs = 60;

    ExchangeForwarder() = delete;

    // Bytes of the answer placed in `answer` (at most answerSize); 0 when none came.
    static int exchange(UDRuntime::BlockFrameDevice &device, const char *request, int size, int expected,
                        char *answer, int answerSize);
    // The reading of one answer on `link`, open for tests: `protocolId`
    // chooses the answer's length rule.
    static int readAnswer(UDRuntime::PhysicalDevice &link, bool serial, int protocolId, int expected, char *answer,
                          int answerSize);

private:
    static int attempt(UDRuntime::PhysicalDevice &link, bool serial, int protocolId, const char *request, int size,
                       int expected, char *answer, int answerSize);
    // The exchange through the NT Link probe; 0 when no probe owns the line
    // or it got no answer.
    static int exchangeAtTurn(UDRuntime::PhysicalDevice &link, const char *request, int size, int expected,
                              char *answer, int answerSize);
    // Reads on after an answer of unknown length reached the length byte:
    // a serial line while bytes follow within SerialGapMs.
    static int readOnWithinGap(UDRuntime::PhysicalDevice &link, char *answer, int received, int answerSize);
};

#endif

#include "NtlinkAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "NtlinkLine.h"
#include "NtlinkProbeWorker.h"
#include "ProtocolOmronNtlink.h"
#include "TagNode.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kScenarios[] = {
    // 0 three DM words at 0x20
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 41, 0x20, TagType_UInt16, 3, -1, -1 } } },
    // 1 a word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 36, 3, TagType_UInt16, 1, -1, -1 } } },
    // 2 bit 5 of a DM word set
    { CmdOP_WriteBit, 140, 5, "\x01", 1, 1, { { 41, 0x20, TagType_Bit, 1, -1, 5 } } },
    // 3 three one-word tags: the port's list (define, then read)
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 41, 0x20, TagType_UInt16, 1, -1, -1 }, { 36, 3, TagType_Int16, 1, -1, -1 },
        { 41, 0x21, TagType_Bit, 1, -1, 3 } } },
    // 4 125 words, the most one frame carries
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 42, 0, TagType_UInt16, 125, -1, -1 } } },
};

int ackBound(const UDRuntime::AbstractCmd *frame)
{
    return frame->ackLen();
}

const BlockFrameRunSetup kSetup = [] {
    BlockFrameRunSetup setup;
    setup.stationNum = 2;
    setup.anyBound = &ackBound;
    return setup;
}();

// The device and the probe keep logs under the panel's root.
void useScratchRoot()
{
    static QTemporaryDir root;
    static const bool set = qputenv("PANEL_ROOT", root.path().toLocal8Bit());
    Q_UNUSED(set);
}

// A line that hands out the input's bytes and then closes, so that the
// probe's waits end with the input instead of running out their time.
class FuzzLine : public NtlinkLine
{
public:
    FuzzLine(const uint8_t *data, int size) : m_data(data), m_size(size) {}
    bool isOpen() override { return m_pos < m_size; }
    int read(void *buffer, int size, int) override
    {
        const int n = std::min(size, m_size - m_pos);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, m_data + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    int write(const void *, int size) override { return size; }
    void flush() override {}
    int taken() const { return m_pos; }

private:
    const uint8_t *m_data;
    int m_size;
    int m_pos = 0;
};

struct ProbeRequest
{
    const char *frame;
    int length;
    int expected;
};

// Row order is part of the corpus format: append, never reorder.
const ProbeRequest kRequests[] = {
    { "\xC3\x00\x06\x01\x00\x20\x06\x00\xF0", 9, 11 },
    { "\xC1\x00\x02\x00\xC3", 5, 9 },
    { "\xC5\x00\x07\x01\x00\x21\x00\x07\x00\xF5", 10, 5 },
    { "\xC4\x00\x07\x01\x00\x20\x80\x05\x01\x71", 10, 5 },
};

int runProbe(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const ProbeRequest &r = kRequests[data[0] % (sizeof kRequests / sizeof kRequests[0])];
    const int unit = data[1] % 12;
    const int lineBytes = int(std::min(size - 2, kMaxAnswerInput));
    FuzzLine line(data + 2, lineBytes);
    NtlinkProbeWorker probe(&line, unit, 1);
    probe.waitForCode(probe.pollCode());
    const int before = line.taken();
    const QByteArray request(r.frame, r.length);
    QByteArray answer;
    if (probe.exchangeOnLine(request, r.expected, &answer)) {
        FUZZ_CHECK(answer.size() == r.expected);
        FUZZ_CHECK(line.taken() - before >= 1);
        FUZZ_CHECK(line.taken() <= lineBytes);
    }
    return 0;
}

} // namespace

int runNtlinkAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    useScratchRoot();
    if (data[0] % 2 == 0)
        return runBlockFrameInput<ProtocolOmronNtlink>(kScenarios, sizeof kScenarios / sizeof kScenarios[0],
                                                       data + 1, size - 1, kSetup);
    return runProbe(data + 1, size - 1);
}

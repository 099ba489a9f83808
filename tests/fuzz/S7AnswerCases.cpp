#include "S7AnswerCases.h"

#include "CMDContainer.h"
#include "FuzzCase.h"
#include "NetS7EthernetClientDriver.h"
#include "ProtocolS7300EternetMonitor.h"
#include "ProtocolS7_200SMART_EternetMonitor.h"
#include "S7Errors.h"
#include "S7Pdu.h"
#include "S7StreamTransport.h"
#include "ScenarioPlan.h"
#include "TS7Client.h"
#include "TagNode.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// More than any scenario's exchanges can consume.
constexpr size_t kMaxInput = 8192;
constexpr int kMaxItems = 24;

enum Flags : uint8_t { CannedHandshake = 1, ClosedAtEnd = 2, SmallPdu = 4 };

// The input after the checker byte: scenario, piece size, flags, stream.
struct Input
{
    uint8_t scenario = 0;
    size_t chunk = 0;
    uint8_t flags = 0;
    const uint8_t *stream = nullptr;
    size_t size = 0;

    bool parse(const uint8_t *data, size_t n)
    {
        if (n < 3)
            return false;
        scenario = data[0];
        chunk = data[1];
        flags = data[2];
        stream = data + 3;
        size = std::min(n - 3, kMaxInput);
        return true;
    }
    int pdu() const { return (flags & SmallPdu) != 0 ? 240 : S7Pdu::RequestedPdu; }
    std::unique_ptr<S7StreamTransport> transport(size_t skip = 0) const
    {
        skip = std::min(skip, size);
        return std::make_unique<S7StreamTransport>(stream + skip, size - skip, chunk, (flags & ClosedAtEnd) != 0,
                                                   (flags & CannedHandshake) != 0, pdu());
    }
};

// The client on the input's stream, connected to CPU slot 2.
class StreamClient : public TS7Client
{
public:
    explicit StreamClient(const Input &in) { setTransport(in.transport()); }
    bool connect() { return ConnectTo("127.0.0.1", 0, 2) == 0; }
};

struct ItemSpec
{
    int area;
    int db;
    int start;
    int amount;
    int wordLen;
};

// Items of one multi-variable read; the item list is read `copies` times
// over, each copy 8 bytes further on.
struct ReadScenario
{
    int count;
    ItemSpec items[4];
    int copies;
};

// Row order is part of the corpus format: append, never reorder.
const ReadScenario kReads[] = {
    // 0 DB1 0..199, one request
    { 1, { { S7AreaDB, 1, 0, 200, S7WLByte } }, 1 },
    // 1 odd sizes in four areas: fill bytes between items
    { 4,
      { { S7AreaDB, 1, 0, 3, S7WLByte }, { S7AreaMK, 0, 5, 1, S7WLByte }, { S7AreaPE, 0, 0, 2, S7WLByte },
        { S7AreaPA, 0, 7, 5, S7WLByte } },
      1 },
    // 2 one item larger than the PDU: pieces over several requests
    { 1, { { S7AreaDB, 2, 0, 1000, S7WLByte } }, 1 },
    // 3 more items than one request carries
    { 1, { { S7AreaDB, 1, 0, 2, S7WLByte } }, 22 },
    // 4 characters
    { 1, { { S7AreaDB, 1, 10, 12, S7WLChar } }, 1 },
    // 5 four frames of a block, as the devices merge them
    { 4,
      { { S7AreaDB, 1, 0, 100, S7WLByte }, { S7AreaDB, 1, 100, 100, S7WLByte }, { S7AreaDB, 1, 200, 100, S7WLByte },
        { S7AreaDB, 1, 300, 100, S7WLByte } },
      1 },
    // 6 a piece that ends one request, the next item in the following one
    { 2, { { S7AreaDB, 3, 0, 500, S7WLByte }, { S7AreaMK, 0, 0, 3, S7WLByte } }, 1 },
};

// Row order is part of the corpus format: append, never reorder.
const ItemSpec kWrites[] = {
    { S7AreaDB, 1, 0, 200, S7WLByte },   // 0
    { S7AreaMK, 0, 3, 1, S7WLByte },     // 1
    { S7AreaDB, 1, 10, 12, S7WLChar },   // 2
    { S7AreaDB, 2, 0, 1000, S7WLByte },  // 3 pieces of the PDU's size
    { S7AreaPA, 0, 0, 3, S7WLByte },     // 4
};

template <class T, size_t N>
const T &pick(const T (&rows)[N], uint8_t selector)
{
    return rows[selector % N];
}

// Caller buffers of exactly the bytes asked, so that a byte written past
// them is a finding.
struct ItemBuffers
{
    std::vector<TS7DataItem> items;
    std::vector<std::vector<uint8_t>> buffers;

    explicit ItemBuffers(const ReadScenario &s)
    {
        for (int copy = 0; copy < s.copies; ++copy) {
            for (int i = 0; i < s.count && int(items.size()) < kMaxItems; ++i) {
                const ItemSpec &spec = s.items[i];
                buffers.emplace_back(size_t(spec.amount), uint8_t(0));
                items.push_back({ spec.area, spec.wordLen, 0, spec.db, spec.start + 8 * copy, spec.amount, nullptr });
            }
        }
        for (size_t i = 0; i < items.size(); ++i)
            items[i].pdata = buffers[i].data();
    }
};

int clientRead(const uint8_t *data, size_t size)
{
    Input in;
    if (!in.parse(data, size))
        return 0;
    StreamClient client(in);
    if (!client.connect())
        return 0;
    ItemBuffers read(pick(kReads, in.scenario));
    const int count = int(read.items.size());
    // A second round goes on over what the first left of the stream.
    for (int round = 0; round < 2; ++round) {
        const int result = client.ReadMultiVars(read.items.data(), count);
        for (const TS7DataItem &item : read.items) {
            // A failed call fails every item; a good one leaves only the PLC's own verdicts.
            if (result != 0)
                FUZZ_CHECK(item.Result != 0);
            else
                FUZZ_CHECK(S7Error::socketError(item.Result) == 0);
        }
        if (result != 0)
            break;
    }
    return 0;
}

int clientWrite(const uint8_t *data, size_t size)
{
    Input in;
    if (!in.parse(data, size))
        return 0;
    StreamClient client(in);
    if (!client.connect())
        return 0;
    const ItemSpec &spec = pick(kWrites, in.scenario);
    std::vector<uint8_t> bytes(size_t(spec.amount));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    client.WriteArea(spec.area, spec.db, spec.start, spec.amount, spec.wordLen, bytes.data());
    client.WriteArea(spec.area, spec.db, spec.start, spec.amount, spec.wordLen, bytes.data());
    return 0;
}

// The answer checks over a copy of exactly the bytes given: reading past
// them is a finding, and so is accepting more data than the answer holds.
int answerChecks(const uint8_t *data, size_t size)
{
    Input in;
    if (!in.parse(data, size))
        return 0;
    const std::vector<uint8_t> bytes(in.stream, in.stream + in.size);
    const int len = int(bytes.size());
    switch (in.scenario % 5) {
    case 0: {
        if (len < S7Pdu::TpktHeader)
            return 0;
        const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + S7Pdu::TpktHeader);
        int frameLen = 0;
        if (S7Pdu::checkTpkt(header.data(), 2048, &frameLen) == 0)
            FUZZ_CHECK(frameLen >= S7Pdu::DataHeader && frameLen <= 2048);
        return 0;
    }
    case 1:
        S7Pdu::checkConnectionConfirm(bytes.data(), len);
        return 0;
    case 2: {
        int pdu = 0;
        if (S7Pdu::checkSetupAnswer(bytes.data(), len, &pdu) == 0)
            FUZZ_CHECK(pdu >= S7Pdu::MinPdu && pdu <= S7Pdu::RequestedPdu);
        return 0;
    }
    case 3:
        S7Pdu::checkWriteAnswer(bytes.data(), len, 1);
        return 0;
    default:
        break;
    }
    ItemBuffers read(pick(kReads, uint8_t(in.scenario / 5)));
    const int count = std::min<int>(int(read.items.size()), S7Pdu::MaxItemsPerRequest);
    std::vector<S7Pdu::Piece> pieces(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TS7DataItem &item = read.items[size_t(i)];
        pieces[size_t(i)] = { uint8_t(item.Area), uint8_t(item.WordLen), uint16_t(item.DBNumber), item.Start,
                              item.Amount, static_cast<uint8_t *>(item.pdata), &read.items[size_t(i)].Result };
    }
    if (S7Pdu::checkReadAnswer(bytes.data(), len, 1, pieces.data(), count) != 0)
        return 0;
    // Each item took its header, the accepted ones their data too.
    int taken = S7Pdu::AckHeader + 2;
    for (int i = 0; i < count; ++i)
        taken += S7Pdu::AnswerItemHeader + (read.items[size_t(i)].Result == 0 ? pieces[size_t(i)].amount : 0);
    FUZZ_CHECK(taken <= len);
    return 0;
}

// A device, its tags, and writes whose bytes (first tag only) come from the input.
struct DeviceScenario
{
    int protocolId;   // 26 S7-300, 29 S7-200 SMART
    AnswerScenario plan;
};

// Row order is part of the corpus format: append, never reorder. A write
// without bytes in the row takes its bytes from the front of the stream.
const DeviceScenario kDevices[] = {
    // 0 string of 10 in DB 1, cyclic: multi-variable read
    { 26, { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 133, 100, TagType_String, 10, -1, -1 } } } },
    // 1 wide string of 6
    { 26, { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 133, 120, TagType_WString, 6, -1, -1 } } } },
    // 2 index-addressed string, one-shot: a single area read of 2 bytes more
    { 26, { CmdOP_OnceRead, 100, -1, nullptr, 0, 1, { { 133, 100, TagType_String, 10, 4, -1 } } } },
    // 3 string write: the header goes in front of the text
    { 26, { CmdOP_Write, 100, -1, nullptr, 0, 1, { { 133, 300, TagType_String, 12, -1, -1 } } } },
    // 4 wide string write
    { 26, { CmdOP_Write, 100, -1, nullptr, 0, 1, { { 133, 120, TagType_WString, 6, -1, -1 } } } },
    // 5 S7-200 SMART: V memory string, no header
    { 29, { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 35, 100, TagType_String, 10, -1, -1 } } } },
    // 6 S7-200 SMART wide string write
    { 29, { CmdOP_Write, 100, -1, nullptr, 0, 1, { { 35, 40, TagType_WString, 4, -1, -1 } } } },
    // 7 values and a string in four frames of one multi-variable read
    { 26, { CmdOP_Read, 10, -1, nullptr, 0, 3,
            { { 133, 0, TagType_Int16, 1, -1, -1 }, { 133, 4, TagType_String, 10, -1, -1 },
              { 133, 30, TagType_Int32, 1, -1, -1 } } } },
    // 8 the same in six frames: single reads
    { 26, { CmdOP_Read, 6, -1, nullptr, 0, 3,
            { { 133, 0, TagType_Int16, 1, -1, -1 }, { 133, 4, TagType_String, 10, -1, -1 },
              { 133, 30, TagType_Int32, 1, -1, -1 } } } },
    // 9 bit of a DB byte: read, merge, write back
    { 26, { CmdOP_WriteBit, 100, 3, "\x01", 1, 1, { { 133, 7, TagType_Bit, 1, -1, 3 } } } },
    // 10 bit array of flags beside an input word
    { 26, { CmdOP_Read, 100, -1, nullptr, 0, 2,
            { { 34, 2, TagType_Bit, 12, -1, 0 }, { 32, 0, TagType_Int16, 1, -1, -1 } } } },
    // 11 string longer than one string's 254 characters
    { 26, { CmdOP_Read, 600, -1, nullptr, 0, 1, { { 133, 0, TagType_String, 300, -1, -1 } } } },
};

std::unique_ptr<ProtocolS7EthernetMonitorBase> makeDevice(int protocolId)
{
    if (protocolId == 29)
        return std::make_unique<ProtocolS7_200SMART_EternetMonitor>(1);
    return std::make_unique<ProtocolS7300EternetMonitor>(1);
}

int deviceExchange(const uint8_t *data, size_t size)
{
    Input in;
    if (!in.parse(data, size))
        return 0;
    const DeviceScenario &scenario = pick(kDevices, in.scenario);
    const AnswerScenario &s = scenario.plan;
    prepareAnswerRun();
    std::unique_ptr<ProtocolS7EthernetMonitorBase> device = makeDevice(scenario.protocolId);
    device->setProperty("readCount", s.readCount);
    device->setProperty("writeCount", s.readCount);
    device->setProperty("interval", 5);
    device->setProperty("timeout", 300);
    device->setProperty("resendCounts", 1);

    std::vector<char> written;
    const char *writeData = s.writeData;
    int writeLen = s.writeLen;
    if (s.op == CmdOP_Write && writeData == nullptr) {
        UDRuntime::TagNode probe;
        probe.dataType = s.tags[0].type;
        probe.count = s.tags[0].count;
        written.assign(size_t(probe.byteSize()), '\0');
        std::copy_n(in.stream, std::min(written.size(), in.size), written.begin());
        writeData = written.data();
        writeLen = int(written.size());
    }
    device->driver()->useTransport(in.transport(written.size()));
    TagPlanStand stand;
    if (planScenario(*device, stand, s, writeData, writeLen)) {
        for (UDRuntime::CMDContainer *c : qAsConst(stand.plan))
            device->handleCmd(*c);
    }
    stand.releasePlan();
    return 0;
}

// Row order is part of the corpus format: append, never reorder.
const FuzzCase kCases[] = {
    { "s7-client-read", &clientRead },
    { "s7-client-write", &clientWrite },
    { "s7-answer-checks", &answerChecks },
    { "s7-device", &deviceExchange },
};

} // namespace

int runS7AnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return kCases[data[0] % (sizeof kCases / sizeof kCases[0])].run(data + 1, size - 1);
}

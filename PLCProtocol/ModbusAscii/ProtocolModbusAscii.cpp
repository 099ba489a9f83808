/*
 * Carries the RTU device's Modbus requests as lines of hexadecimal text. packCmd gets station and
 * PDU in binary from the inherited buildRequest and setTextFrame writes them as text; recvAnswer
 * collects bytes until takeLine finds a complete line; checkAnswer turns request and answer back
 * into binary for the inherited decodeFrame. The request is taken from the command's send data, so
 * that must remain a valid text frame until the check, even after changeStationNum has edited it
 * in place.
 */
#include "ProtocolModbusAscii.h"

#include "AbstractCmd.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// The smallest answer: station, function and LRC as three pairs.
constexpr int kMinAnswerText = 1 + 6 + 2;
// Binary bytes (station and PDU, with LRC) the longest answer may carry.
constexpr int kMaxAnswerBytes = (UDRuntime::BlockFrameDevice::AnswerBufferSize - 3) / 2;
// A silent read is tolerated this many times; the next one ends the answer.
constexpr int kSilentReads = 4;
// Time a slave gets to see the line change hands to another station.
constexpr int kStationChangeMs = 10;

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int hexPair(const unsigned char *text)
{
    const int high = hexValue(text[0]);
    const int low = hexValue(text[1]);
    // The text "1F" gives 31; one bad digit spoils the pair with -1, which no valid pair (0 to
    // 255) can give.
    return high < 0 || low < 0 ? -1 : (high << 4) | low;
}

void writePair(unsigned char *text, quint8 value)
{
    text[0] = static_cast<unsigned char>(kHexDigits[value >> 4]);
    text[1] = static_cast<unsigned char>(kHexDigits[value & 0x0F]);
}

} // namespace

ProtocolModbusAscii::ProtocolModbusAscii(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolModbusAscii::~ProtocolModbusAscii() = default;

int ProtocolModbusAscii::protocolId() const
{
    return 52;
}

quint8 ProtocolModbusAscii::lrc(const unsigned char *bytes, int len)
{
    unsigned int sum = 0;
    for (int i = 0; i < len; ++i)
        sum += bytes[i];
    // Bytes 01 03 00 00 00 0A add up to 0x0E, so the LRC is 0xF2. The outer mask turns the 0x100
    // of a zero sum into 0.
    return static_cast<quint8>((0x100 - (sum & 0xFF)) & 0xFF);
}

// out needs room for len / 2 bytes; when a bad digit is met, the pairs before it have already been
// written there.
int ProtocolModbusAscii::hexToBytes(const unsigned char *text, int len, unsigned char *out)
{
    if (len < 0 || len % 2 != 0)
        return -1;
    for (int i = 0; i < len; i += 2) {
        const int value = hexPair(text + i);
        if (value < 0)
            return -1;
        out[i / 2] = static_cast<unsigned char>(value);
    }
    return len / 2;
}

int ProtocolModbusAscii::frameBytes(const unsigned char *text, int len, unsigned char *out)
{
    // The upper limit keeps the decoded bytes, LRC included, within the kMaxAnswerBytes buffer
    // that checkAnswer provides.
    if (text == nullptr || len < kMinAnswerText || len > 2 * kMaxAnswerBytes + 3)
        return -1;
    if (text[0] != ':' || text[len - 2] != '\r' || text[len - 1] != '\n')
        return -1;
    // Without ":", CR and LF a line of 17 characters leaves 14 digits, so 7 bytes, of which the
    // last is the LRC.
    const int n = hexToBytes(text + 1, len - 3, out);
    if (n < 3 || lrc(out, n - 1) != out[n - 1])
        return -1;
    return n - 1;
}

void ProtocolModbusAscii::setTextFrame(UDRuntime::AbstractCmd *cmd, const unsigned char *binary, int len)
{
    // The size is 2 * 255 + 3 = 513 characters, just what the longest station and PDU of 254 bytes
    // need: 2 * 254 + 5.
    unsigned char text[MaxTextFrame];
    text[0] = ':';
    for (int i = 0; i < len; ++i)
        writePair(text + 1 + 2 * i, binary[i]);
    writePair(text + 1 + 2 * len, lrc(binary, len));
    text[2 * len + 3] = '\r';
    text[2 * len + 4] = '\n';
    cmd->setSendData(text, 2 * len + 5);
}

bool ProtocolModbusAscii::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    unsigned char binary[ModbusPdu::MaxPduLength + 1];
    int answerPduLength = 0;
    // The quantity is cut to the area's limit whatever the caller allows, and
    // the data goes out as given (the tag's byte order is not applied here).
    const int len = buildRequest(cmd, writeData, writeLen, true, false, binary, &answerPduLength);
    if (len < 0)
        return false;
    setTextFrame(cmd, binary, len);
    // A read of ten registers has an answer PDU of 22 bytes, so 2 * 22 + 7 = 51 characters are
    // expected.
    cmd->setAckLen(2 * answerPduLength + TextOverhead);
    return true;
}

int ProtocolModbusAscii::takeLine(unsigned char *buffer, int from, int received)
{
    // The search steps back one byte because CR may have ended the previous read and LF begun this
    // one.
    for (int end = qMax(from - 1, 1); end + 1 < received; ++end) {
        if (buffer[end] != '\r' || buffer[end + 1] != '\n')
            continue;
        // The line begins at its own ":"; anything before it is noise.
        for (int start = end - 1; start >= 0; --start) {
            // Going backwards finds the last ":" before the CR LF, so a line broken off earlier is
            // dropped along with the noise.
            if (buffer[start] != ':')
                continue;
            const int length = end + 2 - start;
            if (start > 0)
                std::memmove(buffer, buffer + start, static_cast<size_t>(length));
            return length;
        }
    }
    return 0;
}

int ProtocolModbusAscii::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (cmd == nullptr || line == nullptr || buffer == nullptr || bufferSize <= 0)
        return 0;
    const int expected = qMin(cmd->ackLen(), bufferSize);
    int received = 0;
    int silent = 0;
    while (received < expected) {
        const int n = line->read(buffer + received, bufferSize - received);
        if (n < 0)
            break;
        if (n == 0) {
            // Arriving data does not reset the count, so the fifth empty read ends the answer even
            // if the silences were spread over it.
            if (++silent > kSilentReads)
                break;
            continue;
        }
        const int from = received;
        received += n;
        // A complete line ends the answer at once: an exception answer is
        // shorter than the one expected and would otherwise cost time-outs.
        const int length = takeLine(buffer, from, received);
        if (length > 0)
            return length;
    }
    // Bytes without a complete line are handed on as they are, and frameBytes refuses them later.
    return received;
}

bool ProtocolModbusAscii::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (cmd == nullptr || answer == nullptr || code == nullptr)
        return false;
    unsigned char request[ModbusPdu::MaxPduLength + 2];
    unsigned char binary[kMaxAnswerBytes];
    // Five characters of the request are left out: ":", the LRC pair, CR and LF.
    const int requestLen = cmd->sendDataSize() >= kMinAnswerText
        ? hexToBytes(cmd->sendData() + 1, cmd->sendDataSize() - 5, request)
        : -1;
    const int n = frameBytes(answer, len, binary);
    // Masking the top bit lets an exception answer through: 0x83 still matches a request with
    // function 3.
    if (requestLen < 2 || n < 2 || binary[0] != request[0] || (binary[1] & 0x7F) != request[1]) {
        *code = 0;
        return false;
    }
    // n counts the station byte too, so the PDU is n - 1 bytes long.
    return decodeFrame(cmd, request, binary, n - 1, answer, code);
}

void ProtocolModbusAscii::changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station)
{
    if (cmd == nullptr || cmd->sendDataSize() < kMinAnswerText)
        return;
    unsigned char *text = cmd->sendData();
    const int size = cmd->sendDataSize();
    // A frame that already has this station is left alone and costs no waiting time.
    if (hexPair(text + 1) == station)
        return;
    writePair(text + 1, station);
    unsigned char binary[ModbusPdu::MaxPduLength + 2];
    // The LRC covers the station, so it must be renewed: going from station 1 to 2 in 01 03 00 00
    // 00 0A turns F2 into F1.
    const int n = hexToBytes(text + 1, size - 5, binary);
    if (n > 0)
        writePair(text + size - 4, lrc(binary, n));
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(kStationChangeMs);
}

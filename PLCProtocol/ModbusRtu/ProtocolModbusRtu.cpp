#include "ProtocolModbusRtu.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "DataChecker.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <cstring>

namespace {

// Area table indexed by area code - 32; hmiStart is the variant's.
const AddrTypeInfo kAreaTable[ProtocolModbusRtu::AreaCount] = {
    { 0, 0, 65536, 0 }, // 32 coils
    { 0, 0, 65536, 0 }, // 33 discrete inputs
    { 0, 0, 65536, 0 }, // 34 no request
    { 0, 0, 65536, 2 }, // 35 input registers
    { 0, 0, 65536, 2 }, // 36 holding registers
    { 0, 0, 65536, 2 }, // 37 holding registers, four bytes reversed
    { 0, 0, 65536, 2 }, // 38 holding registers written one at a time
    { 0, 0, 65536, 2 }, // 39 no request
    { 0, 0, 65536, 0 }, // 40 single coil
    { 0, 0, 65536, 0 }, // 41 single discrete input
};

// Room for the data of the longest PDU; write data beyond it is never sent.
constexpr int kMaxWriteData = ModbusPdu::MaxPduLength;
// A read answer carries at most 255 data bytes (one byte count).
constexpr int kMaxAnswerData = 255;
constexpr int kDeviceLayerError = -22;
constexpr int kMaxDelay = 0xFFFF;

const UDRuntime::TagNode *firstTag(const UDRuntime::AbstractCmd *cmd)
{
    const UDRuntime::CMDContainer *c = cmd->cmdContainer();
    return c != nullptr && c->tagsCount() > 0 ? c->tagAt(0) : nullptr;
}

bool isSingleBitArea(quint8 area)
{
    return area == ModbusPdu::AreaSingleCoil || area == ModbusPdu::AreaSingleInput;
}

bool parityCounts(const QVariant &parity)
{
    bool numeric = false;
    const int value = parity.toInt(&numeric);
    if (numeric)
        return value != 0;
    const QString text = parity.toString().trimmed();
    return !text.isEmpty() && text.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0;
}

} // namespace

ProtocolModbusRtu::ProtocolModbusRtu(int id)
    : UDRuntime::BlockFrameDevice(id)
{
}

ProtocolModbusRtu::~ProtocolModbusRtu() = default;

bool ProtocolModbusRtu::crcMatches(const unsigned char *frame, int len)
{
    if (len < 3)
        return false;
    const int crc = DataChecker::crc16(frame, static_cast<unsigned int>(len - 2)) & 0xFFFF;
    return crc == (frame[len - 2] | (frame[len - 1] << 8));
}

void ProtocolModbusRtu::appendCrc(unsigned char *frame, int len)
{
    const int crc = DataChecker::crc16(frame, static_cast<unsigned int>(len));
    frame[len] = static_cast<unsigned char>(crc & 0xFF);
    frame[len + 1] = static_cast<unsigned char>((crc >> 8) & 0xFF);
}

bool ProtocolModbusRtu::modbusAreaInfo(quint32 area, int hmiStart, AddrTypeInfo &info)
{
    if (area < FirstArea || area >= FirstArea + AreaCount)
        return false;
    info = kAreaTable[area - FirstArea];
    info.hmiStart = hmiStart;
    return true;
}

bool ProtocolModbusRtu::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag != nullptr && modbusAreaInfo(static_cast<quint32>(tag->area), 0, info);
}

int ProtocolModbusRtu::deviceType() const
{
    return 1;
}

int ProtocolModbusRtu::protocolId() const
{
    return 1;
}

bool ProtocolModbusRtu::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                      int &limit) const
{
    area = static_cast<quint8>(cmd->area & 0xFF);
    start = static_cast<quint16>(cmd->start & 0xFFFF);
    limit = 65536 - start;
    return true;
}

int ProtocolModbusRtu::defaultSerialDelay() const
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (line == nullptr)
        return 0;
    QVariant baud, stopBits, parity;
    line->getProperty("baudRate", baud);
    line->getProperty("stopBits", stopBits);
    line->getProperty("parity", parity);
    const qint64 baudRate = baud.toLongLong();
    // One or two stop bits; anything else is taken as the nearest of those.
    const qint64 bitsPerChar = 8 + qBound<qint64>(1, stopBits.toLongLong(), 2) + (parityCounts(parity) ? 1 : 0);
    // Without a baud rate there is no silent interval to derive.
    if (baudRate <= 0)
        return 0;
    const float charsPerSecond = static_cast<float>(baudRate) / static_cast<float>(bitsPerChar);
    // The delays are 16-bit milliseconds: an absurd line setting must not wrap.
    const double interval = qMin(3.5 / static_cast<double>(charsPerSecond) * 1000.0, double(kMaxDelay / 3));
    return 3 * qMax(1, static_cast<int>(interval));
}

bool ProtocolModbusRtu::setProperty(const char *name, const QVariant &value)
{
    if (qstrcmp(name, "commDelay") == 0 || qstrcmp(name, "responseDelay") == 0) {
        bool ok = false;
        if (value.toUInt(&ok) == 0 && ok) {
            const int delay = defaultSerialDelay();
            if (delay > 0)
                return UDRuntime::BlockFrameDevice::setProperty(name, QVariant(static_cast<uint>(delay)));
        }
    }
    return UDRuntime::BlockFrameDevice::setProperty(name, value);
}

int ProtocolModbusRtu::buildRequest(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen,
                                    bool cutToLimit, bool swapWriteData, unsigned char *out,
                                    int *answerPduLength) const
{
    if (cmd == nullptr)
        return -1;
    quint8 area = 0;
    quint16 start = 0;
    int limit = 0;
    if (!modbusAddress(cmd, area, start, limit))
        return -1;
    ModbusPdu pdu;
    if (!pdu.fromCommand(*cmd, area, start))
        return -1;

    if (pdu.kind == ModbusPdu::KindReadBits) {
        if (isSingleBitArea(area)) {
            const UDRuntime::TagNode *tag = firstTag(cmd);
            if (tag == nullptr)
                return -1;
            pdu.start = static_cast<quint16>(tag->effectiveAddress());
            pdu.quantity = 1;
        } else {
            pdu.quantity = static_cast<quint16>(qMin((pdu.quantity + 15) & ~15, 0xFFF0));
        }
    }
    if (pdu.quantity > limit)
        pdu.quantity = static_cast<quint16>(cutToLimit ? qMax(limit, 0) : 0);
    // A request for nothing would only earn an exception: refuse to plan it.
    if (pdu.quantity == 0)
        return -1;

    unsigned char data[kMaxWriteData];
    int dataLen = 0;
    if (writeData != nullptr && writeLen > 0) {
        dataLen = qMin(writeLen, kMaxWriteData);
        std::memcpy(data, writeData, static_cast<size_t>(dataLen));
        const UDRuntime::TagNode *tag = firstTag(cmd);
        if (swapWriteData && tag != nullptr)
            swapHLData(tag, data, dataLen);
    }

    const int pduLength = pdu.pduLength();
    if (pduLength < 0 || pduLength > ModbusPdu::MaxPduLength)
        return -1;
    out[0] = static_cast<unsigned char>(stationNum() & 0xFF);
    if (pdu.encode(out + 1, dataLen > 0 ? data : nullptr, dataLen) != pduLength)
        return -1;
    *answerPduLength = pdu.answerLength;
    return pduLength + 1;
}

bool ProtocolModbusRtu::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag)
{
    if (cmd == nullptr)
        return false;
    unsigned char frame[ModbusPdu::MaxPduLength + 3];
    int answerPduLength = 0;
    const int length = buildRequest(cmd, writeData, writeLen, flag, true, frame, &answerPduLength);
    if (length < 0)
        return false;
    appendCrc(frame, length);
    cmd->setSendData(frame, length + 2);
    cmd->setAckLen(answerPduLength + 3);
    return true;
}

int ProtocolModbusRtu::findFrame(const UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int received) const
{
    if (cmd->sendDataSize() < 2)
        return 0;
    const unsigned char station = cmd->sendData()[0];
    const unsigned char function = cmd->sendData()[1];
    const int expected = cmd->ackLen();
    // Only the frames that end with the byte just received can be new: an
    // answer of the expected length and an exception answer of five bytes.
    // Every earlier start was tried when the frame from it was complete, so
    // the search costs the same for every byte instead of growing with them.
    const int answerAt = expected >= 5 ? received - expected : -1;
    const int exceptionAt = received - 5;
    const auto isAnswer = [&](int pos) {
        return pos >= 0 && buffer[pos] == station && buffer[pos + 1] == function && crcMatches(buffer + pos, expected);
    };
    const auto isException = [&](int pos) {
        return pos >= 0 && buffer[pos] == station && buffer[pos + 1] == (function | 0x80)
            && crcMatches(buffer + pos, 5);
    };
    int pos = -1;
    int length = 0;
    // The earlier start wins, as a scan from the buffer's start would find it.
    if (answerAt <= exceptionAt) {
        if (isAnswer(answerAt)) {
            pos = answerAt;
            length = expected;
        } else if (isException(exceptionAt)) {
            pos = exceptionAt;
            length = 5;
        }
    } else if (isException(exceptionAt)) {
        pos = exceptionAt;
        length = 5;
    } else if (isAnswer(answerAt)) {
        pos = answerAt;
        length = expected;
    }
    if (length == 0)
        return 0;
    if (pos > 0)
        std::memmove(buffer, buffer + pos, static_cast<size_t>(length));
    return length;
}

int ProtocolModbusRtu::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (cmd == nullptr || line == nullptr || buffer == nullptr)
        return 0;
    const int budget = qMin(2 * cmd->ackLen(), bufferSize);
    int received = 0;
    while (received < budget) {
        // The bytes so far were searched as they came: nothing more is there.
        if (line->read(buffer + received, 1) != 1)
            return 0;
        ++received;
        const int length = findFrame(cmd, buffer, received);
        if (length > 0)
            return length;
    }
    return 0;
}

int ProtocolModbusRtu::answerFrameLength(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len,
                                         int requestBytes)
{
    if (cmd == nullptr || answer == nullptr || len < 5 || cmd->sendDataSize() < requestBytes)
        return -1;
    const unsigned char *request = cmd->sendData();
    const bool exception = answer[1] == (request[1] | 0x80);
    const int frameLength = exception ? 5 : len;
    if (answer[0] != request[0] || (!exception && answer[1] != request[1]) || !crcMatches(answer, frameLength))
        return -1;
    return frameLength;
}

bool ProtocolModbusRtu::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // The answer may come straight from a transport (multi-screen links skip
    // recvAnswer): check the frame itself before any of its lengths is used.
    const int frameLength = answerFrameLength(cmd, answer, len, 5);
    if (frameLength < 0) {
        *code = kDeviceLayerError;
        return false;
    }
    return decodeFrame(cmd, cmd->sendData(), answer, frameLength - 3, answer, code);
}

bool ProtocolModbusRtu::decodeFrame(const UDRuntime::AbstractCmd *cmd, const unsigned char *request,
                                    const unsigned char *answer, int pduLength, unsigned char *dest,
                                    int *code) const
{
    quint8 area = 0;
    quint16 start = 0;
    int limit = 0;
    if (!modbusAddress(cmd, area, start, limit)) {
        *code = kDeviceLayerError;
        return false;
    }
    ModbusPdu pdu;
    pdu.function = request[1];
    pdu.kind = ModbusPdu::kindOfFunction(pdu.function);
    pdu.swapQuads = area == ModbusPdu::AreaReversedRegisters;
    pdu.start = start;
    if (isSingleBitArea(area)) {
        if (const UDRuntime::TagNode *tag = firstTag(cmd))
            pdu.start = static_cast<quint16>(tag->effectiveAddress());
    }
    if (!pdu.swapQuads || !pdu.isRead())
        return pdu.decodeAnswer(request + 1, answer + 1, pduLength, dest, code);

    // Exception and byte count first: only a sound answer is reordered.
    const int byteCount = pdu.validateAnswer(request + 1, answer + 1, pduLength, code);
    if (byteCount < 0 || byteCount > kMaxAnswerData)
        return false;
    unsigned char wire[kMaxAnswerData];
    std::memcpy(wire, answer + 3, static_cast<size_t>(byteCount));
    // Bytes that no tag claims as a whole group of four keep the register order.
    ModbusPdu::convertRegisters(wire, dest, byteCount, false);
    placeReversedData(*cmd, wire, byteCount, dest);
    *code = byteCount;
    return true;
}

void ProtocolModbusRtu::placeReversedData(const UDRuntime::AbstractCmd &cmd, const unsigned char *wire, int len,
                                          unsigned char *dest) const
{
    ModbusPdu::reverseTagQuads(cmd, wire, len, dest);
}

void ProtocolModbusRtu::changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station)
{
    if (cmd == nullptr || cmd->sendDataSize() < 3)
        return;
    unsigned char *frame = cmd->sendData();
    if (frame[0] == station)
        return;
    frame[0] = station;
    appendCrc(frame, cmd->sendDataSize() - 2);
}

bool ProtocolModbusRtu::needsOwnContainer(const UDRuntime::TagNode *tag) const
{
    if (tag->indexed)
        return true;
    const int id = protocolId();
    const bool singleBitAreas = tag->area == 40 || tag->area == 41 || tag->area == 42;
    if (singleBitAreas && (id == 1 || id == 52 || id == 53 || id == 70))
        return true;
    return id == 54 && (tag->area == 32 || tag->area == 33);
}

bool ProtocolModbusRtu::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                bool flag)
{
    return ModbusPdu::planContainers(*this, info, out, flag,
                                     [this](const UDRuntime::TagNode *tag) { return needsOwnContainer(tag); });
}

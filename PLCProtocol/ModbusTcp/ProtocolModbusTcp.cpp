#include "ProtocolModbusTcp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "HMIMetaInfo.h"
#include "ModbusPdu.h"
#include "PhysicalDevice.h"
#include "ProtocolModbusRtu.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <cstring>

namespace {

bool isBitRead(quint8 function)
{
    return function == 1 || function == 2;
}

bool isSingleBitArea(quint8 area)
{
    return area == ModbusPdu::AreaSingleCoil || area == ModbusPdu::AreaSingleInput;
}

// A frame that is not what the device layer expects (foreign, cut or
// oversized): the engine reports it as a device-layer error.
constexpr int FramingError = -22;

} // namespace

ProtocolModbusTcp::ProtocolModbusTcp(int id)
    : UDRuntime::BlockFrameDevice(id)
{
}

ProtocolModbusTcp::~ProtocolModbusTcp() = default;

int ProtocolModbusTcp::hmiStart() const
{
    return 0;
}

bool ProtocolModbusTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    if (tag == nullptr || tag->area < 0)
        return false;
    return ProtocolModbusRtu::modbusAreaInfo(static_cast<quint32>(tag->area), hmiStart(), info);
}

int ProtocolModbusTcp::deviceType() const
{
    return 2;
}

int ProtocolModbusTcp::protocolId() const
{
    return 4;
}

bool ProtocolModbusTcp::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                      int &limit) const
{
    area = static_cast<quint8>(cmd->area & 0xFF);
    start = static_cast<quint16>(cmd->start & 0xFFFF);
    limit = 65536;
    return true;
}

void ProtocolModbusTcp::changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station)
{
    if (cmd->sendDataSize() > 6 && cmd->sendData()[6] != station)
        cmd->sendData()[6] = station;
}

bool ProtocolModbusTcp::needsOwnContainer(const UDRuntime::TagNode *tag) const
{
    const int id = protocolId();
    if ((id == 4 || id == 71) && isSingleBitArea(static_cast<quint8>(tag->area)))
        return true;
    if (tag->indexed && !HMIMetaInfo::isIndexPacket())
        return true;
    return (id == 24 || id == 82) && (tag->area == ModbusPdu::AreaInputRegisters
                                      || tag->area == ModbusPdu::AreaHoldingRegisters);
}

bool ProtocolModbusTcp::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                bool flag)
{
    if (info.tags == nullptr)
        return false;
    return ModbusPdu::planContainers(*this, info, out, flag,
                                     [this](const UDRuntime::TagNode *tag) { return needsOwnContainer(tag); });
}

bool ProtocolModbusTcp::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    quint8 area = 0;
    quint16 start = 0;
    int limit = 0;
    if (!modbusAddress(cmd, area, start, limit))
        return false;
    ModbusPdu pdu;
    const bool write = cmd->operationType() == CmdOP_Write;
    if (!pdu.setBlock(area, start, cmd->count, cmd->unitSize, write))
        return false;

    UDRuntime::CMDContainer *container = cmd->cmdContainer();
    const UDRuntime::TagNode *first = container != nullptr && container->tagsCount() > 0 ? container->tagAt(0)
                                                                                         : nullptr;
    const unsigned char *data = static_cast<const unsigned char *>(writeData);
    // The tag's byte order is applied to a copy: the caller's bytes stay as
    // given. The copy is this call's own: writes are planned in the writing
    // threads (scripts, system calls, the screen), several at once on one
    // connection.
    unsigned char scratch[AnswerBufferSize];
    if (data != nullptr && writeLen > 0) {
        const int used = qMin(writeLen, int(sizeof(scratch)));
        std::memcpy(scratch, data, static_cast<size_t>(used));
        if (first != nullptr)
            swapHLData(first, scratch, used);
        data = scratch;
        writeLen = used;
    }

    if (isBitRead(pdu.function)) {
        if (isSingleBitArea(area) && first != nullptr) {
            pdu.start = static_cast<quint16>(first->effectiveAddress());
            pdu.quantity = 1;
        } else {
            pdu.quantity = static_cast<quint16>(qMin(65535, (pdu.quantity + 15) / 16 * 16));
        }
    }
    if (pdu.quantity > limit)
        pdu.quantity = static_cast<quint16>(limit);

    const int pduLength = pdu.pduLength();
    if (pduLength <= 0)
        return false;
    cmd->setSendDataSize(MbapLength + pduLength);
    unsigned char *frame = cmd->sendData();
    if (pdu.encode(frame + MbapLength, data, writeLen) != pduLength)
        return false;
    ModbusPdu::writeBigEndian16(frame, m_transaction.fetch_add(1));
    ModbusPdu::writeBigEndian16(frame + 2, 0);
    ModbusPdu::writeBigEndian16(frame + 4, static_cast<quint16>(pduLength + 1));
    frame[6] = static_cast<unsigned char>(stationNum() & 0xFF);
    cmd->setAckLen(pdu.answerLength + MbapLength);
    return pdu.answerLength > 0;
}

int ProtocolModbusTcp::recvAnswer(UDRuntime::AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *transport = physicalDevice();
    if (transport == nullptr || buffer == nullptr || bufferSize <= 0)
        return -1;
    int received = transport->read(buffer, bufferSize);
    // The transport reads 0 when its time-out passed and a negative count
    // when the peer closed or the socket failed. Only the latter closes it:
    // a closed link would turn every retry of a slow controller into a
    // "not sent" and hide the missing answer from the connection state.
    if (received < 0)
        transport->close();
    if (received <= 0)
        return received;
    // TCP is a stream: a frame may arrive in pieces. Read on (each read
    // bounded by the transport's time-out) until the MBAP length is in.
    while (received < bufferSize) {
        if (received >= 6 && received >= ModbusPdu::readBigEndian16(buffer + 4) + 6)
            break;
        const int more = transport->read(buffer + received, bufferSize - received);
        if (more <= 0)
            break;
        received += more;
    }
    return received;
}

int ProtocolModbusTcp::acceptedLength(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer,
                                      int len) const
{
    const unsigned char *request = cmd->sendData();
    if (cmd->sendDataSize() < MbapLength + 1 || len < MbapLength + 1)
        return -1;
    // Transaction id, protocol id and unit id must be those of the request.
    if (std::memcmp(answer, request, 4) != 0 || answer[6] != request[6])
        return -1;
    if ((answer[7] & 0x7F) != request[7])
        return -1;
    const int frameLength = ModbusPdu::readBigEndian16(answer + 4) + 6;
    if (frameLength > len || frameLength < MbapLength + 1)
        return -1;
    if (frameLength == cmd->ackLen())
        return frameLength;
    if (frameLength == ExceptionAnswerLength && (answer[7] & 0x80) != 0)
        return frameLength;
    return -1;
}

bool ProtocolModbusTcp::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    quint8 area = 0;
    quint16 start = 0;
    int limit = 0;
    if (cmd == nullptr || answer == nullptr || code == nullptr || !modbusAddress(cmd, area, start, limit))
        return false;
    const int frameLength = acceptedLength(cmd, answer, len);
    if (frameLength < 0) {
        *code = FramingError;
        return false;
    }
    const unsigned char *request = cmd->sendData();
    ModbusPdu pdu;
    pdu.function = request[MbapLength];
    pdu.kind = ModbusPdu::kindOfFunction(pdu.function);
    pdu.start = ModbusPdu::readBigEndian16(request + MbapLength + 1);
    pdu.swapQuads = area == ModbusPdu::AreaReversedRegisters;
    const UDRuntime::CMDContainer *container = cmd->cmdContainer();
    if (isSingleBitArea(area) && container != nullptr && container->tagsCount() > 0)
        pdu.start = static_cast<quint16>(container->tagAt(0)->effectiveAddress());

    const unsigned char *answerPdu = answer + MbapLength;
    const int answerPduLength = frameLength - MbapLength;
    if (area == ModbusPdu::AreaReversedRegisters && pdu.isRead()) {
        const int byteCount = pdu.validateAnswer(request + MbapLength, answerPdu, answerPduLength, code);
        if (byteCount < 0)
            return false;
        copyReversedBlocks(cmd, answer, byteCount);
        *code = byteCount;
    } else if (!pdu.decodeAnswer(request + MbapLength, answerPdu, answerPduLength, answer, code)) {
        return false;
    }
    // A request sent again carries a new transaction id, so that a late
    // answer to this one can never be taken for the next.
    ModbusPdu::writeBigEndian16(cmd->sendData(), m_transaction.fetch_add(1));
    return true;
}

bool ProtocolModbusTcp::copyReversedBlocks(const UDRuntime::AbstractCmd *cmd, unsigned char *answer,
                                           int byteCount)
{
    const UDRuntime::CMDContainer *container = cmd->cmdContainer();
    if (container == nullptr || byteCount <= 0 || byteCount > int(sizeof(m_readScratch)))
        return false;
    const int dataOffset = MbapLength + 2;
    // Work from a copy: the blocks of several tags may overlap their targets.
    std::memcpy(m_readScratch, answer + dataOffset, static_cast<size_t>(byteCount));
    std::memset(answer, 0, static_cast<size_t>(byteCount));
    const int tags = container->tagsCount() & 0xFF;
    for (int i = 0; i < tags; ++i) {
        const UDRuntime::TagNode *tag = container->tagAt(i);
        const int offset = tag->indexed ? 0 : 2 * (tag->address - static_cast<int>(cmd->start));
        const int size = tag->byteSize();
        // A tag reaching outside this frame's data keeps nothing of it.
        if (offset < 0 || size <= 0 || offset + size > byteCount)
            continue;
        ModbusPdu::convertRegisters(m_readScratch + offset, answer + offset, size, true);
    }
    return true;
}

bool ProtocolModbusTcp::frameOwnPdu(UDRuntime::AbstractCmd *cmd, ModbusPdu &pdu, const unsigned char *data,
                                    int dataLen)
{
    const int pduLength = pdu.pduLength();
    if (cmd == nullptr || pduLength <= 0)
        return false;
    cmd->setSendDataSize(MbapLength + pduLength);
    unsigned char *frame = cmd->sendData();
    if (pdu.encode(frame + MbapLength, data, dataLen) != pduLength)
        return false;
    ModbusPdu::writeBigEndian16(frame, takeTransaction());
    ModbusPdu::writeBigEndian16(frame + 2, 0);
    ModbusPdu::writeBigEndian16(frame + 4, static_cast<quint16>(pduLength + 1));
    frame[6] = static_cast<unsigned char>(stationNum() & 0xFF);
    cmd->setAckLen(pdu.answerLength + MbapLength);
    return pdu.answerLength > 0;
}

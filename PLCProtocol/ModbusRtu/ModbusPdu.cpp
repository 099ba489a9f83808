/*
 * Builds Modbus request PDUs, checks and decodes their answers, and plans tags into containers. A
 * record is filled by setBlock or fromCommand before encode writes the request; for an answer, its
 * kind, start and swapQuads must suit the request, while the quantity is read from the request
 * bytes. Register data passes through convertRegisters in both directions, whereas packed bits are
 * copied unchanged. The address mapping and the planning are static and use no record.
 */
#include "ModbusPdu.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "CommunicationDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <cstring>

namespace {

int bitBytes(int bits)
{
    // Rounds up to whole bytes: 10 bits take 2 bytes, 0 bits take none.
    return (bits + 7) / 8;
}

unsigned char dataByte(const unsigned char *data, int dataLen, int index)
{
    return data != nullptr && index < dataLen ? data[index] : 0;
}

} // namespace

bool ModbusPdu::functionForArea(quint8 area, bool write, quint16 quantity, quint8 *function, int *kind)
{
    quint8 f = 0;
    int k = KindNone;
    if (write) {
        switch (area) {
        case AreaCoils:
            // A quantity of 0 also takes the multiple-coil branch, but encode refuses it later.
            if (quantity == 1) {
                f = 5;
                k = KindWriteSingleCoil;
            } else {
                f = 15;
                k = KindWriteMultipleCoils;
            }
            break;
        case AreaHoldingRegisters:
        case AreaReversedRegisters:
            f = 16;
            k = KindWriteMultipleRegisters;
            break;
        // The quantity is not looked at here, yet a function 6 request has room for one register
        // value only, so blocks of this area have to be one register long.
        case AreaSingleWriteRegisters:
            f = 6;
            k = KindWriteSingleRegister;
            break;
        case AreaSingleCoil:
            f = 5;
            k = KindWriteSingleCoil;
            break;
        // The input areas can only be read, so a write to them ends here with the output
        // parameters untouched.
        default:
            return false;
        }
    } else {
        switch (area) {
        case AreaCoils:
        case AreaSingleCoil:
            f = 1;
            k = KindReadBits;
            break;
        case AreaDiscreteInputs:
        case AreaSingleInput:
            f = 2;
            k = KindReadBits;
            break;
        case AreaInputRegisters:
            f = 4;
            k = KindReadRegisters;
            break;
        case AreaHoldingRegisters:
        case AreaReversedRegisters:
        case AreaSingleWriteRegisters:
            f = 3;
            k = KindReadRegisters;
            break;
        default:
            return false;
        }
    }
    *function = f;
    *kind = k;
    return true;
}

int ModbusPdu::kindOfFunction(quint8 function)
{
    switch (function) {
    case 0:
    case 1:
    case 2:
        return KindReadBits;
    case 3:
    case 4:
        return KindReadRegisters;
    case 5:
        return KindWriteSingleCoil;
    case 6:
        return KindWriteSingleRegister;
    case 15:
        return KindWriteMultipleCoils;
    case 16:
        return KindWriteMultipleRegisters;
    // A function code with the exception bit set, such as 0x83, also ends here, so pass the
    // request's code and not the answer's.
    default:
        return KindNone;
    }
}

bool ModbusPdu::setBlock(quint8 area, quint16 startAddress, int count, int unitSize, bool write)
{
    start = startAddress;
    // A unit of 4 bytes is two registers, so 3 such units ask for 6. The 64-bit product keeps a
    // large count from overflowing before the range check below.
    const qint64 units = unitSize <= 1 ? qint64(count) : qint64(count) * (unitSize / 2);
    quantity = static_cast<quint16>(units);
    swapQuads = area == AreaReversedRegisters;
    answerLength = 0;
    function = 0;
    // kind stays KindNone until the area is resolved, so encode refuses a record whose setBlock
    // has failed.
    kind = KindNone;
    // A quantity the 16-bit field cannot carry would silently ask for less.
    if (units < 0 || units > 0xFFFF)
        return false;
    return functionForArea(area, write, quantity, &function, &kind);
}

int ModbusPdu::pduLength() const
{
    // Five bytes are the function, the address and a value or quantity. Multiple writes add a byte
    // count and the data: ten coils give 6 + 2 = 8 bytes, ten registers 6 + 20 = 26.
    switch (kind) {
    case KindReadBits:
    case KindReadRegisters:
    case KindWriteSingleCoil:
    case KindWriteSingleRegister:
        return 5;
    case KindWriteMultipleCoils:
        return 6 + bitBytes(quantity);
    case KindWriteMultipleRegisters:
        return 6 + 2 * quantity;
    default:
        return -1;
    }
}

int ModbusPdu::expectedAnswerLength() const
{
    // A read answer is function, byte count and data, so ten registers give 22 bytes. Writes are
    // answered with five bytes, whatever the quantity.
    switch (kind) {
    case KindReadBits:
        return 2 + bitBytes(quantity);
    case KindReadRegisters:
        return 2 + 2 * quantity;
    case KindWriteSingleCoil:
    case KindWriteSingleRegister:
    case KindWriteMultipleCoils:
    case KindWriteMultipleRegisters:
        return 5;
    default:
        return -1;
    }
}

int ModbusPdu::encode(unsigned char *out, const void *data, int dataLen)
{
    const int length = pduLength();
    // A request for nothing is refused by every device, and a PDU beyond the
    // serial ADU limit cannot be framed.
    if (length < 0 || quantity == 0 || length > MaxPduLength)
        return -1;
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    // With no data the length becomes 0, so every data byte below falls back to zero.
    if (bytes == nullptr || dataLen < 0)
        dataLen = 0;

    out[0] = function;
    ModbusPdu::writeBigEndian16(out + 1, start);
    switch (kind) {
    case KindReadBits:
    case KindReadRegisters:
        ModbusPdu::writeBigEndian16(out + 3, quantity);
        break;
    case KindWriteSingleCoil: {
        // Both bytes are tested because the bit may sit anywhere in a word: 0x0200 has its only
        // set bit in the second byte and still means on.
        const bool on = dataByte(bytes, dataLen, 0) != 0 || dataByte(bytes, dataLen, 1) != 0;
        ModbusPdu::writeBigEndian16(out + 3, on ? 0xFF00 : 0x0000);
        break;
    }
    case KindWriteSingleRegister:
        // The host value 0x1234 lies in memory as 34 12 and goes out as 12 34.
        out[3] = dataByte(bytes, dataLen, 1);
        out[4] = dataByte(bytes, dataLen, 0);
        break;
    case KindWriteMultipleCoils:
    case KindWriteMultipleRegisters: {
        ModbusPdu::writeBigEndian16(out + 3, quantity);
        // The PDU limit of 253 leaves at most 247 data bytes, so the count fits its single byte.
        // For registers that means 123 at most, as 124 would need 254 bytes.
        const int byteCount = length - 6;
        out[5] = static_cast<unsigned char>(byteCount);
        unsigned char *payload = out + 6;
        // Clearing first makes the rest of the payload zero when the caller's data is shorter;
        // data beyond byteCount is ignored.
        std::memset(payload, 0, static_cast<size_t>(byteCount));
        const int used = qMin(dataLen, byteCount);
        if (used > 0) {
            if (kind == KindWriteMultipleCoils)
                std::memcpy(payload, bytes, static_cast<size_t>(used));
            else
                convertRegisters(bytes, payload, used, swapQuads);
        }
        break;
    }
    default:
        return -1;
    }
    answerLength = expectedAnswerLength();
    return length;
}

void ModbusPdu::convertRegisters(const unsigned char *src, unsigned char *dest, int len, bool quads)
{
    int i = 0;
    // With quads set, 11 22 33 44 55 66 becomes 44 33 22 11 66 55: one group of four is reversed
    // and the remaining pair is swapped by the loop below.
    if (quads) {
        for (; len - i >= 4; i += 4) {
            // All four bytes are read before any is written, which is what allows src and dest to
            // be the same buffer.
            const unsigned char b0 = src[i], b1 = src[i + 1], b2 = src[i + 2], b3 = src[i + 3];
            dest[i] = b3;
            dest[i + 1] = b2;
            dest[i + 2] = b1;
            dest[i + 3] = b0;
        }
    }
    for (; len - i >= 2; i += 2) {
        const unsigned char b0 = src[i], b1 = src[i + 1];
        dest[i] = b1;
        dest[i + 1] = b0;
    }
    // An odd last byte has no partner and is copied unchanged.
    if (i < len)
        dest[i] = src[i];
}

int ModbusPdu::validateAnswer(const unsigned char *request, const unsigned char *answer, int answerLen,
                              int *code) const
{
    if (answerLen < ExceptionPduLength)
        return -1;
    // The byte after the function is the exception code: the answer 83 02 sets *code to -2.
    if (answer[0] & 0x80) {
        *code = -static_cast<int>(answer[1]);
        return -1;
    }
    switch (kind) {
    case KindWriteSingleCoil:
    case KindWriteSingleRegister:
        *code = 0;
        // For a single write the echo repeats the complete five-byte request, value included.
        return answerLen == 5 && std::memcmp(answer, request, 5) == 0 ? 0 : -1;
    case KindWriteMultipleCoils:
    case KindWriteMultipleRegisters:
        *code = 0;
        // For a multiple write the echo holds function, address and quantity, which are the first
        // five bytes of the request; its byte count and data are not repeated.
        return answerLen == 5 && std::memcmp(answer, request, 5) == 0 ? 0 : -1;
    case KindReadBits:
    case KindReadRegisters: {
        if (answer[0] != request[0])
            return -1;
        const int byteCount = answer[1];
        // The byte count must fit the frame that arrived and the request
        // that was sent: anything else is a corrupt or foreign answer.
        if (byteCount != answerLen - 2)
            return -1;
        // The quantity comes from the request itself, so the record's own quantity does not matter
        // for this check.
        const int requested = ModbusPdu::readBigEndian16(request + 3);
        const int expected = kind == KindReadBits ? bitBytes(requested) : 2 * requested;
        return byteCount == expected ? byteCount : -1;
    }
    default:
        return -1;
    }
}

bool ModbusPdu::decodeAnswer(const unsigned char *request, const unsigned char *answer, int answerLen,
                             unsigned char *dest, int *code) const
{
    const int byteCount = validateAnswer(request, answer, answerLen, code);
    if (byteCount < 0)
        return false;
    if (!isRead()) {
        *code = 0;
        return true;
    }
    const unsigned char *data = answer + 2;
    if (kind == KindReadRegisters) {
        convertRegisters(data, dest, byteCount, swapQuads);
        *code = byteCount;
        return true;
    }
    // With start 18 a set bit gives 1 << 2, so dest receives 04 00. start is the record's own
    // field and must therefore be the address that was requested.
    if (ModbusPdu::readBigEndian16(request + 3) == 1) {
        // A single bit comes back as a word holding it at its own position,
        // the way a bit-in-word tag expects it.
        const quint16 word = data[0] != 0 ? static_cast<quint16>(1u << (start % 16)) : 0;
        dest[0] = static_cast<unsigned char>(word & 0xFF);
        dest[1] = static_cast<unsigned char>(word >> 8);
        *code = 2;
        return true;
    }
    // The regions may overlap when decoding in place, which memcpy would not allow.
    std::memmove(dest, data, static_cast<size_t>(byteCount));
    *code = byteCount;
    return true;
}

bool ModbusPdu::fromCommand(const UDRuntime::AbstractCmd &cmd, quint8 area, quint16 startAddress)
{
    // Only CmdOP_Write makes a write; any other operation, CmdOP_WriteBit included, becomes a read
    // request.
    return setBlock(area, startAddress, cmd.count, cmd.unitSize, cmd.operationType() == CmdOP_Write);
}

void ModbusPdu::reverseTagQuads(const UDRuntime::AbstractCmd &cmd, const unsigned char *wire, int len,
                                unsigned char *dest)
{
    const UDRuntime::CMDContainer *c = cmd.cmdContainer();
    if (c == nullptr)
        return;
    for (int i = 0; i < c->tagsCount(); ++i) {
        const UDRuntime::TagNode *tag = c->tagAt(i);
        if (tag == nullptr)
            continue;
        const qint64 size = qint64(UD::Address::dataTypeSize(tag->dataType)) * tag->count;
        // A register is two bytes, so a tag at register 12 in a frame starting at 10 begins at
        // byte 4. Signed 64-bit arithmetic lets a tag that begins before the frame get a negative
        // offset. Indexed tags are taken from the frame's start.
        const qint64 offset = tag->indexed ? 0 : 2 * (qint64(tag->address) - qint64(cmd.start));
        for (qint64 k = 0; k + 4 <= size; k += 4) {
            const qint64 at = offset + k;
            // A group before the frame is skipped since later groups may lie inside it; once a
            // group passes the end, the following ones do too, so the loop stops.
            if (at < 0)
                continue;
            if (at + 4 > len)
                break;
            const int o = static_cast<int>(at);
            // wire and dest must be separate buffers: done in place, the first assignments would
            // overwrite bytes that the last ones still read.
            dest[o] = wire[o + 3];
            dest[o + 1] = wire[o + 2];
            dest[o + 2] = wire[o + 1];
            dest[o + 3] = wire[o];
        }
    }
}

bool ModbusPdu::standardModbusAddress(const UDRuntime::CommunicationDevice &device, const UDRuntime::AbstractCmd *cmd,
                                      quint8 &area, quint16 &start, int &limit)
{
    const UDRuntime::CMDContainer *c = cmd != nullptr ? cmd->cmdContainer() : nullptr;
    if (c == nullptr || c->tagsCount() == 0 || c->tagAt(0) == nullptr)
        return false;
    AddrTypeInfo info;
    if (!device.tagPhysicalInfo(c->tagAt(0), cmd->operationType(), info))
        return false;
    // The limit is what remains of the area from the start address: with hmiStart 0, 100 elements
    // and start 90 it is 10, or 20 registers when a unit has 4 bytes.
    limit = info.hmiStart + info.elementCount - static_cast<int>(cmd->start);
    quint16 offset = static_cast<quint16>(cmd->start - static_cast<quint32>(info.hmiStart));
    if (info.unitSize == 4) {
        offset = static_cast<quint16>(offset * 2);
        limit *= 2;
    }
    // protocolStart is added after the doubling, so it counts in registers even for 4-byte units.
    start = static_cast<quint16>(offset + info.protocolStart);
    area = info.unitSize != 0 ? AreaHoldingRegisters : AreaCoils;
    return true;
}

bool ModbusPdu::planContainers(UDRuntime::BlockFrameDevice &device, const UDRuntime::CmdMakeInfo &info,
                               QVector<UDRuntime::CMDContainer *> &out, bool flag,
                               const std::function<bool(const UDRuntime::TagNode *)> &ownContainer)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (manager == nullptr)
        return false;
    UDRuntime::CMDContainer *open = nullptr;
    auto fail = [&]() {
        // This releases whatever out holds, including containers that were in it before the call.
        manager->releaseContainers(out);
        manager->releaseContainer(open);
        return false;
    };
    auto closeInto = [&](UDRuntime::CMDContainer *c) {
        // The container joins out before it is split, so that fail also releases it if splitCmd
        // fails.
        out.append(c);
        return device.splitCmd(info, c, flag);
    };

    for (int i = 0; i < info.tagCount; ++i) {
        UDRuntime::TagNode *tag = info.tags != nullptr ? info.tags[i] : nullptr;
        if (tag == nullptr)
            continue;
        // Such a container enters out at once, while the shared one stays open for later tags. The
        // order in out can therefore differ from the tag order.
        if (ownContainer(tag)) {
            UDRuntime::CMDContainer *own = manager->newContainer();
            if (own == nullptr)
                return fail();
            device.addTag2Container(tag, info, own);
            if (!closeInto(own))
                return fail();
            continue;
        }
        if (open == nullptr && (open = manager->newContainer()) == nullptr)
            return fail();
        if (device.addTag2Container(tag, info, open))
            continue;
        UDRuntime::CMDContainer *closed = open;
        // open is cleared before closing because the container then belongs to out; otherwise a
        // failure would release it twice.
        open = nullptr;
        if (!closeInto(closed))
            return fail();
        if ((open = manager->newContainer()) == nullptr)
            return fail();
        // The tag that did not fit becomes the first one of the new shared container.
        device.addTag2Container(tag, info, open);
    }
    // The last shared container has not met a tag that overfilled it, so it is still to be closed
    // here.
    if (open != nullptr) {
        UDRuntime::CMDContainer *last = open;
        open = nullptr;
        if (!closeInto(last))
            return fail();
    }
    return true;
}

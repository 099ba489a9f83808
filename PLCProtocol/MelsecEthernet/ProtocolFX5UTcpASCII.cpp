#include "ProtocolFX5UTcpASCII.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "McAreas.h"
#include "McLink.h"
#include "MonitorFrames.h"
#include "TagNode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;

ProtocolFX5UTcpASCII::ProtocolFX5UTcpASCII(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
}

ProtocolFX5UTcpASCII::~ProtocolFX5UTcpASCII() = default;

bool ProtocolFX5UTcpASCII::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && McAreas::wholeArea(McAreas::fx5u(tag->area), info);
}

int ProtocolFX5UTcpASCII::deviceType() const
{
    return 2;
}

int ProtocolFX5UTcpASCII::protocolId() const
{
    return 50;
}

bool ProtocolFX5UTcpASCII::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag)
{
    // 255 points a frame: readCount words are readCount points, bits counted in words.
    return makeCmdCapped(info, out, flag, MaxPoints);
}

bool ProtocolFX5UTcpASCII::addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                                            CMDContainer *c)
{
    // A long counter or long index register is one double word a frame.
    if (tag && c && c->tagsCount() > 0 && doubleWordArea(tag->area))
        return false;
    return BlockFrameDevice::addTag2Container(tag, info, c);
}

bool ProtocolFX5UTcpASCII::plan(AbstractCmd *cmd, const void *writeData, int writeLen, Plan &out)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    AddrTypeInfo info;
    if (!tagPhysicalInfo(c->tagAt(0), cmd->operationType(), info))
        return false;
    out.area = int(cmd->area);
    out.start = int(cmd->start) - info.hmiStart;
    out.unitSize = info.unitSize;
    const qint64 left = qint64(info.elementCount) - out.start;
    if (out.start < 0 || left <= 0)
        return false;
    out.points = int(std::min<qint64>(cmd->count, left));
    const bool write = cmd->operationType() == CmdOP_Write;
    if (info.unitSize == 0 && !(write || binary())) {
        // Bits are read as the words holding them.
        out.start -= out.start % 16;
        out.points = (out.points + 15) / 16;
    }
    if (doubleWordArea(out.area))
        out.points = 1;
    if (out.points <= 0 || out.points > (info.unitSize == 0 && (write || binary()) ? 16 * MaxPoints : MaxPoints))
        return false;
    if (write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        const int bytes = info.unitSize == 0 ? (out.points + 7) / 8 : out.points * info.unitSize;
        if (bytes > int(sizeof m_data))
            return false;
        const int given = std::min(bytes, writeLen);
        std::memset(m_data, 0, size_t(bytes));
        std::memcpy(m_data, data, size_t(given));
        if (info.unitSize != 0)
            swapHLData(c->tagAt(0), m_data, bytes);
        out.data = m_data;
        out.dataLen = bytes;
    }
    return true;
}

namespace {

int put(unsigned char *p, int room, const char *format, ...) __attribute__((format(printf, 3, 4)));

int put(unsigned char *p, int room, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(reinterpret_cast<char *>(p), size_t(room), format, args);
    va_end(args);
    return n < 0 || n >= room ? -1 : n;
}

// The device number as the area's radix writes it.
const char *numberFormat(const McAreas::Fx5uArea &a)
{
    return a.radix == McAreas::Octal ? "%s%06o" : (a.radix == McAreas::Hex ? "%s%06X" : "%s%06u");
}

} // namespace

bool ProtocolFX5UTcpASCII::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    Plan pl;
    if (!plan(cmd, writeData, writeLen, pl))
        return false;
    const McAreas::Fx5uArea *a = McAreas::fx5u(pl.area);
    const unsigned pc = unsigned(m_stationNum) & 0xFF;
    const bool write = cmd->operationType() == CmdOP_Write;
    const bool bits = pl.unitSize == 0;
    const int room = int(sizeof m_frame);
    char device[16];
    std::snprintf(device, sizeof device, numberFormat(*a), a->asciiCode, unsigned(pl.start) % 1000000u);
    int n = 0;
    if (!write) {
        // LN and LZ are double words: random access, as the binary frames do.
        if (doubleWordArea(pl.area))
            n = put(m_frame, room, "500000%02X03FF000018001004030000%04X%s", pc, unsigned(pl.points), device);
        else
            n = put(m_frame, room, "500000%02X03FF000018001004010000%s%04X", pc, device, unsigned(pl.points));
        if (n < 0)
            return false;
        cmd->setSendData(m_frame, n);
        cmd->setAckLen(22 + (pl.unitSize == 4 ? 8 : 4) * pl.points);
        return true;
    }
    // The length field is filled in once the data is in.
    if (doubleWordArea(pl.area))
        n = put(m_frame, room, "500000%02X03FF000000001014020000%04X%s", pc, unsigned(pl.points), device);
    else
        n = put(m_frame, room, "500000%02X03FF00000000101401%s%s%04X", pc, bits ? "0001" : "0000", device,
                unsigned(pl.points));
    if (n < 0)
        return false;
    unsigned char *p = m_frame + n;
    if (bits) {
        for (int i = 0; i < pl.points; ++i)
            *p++ = MonitorFrames::pointValue(pl.data, pl.dataLen, i) ? '1' : '0';
        if (pl.points % 2)
            *p++ = '0';
    } else {
        for (int i = 0; i < pl.points; ++i) {
            for (int b = pl.unitSize - 1; b >= 0; --b)
                p = MonitorFrames::putHex(p, pl.data[i * pl.unitSize + b], 2);
        }
    }
    const int size = int(p - m_frame);
    MonitorFrames::putHex(m_frame + 14, unsigned(size - 18), 4);
    cmd->setSendData(m_frame, size);
    cmd->setAckLen(AsciiWriteAnswer);
    return true;
}

int ProtocolFX5UTcpASCII::recvAnswer(AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    return McLink::receive(physicalDevice(), buffer, bufferSize, !binary());
}

bool ProtocolFX5UTcpASCII::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    if (len <= 21) {
        *code = TooShort;
        return false;
    }
    const long end = McLink::hexValue(answer + 18, 4);
    if (end == 0xC05F) {
        *code = NotSupported;
        return false;
    }
    if (end != 0) {
        *code = Refused;
        return false;
    }
    if (cmd->operationType() == CmdOP_Write) {
        *code = 0;
        return true;
    }
    // The announced length must be what came, and the data what was asked for.
    const long length = McLink::hexValue(answer + 14, 4);
    if (length < 4 || 18 + length != len || len != cmd->ackLen()) {
        *code = BadLength;
        return false;
    }
    const int unitChars = cmd->unitSize == 4 ? 8 : 4;
    const int chars = len - 22;
    if (chars % unitChars) {
        *code = BadLength;
        return false;
    }
    const int bytesPer = unitChars / 2;
    for (int i = 0; i < chars / unitChars; ++i) {
        const unsigned char *text = answer + 22 + i * unitChars;
        unsigned char bytes[4];
        for (int b = 0; b < bytesPer; ++b) {
            const long v = McLink::hexValue(text + 2 * b, 2);
            if (v < 0) {
                *code = BadLength;
                return false;
            }
            bytes[bytesPer - 1 - b] = static_cast<unsigned char>(v);
        }
        std::memcpy(answer + i * bytesPer, bytes, size_t(bytesPer));
    }
    *code = chars / 2;
    return true;
}

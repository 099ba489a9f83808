/*
 * Drives FA-M3 link commands for both the serial line and TCP, with m_tcp choosing the framing.
 * makeCmd limits how much one command may hold, packCmd builds the text in m_frame through
 * Fam3Text, recvAnswer collects bytes up to the end mark, and checkAnswer decodes them. frameOf
 * describes the command once for packing and once for checking, so its station and area must not
 * change in between. The answer length set by packCmd steers both receiving and checking.
 */
#include "ProtocolYOKOGAWA_FAM3.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
namespace YT = Fam3Text;

namespace {

// Rounded down to whole words: 255 / 16 gives 15, so a bit write carries at most 240 points.
enum : int { fam3EmptyReadsAllowed = 5, fam3BitWriteWords = YT::MaxPoints / 16 };

bool fam3EndsSerial(const unsigned char *b, int n)
{
    // 8 bytes is the shortest full answer: STX, four digits, "OK" and ETX.
    return n >= 8 && b[n - 1] == 0x03;
}

bool fam3EndsTcp(const unsigned char *b, int n)
{
    // The shortest full answer over TCP has 6 bytes: two characters, "OK", CR and LF.
    return n >= 6 && b[n - 2] == '\r' && b[n - 1] == '\n';
}

} // namespace

ProtocolYOKOGAWA_FAM3::ProtocolYOKOGAWA_FAM3(int id)
    : ProtocolYOKOGAWA_FAM3(id, false)
{
}

ProtocolYOKOGAWA_FAM3::ProtocolYOKOGAWA_FAM3(int id, bool tcp)
    : UDRuntime::BlockFrameDevice(id)
    , m_tcp(tcp)
{
    // The two arrays have no initialisers in the class, so they are cleared here.
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

bool ProtocolYOKOGAWA_FAM3::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const YT::Area *a = tag ? YT::areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = a->hmiStart;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolYOKOGAWA_FAM3::deviceType() const
{
    return 1;
}

int ProtocolYOKOGAWA_FAM3::protocolId() const
{
    return 58;
}

bool ProtocolYOKOGAWA_FAM3::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                    bool flag)
{
    // 99 words a read or word write, 255 points (15 words of bits) a bit write.
    const UDRuntime::TagNode *first = info.tags && info.tagCount > 0 ? info.tags[0] : nullptr;
    // The first tag alone decides the limit, and without a known area the word limit applies.
    const YT::Area *a = first ? YT::areaOf(first->area) : nullptr;
    const bool bitWrite = a && a->unitSize == 0 && info.operationType == CmdOP_Write;
    return makeCmdCapped(info, out, flag, bitWrite ? int(fam3BitWriteWords) : int(YT::MaxWords));
}

YT::Frame ProtocolYOKOGAWA_FAM3::frameOf(const AbstractCmd *cmd) const
{
    YT::Frame f;
    f.area = YT::areaOf(int(cmd->area));
    f.tcp = m_tcp;
    // Only the low 8 bits of the station number are used; Fam3Text then reduces them to two
    // digits.
    f.station = int(m_stationNum & 0xFF);
    f.cpu = int(m_cpuNo);
    f.start = cmd->start;
    f.count = int(cmd->count);
    return f;
}

bool ProtocolYOKOGAWA_FAM3::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    const YT::Frame f = frameOf(cmd);
    if (!f.area)
        return false;
    int answer = 0;
    int size = 0;
    // Only CmdOP_Write builds a write frame; any other operation goes out as a read. checkAnswer
    // makes the same distinction and has to stay in step with it.
    if (cmd->operationType() == CmdOP_Write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        // Cut to the 198 bytes of m_data, which is 99 words; buildWrite then refuses the frame if
        // the data is shorter than the count needs.
        const int bytes = std::min<int>(writeLen, int(sizeof m_data));
        std::memcpy(m_data, data, size_t(bytes));
        // Bit data skips the swap, because buildWrite takes point k from a fixed bit position.
        if (f.area->unitSize > 0)
            swapHLData(c->tagAt(0), m_data, bytes);
        size = YT::buildWrite(f, m_data, bytes, m_frame, &answer);
    } else {
        size = YT::buildRead(f, m_frame, &answer);
    }
    if (size <= 0)
        return false;
    cmd->setSendData(m_frame, size);
    // checkAnswer later demands exactly this length for a read.
    cmd->setAckLen(answer);
    return true;
}

int ProtocolYOKOGAWA_FAM3::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // A split answer is read on to its end (ETX, or CR LF over TCP).
    const int want = std::min(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    return m_tcp ? TextFrame::readAnswer(line, buffer, want, fam3EmptyReadsAllowed, fam3EndsTcp)
                 : TextFrame::readAnswer(line, buffer, want, fam3EmptyReadsAllowed, fam3EndsSerial);
}

bool ProtocolYOKOGAWA_FAM3::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // On success the read data lies at the start of answer as 16-bit values.
    const int result = YT::checkAnswer(frameOf(cmd), cmd->operationType() == CmdOP_Write, answer, len, cmd->ackLen());
    *code = result < 0 ? -result : result;
    // code holds the error as a positive number, so 4 can be Malformed or the byte count of 2
    // words; only the return value tells them apart.
    return result >= 0;
}

/*
 * Carries the text commands of KeyenceText over a serial or TCP line. makeCmd limits how much one
 * frame may ask for, packCmd turns a command into request text and notes the expected answer
 * length, recvAnswer reads the reply and checkAnswer decodes it in the same buffer. A contact read
 * is finished inside recvAnswer, which sends a second request once the first is acknowledged. The
 * request is built in member buffers, so one object packs one command at a time.
 */
#include "ProtocolKeyence.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
namespace KT = KeyenceText;

namespace {

enum : int { kvEmptyReadsAllowed = 5 };

const char kvKMbr[] = "MBR\r";

// Lets a read end at the line end, so that a short "E" answer need not fill the length expected
// for values.
bool kvEndsLine(const unsigned char *b, int n)
{
    return n >= 2 && b[n - 2] == '\r' && b[n - 1] == '\n';
}

// The area is null for an unknown code; callers test it before they pass the frame on.
KT::Frame kvFrameOf(const AbstractCmd *cmd)
{
    KT::Frame f;
    f.area = KT::areaOf(int(cmd->area));
    f.start = cmd->start;
    f.count = int(cmd->count);
    return f;
}

} // namespace

ProtocolKeyence::ProtocolKeyence(int id)
    : ProtocolKeyence(id, false)
{
}

ProtocolKeyence::ProtocolKeyence(int id, bool tcp)
    : UDRuntime::BlockFrameDevice(id)
    , m_tcp(tcp)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

bool ProtocolKeyence::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const KT::Area *a = tag ? KT::areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    // The one area counted from 1; frameUnits in KeyenceText makes the same distinction, and the
    // two must agree.
    info.hmiStart = a->form == KT::Index ? 1 : 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolKeyence::deviceType() const
{
    return 1;
}

int ProtocolKeyence::protocolId() const
{
    return 47;
}

bool ProtocolKeyence::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag)
{
    // An answer holds at most 300 values; a contact read registers 32 words
    // of contacts, whose MBR reply must fit the buffer too.
    const UDRuntime::TagNode *first = info.tags && info.tagCount > 0 ? info.tags[0] : nullptr;
    const KT::Area *a = first ? KT::areaOf(first->area) : nullptr;
    const bool contacts = a && a->form == KT::Contact;
    // The first tag's area decides the limit for the whole request. At 32 words the MBR reply is
    // 32 x 32 + 1 = 1025 characters.
    return makeCmdCapped(info, out, flag, contacts ? int(KT::MaxContactWords) : int(KT::MaxWords));
}

bool ProtocolKeyence::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    const KT::Frame f = kvFrameOf(cmd);
    if (!f.area)
        return false;
    int answer = 0;
    int size = 0;
    if (cmd->operationType() == CmdOP_Write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        // The bytes are copied so that the swap below leaves the caller's data alone. What exceeds
        // the buffer is dropped, and buildWrite refuses the frame if too little is left for its
        // units.
        const int bytes = std::min<int>(writeLen, int(sizeof m_data));
        std::memcpy(m_data, data, size_t(bytes));
        // A bit write looks only at the first byte, so swapping would put another byte in its
        // place.
        if (f.area->unitSize > 0)
            swapHLData(c->tagAt(0), m_data, bytes);
        size = KT::buildWrite(f, m_data, bytes, m_frame, &answer);
    } else {
        size = KT::buildRead(f, m_frame, &answer);
    }
    if (size <= 0)
        return false;
    cmd->setSendData(m_frame, size);
    cmd->setAckLen(answer);
    return true;
}

// The line must exist: it is used here without a test, and recvAnswer checks it beforehand. Over
// TCP, an empty or failed read closes the connection on either read of a contact exchange.
int ProtocolKeyence::readLine(unsigned char *buffer, int want)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    const int n = TextFrame::readAnswer(line, buffer, want, kvEmptyReadsAllowed, kvEndsLine);
    if (m_tcp && n <= 0)
        line->close();
    return n;
}

int ProtocolKeyence::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    if (!physicalDevice() || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // For a contact read this is the length of the OK line; the length of the values is worked out
    // below.
    const int want = std::min(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    const int n = readLine(buffer, want);
    const KT::Area *a = KT::areaOf(int(cmd->area));
    // Everything but an acknowledged contact read ends after one answer. A refused or damaged
    // registration is also returned as received, and checkAnswer turns it into an error code.
    if (n <= 0 || !a || a->form != KT::Contact || cmd->operationType() == CmdOP_Write)
        return n;
    // The contacts were registered: their values follow on MBR.
    if (KT::checkWrite(buffer, n) != 0)
        return n;
    // Recomputed from the command as packCmd did it, so the reply length matches the contacts
    // registered: 2 words give 65 characters.
    const int words = KT::frameUnits(kvFrameOf(cmd));
    const int reply = std::min(KT::contactAnswer(words), bufferSize);
    if (physicalDevice()->write(kvKMbr, int(sizeof kvKMbr) - 1) != int(sizeof kvKMbr) - 1)
        return -1;
    // Removes the OK line, so that it cannot be taken for part of a reply that stays incomplete.
    std::memset(buffer, 0, size_t(reply));
    return readLine(buffer, reply);
}

bool ProtocolKeyence::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    const KT::Frame f = kvFrameOf(cmd);
    if (!f.area)
        return false;
    // The write test comes before the contact test, because setting a contact is answered by OK
    // and not by contact values.
    int result = KT::Damaged;
    if (cmd->operationType() == CmdOP_Write)
        result = KT::checkWrite(answer, len);
    else if (f.area->form == KT::Contact)
        result = KT::checkContacts(answer, len, KT::frameUnits(f));
    else
        result = KT::checkValues(answer, len, KT::frameUnits(f), f.area->unitSize == 4 ? 10 : 5);
    // Refusals and damaged text alike are retried; only exact answers carry data.
    *code = result;
    // True means only that the answer was judged; the outcome is in the code, negative for an
    // error and otherwise the data length.
    return true;
}

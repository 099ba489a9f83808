/*
 * Runs Koyo K-sequence containers over a session that stays open from one container to the next.
 * handleCmd ends the previous transaction if m_sessionOpen is set, enquires again through
 * openSession, then sends the commands in turn through exchangeAll and exchange. m_sessionOpen
 * ties these steps together: a valid enquiry reply sets it, while a lone EOT or a silent line
 * after ACK clears it. The rest maps tag areas 32 to 44 to the start addresses for reads and for
 * one-bit writes.
 */
#include "ProtocolKoyoSnK.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "KoyoFrames.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <cstring>

using UDRuntime::AbstractCmd;
using UDRuntime::Error;

namespace KoyoSnKDevice {
namespace {

// openSession reads at most four times and pauses 5 ms before each repeat, so a reply arriving in
// pieces gets up to 15 ms of extra pauses.
enum : int { ReplyAttempts = 4, ReplyPause = 5 };

// readStart serves reads and word writes, bitWriteStart the one-bit writes; for areas 39 to 44 the
// two are equal.
struct KoyoArea
{
    int hmiStart;
    int readStart;
    int bitWriteStart;
    int elements;
    int unitSize;
};

// Indexed by area code minus 32, so the row order matters: area 40 takes index 8, whose starts are
// all 512. Adding a row means moving the bounds in areaOf too.
const KoyoArea kAreas[] = {
    { 0, 16640, 57344, 256, 0 },        // 32
    { 0, 16704, 59392, 256, 0 },        // 33
    { 0, 16768, 61440, 640, 0 },        // 34
    { 0, 16896, 63488, 512, 0 },        // 35
    { 0, 16960, 64512, 128, 0 },        // 36
    { 0, 16992, 64768, 128, 0 },        // 37
    { 0, 17024, 65024, 128, 0 },        // 38
    { 0, 0, 0, 128, 2 },                // 39
    { 512, 512, 512, 128, 2 },          // 40
    { 768, 768, 768, 3072, 2 },         // 41
    { 3840, 3840, 3840, 256, 2 },       // 42
    { 4096, 4096, 4096, 2048, 2 },      // 43
    { 15872, 15872, 15872, 512, 2 },    // 44
};

const KoyoArea *areaOf(const UDRuntime::TagNode *tag)
{
    return tag && tag->area >= 32 && tag->area <= 44 ? &kAreas[tag->area - 32] : nullptr;
}

} // namespace
} // namespace KoyoSnKDevice

using namespace KoyoSnKDevice;

ProtocolKoyoSnK::ProtocolKoyoSnK(int id)
    : ProtocolKoyoKBase(id)
{
    std::memset(m_answer, 0, sizeof m_answer);
}

bool ProtocolKoyoSnK::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const KoyoArea *a = areaOf(tag);
    if (!a)
        return false;
    info.hmiStart = a->hmiStart;
    info.protocolStart = a->readStart;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

// Differs from tagPhysicalInfo only in protocolStart: area 33 gives 59392 here and 16704 there.
bool ProtocolKoyoSnK::bitWriteInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info) const
{
    const KoyoArea *a = areaOf(tag);
    if (!a)
        return false;
    info.hmiStart = a->hmiStart;
    info.protocolStart = a->bitWriteStart;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolKoyoSnK::deviceType() const
{
    return 1;
}

int ProtocolKoyoSnK::protocolId() const
{
    return 38;
}

// Sends ACK and expects one EOT back. Whatever byte arrives, or none, the session then counts as
// closed, so the next container goes straight to the enquiry. If the ACK cannot be written the
// flag stays set, and the next container tries to end the transaction again.
bool ProtocolKoyoSnK::endTransaction()
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    const unsigned char ack = KoyoFrames::ACK;
    if (line->write(&ack, 1) != 1)
        return false;
    unsigned char byte = 0;
    const int got = line->read(&byte, 1);
    if (got != 1) {
        m_sessionOpen = false;
        updateError(Error(1, Error::RetriesUsedUp), nullptr);
        return false;
    }
    m_sessionOpen = false;
    return byte == KoyoFrames::EOT;
}

bool ProtocolKoyoSnK::openSession()
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    const int station = stationNum();
    KoyoFrames::enquiry(m_enquiry, station);
    if (line->write(m_enquiry, KoyoFrames::EnquirySize) != KoyoFrames::EnquirySize) {
        updateError(Error(1, Error::NotSent), nullptr);
        return false;
    }
    pause(responseDelay());
    int have = 0;
    for (int attempt = 0; attempt < ReplyAttempts && have < KoyoFrames::ReplySize; ++attempt) {
        if (attempt > 0)
            pause(ReplyPause);
        // Appends behind the bytes already held and asks only for the missing ones; a read of
        // nothing uses up an attempt, a negative result ends the loop.
        const int got = line->read(m_reply + have, KoyoFrames::ReplySize - have);
        if (got < 0)
            break;
        have += got;
    }
    if (have < KoyoFrames::ReplySize) {
        // Silence: the controller is not there, or no longer in the session.
        updateError(Error(1, Error::NoAnswer), nullptr);
        return false;
    }
    if (!KoyoFrames::isReply(m_reply, station)) {
        updateError(Error(2, -KoyoFrames::Malformed), nullptr);
        return false;
    }
    m_sessionOpen = true;
    return true;
}

// Sends one command and gathers its answer in m_answer. A bit write goes round the outer loop
// twice, first to fetch the word and then to write it back; other commands leave after one round.
ProtocolKoyoSnK::Outcome ProtocolKoyoSnK::exchange(AbstractCmd *cmd)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    UDRuntime::CMDContainer *c = cmd->cmdContainer();
    changeStationNum(cmd, quint8(stationNum() & 0xFF));
    line->setTimeout(1, timeout());
    for (bool writePhase = false;;) {
        // Size and data are fetched anew each round, because the second round of a bit write sends
        // what cmdResult left in the command.
        const int size = cmd->sendDataSize();
        if (line->write(cmd->sendData(), size) != size) {
            updateError(Error(1, Error::NotSent), nullptr);
            return Outcome::Failed;
        }
        pause(responseDelay());
        Error error;
        int len = 0;
        int code = 0;
        bool taken = false;
        // These attempts repeat the reading, not the sending: with resendCounts() at 2 the block
        // goes out once and is listened for three times.
        for (int attempt = 0; attempt <= resendCounts() && !taken; ++attempt) {
            pause(responseDelay());
            // A split answer is gathered across the attempts.
            const int before = len;
            len = readAnswer(m_answer, len, AnswerBufferSize);
            if (len == before)
                continue;
            // Only an EOT standing alone counts. Clearing the flag lets the second pass of
            // handleCmd skip endTransaction and enquire at once.
            if (len == 1 && m_answer[0] == KoyoFrames::EOT) {
                // The controller ended the session: no answer to this block.
                m_sessionOpen = false;
                return Outcome::Eot;
            }
            // A lone NAK is not a complete answer, yet it must reach checkAnswer, or the loop
            // would wait out the remaining attempts.
            if (!KoyoFrames::isComplete(m_answer, len) && !(len == 1 && m_answer[0] == KoyoFrames::NAK))
                continue;
            // Goes in as the answer's length; afterwards it is the error code on failure, or the
            // length handed to cmdResult on success.
            code = len;
            if (!checkAnswer(cmd, m_answer, len, &code)) {
                error = Error(2, -code);
                updateError(error, nullptr);
                cmdResult(cmd, &error, m_answer, 0);
                return Outcome::Failed;
            }
            taken = true;
        }
        if (!taken) {
            updateError(Error(1, Error::RetriesUsedUp), nullptr);
            return Outcome::Failed;
        }
        updateError(error, nullptr);
        if (c->operationType() == CmdOP_WriteBit && !writePhase) {
            // The word came: the bit is merged and the word goes back.
            writePhase = true;
            cmdResult(cmd, &error, m_answer, code);
            if (!error.isOk())
                return Outcome::Failed;
            continue;
        }
        cmdResult(cmd, &error, m_answer, code);
        return Outcome::Done;
    }
}

// Stops at the first command that is not Done and passes its outcome up. Null entries are skipped,
// and a container without commands is Done.
ProtocolKoyoSnK::Outcome ProtocolKoyoSnK::exchangeAll(UDRuntime::CMDContainer &container)
{
    for (int i = 0; i < container.cmdCount(); ++i) {
        AbstractCmd *cmd = container.cmdAt(i);
        if (!cmd)
            continue;
        // Checked before each command, so a stop takes effect between commands and not in the
        // middle of an exchange.
        if (!isRuning())
            return Outcome::Failed;
        const Outcome outcome = exchange(cmd);
        if (outcome != Outcome::Done)
            return outcome;
    }
    return Outcome::Done;
}

// Stamps the error on the tags only where isOnceCmd holds; for other containers it does nothing.
void ProtocolKoyoSnK::fail(UDRuntime::CMDContainer &container, const Error &error)
{
    if (container.isOnceCmd())
        stampTags(container, container.operationType(), error);
}

bool ProtocolKoyoSnK::handleCmd(UDRuntime::CMDContainer &container)
{
    if (!physicalDevice())
        return false;
    // An EOT in place of an answer ends the session: opened again once.
    for (int pass = 0; pass < 2; ++pass) {
        if (m_sessionOpen && !endTransaction()) {
            fail(container, Error(1, Error::RetriesUsedUp));
            return false;
        }
        if (!openSession()) {
            fail(container, Error(1, Error::RetriesUsedUp));
            return false;
        }
        // The second pass starts again at the first command, so commands finished before the EOT
        // are sent once more.
        const Outcome outcome = exchangeAll(container);
        if (outcome == Outcome::Done)
            return true;
        if (outcome == Outcome::Failed)
            break;
        updateError(Error(1, Error::NoAnswer), nullptr);
    }
    fail(container, Error(1, Error::RetriesUsedUp));
    return false;
}

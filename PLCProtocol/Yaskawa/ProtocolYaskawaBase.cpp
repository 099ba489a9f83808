/*
 * Common part of the Yaskawa devices: area lookup, write data and reception. Subclasses supply the
 * area table through areaOf() and the test for a fitting datagram through matches().
 */
#include "ProtocolYaskawaBase.h"

#include "AbstractCmd.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "YaskawaFrames.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

ProtocolYaskawaBase::ProtocolYaskawaBase(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
}

bool ProtocolYaskawaBase::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const Area *a = tag ? areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = 2;
    return true;
}

int ProtocolYaskawaBase::deviceType() const
{
    return 3;
}

bool ProtocolYaskawaBase::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                  bool flag)
{
    return makeCmdCapped(info, out, flag, YaskawaFrames::MaxWords);
}

const unsigned char *ProtocolYaskawaBase::copyData(const void *writeData, int writeLen, int words)
{
    if (!writeData || writeLen <= 0 || words <= 0 || words > YaskawaFrames::MaxWords)
        return nullptr;
    // Short data leaves zeros: 4 bytes for 3 words give a last word of 0. The next call overwrites
    // the result.
    std::memset(m_data, 0, size_t(2 * words));
    std::memcpy(m_data, writeData, size_t(std::min(2 * words, writeLen)));
    return m_data;
}

int ProtocolYaskawaBase::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *link = physicalDevice();
    if (!link || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // A stream of foreign datagrams ends with the time-out like silence does.
    QElapsedTimer clock;
    clock.start();
    // Reads at least once, even with a time-out of 0. The clock is checked only after a foreign
    // datagram, so the last read can run past the time-out.
    do {
        const int got = link->read(buffer, bufferSize);
        // Silence or a failed read ends the wait at once.
        if (got <= 0)
            return got;
        if (matches(cmd, buffer, got))
            return got;
    } while (clock.elapsed() < std::max<int>(timeout(), 1));
    return 0;
}

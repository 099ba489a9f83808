#include "ZLinkPDU.h"

#include "ZLinkImp.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<quint16> &lastSequence()
{
    static std::atomic<quint16> value{ 0 };
    return value;
}

int headerLengthOf(int mode)
{
    switch (mode) {
    case 0:
        return 5;
    case 3:
        return 0;
    case 4:
        return 8;
    default:
        return 7;
    }
}

} // namespace

ZLinkPDU::ZLinkPDU(int headerMode, const ZLinkImp *owner)
    : m_headerMode(headerMode), m_headerLength(headerLengthOf(headerMode)), m_owner(owner)
{
    if (owner) {
        m_byteLimit = owner->maxLinkBytes();
        m_listLimit = owner->maxLinkLists();
    }
    reset();
}

ZLinkPDU::~ZLinkPDU() = default;

void ZLinkPDU::reset()
{
    m_bitTags.clear();
    m_wordTags.clear();
    m_wordBytes = 0;
    m_bitBytes = 0;
    m_entries = 0;
    m_sequence = nextSequence();
    std::memset(m_readHeader, 0, sizeof m_readHeader);
}

quint16 ZLinkPDU::nextSequence()
{
    // Two ports planning at once each get their own number; 0 and 65535
    // never name a list.
    std::atomic<quint16> &last = lastSequence();
    quint16 current = last.load();
    quint16 next = 0;
    do {
        next = current >= 65534 ? 1 : quint16(current + 1);
    } while (!last.compare_exchange_weak(current, next));
    return next;
}

void ZLinkPDU::setLastSequence(quint16 value)
{
    lastSequence().store(value);
}

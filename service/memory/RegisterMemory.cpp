/*
 * Keeps one table of packed bits and two of 16-bit words and serves bounded reads and writes on
 * them under one mutex. An access first passes resolve(), which settles the address; a helper for
 * single bits of a word, whole words or bit runs then cuts the count to what fits. The caller's
 * RegAddr is input and output, so address and count come back as used. A write compares before it
 * reports, and the installed callback runs after the mutex is released.
 */
#include "RegisterMemory.h"

#include <algorithm>
#include <cstring>

namespace {

struct Range
{
    int first;
    int last;
};

// Word addresses the status thread publishes (clock, network, versions ...).
constexpr Range SystemRanges[] = { { 9000, 9499 }, { 10000, 10059 } };

// The smallest limit wins and a negative one gives 0, so the result can serve as a size. Asking
// for 10 words at address 131070 with room for 125 gives min(10, 2, 125) = 2.
int boundedCount(qint64 wanted, qint64 left, qint64 fit)
{
    return int(std::max<qint64>(0, std::min({ wanted, left, fit })));
}

} // namespace

// The trailing () zeroes the arrays. m_tables copies their raw pointers, so it must stay declared
// after them and they must not be reallocated.
RegisterMemory::RegisterMemory()
    : m_bits(new quint8[BitBytes]()),
      m_words(new quint16[WordCount]()),
      m_retained(new quint16[WordCount]()),
      m_tables{ m_bits.get(), m_words.get(), m_retained.get() }
{
}

RegisterMemory::~RegisterMemory() = default;

int RegisterMemory::highestIndex(int area)
{
    switch (area) {
    case BitArea:
        return BitCount - 1;
    case WordArea:
    case RetainedArea:
        // An indexed access starts at 131070 at the latest, which leaves room for two words; a
        // plain address may still be 131071.
        return WordCount - 2;
    default:
        return -1;
    }
}

bool RegisterMemory::overlapsSystemRange(int address, int count)
{
    if (count <= 0)
        return false;
    const qint64 end = qint64(address) + count; // exclusive
    for (const Range &r : SystemRanges) {
        // The end is exclusive: one word at 8999 ends at 9000 and passes, two words end at 9001
        // and overlap.
        if (address <= r.last && end > r.first)
            return true;
    }
    return false;
}

void RegisterMemory::loadRetained(const QByteArray &data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Shorter data fills the front of the area and leaves the words behind it unchanged.
    const int n = std::min(data.size(), WordBytes);
    std::memcpy(m_retained.get(), data.constData(), size_t(n));
}

QByteArray RegisterMemory::retainedBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return QByteArray(reinterpret_cast<const char *>(m_retained.get()), WordBytes);
}

void RegisterMemory::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::memset(m_bits.get(), 0, BitBytes);
    std::memset(m_words.get(), 0, WordBytes);
    std::memset(m_retained.get(), 0, WordBytes);
}

// Any area but the retained one gives the word table, so callers must rule out the bit area first
// and hold the lock while using the pointer.
quint16 *RegisterMemory::wordTable(int area) const
{
    return area == RetainedArea ? m_retained.get() : m_words.get();
}

// Applies the index offset (clamped into the area) and checks that a plain
// address lies inside the area: a text like "2#-5#0" must not reach
// memory before or after the area.
bool RegisterMemory::resolve(RegAddr &addr) const
{
    const int highest = highestIndex(addr.area);
    if (highest < 0)
        return false;
    if (addr.indexed) {
        // Address 100 with offset -200 becomes 0. The result replaces addr.address while indexed
        // stays set, so using the same RegAddr again adds the offset again.
        const qint64 a = qint64(addr.address) + addr.indexOffset;
        addr.address = int(std::clamp<qint64>(a, 0, highest));
        return true;
    }
    const int units = addr.area == BitArea ? BitCount : WordCount;
    return addr.address >= 0 && addr.address < units;
}

int RegisterMemory::readRegisters(RegAddr &addr, void *out, int bytes) const
{
    if (!out || bytes < 0 || !resolve(addr))
        return -1;
    std::lock_guard<std::mutex> guard(m_lock);
    if (addr.bit >= 0)
        return readBitOfWord(addr, out, bytes);
    return readUnits(addr, out, bytes);
}

int RegisterMemory::readBitOfWord(RegAddr &addr, void *out, int bytes) const
{
    if (addr.area == BitArea || addr.bit > 15 || bytes < 1)
        return -1;
    const quint16 word = wordTable(addr.area)[addr.address];
    // The caller gets the bit's index within the area: word 10, bit 3 becomes 163.
    addr.address = addr.address * 16 + addr.bit;
    *static_cast<quint8 *>(out) = quint8((word >> addr.bit) & 1u);
    return 1;
}

int RegisterMemory::readUnits(RegAddr &addr, void *out, int bytes) const
{
    auto *dst = static_cast<quint8 *>(out);
    // Defines the bytes behind a shortened count, and the bit loop below relies on it because it
    // sets ones without clearing zeros.
    std::memset(dst, 0, size_t(bytes));
    if (addr.area == BitArea) {
        addr.count = boundedCount(addr.count, BitCount - addr.address, qint64(bytes) * 8);
        for (int i = 0; i < addr.count; ++i) {
            const int b = addr.address + i;
            if (m_bits[b / 8] & (1u << (b % 8)))
                dst[i / 8] |= quint8(1u << (i % 8));
        }
        return (addr.count + 7) / 8;
    }
    addr.count = boundedCount(addr.count, WordCount - addr.address, bytes / 2);
    std::memcpy(dst, wordTable(addr.area) + addr.address, size_t(addr.count) * 2);
    return addr.count * 2;
}

int RegisterMemory::writeRegisters(RegAddr &addr, const void *data, int bytes, bool system)
{
    if (!data || bytes < 0 || !resolve(addr))
        return -1;
    // Tested after resolve(), so that the address checked is the one an index offset leads to.
    if (addr.area == WordArea && !system && touchesSystemRange(addr, bytes))
        return -1;
    int result = -1;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (addr.bit >= 0)
            result = writeBitOfWord(addr, data, bytes, changed);
        else if (addr.area == BitArea)
            result = writeBits(addr, data, bytes, changed);
        else
            result = writeWords(addr, data, bytes, changed);
    }
    // Must stay outside the guarded block: notifyWrite takes the same non-recursive mutex.
    if (changed)
        notifyWrite(addr.area, addr.address, addr.count);
    return result;
}

// The whole written range counts, not only its start: a write from 8999 with
// two words would otherwise overwrite the clock register 9000.
bool RegisterMemory::touchesSystemRange(const RegAddr &addr, int bytes)
{
    if (addr.bit >= 0)
        return overlapsSystemRange(addr.address, 1);
    // Rounds the byte count up as writeWords does, so a half-written last word is tested too.
    return overlapsSystemRange(addr.address,
                               boundedCount(addr.count, WordCount - addr.address, (qint64(bytes) + 1) / 2));
}

int RegisterMemory::writeBitOfWord(RegAddr &addr, const void *data, int bytes, bool &changed)
{
    if (addr.area == BitArea || addr.bit > 15 || bytes < 1)
        return -1;
    quint16 &word = wordTable(addr.area)[addr.address];
    const quint16 mask = quint16(1u << addr.bit);
    const quint16 next = *static_cast<const quint8 *>(data) ? quint16(word | mask) : quint16(word & ~mask);
    changed = next != word;
    word = next;
    addr.count = 1;
    return 2;
}

int RegisterMemory::writeWords(RegAddr &addr, const void *data, int bytes, bool &changed)
{
    // With enough count and room, 3 bytes give 2 words, and n below limits the copy to those 3
    // bytes.
    addr.count = boundedCount(addr.count, WordCount - addr.address, (qint64(bytes) + 1) / 2);
    // An odd byte count fills only the low byte of the last word: never read
    // past the caller's data.
    const int n = std::min(addr.count * 2, bytes);
    auto *dst = reinterpret_cast<quint8 *>(wordTable(addr.area) + addr.address);
    if (n > 0 && std::memcmp(dst, data, size_t(n)) != 0) {
        std::memcpy(dst, data, size_t(n));
        changed = true;
    }
    return n;
}

int RegisterMemory::writeBits(RegAddr &addr, const void *data, int bytes, bool &changed)
{
    addr.count = boundedCount(addr.count, std::min(BitCount - addr.address, MaxBitSpan * 8), qint64(bytes) * 8);
    const int span = (addr.count + 7) / 8;
    const auto *src = static_cast<const quint8 *>(data);
    // Whole bytes can be copied directly. Otherwise the loop below masks each bit so that its
    // neighbours survive: 5 bits at address 6 touch bytes 0 and 1, yet the span returned is 1.
    if (addr.address % 8 == 0 && addr.count % 8 == 0) {
        quint8 *dst = m_bits.get() + addr.address / 8;
        if (std::memcmp(dst, src, size_t(span)) != 0) {
            std::memcpy(dst, src, size_t(span));
            changed = true;
        }
        return span;
    }
    for (int i = 0; i < addr.count; ++i) {
        const int b = addr.address + i;
        quint8 &byte = m_bits[b / 8];
        const quint8 mask = quint8(1u << (b % 8));
        const quint8 next = (src[i / 8] >> (i % 8)) & 1u ? quint8(byte | mask) : quint8(byte & ~mask);
        changed = changed || next != byte;
        byte = next;
    }
    return span;
}

void RegisterMemory::installCallback(ChangeCallback callback, void *user)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
    m_callbackUser = user;
}

void RegisterMemory::notifyWrite(int area, int address, int count) const
{
    // Both values are copied under one lock, so a concurrent installCallback cannot pair an old
    // function with a new user pointer. A call already past the lock may still run the replaced
    // callback.
    ChangeCallback callback;
    void *user;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        callback = m_callback;
        user = m_callbackUser;
    }
    if (callback)
        callback(area, address, count, user);
}

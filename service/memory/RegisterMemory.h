#ifndef REGISTERMEMORY_H
#define REGISTERMEMORY_H

#include "RegAddr.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <memory>
#include <mutex>

// The panel's own register memory: bit memory (12000 bits), word memory and
// retained word memory (131072 words each), zero-filled at construction.
// The slave threads, the status thread, the tag handle thread and the
// service share it: every access, the Modbus slaves' replies included, runs
// under the one lock of this object, so that values wider than a word are
// never seen half-written.
class RegisterMemory
{
public:
    enum Area { BitArea = 0, WordArea = 1, RetainedArea = 2 };

    static constexpr int BitBytes = 1500;
    static constexpr int BitCount = BitBytes * 8;
    static constexpr int WordBytes = 0x40000;
    static constexpr int WordCount = WordBytes / 2;
    static constexpr int MaxBitSpan = 255; // bytes changed by one bit-memory write

    // Called after a write changed memory, outside the lock.
    using ChangeCallback = void (*)(int area, int address, int count, void *user);

    // The raw tables, handed out only while the lock is held (see locked()).
    struct Tables
    {
        quint8 *bits;
        quint16 *words;
        quint16 *retained;
    };

    RegisterMemory();
    ~RegisterMemory();
    RegisterMemory(const RegisterMemory &) = delete;
    RegisterMemory &operator=(const RegisterMemory &) = delete;

    // Highest address an indexed access can reach in `area` (-1: no such area).
    static int highestIndex(int area);
    // True for a word-memory range overlapping the system registers
    // (9000-9499, 10000-10059), which only system writes may change.
    static bool overlapsSystemRange(int address, int count);

    // Copies at most the retained area's size from `data` into the retained area.
    void loadRetained(const QByteArray &data);
    // The whole retained area (0x40000 bytes).
    QByteArray retainedBytes() const;
    void clear();

    // Bytes produced; -1 for a bad area or address, or a bit read in the bit memory.
    int readRegisters(RegAddr &addr, void *out, int bytes) const;
    // Bytes (or bit-memory bytes) written; -1 when refused: bad area or
    // address, or a non-system write overlapping a system range.
    int writeRegisters(RegAddr &addr, const void *data, int bytes, bool system);

    void installCallback(ChangeCallback callback, void *user);
    // Runs the installed callback (outside the lock); for writers that
    // changed memory through locked().
    void notifyWrite(int area, int address, int count) const;

    // Runs `f(Tables&)` under the lock and returns its result.
    template <typename F>
    auto locked(F &&f)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return f(m_tables);
    }

    // The register server's one lock; BasicLockable for std::lock_guard.
    void lock() const { m_lock.lock(); }
    void unlock() const { m_lock.unlock(); }

private:
    bool resolve(RegAddr &addr) const;
    static bool touchesSystemRange(const RegAddr &addr, int bytes);
    int readBitOfWord(RegAddr &addr, void *out, int bytes) const;
    int readUnits(RegAddr &addr, void *out, int bytes) const;
    int writeBitOfWord(RegAddr &addr, const void *data, int bytes, bool &changed);
    int writeWords(RegAddr &addr, const void *data, int bytes, bool &changed);
    int writeBits(RegAddr &addr, const void *data, int bytes, bool &changed);
    quint16 *wordTable(int area) const;

    std::unique_ptr<quint8[]> m_bits;
    std::unique_ptr<quint16[]> m_words;
    std::unique_ptr<quint16[]> m_retained;
    Tables m_tables;
    mutable std::mutex m_lock;
    ChangeCallback m_callback = nullptr;
    void *m_callbackUser = nullptr;
};

#endif

#ifndef UDRUNTIME_TAGNODE_H
#define UDRUNTIME_TAGNODE_H

#include "AddressNode.h"
#include "CmdOPType.h"
#include "Error.h"
#include "TagDataType.h"

#include <QByteArray>
#include <QMutex>
#include <QVariant>

#include <atomic>

namespace UDRuntime {

// A tag node's read or write error as one atomic word. The polling thread
// stores results into it while service and screen threads mark requests
// pending and wait for them: a pair torn between two writers, or a pending
// mark lost between a check and a set, would end a wait early. Reads and
// writes look like those of an Error; check-and-set steps are one operation.
class TagError
{
public:
    TagError() = default;
    TagError(const TagError &) = delete;
    TagError &operator=(const TagError &other)
    {
        store(other.load());
        return *this;
    }
    TagError &operator=(const Error &error)
    {
        store(error);
        return *this;
    }
    operator Error() const { return load(); }

    Error load() const { return unpack(m_word.load(std::memory_order_acquire)); }
    void store(const Error &error) { m_word.store(pack(error), std::memory_order_release); }
    // Stores `error` and returns the error it replaced.
    Error exchange(const Error &error) { return unpack(m_word.exchange(pack(error), std::memory_order_acq_rel)); }
    // Stores `desired` only while the error still is `expected`.
    bool compareExchange(const Error &expected, const Error &desired)
    {
        quint64 word = pack(expected);
        return m_word.compare_exchange_strong(word, pack(desired), std::memory_order_acq_rel);
    }
    bool isOk() const { return load().isOk(); }

    friend bool operator==(const TagError &a, const Error &b) { return a.load() == b; }
    friend bool operator!=(const TagError &a, const Error &b) { return a.load() != b; }
    friend bool operator==(const Error &a, const TagError &b) { return a == b.load(); }
    friend bool operator!=(const Error &a, const TagError &b) { return a != b.load(); }

private:
    static quint64 pack(const Error &e) { return (quint64(quint32(e.kind)) << 32) | quint32(e.code); }
    static Error unpack(quint64 word) { return Error(qint32(quint32(word >> 32)), qint32(quint32(word))); }

    std::atomic<quint64> m_word{ 0 };
};

// A tag node's online flag: the tag's own setting plus the callers that hold
// it online for the length of one call, in one atomic word. The setting and
// the holds never overwrite each other, so a hold that ends never puts back
// a setting changed meanwhile, and a hold ending early never drops another's.
class TagOnline
{
public:
    TagOnline() = default;
    TagOnline(const TagOnline &) = delete;
    TagOnline &operator=(const TagOnline &other)
    {
        return *this = other.setting();
    }
    TagOnline &operator=(bool on)
    {
        if (on)
            m_word.fetch_or(SettingBit, std::memory_order_acq_rel);
        else
            m_word.fetch_and(quint16(~SettingBit), std::memory_order_acq_rel);
        return *this;
    }
    // Online by its setting or held online.
    operator bool() const { return m_word.load(std::memory_order_acquire) != 0; }
    bool setting() const { return (m_word.load(std::memory_order_acquire) & SettingBit) != 0; }
    void hold() { m_word.fetch_add(OneHold, std::memory_order_acq_rel); }
    void release() { m_word.fetch_sub(OneHold, std::memory_order_acq_rel); }

private:
    static constexpr quint16 SettingBit = 1;
    static constexpr quint16 OneHold = 2;
    std::atomic<quint16> m_word{ 0 };
};

// A tag node's "connected" flag: set by the thread that applies the last
// read (the GUI thread), read by the service, script and system-call threads.
// It also keeps whether the tag was ever connected, which tells a tag not
// read yet from one whose link was lost.
class TagConnected
{
public:
    TagConnected() = default;
    TagConnected(const TagConnected &) = delete;
    TagConnected &operator=(const TagConnected &other)
    {
        m_bits.store(other.m_bits.load(std::memory_order_acquire), std::memory_order_release);
        return *this;
    }
    TagConnected &operator=(bool on)
    {
        if (on)
            m_bits.store(OnBit | EverBit, std::memory_order_release);
        else
            m_bits.fetch_and(quint8(~OnBit), std::memory_order_acq_rel);
        return *this;
    }
    operator bool() const { return (m_bits.load(std::memory_order_acquire) & OnBit) != 0; }
    bool wasEverConnected() const { return (m_bits.load(std::memory_order_acquire) & EverBit) != 0; }

private:
    static constexpr quint8 OnBit = 1;
    static constexpr quint8 EverBit = 2;
    std::atomic<quint8> m_bits{ 0 };
};

// In-memory image of one project tag as the communication layer sees it:
// where it lives, its polling cycle, the raw bytes last read and to be
// written, the converted value and the last read and write errors.
//
// Threads: polling threads call update/setReadData/setWriteData; service and
// screen threads call value/setValue/setWriteData and the copying getters.
// The views returned by getReadData/getWriteData do not lock: use them only on
// the polling thread that owns the node; every other thread takes a copy
// (readDataCopy/writeDataCopy or copyReadData/copyWriteData).
class TagNode : public UD::AddressNode
{
public:
    TagNode();
    ~TagNode() override;

    TagNode(const TagNode &) = delete;
    TagNode &operator=(const TagNode &) = delete;

    // Ordered by size so that a node carries no padding: projects hold
    // hundreds of thousands of them.
    QVariant startValue;
    qint64 cycleTime = 0;   // ms; only the low 32 bits are significant
    qint64 logCycle = 0;
    qint32 writeGuarded = 0;
    qint32 connectionId = 0;
    qint32 arrayCount = 0;
    qint32 logMode = 0;
    qint32 dataLogId = 0;
    qint32 byteOrder = 0;   // 0 none, 1 swap bytes of words, 2 swap words of dwords
    qint32 indexTagId = 0;
    qint32 indexOffset = 0;
    qint32 extraProperty = 0;
    TagConnected connected;
    TagOnline online;
    bool internal = false;
    bool indexed = false;
    TagError readError;
    TagError writeError;

    void initData(int size);
    int bufferSize() const;

    // Views without copy and without lock: owning polling thread only.
    QByteArray getReadData() const;
    QByteArray getWriteData() const;
    // Copies taken under the buffer lock: safe from any thread.
    QByteArray readDataCopy() const;
    QByteArray writeDataCopy() const;
    // Copy into caller storage under the buffer lock (no allocation);
    // returns the number of bytes copied (at most size and bufferSize()).
    int copyReadData(void *dst, int size) const;
    int copyWriteData(void *dst, int size) const;

    void setReadData(const void *data, int len);
    void setWriteData(const void *data, int len);

    void setValue(const QVariant &v);
    QVariant value() const;
    void setStartValue(const QVariant &v);

    bool isIndexTagId() const;
    void cloneValueFromTagNode(const TagNode &other);

    // Hands the node the result of an exchange; notifies the manager when the
    // bytes or the error changed, or when forced (never for a bit write, 102).
    // While a write of the panel is queued or running, a read's bytes are
    // not taken: on the node's line that read went out before the write, so
    // it still carries the value the write replaces.
    void update(CmdOPType op, Error *error, bool force, const void *data, int len);

    // Called before a write of this node is handed to its polling thread;
    // returns the mark it replaced, for withdrawWrite when the queue refused.
    quint32 noteWriteQueued();
    void withdrawWrite(quint32 previous);
    // True while a write queued by noteWriteQueued has not been answered (at
    // most WriteHoldMs: a write dropped without an answer holds reads no longer).
    bool holdsWrite() const;
    static constexpr quint32 WriteHoldMs = 10000;

    // Marks the exchange the calling polling thread starts: a write answered
    // in it covers every write queued before it began. One per thread, ended
    // by the guard's destruction.
    class Exchange
    {
    public:
        Exchange();
        ~Exchange();
        Exchange(const Exchange &) = delete;
        Exchange &operator=(const Exchange &) = delete;
    };

    // dataTypeSize(dataType) * count.
    int byteSize() const;
    // address, plus indexOffset for an index-addressed tag.
    int effectiveAddress() const { return indexed ? address + indexOffset : address; }

private:
    // Most tags are a few bytes: their read and write images live inside the
    // node; larger ones get one heap block (owned here, freed by initData and
    // the destructor), in the same bytes. Either way the storage only moves in
    // initData and cloneValueFromTagNode, so views stay valid in between.
    static constexpr int kInlineBytes = 16;
    bool isInline() const { return 2 * m_bufferSize <= kInlineBytes; }
    char *storage() { return isInline() ? m_inline : m_heap; }
    const char *storage() const { return isInline() ? m_inline : m_heap; }
    const char *readBytes() const { return storage(); }
    const char *writeBytes() const { return storage() + m_bufferSize; }

    union {
        char m_inline[kInlineBytes] = {};
        char *m_heap;   // 2 x m_bufferSize bytes when !isInline()
    };
    int m_bufferSize = 0;
    // One lock for the byte images and the value: no step holds it while
    // taking it again, and a node is touched by few threads at once.
    mutable QMutex m_lock;
    QVariant m_value;
};

} // namespace UDRuntime

#endif

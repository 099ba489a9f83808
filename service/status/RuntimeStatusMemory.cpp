/*
 * Maps the shared memory segment whose id the panel library gives, reads the supervisor's activity
 * word from it and writes clock words into it. attach has to succeed first; without a mapping the
 * counter reads 0 and clock writes do nothing.
 */
#include "RuntimeStatusMemory.h"

#include "UtilsHelper.h"

#include <QtCore/QtEndian>

#include <sys/shm.h>

namespace {

constexpr int ActivityOffset = 0;
constexpr int ClockOffset = 2;

} // namespace

RuntimeStatusMemory::~RuntimeStatusMemory()
{
    detach();
}

RuntimeStatusMemory::AttachResult RuntimeStatusMemory::attach()
{
    // Releases an earlier mapping, so attach can be called again without leaving one behind.
    detach();
    const int id = UtilsHelper::get_sharememory();
    if (id < 0)
        return NoSegment;
    struct shmid_ds info;
    // The size is checked before mapping because the record is accessed at fixed offsets without
    // further tests.
    if (shmctl(id, IPC_STAT, &info) != 0 || info.shm_segsz < size_t(RecordSize))
        return AttachFailed;
    void *address = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not as null.
    if (address == reinterpret_cast<void *>(-1))
        return AttachFailed;
    m_id = id;
    m_record = static_cast<unsigned char *>(address);
    return Attached;
}

void RuntimeStatusMemory::detach()
{
    if (m_record)
        shmdt(m_record);
    m_record = nullptr;
    m_id = -1;
}

quint16 RuntimeStatusMemory::activityCounter() const
{
    if (!m_record)
        return 0;
    // The supervisor writes this word concurrently: one relaxed 16-bit load
    // (the segment is page-aligned, so the word is aligned).
    const quint16 raw = __atomic_load_n(reinterpret_cast<const quint16 *>(m_record + ActivityOffset),
                                        __ATOMIC_RELAXED);
    return qFromLittleEndian(raw);
}

void RuntimeStatusMemory::writeClock(const ClockWordArray &words)
{
    if (!m_record)
        return;
    for (int i = 0; i < ClockWords; ++i) {
        // Word i lies at byte 2 + 2 * i, so word 3 is at byte 8. Each word is stored whole, but
        // the array is not updated as one unit.
        auto *word = reinterpret_cast<quint16 *>(m_record + ClockOffset + 2 * i);
        __atomic_store_n(word, qToLittleEndian(words[size_t(i)]), __ATOMIC_RELAXED);
    }
}

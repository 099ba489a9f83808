#include "SupervisorSegment.h"

#include "TLoger.h"
#include "UtilsHelper.h"

#include <sys/shm.h>
#include <unistd.h>

namespace {

// The mode the board library expects from the supervisor; how the segment is
// made is the library's business.
constexpr int kCreateMode = 2;

// A segment left behind is adopted only when it is ours: one another user made
// (or could write) would let that user steer the watch of the runtime. A
// foreign one is removed so a new one can be made; ours is narrowed to 0600.
int adoptedOrRemoved(int id, TLoger *logger)
{
    shmid_ds info {};
    if (id < 0 || ::shmctl(id, IPC_STAT, &info) != 0)
        return -1;
    if (info.shm_perm.uid == ::geteuid() && info.shm_perm.cuid == ::geteuid()) {
        if (info.shm_perm.mode & 077) {
            info.shm_perm.mode = 0600;
            ::shmctl(id, IPC_SET, &info);
        }
        return id;
    }
    if (logger)
        logger->log(0, "shared memory %d belongs to uid %u, not to us: removed\n", id, unsigned(info.shm_perm.uid));
    ::shmctl(id, IPC_RMID, nullptr);
    return UtilsHelper::create_sharememory(kCreateMode);
}

} // namespace

SupervisorSegment::SupervisorSegment(TLoger *logger)
    : m_logger(logger)
{
    m_id = UtilsHelper::create_sharememory(kCreateMode);
    if (m_id == -1) {
        if (m_logger)
            m_logger->log(1, "create sharedmemory faild ,try to get last mem\n");
        m_id = adoptedOrRemoved(UtilsHelper::get_sharememory(), m_logger);
    }
    if (m_logger)
        m_logger->log(1, "my_sharememory_id=%d", m_id);
    void *address = m_id < 0 ? reinterpret_cast<void *>(-1) : ::shmat(m_id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        if (m_logger)
            m_logger->log(0, "link share memory error\n");
        return;
    }
    m_memory = static_cast<volatile quint16 *>(address);
    m_memory[0] = 0;
    if (m_logger)
        m_logger->log(1, "autorun get pshm=%d\n", m_id);
}

SupervisorSegment::~SupervisorSegment()
{
    release();
}

quint16 SupervisorSegment::word(int index) const
{
    if (!m_memory || index < 0 || index >= UtilsHelper::kShareMemorySize / 2)
        return 0;
    return m_memory[index];
}

void SupervisorSegment::release()
{
    if (m_memory) {
        ::shmdt(const_cast<quint16 *>(m_memory));
        m_memory = nullptr;
    }
    if (m_id >= 0) {
        UtilsHelper::destroy_sharememory(m_id);
        m_id = -1;
    }
}

/*
 * Attaches the shared record once and writes a new number into its first word at each operator
 * action.
 */
#include "ActivityCounter.h"

#include "PanelAutostartMetaDate.h"
#include "UtilsHelper.h"

#include <QtCore/QDebug>

#include <sys/shm.h>

ActivityCounter::ActivityCounter()
{
    const int id = UtilsHelper::get_sharememory();
    if (id < 0) {
        qWarning("get sharememory faild!");
        return;
    }
    void *address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        qWarning("link share memory error!");
        return;
    }
    m_word = static_cast<volatile quint16 *>(address);
}

ActivityCounter::~ActivityCounter()
{
    // Detaches this process only; the segment itself is not removed.
    if (m_word)
        ::shmdt(const_cast<quint16 *>(m_word));
}

void ActivityCounter::count()
{
    if (!m_word) {
        PanelAutostartMetaDate::log(1, "autoRun link pshm fail!");
        return;
    }
    *m_word = m_next;
    // After 60000 comes 1, so 0 is not written and two successive values differ.
    m_next = m_next < kLast ? quint16(m_next + 1) : quint16(1);
}

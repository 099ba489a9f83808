#include "RemoteDBTask.h"

RemoteDBTask::RemoteDBTask(int id, int runMode, int cycle, const QString &text, const QList<RemoteDBTaskTag> &tags)
    : m_id(id)
    , m_runMode(runMode)
    , m_cycle(cycle)
    , m_text(text)
    , m_tags(tags)
{
}

bool RemoteDBTask::advance(int ms)
{
    if (m_runMode != kCyclicMode)
        return false;
    m_elapsedMs += ms;
    // 64 bits: a cycle of days in seconds must not wrap its milliseconds.
    if (qint64(m_elapsedMs) <= qint64(m_cycle) * 1000)
        return false;
    m_elapsedMs = 0;
    return true;
}

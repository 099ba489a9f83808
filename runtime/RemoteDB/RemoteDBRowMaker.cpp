/*
 * Turns write tasks into rows carrying the time and tag values of that moment, on request or when
 * a cycle has run out, and holds them under one mutex until take() hands them over.
 */
#include "RemoteDBRowMaker.h"

#include "HMIService.h"
#include "UtilsHelper.h"

void RemoteDBRowMaker::setTasks(const QMap<int, RemoteDBTask> &writeTasks)
{
    const QMutexLocker lock(&m_lock);
    m_tasks = writeTasks;
}

RemoteDBRow RemoteDBRowMaker::rowOf(const RemoteDBTask &task) const
{
    RemoteDBRow row;
    row.taskId = task.id();
    row.madeAt = UtilsHelper::getCurrentDateTime();
    row.values.reserve(task.tags().size());
    HMIService *service = HMIService::getHMIService();
    for (const RemoteDBTaskTag &tag : task.tags())
        row.values.append(service && tag.tagId > 0 ? service->tagValue(tag.tagId) : QVariant());
    return row;
}

bool RemoteDBRowMaker::make(int taskId)
{
    if (!isWanted())
        return false;
    const QMutexLocker lock(&m_lock);
    const auto task = m_tasks.constFind(taskId);
    if (task == m_tasks.constEnd())
        return false;
    m_made.push_back(rowOf(*task));
    return true;
}

void RemoteDBRowMaker::advance(int elapsedMs)
{
    const QMutexLocker lock(&m_lock);
    for (RemoteDBTask &task : m_tasks) {
        // The task's clock is asked first, so a cycle keeps counting while no link is wanted; a
        // row due then is simply not made.
        if (task.advance(elapsedMs) && isWanted())
            m_made.push_back(rowOf(task));
    }
}

std::vector<RemoteDBRow> RemoteDBRowMaker::take()
{
    std::vector<RemoteDBRow> rows;
    const QMutexLocker lock(&m_lock);
    rows.swap(m_made);
    return rows;
}

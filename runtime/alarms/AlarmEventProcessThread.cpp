#include "AlarmEventProcessThread.h"

#include <QDebug>

AlarmEventProcessThread::AlarmEventProcessThread(AlarmEventQueue &queue)
    : m_queue(queue)
{
    qRegisterMetaType<std::deque<ALARM_STATE_BUFFER_ITEM>>("std::deque<ALARM_STATE_BUFFER_ITEM>");
}

void AlarmEventProcessThread::stop()
{
    {
        QMutexLocker locker(&m_queue.lock);
        m_running = false;
        m_queue.wake.wakeAll();
    }
    quit();
    // wait() also when the thread has already ended: a successful wait is
    // what orders its last work before the delete that follows.
    if (!wait(kStopWaitMs))
        qWarning() << "alarm event thread did not stop in time";
}

void AlarmEventProcessThread::run()
{
    QMutexLocker locker(&m_queue.lock);
    while (m_running) {
        // The predicate is tested under the queue's own lock: a wake-up given
        // while a batch travels is not lost.
        while (m_running && m_queue.flush == AlarmEventQueue::None)
            m_queue.wake.wait(&m_queue.lock);
        const int flush = m_queue.flush;
        m_queue.flush = AlarmEventQueue::None;
        // The timer's wake-up hands over everything, in batches, so that the
        // tail of a burst does not wait for the next alarm.
        while (m_running && !m_queue.items.empty()
               && (flush == AlarmEventQueue::All || m_queue.items.size() >= size_t(AlarmEventQueue::kBatch))) {
            std::deque<ALARM_STATE_BUFFER_ITEM> batch;
            const size_t n = qMin(m_queue.items.size(), size_t(AlarmEventQueue::kBatch));
            batch.insert(batch.end(), m_queue.items.begin(), m_queue.items.begin() + long(n));
            m_queue.items.erase(m_queue.items.begin(), m_queue.items.begin() + long(n));
            locker.unlock();
            emit resultReady(batch);
            locker.relock();
        }
    }
}

#include "TrendThreadHelper.h"

#include "LogTrend.h"
#include "LogTrendData.h"

#include <QMutexLocker>

#include <algorithm>

TrendThreadHelper::TrendThreadHelper(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("TrendThreadHelper"));
    m_partner.setMaxThreadCount(1);
    // The partner keeps its thread, and so its log connection.
    m_partner.setExpiryTimeout(-1);
}

TrendThreadHelper::~TrendThreadHelper()
{
    stop();
}

void TrendThreadHelper::addJob(LogTrend *trend, int tagId, const QString &endText)
{
    QMutexLocker lock(&m_mutex);
    for (Job &job : m_jobs) {
        if (job.trend == trend && job.tagId == tagId) {
            job.endText = endText;
            return;
        }
    }
    m_jobs.append({ trend, tagId, endText });
    // The thread wakes once the caller's event is over, so that the jobs one
    // paint queues (every curve of every view on the screen) form one batch.
    if (!m_wakePosted) {
        m_wakePosted = true;
        QMetaObject::invokeMethod(this, [this] {
            QMutexLocker lock(&m_mutex);
            m_wakePosted = false;
            m_wake.wakeOne();
        }, Qt::QueuedConnection);
    }
}

void TrendThreadHelper::removeJobs(LogTrend *trend)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs.at(i).trend == trend) {
            m_jobs.removeAt(i);
            return;
        }
    }
}

int TrendThreadHelper::jobCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_jobs.size();
}

LogTrend *TrendThreadHelper::currentTrend() const
{
    QMutexLocker lock(&m_mutex);
    return m_current.value(0);
}

bool TrendThreadHelper::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_jobs.clear();
        for (LogTrend *trend : qAsConst(m_current))
            trend->data().cancel = true;
        m_wake.wakeAll();
    }
    // Joined even when it no longer counts as running: isRunning() is false
    // already while the thread's last steps still use this object, and the
    // owner frees it after stop(). A thread never started is joined at once.
    return wait(StopWaitMs);
}

void TrendThreadHelper::run()
{
    // Read once: the count comes from a file under /sys.
    const int cores = QThread::idealThreadCount();
    while (m_running) {
        QList<QPair<LogTrend *, QString>> batch;
        {
            QMutexLocker lock(&m_mutex);
            // Jobs whose wake is still posted belong to an event not yet
            // over: coming back from a batch, the thread waits for the rest.
            while (m_running && (m_jobs.isEmpty() || m_wakePosted))
                m_wake.wait(&m_mutex);
            if (!m_running)
                break;
            for (const Job &job : qAsConst(m_jobs)) {
                batch.append({ job.trend, job.endText });
                m_current.append(job.trend);
            }
            m_jobs.clear();
        }
        LogTrend::queryAll(batch, cores > 1 ? &m_partner : nullptr);
        bool announced = false;
        {
            QMutexLocker lock(&m_mutex);
            for (const auto &request : qAsConst(batch)) {
                LogTrendData &d = request.first->data();
                if (d.requery.exchange(false))
                    d.cancel = false;
                else if (!d.fresh)
                    continue;
                const int key = request.first->key();
                if (std::find(m_readyKeys.begin(), m_readyKeys.end(), key) == m_readyKeys.end())
                    m_readyKeys.push_back(key);
                announced = true;
            }
            m_current.clear();
        }
        if (announced)
            emit dataReady();
    }
}

std::vector<int> TrendThreadHelper::takeReadyKeys()
{
    std::vector<int> keys;
    QMutexLocker lock(&m_mutex);
    keys.swap(m_readyKeys);
    return keys;
}

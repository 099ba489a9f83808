#include "TrendThreadHelper.h"

#include "LogTrend.h"
#include "LogTrendData.h"

#include <QMutexLocker>

TrendThreadHelper::TrendThreadHelper(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("TrendThreadHelper"));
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
    m_wake.wakeOne();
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
    return m_current;
}

bool TrendThreadHelper::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_jobs.clear();
        if (m_current)
            m_current->data().cancel = true;
        m_wake.wakeAll();
    }
    if (!isRunning())
        return true;
    return wait(StopWaitMs);
}

void TrendThreadHelper::run()
{
    while (m_running) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (m_running && m_jobs.isEmpty())
                m_wake.wait(&m_mutex);
            if (!m_running)
                break;
            job = m_jobs.takeFirst();
            m_current = job.trend;
        }
        job.trend->query(job.endText);
        QMutexLocker lock(&m_mutex);
        m_current = nullptr;
    }
}

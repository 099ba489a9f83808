#ifndef TRENDTHREADHELPER_H
#define TRENDTHREADHELPER_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class LogTrend;

// The thread that runs the data-log queries of the log trends, one job at a
// time, so that the GUI thread never waits for SQLite. It sleeps until a job
// arrives. At most one job per (trend, tag id) waits; a newer end time
// replaces the waiting one's.
class TrendThreadHelper : public QThread
{
    Q_OBJECT

public:
    static constexpr int StopWaitMs = 5000;

    explicit TrendThreadHelper(QObject *parent = nullptr);
    ~TrendThreadHelper() override;

    void addJob(LogTrend *trend, int tagId, const QString &endText);
    void removeJobs(LogTrend *trend);
    int jobCount() const;
    // Cancels the running query and ends the thread; false when it did not
    // end within StopWaitMs (the trend it works on must then stay).
    bool stop();
    // The trend whose query runs now, or null.
    LogTrend *currentTrend() const;

protected:
    void run() override;

private:
    struct Job
    {
        LogTrend *trend = nullptr;
        int tagId = -1;
        QString endText;
    };

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Job> m_jobs;
    LogTrend *m_current = nullptr;
    std::atomic<bool> m_running { true };
};

#endif

#ifndef TRENDTHREADHELPER_H
#define TRENDTHREADHELPER_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <vector>

class LogTrend;

// The thread that runs the data-log queries of the log trends, so that the
// GUI thread never waits for SQLite. It sleeps until jobs arrive (woken from
// the owner's event loop after the event that queued them), then takes every
// waiting job at once: trends of one log with the same window share one
// walk through the rows (a view's trends, queued by one paint). At most one
// job per (trend, tag id) waits; a newer end time replaces the waiting one's.
// The keys of the trends that received rows in a batch are announced by one
// dataReady, queued to the receiver's thread, which takes them with
// takeReadyKeys().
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
    // The (first) trend whose query runs now, or null.
    LogTrend *currentTrend() const;
    // The keys announced since the last call, each once. The thread keeps no
    // share of what it hands over: an implicitly shared list sent with the
    // signal was freed by whichever thread dropped the last reference.
    std::vector<int> takeReadyKeys();

signals:
    // Trends have fetched rows to draw, or one of them asks for a new window
    // after its running query was cancelled (takeReadyKeys() tells which):
    // one signal for a batch, so that its charts repaint together.
    void dataReady();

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
    QList<LogTrend *> m_current;
    std::vector<int> m_readyKeys;
    bool m_wakePosted = false;
    // One thread that reads the later half of a long summarised window, on
    // its own log connection, while this one reads the earlier half.
    QThreadPool m_partner;
    std::atomic<bool> m_running { true };
};

#endif

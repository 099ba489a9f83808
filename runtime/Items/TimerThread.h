#ifndef TIMERTHREAD_H
#define TIMERTHREAD_H

#include <QThread>

class QTimer;

// A periodic tick. In timer mode (withTimer true) it owns a QTimer that lives
// in the constructing thread and forwards its timeout() as its own;
// startThread() then only starts that timer, the thread itself never runs.
class TimerThread : public QThread
{
    Q_OBJECT

public:
    TimerThread(int interval, bool withTimer, QObject *parent = nullptr);
    ~TimerThread() override;

    void startThread(QThread::Priority priority = QThread::InheritPriority);
    bool isTimerActive() const;
    int interval() const { return m_interval; }

signals:
    void timeout();

protected:
    void run() override;

private:
    int m_interval;
    QTimer *m_timer = nullptr;
};

#endif

#ifndef CLOCKTHREAD_H
#define CLOCKTHREAD_H

#include <QThread>

// A periodic tick that always comes from its own thread: receivers in other
// threads get timeout() queued.
class ClockThread : public QThread
{
    Q_OBJECT

public:
    explicit ClockThread(int interval, QObject *parent = nullptr);

    int interval() const { return m_interval; }

signals:
    void timeout();

public slots:
    void slot_timeout();

protected:
    void run() override;

private:
    int m_interval;
};

#endif

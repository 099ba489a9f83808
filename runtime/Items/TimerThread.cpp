/*
 * Ticks in one of two modes fixed at construction. With a timer, timeout() comes from the event
 * loop of the thread that built the object, and startThread() starts no thread; without one,
 * startThread() starts the thread and run() makes a timer there.
 */
#include "TimerThread.h"

#include <QTimer>

TimerThread::TimerThread(int interval, bool withTimer, QObject *parent)
    : QThread(parent)
    , m_interval(interval)
{
    if (!withTimer)
        return;
    // It has no parent, so the destructor deletes it.
    m_timer = new QTimer;
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &TimerThread::timeout);
}

TimerThread::~TimerThread()
{
    delete m_timer;
}

void TimerThread::startThread(QThread::Priority priority)
{
    if (m_timer)
        m_timer->start();
    else if (!isRunning())
        start(priority);
}

bool TimerThread::isTimerActive() const
{
    // Stays false in thread mode, even while run() is ticking.
    return m_timer && m_timer->isActive();
}

void TimerThread::run()
{
    // Thread mode: tick from this thread until quit().
    QTimer timer;
    timer.setInterval(m_interval);
    // Direct, so timeout() is emitted from this thread and does not wait for the object's own
    // thread.
    connect(&timer, &QTimer::timeout, this, &TimerThread::timeout, Qt::DirectConnection);
    timer.start();
    exec();
}

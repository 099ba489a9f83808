/*
 * run() builds the timer on its own stack, so it belongs to the new thread and ticks in that
 * thread's event loop until quit().
 */
#include "ClockThread.h"

#include <QTimer>

ClockThread::ClockThread(int interval, QObject *parent)
    : QThread(parent)
    , m_interval(interval)
{
}

void ClockThread::slot_timeout()
{
    emit timeout();
}

void ClockThread::run()
{
    QTimer timer;
    // The ClockThread object lives in its creator's thread; without a direct connection
    // slot_timeout() would be queued there.
    connect(&timer, &QTimer::timeout, this, &ClockThread::slot_timeout, Qt::DirectConnection);
    timer.setInterval(m_interval);
    timer.start();
    exec();
    timer.stop();
}

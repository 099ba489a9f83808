#include "ThreadDisposal.h"

#include "PanelDebug.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

bool ThreadDisposal::dispose(QThread *thread)
{
    if (!thread)
        return true;
    if (!thread->isRunning()) {
        // isRunning() is false already while Qt still ends the thread (its
        // finished() signal, thread-local clean-up): the join orders that
        // before the deletion. Returns at once for one that never ran.
        thread->wait();
        delete thread;
        return true;
    }
    PANEL_WARNING << "thread" << thread->objectName() << "still runs after its time limit: kept until it ends";
    // A parent must not delete it under the running thread either.
    thread->setParent(nullptr);
    // finished() comes before Qt's last step in the thread: the join orders
    // that step before the deletion.
    const auto deleteOnceJoined = [thread] {
        thread->wait();
        thread->deleteLater();
    };
    QObject::connect(thread, &QThread::finished, thread, deleteOnceJoined, Qt::QueuedConnection);
    if (thread->isFinished())   // ended between the check and the connection
        QMetaObject::invokeMethod(thread, deleteOnceJoined, Qt::QueuedConnection);
    return false;
}

void ThreadDisposal::waitForEnd(QThread *thread, int periodMs)
{
    int waited = 0;
    while (thread && !thread->wait(QDeadlineTimer(periodMs))) {
        waited += periodMs;
        PANEL_WARNING << "thread" << thread->objectName() << "destroyed while running: still waiting after" << waited
                      << "ms";
    }
}

#include "ThreadDisposal.h"

#include "PanelDebug.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

bool ThreadDisposal::dispose(QThread *thread)
{
    if (!thread)
        return true;
    if (!thread->isRunning()) {
        delete thread;
        return true;
    }
    PANEL_WARNING << "thread" << thread->objectName() << "still runs after its time limit: kept until it ends";
    // A parent must not delete it under the running thread either.
    thread->setParent(nullptr);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())   // ended between the check and the connection
        thread->deleteLater();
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

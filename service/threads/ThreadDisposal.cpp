#include "ThreadDisposal.h"

#include "PanelDebug.h"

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

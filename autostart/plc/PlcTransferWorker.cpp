/*
 * Runs a job on a new thread while the caller's event loop keeps turning, and carries calls from
 * that thread back to the application's thread.
 */
#include "PlcTransferWorker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>

void PlcTransferWorker::run(const std::function<void()> &job)
{
    QThread *thread = QThread::create(job);
    thread->setObjectName(QStringLiteral("PlcTransfer"));
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The finished signal comes before the thread has wholly ended, and a running QThread must not
    // be deleted.
    thread->wait();
    delete thread;
}

void PlcTransferWorker::onGui(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking-queued call to one's own thread would deadlock.
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
}

void PlcTransferWorker::postToGui(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, call, Qt::QueuedConnection);
}

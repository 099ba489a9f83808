#include "PlcTransferWorker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

#include <memory>

void PlcTransferWorker::run(const std::function<void()> &job)
{
    QThread *thread = QThread::create(job);
    thread->setObjectName(QStringLiteral("PlcTransfer"));
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
}

namespace {

// One call handed from the job to the GUI thread and its end handed back,
// both under a lock of our own: what the job wrote before (the question's
// arguments) is seen by the call, what the call wrote (the answer) by the
// job, with an order a thread checker can see (Qt's event queue and its
// blocking-queued calls order them inside Qt, out of its sight).
class GuiCallHandOver
{
public:
    explicit GuiCallHandOver(const std::function<void()> &call) : m_call(&call) {}

    // GUI thread: runs the call once; a dropped call only ends the wait.
    void run() { end(true); }
    void drop(bool onJobThread)
    {
        // Refused at once by the job's own post, which holds the lock.
        if (onJobThread) {
            m_done = true;
            return;
        }
        end(false);
    }
    QMutex &mutex() { return m_mutex; }
    // With mutex() held: until the call ran or was dropped.
    void waitLocked()
    {
        while (!m_done)
            m_ended.wait(&m_mutex);
    }

private:
    void end(bool runCall)
    {
        QMutexLocker lock(&m_mutex);
        if (runCall && m_call)
            (*m_call)();
        m_call = nullptr;
        m_done = true;
        m_ended.wakeAll();
    }

    QMutex m_mutex;
    QWaitCondition m_ended;
    const std::function<void()> *m_call;
    bool m_done = false;
};

// Carried inside the posted call (what the GUI thread reads of it before it
// takes the lock travels with the call itself): its end, after the call or
// with an event Qt dropped unrun as the application ends, ends the job's wait.
class GuiCallTicket
{
public:
    GuiCallTicket(std::shared_ptr<GuiCallHandOver> handOver, QThread *job)
        : m_handOver(std::move(handOver)), m_job(job)
    {
    }
    GuiCallTicket(GuiCallTicket &&other) noexcept : m_handOver(std::move(other.m_handOver)), m_job(other.m_job) {}
    ~GuiCallTicket()
    {
        if (m_handOver)
            m_handOver->drop(QThread::currentThread() == m_job);
    }
    GuiCallTicket(const GuiCallTicket &) = delete;
    GuiCallTicket &operator=(const GuiCallTicket &) = delete;
    GuiCallTicket &operator=(GuiCallTicket &&) = delete;
    void run() const { m_handOver->run(); }

private:
    std::shared_ptr<GuiCallHandOver> m_handOver;
    QThread *m_job;
};

} // namespace

void PlcTransferWorker::onGui(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    auto handOver = std::make_shared<GuiCallHandOver>(call);
    // Posted under the lock, which the wait gives up: the call takes it
    // only after everything written here.
    QMutexLocker lock(&handOver->mutex());
    QMetaObject::invokeMethod(
        app, [ticket = GuiCallTicket(handOver, QThread::currentThread())] { ticket.run(); }, Qt::QueuedConnection);
    handOver->waitLocked();
}

void PlcTransferWorker::postToGui(QObject *owner, const std::function<void()> &call)
{
    if (QThread::currentThread() == owner->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(owner, call, Qt::QueuedConnection);
}

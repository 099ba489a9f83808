// The last step of a service thread: deleted only once Qt has ended it,
// kept while it runs.
#include "ThreadDisposal.h"

#include <QtCore/QPointer>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <vector>

namespace {

// Still busy in its finished() signal (run in the ending thread) when
// isRunning() already says false: Qt's own end of a thread comes later than
// run(), and a service thread's slots or deferred deletions run there.
class EndingThread : public QThread
{
public:
    EndingThread(std::atomic<bool> &inFinish, std::atomic<bool> &trailWritten)
    {
        m_trail.reserve(4);
        connect(this, &QThread::finished, this, [this, &inFinish, &trailWritten] {
            inFinish = true;
            QThread::msleep(300);
            m_trail.push_back(1);   // freed memory when the object went meanwhile
            trailWritten = true;
        }, Qt::DirectConnection);
    }

protected:
    void run() override {}

private:
    std::vector<int> m_trail;
};

class BlockedThread : public QThread
{
public:
    QSemaphore go;

protected:
    void run() override { go.acquire(); }
};

} // namespace

class ThreadDisposalTest : public QObject
{
    Q_OBJECT

private slots:
    void endingThreadIsDeletedOnlyAfterQtEndedIt();
    void threadThatNeverRanIsDeleted();
    void runningThreadIsKeptUntilItEnds();
};

void ThreadDisposalTest::endingThreadIsDeletedOnlyAfterQtEndedIt()
{
    std::atomic<bool> inFinish{ false };
    std::atomic<bool> trailWritten{ false };
    auto *thread = new EndingThread(inFinish, trailWritten);
    thread->start();
    QTRY_VERIFY_WITH_TIMEOUT(inFinish.load(), 30000);
    QVERIFY2(!thread->isRunning(), "Qt says it no longer runs while it still ends");
    QVERIFY(ThreadDisposal::dispose(thread));
    QVERIFY2(trailWritten.load(), "deleted before the thread's last step");
}

void ThreadDisposalTest::threadThatNeverRanIsDeleted()
{
    QPointer<QThread> thread = new BlockedThread;
    QVERIFY(ThreadDisposal::dispose(thread));
    QVERIFY(thread.isNull());
}

void ThreadDisposalTest::runningThreadIsKeptUntilItEnds()
{
    auto *blocked = new BlockedThread;
    QPointer<QThread> thread = blocked;
    blocked->start();
    QVERIFY(!ThreadDisposal::dispose(blocked));
    QVERIFY(!thread.isNull());
    blocked->go.release();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 30000);
}

QTEST_GUILESS_MAIN(ThreadDisposalTest)
#include "ThreadDisposalTest.moc"

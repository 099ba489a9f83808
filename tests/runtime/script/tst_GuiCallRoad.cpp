#include "GuiCallRoad.h"
#include "ScriptCallGate.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A call that notes the thread it ran in and, when asked, holds the GUI
// thread until released.
class ProbeCall : public GuiCallCell
{
public:
    std::atomic<int> runs { 0 };
    std::atomic<QThread *> ranIn { nullptr };
    std::atomic<bool> started { false };
    QSemaphore *hold = nullptr;

protected:
    void run() override
    {
        ranIn = QThread::currentThread();
        started = true;
        if (hold)
            hold->acquire();
        ++runs;
    }
};

// One call from a thread of its own; its outcome once it returned.
class Caller : public QThread
{
public:
    Caller(GuiCallRoad *road, std::shared_ptr<GuiCallCell> cell, int ms)
        : m_road(road)
        , m_cell(std::move(cell))
        , m_ms(ms)
    {
    }
    std::atomic<bool> returned { false };
    GuiCallCell::Outcome outcome = GuiCallCell::Outcome::NotRun;

protected:
    void run() override
    {
        outcome = m_road->call(m_cell, m_ms);
        returned = true;
    }

private:
    GuiCallRoad *m_road;
    std::shared_ptr<GuiCallCell> m_cell;
    int m_ms;
};

} // namespace

// Calls carried into the GUI thread and waited for: run there, one after
// another in one cell; a caller that gives up on a posted call takes it back
// (it never runs late), one that gives up on a call under way leaves it to
// end; and the gate script threads pass on the way.
class tst_GuiCallRoad : public QObject
{
    Q_OBJECT

private slots:
    void runsInTheRoadsThread();
    void givenUpWhilePosted_data();
    void givenUpWhilePosted();
    void givenUpWhileRunning();
    void gateDrainsAndRefuses();
};

void tst_GuiCallRoad::runsInTheRoadsThread()
{
    GuiCallRoad road;
    auto probe = std::make_shared<ProbeCall>();
    // One cell serves call after call, each waited for.
    for (int i = 1; i <= 3; ++i) {
        Caller caller(&road, probe, 10000);
        caller.start();
        QTRY_VERIFY(caller.returned);
        QVERIFY(caller.wait(5000));
        QCOMPARE(caller.outcome, GuiCallCell::Outcome::Ran);
        QCOMPARE(probe->runs.load(), i);
        QCOMPARE(probe->ranIn.load(), QThread::currentThread());
    }
    // Called in the road's own thread: run at once.
    QCOMPARE(road.call(probe, 0), GuiCallCell::Outcome::Ran);
    QCOMPARE(probe->runs.load(), 4);
}

void tst_GuiCallRoad::givenUpWhilePosted_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("timed out") << false;
    QTest::newRow("road closed") << true;
}

// The GUI thread is busy (it processes no events) while the caller waits.
void tst_GuiCallRoad::givenUpWhilePosted()
{
    QFETCH(bool, close);
    GuiCallRoad road;
    auto probe = std::make_shared<ProbeCall>();
    Caller caller(&road, probe, close ? 60000 : 100);
    caller.start();
    if (close) {
        QTest::qSleep(100);
        road.close();
    }
    QVERIFY(caller.wait(10000));
    QCOMPARE(caller.outcome, GuiCallCell::Outcome::NotRun);
    // The event still queued finds its call taken back.
    QCoreApplication::sendPostedEvents(&road);
    QCOMPARE(probe->runs.load(), 0);
    // Taken back, the cell serves the next call (refused once closed).
    Caller next(&road, probe, 10000);
    next.start();
    QTRY_VERIFY(next.returned);
    QVERIFY(next.wait(5000));
    QCOMPARE(next.outcome, close ? GuiCallCell::Outcome::NotRun : GuiCallCell::Outcome::Ran);
    QCOMPARE(probe->runs.load(), close ? 0 : 1);
}

void tst_GuiCallRoad::givenUpWhileRunning()
{
    GuiCallRoad road;
    QSemaphore hold;
    auto probe = std::make_shared<ProbeCall>();
    probe->hold = &hold;
    Caller caller(&road, probe, 300);
    caller.start();
    // The call holds the GUI thread until its caller gave up; the release
    // comes from another thread, as the GUI thread is inside the call.
    std::atomic<bool> stop { false };
    std::unique_ptr<QThread> releaser(QThread::create([&] {
        while (!stop && !(probe->started && caller.returned))
            QThread::msleep(5);
        hold.release();
    }));
    releaser->start();
    QTRY_COMPARE_WITH_TIMEOUT(probe->runs.load(), 1, 10000);
    stop = true;
    QVERIFY(releaser->wait(5000));
    QVERIFY(caller.wait(5000));
    QCOMPARE(caller.outcome, GuiCallCell::Outcome::LeftRunning);
}

// Scripts pass the gate without a lock: a drain still waits for the last
// one in, wakes as it leaves, and no call gets in once the gate is closed.
void tst_GuiCallRoad::gateDrainsAndRefuses()
{
    ScriptCallGate gate;
    QVERIFY(gate.enter());
    QVERIFY(gate.enter());
    gate.leave();
    gate.close();
    QVERIFY(gate.isClosed());
    QVERIFY(!gate.enter());
    QVERIFY(!gate.drain(50));   // one still in
    std::unique_ptr<QThread> last(QThread::create([&gate] {
        QThread::msleep(100);
        gate.leave();
    }));
    last->start();
    QVERIFY(gate.drain(60000));
    QVERIFY(last->wait(5000));
    QVERIFY(gate.drain(0));
}

QTEST_MAIN(tst_GuiCallRoad)
#include "tst_GuiCallRoad.moc"

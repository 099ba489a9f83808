// The system-call queue: requests reach the main window's Direct_ slots in
// order on the system-call thread; anything else is refused.
#include "SystemCallThread.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtTest/QtTest>

namespace {

// Stands for the runtime program's main window.
class FakeMainWindow : public QObject
{
    Q_OBJECT
public:
    // Snapshot of the recorded calls, each as "name(args)", in the order the slots ran. The slots
    // run on the call thread, so the list is read only under m_lock.
    QStringList calls() const
    {
        QMutexLocker guard(&m_lock);
        // A copy of its own: the call thread appends while the test reads it.
        QStringList copy = m_calls;
        // Copying a QStringList only shares its buffer. detach() gives the copy its own while the
        // lock still keeps record() from appending.
        copy.detach();
        return copy;
    }
    // Thread that ran the latest recorded slot, or null before the first one. Direct_Sync records
    // nothing, so drain() does not change it.
    QThread *lastThread() const
    {
        QMutexLocker guard(&m_lock);
        return m_thread;
    }

    // Counts finished markers. A marker that runs before the test starts waiting is not lost,
    // because its permit stays.
    QSemaphore synced;
    QSemaphore busy;
    // Starts without permits, so Direct_SetBit blocks until the test, or cleanup(), releases it.
    QSemaphore gate;

public slots:
    void Direct_SetValue(const QString &args) { record("Direct_SetValue", args); }
    void Direct_Random(QString args) { record("Direct_Random", args); }
    int Direct_ReadArray(const QString &args)
    {
        record("Direct_ReadArray", args);
        return 7;
    }
    // Keeps the call thread occupied. The call is recorded first, so it shows in calls() while
    // blocked. Then busy tells the test that the slot has started, and gate holds it there.
    void Direct_SetBit(const QString &args)
    {
        record("Direct_SetBit", args);
        busy.release();
        gate.acquire();
    }
    // Takes an int, so a request, whose argument is text, must not match it. If it ran anyway,
    // "Direct_IncreaseValue(int)" would show up in calls().
    void Direct_IncreaseValue(int) { record("Direct_IncreaseValue", QStringLiteral("int")); }
    void Direct_Sync(const QString &) { synced.release(); }
    // A public slot without the Direct_ prefix. It records, so a request that wrongly got through
    // would be seen.
    void resetPanel(const QString &args) { record("resetPanel", args); }

private:
    // Appends for example "Direct_SetValue(a)" and notes the running thread under the same lock,
    // so the list and the thread belong together.
    void record(const char *name, const QString &args)
    {
        QMutexLocker guard(&m_lock);
        m_calls.append(QLatin1String(name) + QLatin1Char('(') + args + QLatin1Char(')'));
        m_thread = QThread::currentThread();
    }

    mutable QMutex m_lock;
    QStringList m_calls;
    QThread *m_thread = nullptr;
};

// Guards g_warnings, as messages can be logged on the call thread while the test counts them.
QMutex g_logLock;
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg) {
        QMutexLocker guard(&g_logLock);
        g_warnings.append(text);
    }
    // Called after the guard's block has ended, so g_logLock is not held while the previous
    // handler runs.
    g_previousHandler(type, context, text);
}

// Number of refusals logged since init() last cleared the list, so it counts for the current data
// row alone.
int refusedLines()
{
    QMutexLocker guard(&g_logLock);
    return int(std::count_if(g_warnings.cbegin(), g_warnings.cend(),
                             [](const QString &line) { return line.contains(QLatin1String("refused request")); }));
}

} // namespace

class SystemCallThreadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void requests_data();
    void requests();
    void fullQueueRefusesNewest();
    void requestsTakenButNotStartedStillWait();
    void stopWhileBusy();
    void disposeDefersWhileBusy();

private:
    // Queues a marker behind what was added and waits for it.
    bool drain();

    std::unique_ptr<FakeMainWindow> m_window;
    std::unique_ptr<SystemCallThread> m_thread;
};

void SystemCallThreadTest::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(recordWarnings);
}

void SystemCallThreadTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

// Runs before each test and data row. The thread is created but not started, which lets a test
// fill the queue before anything is taken from it.
void SystemCallThreadTest::init()
{
    {
        QMutexLocker guard(&g_logLock);
        g_warnings.clear();
    }
    m_window = std::make_unique<FakeMainWindow>();
    m_thread = std::make_unique<SystemCallThread>(m_window.get());
}

// The order matters: the permits free a Direct_SetBit still blocked after a failed check, then the
// thread goes before the window whose slots it calls.
void SystemCallThreadTest::cleanup()
{
    m_window->gate.release(100);
    m_thread.reset();
    m_window.reset();
}

// True once the marker was accepted and has run. As requests run in order, everything added
// earlier has been dealt with by then. It is false if the queue refuses the marker or it does not
// run within 5 seconds.
bool SystemCallThreadTest::drain()
{
    return m_thread->addSystemCalls({ QStringLiteral("Direct_Sync:") }) == 1 && m_window->synced.tryAcquire(1, 5000);
}

void SystemCallThreadTest::requests_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("refused");

    QTest::newRow("order kept") << QStringList{ "Direct_SetValue:a", "Direct_Random:b", "Direct_SetValue:c" }
                                << QStringList{ "Direct_SetValue(a)", "Direct_Random(b)", "Direct_SetValue(c)" } << 0;
    // Only the first colon separates: the name is Direct_SetValue and "Tag1:12:30" is the
    // argument.
    QTest::newRow("argument with colons kept whole")
        << QStringList{ "Direct_SetValue:Tag1:12:30" } << QStringList{ "Direct_SetValue(Tag1:12:30)" } << 0;
    QTest::newRow("empty argument") << QStringList{ "Direct_Random:" } << QStringList{ "Direct_Random()" } << 0;
    QTest::newRow("slot with a result") << QStringList{ "Direct_ReadArray:1,2" }
                                        << QStringList{ "Direct_ReadArray(1,2)" } << 0;
    // deleteLater is a slot of every QObject, so without the prefix rule this request could
    // destroy the window. The last text shows that a refusal does not stop what follows it.
    QTest::newRow("not a system function") << QStringList{ "resetPanel:x", "deleteLater:", "Direct_SetValue:ok" }
                                           << QStringList{ "Direct_SetValue(ok)" } << 2;
    QTest::newRow("unknown or mistyped slot") << QStringList{ "Direct_Missing:x", "Direct_IncreaseValue:1" }
                                              << QStringList{} << 2;
    QTest::newRow("no colon or no name") << QStringList{ "Direct_SetValue", ":x" } << QStringList{} << 2;
}

void SystemCallThreadTest::requests()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, calls);
    QFETCH(int, refused);
    m_thread->start();
    // Texts that will be refused are counted as added too. The return value tells what found room
    // in the queue, not what will run.
    QCOMPARE(m_thread->addSystemCalls(texts), texts.size());
    QVERIFY(drain());
    QCOMPARE(m_window->calls(), calls);
    QCOMPARE(refusedLines(), refused);
    // Rows that expect no calls leave lastThread() null, so there is no thread to compare.
    if (!calls.isEmpty())
        QCOMPARE(m_window->lastThread(), static_cast<QThread *>(m_thread.get()));
}

// The thread is not started until the queue has overflowed, so nothing frees a place and the limit
// is met exactly.
void SystemCallThreadTest::fullQueueRefusesNewest()
{
    QSignalSpy alarms(m_thread.get(), &SystemCallThread::systemAlarm);
    QStringList texts;
    for (int i = 0; i < SystemCallThread::MaxQueued; ++i)
        texts << QStringLiteral("Direct_SetValue:%1").arg(i);
    QCOMPARE(m_thread->addSystemCalls(texts), SystemCallThread::MaxQueued);
    QCOMPARE(alarms.count(), 0);

    QCOMPARE(m_thread->addSystemCalls({ "Direct_SetValue:late1", "Direct_SetValue:late2" }), 0);
    QCOMPARE(m_thread->addSystemCalls({ "Direct_SetValue:late3" }), 0);
    QCOMPARE(alarms.count(), 1); // once per overflow, not per refused text
    QCOMPARE(alarms.first().at(0).toInt(), SystemCallThread::QueueFullAlarmId);
    QCOMPARE(m_thread->pendingCount(), SystemCallThread::MaxQueued);

    m_thread->start();
    // Waits on the count alone. The full comparison below then checks that the oldest requests
    // were kept, in order, and the late ones dropped.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->calls().size(), SystemCallThread::MaxQueued, 10000);
    QStringList expected;
    for (int i = 0; i < SystemCallThread::MaxQueued; ++i)
        expected << QStringLiteral("Direct_SetValue(%1)").arg(i);
    QCOMPARE(m_window->calls(), expected);
    QVERIFY(drain()); // accepted again once there is room
}

// The thread takes what waits in one go; until a taken request starts it
// still holds its place against the limit, and once it has, the place is free.
void SystemCallThreadTest::requestsTakenButNotStartedStillWait()
{
    // One blocking request and MaxQueued - 1 ordinary ones fill the queue exactly.
    QStringList texts{ QStringLiteral("Direct_SetBit:busy") };
    for (int i = 1; i < SystemCallThread::MaxQueued; ++i)
        texts << QStringLiteral("Direct_SetValue:%1").arg(i);
    m_thread->start();
    QCOMPARE(m_thread->addSystemCalls(texts), SystemCallThread::MaxQueued);
    QVERIFY(m_window->busy.tryAcquire(1, 5000));
    // The blocking request has started and no longer counts. The others still do, although the
    // thread may already have taken them.
    QCOMPARE(m_thread->pendingCount(), SystemCallThread::MaxQueued - 1);
    // There is one free place for two texts, so the first is accepted and the second refused.
    QCOMPARE(m_thread->addSystemCalls({ "Direct_SetValue:last", "Direct_SetValue:refused" }), 1);
    QCOMPARE(m_thread->pendingCount(), SystemCallThread::MaxQueued);

    m_window->gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->calls().size(), SystemCallThread::MaxQueued + 1, 10000);
    QVERIFY(drain());
    const QStringList calls = m_window->calls();
    QCOMPARE(calls.size(), SystemCallThread::MaxQueued + 1);
    QCOMPARE(calls.first(), QStringLiteral("Direct_SetBit(busy)"));
    // The blocking request sits at index 0, so value i sits at index i and "last" comes after them
    // at index MaxQueued.
    QCOMPARE(calls.at(SystemCallThread::MaxQueued - 1), QStringLiteral("Direct_SetValue(%1)").arg(SystemCallThread::MaxQueued - 1));
    QCOMPARE(calls.last(), QStringLiteral("Direct_SetValue(last)"));
    QCOMPARE(m_thread->pendingCount(), 0);
}

void SystemCallThreadTest::stopWhileBusy()
{
    m_thread->start();
    m_thread->addSystemCalls({ "Direct_SetBit:busy", "Direct_SetValue:after" });
    QVERIFY(m_window->busy.tryAcquire(1, 5000));
    // The gate holds the slot for longer than the 50 ms allowed, so stop() gives up waiting and
    // returns false.
    QVERIFY(!m_thread->stop(50)); // the slot in hand still runs
    QCOMPARE(m_thread->addSystemCalls({ "Direct_SetValue:too late" }), 0);
    m_window->gate.release();
    QVERIFY(m_thread->wait(5000));
    // "after" was already queued when stop() was called, yet it must not run once the slot
    // returns.
    QCOMPARE(m_window->calls(), QStringList{ "Direct_SetBit(busy)" });
}

void SystemCallThreadTest::disposeDefersWhileBusy()
{
    // release() hands over ownership, since dispose() brings about the deletion; a unique_ptr
    // still holding the thread would delete it again. The QPointer turns null when the object is
    // gone.
    QPointer<SystemCallThread> thread = m_thread.release();
    thread->start();
    thread->addSystemCalls({ "Direct_SetBit:busy" });
    QVERIFY(m_window->busy.tryAcquire(1, 5000));
    SystemCallThread::dispose(thread, 50);
    QVERIFY(!thread.isNull());
    m_window->gate.release();
    // The macro processes events while it polls, so a deletion that goes through this thread's
    // event loop can take place.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 5000);
    m_thread = std::make_unique<SystemCallThread>(m_window.get()); // for cleanup()
}

QTEST_GUILESS_MAIN(SystemCallThreadTest)
#include "SystemCallThreadTest.moc"

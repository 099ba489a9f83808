/*
 * Runs the polling thread, CommDriver, against fake devices and transports and checks what it
 * schedules, reports and gives back. A PollingStand supplies the manager, drivers, connections and
 * tags. Work reaches a driver either as a container put into its queue or as a page or index event
 * posted through the manager, and the driver's own thread plans it and runs it. The tests then
 * wait on counters that the fakes raise from that thread. Whatever must be settled before the
 * first pass, such as queue order or a full event ring, is prepared before start().
 */
#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "EchoBlockDevice.h"
#include "PollingStand.h"
#include "ReadInfo.h"

#include <QtTest>

using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Limit for waiting on the polling thread, in milliseconds. It bounds a wait for a condition and
// is no fixed delay, so it can be generous; tests that need the link watch add that period on top.
const int DriverWaitMs = 5000;

// Builds a one-tag read through the connection's own device, so the container has the form that
// device plans. The caller holds it until a queue accepts it; a container that is refused has to
// be released by the caller, as enqueueOnceMergesIntoWaiting() does.
CMDContainer *onceRead(CommConnection *c, TagNode *tag, quint8 priority)
{
    QVector<CMDContainer *> out;
    UDRuntime::CmdMakeInfo info;
    info.device = c->device();
    info.operationType = CmdOP_OnceRead;
    // Points at the parameter itself, so info must not be used after this function returns.
    info.tags = &tag;
    info.tagCount = 1;
    c->device()->makeCmd(info, out, false);
    out.first()->setConnection(c);
    out.first()->setPriority(priority);
    // A once read has no cycle to wait for; forcing it makes it due at the first pass.
    out.first()->forceCycle(true);
    return out.first();
}

// postGroupEvent() takes a pointer to a vector, so the tests need a named one; this builds it from
// a braced list.
QVector<TagNode *> tagList(std::initializer_list<TagNode *> tags)
{
    return QVector<TagNode *>(tags);
}

} // namespace

// The class has no fields, so nothing carries over from one slot to the next and each test builds
// what it needs. threadName_data() is no test of its own: QtTest calls it to get the rows for
// threadName().
class tst_CommDriver : public QObject
{
    Q_OBJECT

private slots:
    void urgentFirstThenRotation();
    void slowBlockWaitsForItsCycle();
    void openFailureReportedOncePerChange();
    void linkWatchLeavesFreeProtocolsToTheirCallers();
    void onceContainerFailsAtOnceWhenPortCannotOpen();
    void pageGroupStartsAndStopsPolling();
    void eventsArePlannedOnTheOwningThread();
    void indexChangeReplansOnTheOwningThread();
    void controllerTagsIndexChangeLeavesTheFrameToTheDevice();
    void fullEventRingReportsFailure();
    void pageSwitchFoundRingFullIsTakenLater();
    void stopEndsThreadWhileTransportBlocks();
    void engineDrivesTheConnectionState();
    void enqueueOnceMergesIntoWaiting();
    void threadName_data();
    void threadName();
    void disposeDeletesEndedThread();
};

// Five once reads with priorities 1, 0, 0, 2, 0 for tags 1 to 5 must run as 4, 2, 1, 3, 5. Tag 4
// is urgent. The table entries 0, 1, 0 then take tag 2, tag 1 and tag 3, and after wrapping round
// the next 0 takes tag 5.
void tst_CommDriver::urgentFirstThenRotation()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    const quint8 priorities[5] = {1, 0, 0, 2, 0};
    // Everything is queued before start(), so the order depends on the priorities alone and not on
    // how fast the thread takes containers.
    for (int i = 0; i < 5; ++i)
        QVERIFY(d->enqueue(onceRead(c, s.addTag(i + 1, 1, 10 * (i + 1)), priorities[i])));

    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() == 5; }, DriverWaitMs));

    // Urgent first; then the table {0, 0, 1, 0} from its second entry on.
    QList<int> order;
    for (const FakeProtocolDevice::Run &run : s.device(c)->runs())
        order.append(run.tagIds.first());
    QCOMPARE(order, (QList<int>{4, 2, 1, 3, 5}));
    // A once container goes back to the pool after its run. The release comes after the run is
    // counted, hence a second wait rather than a direct compare.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.containersInUse() == 0; }, DriverWaitMs));
    QCOMPARE(s.manager.badReleases(), 0);
}

void tst_CommDriver::slowBlockWaitsForItsCycle()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    // The last argument is the cycle in milliseconds: 20 for the first tag, 600000 for the second.
    // The addresses 10 and 500 lie far apart, so each tag gets a block of its own and the runs can
    // be counted separately.
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 20), s.addTag(2, 1, 500, 600000)});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));

    d->start();
    // Five runs of the fast block give the slow one several passes in which it could wrongly run
    // again.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount(1) >= 5; }, DriverWaitMs));
    // Queued forced once, then not due again for ten minutes.
    QCOMPARE(s.device(c)->runCount(2), 1);
}

// Follows one connection through failing, working and failing again. Opens are retried all the
// time, but a status report is made only when the outcome changes, which gives three reports in
// all.
void tst_CommDriver::openFailureReportedOncePerChange()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Serial);
    CommConnection *c = s.addConnection(1, d, t);
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 0)});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    t->failOpen = true;

    d->start();
    // Attempts are made one after another on the polling thread, so a third call means that two
    // failures have been handled completely. A report per attempt would show up as more than one
    // here.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->openCalls.load() >= 3; }, DriverWaitMs));
    QCOMPARE(s.manager.statusReports().size(), 1);
    QCOMPARE(s.manager.statusReports().first().error, Error(1, Error::OpenFailed));
    QCOMPARE(c->connectionState(), int(UDRuntime::AbstractConnection::StateError));
    // The device is not run while its port is closed.
    QCOMPARE(s.device(c)->runCount(), 0);

    t->failOpen = false;
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.statusReports().size() == 2; }, DriverWaitMs));
    QCOMPARE(c->connectionState(), 3);
    QCOMPARE(s.manager.statusReports().last().error, Error());

    // Working again, then failing: reported again, once.
    t->failOpen = true;
    // Read after failOpen is set and before the close, so that the attempts counted from here on
    // are failing ones. Waiting for two of them ensures the first has been fully handled, report
    // included, before the reports are counted.
    const int calls = t->openCalls.load();
    t->close();
    QVERIFY(TestDeviceManager::waitFor([&] { return t->openCalls.load() >= calls + 2; }, DriverWaitMs));
    QCOMPARE(s.manager.statusReports().size(), 3);
    QCOMPARE(s.manager.statusReports().last().error, Error(1, Error::OpenFailed));
}

// With no block due, the polling thread opens a link that is not open, but
// never a free protocol's: its callers open, write and read that link in
// their own threads, and a second opener would race them.
void tst_CommDriver::linkWatchLeavesFreeProtocolsToTheirCallers()
{
    PollingStand s;
    CommDriver *d = s.addDriver("Ethernet");
    FakePhysicalDevice *watched = s.addTransport(FakePhysicalDevice::Ethernet);
    FakePhysicalDevice *freeLink = s.addTransport(FakePhysicalDevice::Ethernet);
    s.addConnection(1, d, watched);
    // The protocol name is what makes this connection a free one; driver and kind of transport are
    // the same as for the watched link.
    CommConnection *script = s.addConnection(2, d, freeLink, "Free TCP protocol");

    d->start();
    // The watch opens links only at intervals of LinkWatchMs, so the limit allows two whole
    // intervals plus the usual margin.
    const int watchWaitMs = 2 * CommDriver::LinkWatchMs + DriverWaitMs;
    QVERIFY(TestDeviceManager::waitFor([&] { return watched->openCalls.load() >= 1; }, watchWaitMs));
    // Lost, the watched link is opened again by a later pass.
    watched->close();
    QVERIFY(TestDeviceManager::waitFor([&] { return watched->openCalls.load() >= 2; }, watchWaitMs));
    // Checked only after the watched link was opened twice: by then the watch has passed over the
    // free link as well, and zero means it was skipped rather than not reached yet.
    QCOMPARE(freeLink->openCalls.load(), 0);

    // The write opens the closed link itself, in the calling thread, which accounts for the single
    // open call.
    QCOMPARE(script->freeWrite("ab", 2), 2);
    QCOMPARE(freeLink->openCalls.load(), 1);
}

// A cyclic block stays planned while the port fails, but a once read has a caller waiting for its
// result. It must therefore end with the open error on its tag, one update for that tag and its
// container back in the pool, without the device being run.
void tst_CommDriver::onceContainerFailsAtOnceWhenPortCannotOpen()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Serial);
    CommConnection *c = s.addConnection(1, d, t);
    TagNode *tag = s.addTag(1, 1, 10);
    t->failOpen = true;
    // Queued before start(), so the container is certain to be waiting when the first open fails.
    QVERIFY(c->readTag(tag, ReadInfo{CmdOP_OnceRead, 0, false}));
    QCOMPARE(s.manager.containersInUse(), 1);

    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return tag->readError == Error(1, Error::OpenFailed); }, DriverWaitMs));
    // The tag gets its error before the container is given back, so the release needs a wait of
    // its own.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.containersInUse() == 0; }, DriverWaitMs));
    QCOMPARE(s.manager.tagUpdates(1).size(), 1);
    QCOMPARE(int(s.manager.tagUpdates(1).first().op), int(CmdOP_OnceRead));
    QCOMPARE(s.device(c)->runCount(), 0);
}

// Takes a page through its whole life: switched on with tags, off, on again and removed. In
// postGroupEvent() the third argument switches the page on or off and the last one removes it.
// Tags are needed only the first time, since the page's plan is kept for later switches.
void tst_CommDriver::pageGroupStartsAndStopsPolling()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 5), s.addTag(2, 1, 40, 5)});
    FakeProtocolDevice *dev = s.device(c);
    d->start();

    QVERIFY(CommDriver::postGroupEvent(&s.manager, 7, true, true, &tags, false));
    QVERIFY(TestDeviceManager::waitFor([&] { return dev->runCount(1) >= 3 && dev->runCount(2) >= 3; }, DriverWaitMs));
    // One container for each tag, as the addresses 10 and 40 are not read as one block.
    QCOMPARE(s.manager.containersInUse(), 2);

    // A known page: switched without tags.
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 7, false, true, nullptr, false));
    // A run may still be under way when the switch is posted. The count is taken once the device
    // is idle, or that last run would look like polling that goes on.
    QVERIFY(waitUntilIdle(*dev));
    const int stopped = dev->runCount();
    // With a cycle of 5 ms, 200 ms would hold about forty cycles, so a block still being polled
    // would be noticed.
    QTest::qWait(200);
    QCOMPARE(dev->runCount(), stopped);

    QVERIFY(CommDriver::postGroupEvent(&s.manager, 7, true, true, nullptr, false));
    // Run counts go on from before the pause, so resumed polling is measured from the stopped
    // value.
    QVERIFY(TestDeviceManager::waitFor([&] { return dev->runCount() >= stopped + 4; }, DriverWaitMs));

    // Removing the page gives its blocks back to the pool.
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 7, false, true, nullptr, true));
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.containersInUse() == 0; }, DriverWaitMs));
    QCOMPARE(s.manager.badReleases(), 0);

    // An unknown page without tags posts nothing.
    QVERIFY(!CommDriver::postGroupEvent(&s.manager, 8, true, true, nullptr, false));
}

// One event names tags of two connections on two drivers. It is posted from the test thread, yet
// each driver must plan its own share in its own thread, since the devices' planning state belongs
// to that thread.
void tst_CommDriver::eventsArePlannedOnTheOwningThread()
{
    PollingStand s;
    CommDriver *d1 = s.addDriver("COM1");
    CommDriver *d2 = s.addDriver("Ethernet0");
    CommConnection *c1 = s.addConnection(1, d1, s.addTransport(FakePhysicalDevice::Serial));
    CommConnection *c2 = s.addConnection(2, d2, s.addTransport(FakePhysicalDevice::Ethernet));
    // The second argument is the connection: tags 1 and 3 belong to the first, tag 2 to the
    // second.
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 5), s.addTag(2, 2, 10, 5), s.addTag(3, 1, 90, 5)});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 4, true, true, &tags, false));
    d1->start();
    d2->start();

    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c1)->runCount() >= 4 && s.device(c2)->runCount() >= 2; },
                                       DriverWaitMs));
    // CommDriver is itself the QThread, so its pointer can be compared with the recorded threads.
    // A set with exactly this one member also rules out planning on the test thread.
    QCOMPARE(s.device(c1)->planningThreads(), QSet<QThread *>{d1});
    QCOMPARE(s.device(c2)->planningThreads(), QSet<QThread *>{d2});
    for (const FakeProtocolDevice::Run &run : s.device(c2)->runs())
        QCOMPARE(run.thread, static_cast<QThread *>(d2));
    // Two blocks for the first connection, at addresses 10 and 90, and one for the second.
    QCOMPARE(s.manager.containersInUse(), 3);
}

// The start address of an indexed tag is its own address plus the index value: 10 + 2 = 12 at
// first, and 10 + 7 = 17 after the change. A new value therefore needs a new plan, which the
// driver's thread has to make.
void tst_CommDriver::indexChangeReplansOnTheOwningThread()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *index = s.addTag(100, 0, 9600);
    // The index is an internal tag on connection 0, so it is no part of what the driver polls; the
    // test sets its value directly.
    index->internal = true;
    index->setValue(2);
    TagNode *tag = s.addTag(1, 1, 10, 5);
    tag->indexed = true;
    tag->indexTagId = 100;
    const QVector<TagNode *> tags = tagList({tag});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 5, true, true, &tags, false));
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 1; }, DriverWaitMs));
    QCOMPARE(s.device(c)->runs().first().start, quint32(12));

    // The tag's value and the value in the event are kept equal, so the new plan gets the same
    // offset from either.
    index->setValue(7);
    QVERIFY(CommDriver::postIndexChange(&s.manager, 100, 7));
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runs().last().start == 17; }, DriverWaitMs));
    QCOMPARE(tag->indexOffset, 7);
    QCOMPARE(s.device(c)->planningThreads(), QSet<QThread *>{d});
    // Still one container: the block planned for address 12 was given back when the one for 17
    // replaced it.
    QCOMPARE(s.manager.containersInUse(), 1);
}

// The controller tags plug-in rebuilds its frames itself: an index change
// only empties the first frame (its size 0 tells the device) and sets the
// tags' offset; nothing is planned again.
void tst_CommDriver::controllerTagsIndexChangeLeavesTheFrameToTheDevice()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    // This protocol name selects the handling described above; the tags are set up as in the
    // previous test, so only the reaction to the index change differs.
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial), "CX400TagsAccess");
    TagNode *index = s.addTag(100, 0, 9600);
    index->internal = true;
    index->setValue(2);
    TagNode *tag = s.addTag(1, 1, 10, 5);
    tag->indexed = true;
    tag->indexTagId = 100;
    const QVector<TagNode *> tags = tagList({tag});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 5, true, true, &tags, false));
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 1; }, DriverWaitMs));
    QCOMPARE(s.device(c)->runs().first().start, quint32(12));
    QVERIFY(!s.device(c)->runs().first().frame.isEmpty());

    index->setValue(7);
    // Taken before the event is posted, so that the wait below accepts only a run made after it.
    const int before = s.device(c)->runCount();
    QVERIFY(CommDriver::postIndexChange(&s.manager, 100, 7));
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return s.device(c)->runCount() > before && s.device(c)->runs().last().frame.isEmpty(); }, DriverWaitMs));
    QCOMPARE(tag->indexOffset, 7);
    QCOMPARE(s.device(c)->runs().last().start, quint32(12));   // not planned again
    QCOMPARE(s.manager.containersInUse(), 1);
}

// Index changes and page events share one ring, so filling it with the first kind makes the second
// fail too. The driver is not started, because its thread would empty the ring meanwhile.
void tst_CommDriver::fullEventRingReportsFailure()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    // The ring takes one event fewer than it has slots, so EventSlots - 1 posts succeed and the
    // next one must fail.
    for (int i = 0; i < CommDriver::EventSlots - 1; ++i)
        QVERIFY(CommDriver::postIndexChange(&s.manager, 100, i));
    QVERIFY(!CommDriver::postIndexChange(&s.manager, 100, 0));
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 5)});
    QVERIFY(!CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    // The log texts are compared letter by letter, spelling included; a change in the driver's
    // message has to be made here as well.
    QVERIFY(s.manager.logLines().contains(QStringLiteral("2 IndexChangeEvent.enqueue error!")));
    QVERIFY(s.manager.logLines().contains(QStringLiteral("2 m_grouopEvent.enqueue error!")));
}

// False from postGroupEvent() means here that the ring had no room, not that the request was
// dropped. The page is posted on, off and on again while the ring is full; the state asked for
// last must win once the thread runs.
void tst_CommDriver::pageSwitchFoundRingFullIsTakenLater()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    for (int i = 0; i < CommDriver::EventSlots - 1; ++i)
        QVERIFY(CommDriver::postIndexChange(&s.manager, 100, i));
    // Reported, yet neither the page's plan nor a later switch of it is lost.
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 5)});
    QVERIFY(!CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    QVERIFY(!CommDriver::postGroupEvent(&s.manager, 3, false, true, nullptr, false));
    QVERIFY(!CommDriver::postGroupEvent(&s.manager, 3, true, true, nullptr, false));
    d->start();
    // Two runs show a page that is polled in cycles and not just run once when it was planned.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 2; }, DriverWaitMs));
    QCOMPARE(s.device(c)->runs().first().tagIds.first(), 1);
    // The ring has room again: switches go straight in.
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, false, true, nullptr, false));
}

// Stopping must not wait for a long run to finish. The device is set to 100000 attempts of 200 ms
// each, so the thread can end in time only if the stop is noticed between reads.
void tst_CommDriver::stopEndsThreadWhileTransportBlocks()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Serial);
    CommConnection *c = s.addConnection(1, d, t);
    // Each read blocks 200 ms; a run would keep reading for minutes.
    t->readBlockMs = 200;
    s.device(c)->blockingAttempts = 100000;
    const QVector<TagNode *> tags = tagList({s.addTag(1, 1, 10, 5)});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();
    // The run is counted when it begins, so stop() is called while the thread is inside it.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 1; }, DriverWaitMs));

    // With true the call waits for the thread, which is why isFinished() can be checked without a
    // further wait.
    QVERIFY(d->stop(true));
    QVERIFY(d->isFinished());
    QVERIFY(!c->isPolling());
    // The thread closed its own port on the way out.
    QVERIFY(!t->isOpen());
    QCOMPARE(t->closeThreads(), QSet<QThread *>{d});
}

// Uses EchoBlockDevice in place of the default fake, so retries, errors and data come from a real
// exchange over the transport. The connection goes to state 2 while nothing answers and to state 3
// once the transport does.
void tst_CommDriver::engineDrivesTheConnectionState()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Serial);
    CommConnection *c = s.addConnection(1, d, t, std::make_unique<EchoBlockDevice>(1));
    TagNode *a = s.addTag(1, 1, 10, 5);
    TagNode *b = s.addTag(2, 1, 12, 5);
    const QVector<TagNode *> tags = tagList({a, b});
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();

    // No answer: the attempts are used up on every cycle, reported once.
    QVERIFY(TestDeviceManager::waitFor([&] { return c->connectionState() == 2; }, DriverWaitMs));
    // Errors pile up with each failed cycle; four of them prove that several cycles failed while
    // the status was still reported once.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.deviceErrors().size() >= 4; }, DriverWaitMs));
    QCOMPARE(s.manager.statusReports().size(), 1);
    QCOMPARE(s.manager.statusReports().first().error, Error(1, Error::RetriesUsedUp));

    t->answers = true;
    QVERIFY(TestDeviceManager::waitFor([&] { return c->connectionState() == 3; }, DriverWaitMs));
    // State and data are set on the other thread, so the data gets its own wait and is read
    // through a copy.
    QVERIFY(TestDeviceManager::waitFor([&] { return b->readDataCopy() == QByteArray(2, 0x11); }, DriverWaitMs));
    QCOMPARE(s.manager.statusReports().size(), 2);
    QCOMPARE(s.manager.statusReports().last().error, Error());
    QCOMPARE(a->readError, Error());
    // One block for both tags.
    QCOMPARE(s.manager.containersInUse(), 1);
}

// A once request equal to one that still waits is not queued twice. Its data moves into the
// waiting container, and the new container stays with the caller, who has to release it.
void tst_CommDriver::enqueueOnceMergesIntoWaiting()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 10);
    CMDContainer *first = onceRead(c, tag, 0);
    CMDContainer *second = onceRead(c, tag, 0);
    const char fresh[2] = {0x55, 0x66};
    second->cmdAt(0)->setSendData(fresh, 2);
    // Starts as true so that the check after the first call proves that enqueueOnce() really
    // writes the flag.
    bool merged = true;
    QVERIFY(d->enqueueOnce(first, &merged));
    QVERIFY(!merged);
    QVERIFY(!d->enqueueOnce(second, &merged));
    QVERIFY(merged);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(first->cmdAt(0)->sendData()), 2), QByteArray(fresh, 2));
    QCOMPARE(d->queuedCount(), 1);
    // Was merged and never queued, so the driver will not release it; left out, the wait for zero
    // containers below could not succeed.
    s.manager.releaseContainer(second);

    // Once taken by the thread it no longer waits: nothing to merge into.
    d->start();
    // Zero in use means that the first container was taken, run and released.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.containersInUse() == 0; }, DriverWaitMs));
    CMDContainer *third = onceRead(c, tag, 0);
    QVERIFY(d->enqueueOnce(third, &merged));
    QVERIFY(!merged);
}

// A shared port gives the name as it is, so the 3 in the first row has no effect. A port that is
// not shared gets the number of earlier ones appended: 0 gives Ethernet0, 1 gives Ethernet1.
void tst_CommDriver::threadName_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("name");
    QTest::newRow("serial port") << QByteArray("COM1") << true << 3 << QStringLiteral("CommDriveCOM1");
    QTest::newRow("first Ethernet") << QByteArray("Ethernet") << false << 0 << QStringLiteral("CommDriveEthernet0");
    QTest::newRow("second Ethernet") << QByteArray("Ethernet") << false << 1 << QStringLiteral("CommDriveEthernet1");
}

void tst_CommDriver::threadName()
{
    QFETCH(QByteArray, port);
    QFETCH(bool, shared);
    QFETCH(int, before);
    QFETCH(QString, name);
    QCOMPARE(CommDriver::threadName(port, shared, before), name);
}

void tst_CommDriver::disposeDeletesEndedThread()
{
    TestDeviceManager manager;
    // QPointer becomes null when the object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<CommDriver> d = new CommDriver;
    d->start();
    // Has to hold as soon as start() returns, whether or not the new thread has begun to run.
    QVERIFY(d->isPolling());
    CommDriver::dispose(d);
    QVERIFY(d.isNull());
}

// No window is needed, so a QCoreApplication is enough. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CommDriver)
#include "tst_CommDriver.moc"

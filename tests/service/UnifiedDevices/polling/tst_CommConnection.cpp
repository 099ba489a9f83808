/*
 * Checks how a connection turns results, requests and setting changes into states, reports and tag
 * errors. Each test builds its own PollingStand, so nothing carries over. Tests that leave the
 * driver unstarted examine what a call does at once, with requests staying queued; the others
 * start the thread and poll for the outcome with waitFor. Results come from the fake device's
 * script, and from success once that is used up.
 */
#include "PollingStand.h"
#include "ReadInfo.h"
#include "WriteInfo.h"

#include <QtTest>

using UDRuntime::Error;
using UDRuntime::TagNode;

// QTest needs the type registered before addColumn and QFETCH can carry it in a data row.
Q_DECLARE_METATYPE(QVector<UDRuntime::Error>)

namespace {

const int WaitMs = 5000;
const Error NoAnswer(1, Error::NoAnswer);
const Error Refused(1, Error::Refused);

WriteInfo waitingWrite()
{
    WriteInfo info;
    info.op = CmdOP_Write;
    info.wait = true;
    return info;
}

} // namespace

class tst_CommConnection : public QObject
{
    Q_OBJECT

private slots:
    void stateMachine_data();
    void stateMachine();
    void failuresGiveOneReportThenRecovery();
    void offlineTwiceReportsOnce();
    void offlineStopsGroupPollingAndOnlineResumes();
    void errorsCountPerPort();
    void stoppedConnectionRefusesRequests();
    void refusedQueueStoresRefusal();
    void pendingReadIsNotPlannedAgain();
    void onceWriteIsSent();
    void repeatedWriteMergesIntoWaitingOne();
    void bitTagInWordAreaIsBitWrite();
    void cancelUpdateReadsDropsThem();
    void ipChangeRunsOnPollingThread();
    void serialChangeRunsOnPollingThread();
    void changeWithoutThreadAppliesAtOnce();
    void suspendStopsAndResumeRestarts();
    void errorsAndPropertiesSharedWithThePollingThread();
};

// Each row lists results fed in order to a new connection, then the final state and the number of
// status reports. A report marks a change, so repeating the same result adds none.
void tst_CommConnection::stateMachine_data()
{
    QTest::addColumn<QVector<Error>>("errors");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("reports");

    // The success gives one report and the first missing answer a second; the repeat adds nothing,
    // so two reports for three results.
    QTest::newRow("connected, then no answer twice") << QVector<Error>{Error(), NoAnswer, NoAnswer} << 2 << 2;
    QTest::newRow("error, then success") << QVector<Error>{NoAnswer, Error()} << 3 << 2;
    // The connection stays in its initial state 0, and no report is made.
    QTest::newRow("not sent never changes") << QVector<Error>{Error(1, Error::NotSent)} << 0 << 0;
    // Three results give a single report and end in state 1, not in the 2 that a missing answer
    // leads to after a success.
    QTest::newRow("first answer pending from unknown only")
        << QVector<Error>{Error(1, 0x10007), Error(1, 0x10007), NoAnswer} << 1 << 1;
    // An error of kind 2 ends in state 3 just as a success does, and its repeat is not reported.
    QTest::newRow("device error connects") << QVector<Error>{Error(2, 5), Error(2, 5)} << 3 << 1;
    QTest::newRow("offline once") << QVector<Error>{Error(1, 0x10008), Error(1, 0x10008)} << 4 << 1;
    // Only onError is called here, so the connection is not stopped and a success moves it from 4
    // to 3. After setOnline(false) the same success would be ignored.
    QTest::newRow("success from offline") << QVector<Error>{Error(1, 0x10008), Error()} << 3 << 2;
}

void tst_CommConnection::stateMachine()
{
    QFETCH(QVector<Error>, errors);
    QFETCH(int, state);
    QFETCH(int, reports);
    PollingStand s;
    CommConnection *c = s.addConnection(1, s.addDriver("COM1"), s.addTransport(FakePhysicalDevice::Serial));
    // A new connection starts with an error rather than with success, so the first success is a
    // change and gets reported.
    QCOMPARE(c->error(), Error(1, 0));
    // The results are passed in directly on the test's thread; the driver is never started, so no
    // run can interfere.
    for (const Error &e : errors)
        c->onError(e, nullptr);
    QCOMPARE(c->connectionState(), state);
    QCOMPARE(s.manager.statusReports().size(), reports);
}

void tst_CommConnection::failuresGiveOneReportThenRecovery()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 10, 5);
    // Five scripted results: one success and four missing answers. From the sixth run on the
    // device answers with success again.
    s.device(c)->script({Error(), NoAnswer, NoAnswer, NoAnswer, NoAnswer});
    const QVector<TagNode *> tags{tag};
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();

    // A run is counted before it is answered, so the seventh proves that the sixth, the first
    // success after the failures, has been handled completely.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 7; }, WaitMs));
    const QVector<TestDeviceManager::StatusReport> reports = s.manager.statusReports();
    // One report for the first success, one for the first of the four failures and one for the
    // recovery.
    QCOMPARE(reports.size(), 3);
    QCOMPARE(reports.at(0).error, Error());
    QCOMPARE(reports.at(1).error, NoAnswer);
    QCOMPARE(reports.at(2).error, Error());
    QCOMPARE(c->connectionState(), 3);
    QCOMPARE(tag->readError, Error());
}

void tst_CommConnection::offlineTwiceReportsOnce()
{
    PollingStand s;
    CommConnection *c = s.addConnection(1, s.addDriver("COM1"), s.addTransport(FakePhysicalDevice::Serial));
    c->setOnline(false);
    c->setOnline(false);
    QCOMPARE(c->connectionState(), 4);
    QVERIFY(c->isStopped());
    // The second setOnline(false) finds the connection already offline and adds no report.
    QCOMPARE(s.manager.statusReports().size(), 1);
    QCOMPARE(s.manager.statusReports().first().error, Error(1, 0x10008));
    // A stopped connection ignores results.
    c->onError(Error(), nullptr);
    QCOMPARE(c->connectionState(), 4);

    c->setOnline(true);
    // Going online only puts the state back to 0 and reports nothing; it takes an exchange to
    // reach 3.
    QCOMPARE(c->connectionState(), 0);
    QCOMPARE(s.manager.statusReports().size(), 1);
}

void tst_CommConnection::offlineStopsGroupPollingAndOnlineResumes()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    const QVector<TagNode *> tags{s.addTag(1, 1, 10, 5)};
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 2; }, WaitMs));

    c->setOnline(false);
    // The offline notice stamps the error on the page's tags.
    QVERIFY(TestDeviceManager::waitFor([&] { return tags.first()->readError == Error(1, 0); }, WaitMs));
    // The tag ends up holding Error(1, 0), while the last update recorded for it carries the
    // offline code 0x10008. The two values differ, so both are checked.
    QVERIFY(s.manager.tagUpdates(1).last().readError == Error(1, 0x10008));
    // A run may still be under way when the connection goes offline, so the count is taken only
    // after the device has gone quiet.
    QVERIFY(waitUntilIdle(*s.device(c)));
    const int stopped = s.device(c)->runCount();
    // At a cycle of 5 ms, 200 ms would leave room for about 40 runs if polling went on.
    QTest::qWait(200);
    QCOMPARE(s.device(c)->runCount(), stopped);

    c->setOnline(true);
    // Two more runs, because the first may be counted before its answer has moved the state to 3.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= stopped + 2; }, WaitMs));
    QCOMPARE(c->connectionState(), 3);
}

void tst_CommConnection::errorsCountPerPort()
{
    PollingStand s;
    CommConnection *c = s.addConnection(1, s.addDriver("COM2"), s.addTransport(FakePhysicalDevice::Serial, "COM2"));
    c->onError(NoAnswer, nullptr);
    // Errors are counted under the transport's port name, so the stand gives this transport COM2
    // instead of the default COM1.
    QCOMPARE(s.manager.errorCounter("COM2"), 1);
    const ConnStatus status = c->status();
    QCOMPARE(status.errorSeq, 1);
    QCOMPARE(int(status.errorCount), 1);
    QCOMPARE(int(status.stationNum), 1);
    QCOMPARE(int(status.changed), 1);

    c->resetErrors();
    QCOMPARE(c->status().errorCount, qint16(0));
    QCOMPARE(c->error(), Error());
    // The reset turns the error into success, which is a change: its report follows the one for
    // the missing answer.
    QCOMPARE(s.manager.statusReports().size(), 2);
}

// The driver is never started, so the refusals must be decided inside the calls and stand in the
// tags when these return.
void tst_CommConnection::stoppedConnectionRefusesRequests()
{
    PollingStand s;
    CommConnection *c = s.addConnection(1, s.addDriver("COM1"), s.addTransport(FakePhysicalDevice::Serial));
    TagNode *a = s.addTag(1, 1, 10);
    TagNode *b = s.addTag(2, 1, 20);
    c->setOnline(false);

    QVERIFY(!c->readTag(a, ReadInfo{CmdOP_OnceRead, 0, false}));
    QCOMPARE(a->readError, Refused);
    QVERIFY(!c->readTags({b}, ReadInfo{CmdOP_OnceRead, 0, false}));
    QCOMPARE(b->readError, Refused);
    const char data[2] = {1, 0};
    QVERIFY(!c->writeTag(a, data, 2, waitingWrite()));
    QVERIFY(!c->writeTags({a, b}, waitingWrite()));
    // No refused request may keep a container, or the manager's count would creep up with each
    // one.
    QCOMPARE(s.manager.containersInUse(), 0);
}

void tst_CommConnection::refusedQueueStoresRefusal()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 10);
    // The connection itself is not stopped here; it is the suspended driver that turns the
    // requests away.
    d->setSuspended(true);
    QVERIFY(!c->readTag(tag, ReadInfo{CmdOP_OnceRead, 0, false}));
    QCOMPARE(tag->readError, Refused);

    const char data[2] = {1, 0};
    QVERIFY(!c->writeTag(tag, data, 2, waitingWrite()));
    QCOMPARE(tag->writeError, Error(1, 2));
    QCOMPARE(s.manager.containersInUse(), 0);

    // A refused plan is refused the same way.
    d->setSuspended(false);
    // The driver accepts requests again, so this refusal can only come from makeCmd returning
    // false.
    s.device(c)->failPlanning = true;
    QVERIFY(!c->readTag(tag, ReadInfo{CmdOP_OnceRead, 0, false}));
    QCOMPARE(tag->readError, Refused);
}

void tst_CommConnection::pendingReadIsNotPlannedAgain()
{
    PollingStand s;
    CommConnection *c = s.addConnection(1, s.addDriver("COM1"), s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 10);
    QVERIFY(c->readTag(tag, ReadInfo{200, 0, false}));
    // Error(1, 4) marks a read as pending. It stays, because the thread that would answer it is
    // not running.
    QCOMPARE(tag->readError, Error(1, 4));
    // The second request succeeds without adding work: one container and one queue entry still
    // serve both calls.
    QVERIFY(c->readTag(tag, ReadInfo{200, 0, false}));
    QCOMPARE(s.manager.containersInUse(), 1);
    QCOMPARE(c->driver()->queuedCount(), 1);
}

void tst_CommConnection::onceWriteIsSent()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 10);
    d->start();
    const char data[2] = {0x34, 0x12};
    QVERIFY(c->writeTag(tag, data, 2, waitingWrite()));
    QVERIFY(TestDeviceManager::waitFor([&] { return !s.manager.tagUpdates(1).isEmpty(); }, WaitMs));
    QCOMPARE(int(s.manager.tagUpdates(1).first().op), int(CmdOP_Write));
    QCOMPARE(tag->writeError, Error());
    // The two bytes must reach the frame unchanged and in the order given.
    QCOMPARE(s.device(c)->runs().first().frame, QByteArray(data, 2));
    // The tag is updated while its container is still being handled, so the container's release
    // needs a wait of its own.
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.containersInUse() == 0; }, WaitMs));
}

void tst_CommConnection::repeatedWriteMergesIntoWaitingOne()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 10);
    const char first[2] = {1, 0};
    const char second[2] = {2, 0};
    // The thread starts only after both writes, which keeps the first one waiting in the queue so
    // that the second can merge into it.
    QVERIFY(c->writeTag(tag, first, 2, waitingWrite()));
    QVERIFY(c->writeTag(tag, second, 2, waitingWrite()));
    QCOMPARE(s.manager.containersInUse(), 1);

    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.manager.containersInUse() == 0; }, WaitMs));
    // One run carries the bytes of the second write, so the newest value wins and the value 1 is
    // never sent.
    QCOMPARE(s.device(c)->runCount(), 1);
    QCOMPARE(s.device(c)->runs().first().frame, QByteArray(second, 2));
}

void tst_CommConnection::bitTagInWordAreaIsBitWrite()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    CommConnection *c = s.addConnection(1, d, s.addTransport(FakePhysicalDevice::Serial));
    TagNode *tag = s.addTag(1, 1, 7);
    tag->dataType = TagDataType(9);
    tag->bitOffset = 3;
    d->start();
    const char on = 1;
    // The request asks for CmdOP_Write. The device records the operation its container was planned
    // with, so the change to CmdOP_WriteBit must happen before makeCmd.
    QVERIFY(c->writeTag(tag, &on, 1, waitingWrite()));
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() == 1; }, WaitMs));
    QCOMPARE(int(s.device(c)->runs().first().op), int(CmdOP_WriteBit));
}

void tst_CommConnection::cancelUpdateReadsDropsThem()
{
    PollingStand s;
    CommConnection *c = s.addConnection(1, s.addDriver("COM1"), s.addTransport(FakePhysicalDevice::Serial));
    TagNode *update = s.addTag(1, 1, 10);
    TagNode *plain = s.addTag(2, 1, 20);
    QVERIFY(c->readTag(update, ReadInfo{CmdOP_OnceUpdateRead, 0, false}));
    QVERIFY(c->readTag(plain, ReadInfo{CmdOP_OnceRead, 0, false}));
    // Only the update read is dropped. Its error turns from pending into success, so nothing goes
    // on waiting for it, while the plain read stays pending and keeps its container.
    QCOMPARE(c->cancelUpdateReads(), 1);
    QCOMPARE(update->readError, Error());
    QCOMPARE(plain->readError, Error(1, 4));
    QCOMPARE(s.manager.containersInUse(), 1);
}

void tst_CommConnection::ipChangeRunsOnPollingThread()
{
    PollingStand s;
    CommDriver *d = s.addDriver("Ethernet0");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Ethernet);
    CommConnection *c = s.addConnection(1, d, t);
    const QVector<TagNode *> tags{s.addTag(1, 1, 10, 5)};
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 2; }, WaitMs));

    // Refused addresses: 256 is above the range of an octet, and the next one has only three
    // parts.
    QVERIFY(!c->setIpAddress(QStringLiteral("256.0.0.1")));
    QVERIFY(!c->setIpAddress(QStringLiteral("127.0.1")));
    QVERIFY(c->setIpAddress(QStringLiteral("127.0.0.002")));
    QVERIFY(TestDeviceManager::waitFor([&] { return t->propertyValue("ip").toString() == "127.0.0.2"; }, WaitMs));
    QCOMPARE(c->ipAddress(), QStringLiteral("127.0.0.002"));
    // The set must hold the driver thread alone, so the test's thread never closed the port. The
    // check does not wait, so it relies on the close coming before the new ip is set.
    QCOMPARE(t->closeThreads(), QSet<QThread *>{d});
    // The next exchange reopens the port.
    const int runs = s.device(c)->runCount();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() > runs && t->isOpen(); }, WaitMs));
}

void tst_CommConnection::serialChangeRunsOnPollingThread()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Serial);
    CommConnection *c = s.addConnection(1, d, t);
    const QVector<TagNode *> tags{s.addTag(1, 1, 10, 5)};
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 2; }, WaitMs));

    // Same settings: nothing happens.
    QVERIFY(c->setComParameters(ComParameters{9600, 0, 8, 1}));
    // Parity is passed as a number and reaches the transport as text: 2 becomes "Even".
    QVERIFY(c->setComParameters(ComParameters{19200, 2, 7, 2}));
    // The polling thread sets the properties one after another: wait for the last.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->propertyValue("flowControl").toString() == "Off"
                                                    && t->propertyValue("stopBits").toInt() == 2; }, WaitMs));
    QCOMPARE(t->propertyValue("baudRate").toInt(), 19200);
    QCOMPARE(t->propertyValue("parity").toString(), QStringLiteral("Even"));
    QCOMPARE(t->propertyValue("dataBits").toInt(), 7);
    QCOMPARE(t->propertyValue("stopBits").toInt(), 2);
    // A single close covers both calls, which proves that the request with unchanged settings left
    // the port alone.
    QCOMPARE(t->closeCalls.load(), 1);
    QCOMPARE(t->closeThreads(), QSet<QThread *>{d});

    // Not a serial port: refused.
    FakePhysicalDevice *net = s.addTransport(FakePhysicalDevice::Ethernet);
    CommConnection *other = s.addConnection(2, s.addDriver("Ethernet0"), net);
    QVERIFY(!other->setComParameters(ComParameters{19200, 2, 7, 2}));
}

void tst_CommConnection::changeWithoutThreadAppliesAtOnce()
{
    PollingStand s;
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Ethernet);
    CommConnection *c = s.addConnection(1, s.addDriver("Ethernet0"), t);
    // With no polling thread to hand the change to, the calling thread closes the port and sets
    // the address before the call returns, so no wait is needed.
    QVERIFY(c->setIpAddress(QStringLiteral("127.0.0.9")));
    QCOMPARE(t->propertyValue("ip").toString(), QStringLiteral("127.0.0.9"));
    QCOMPARE(t->closeThreads(), QSet<QThread *>{QThread::currentThread()});
}

void tst_CommConnection::suspendStopsAndResumeRestarts()
{
    PollingStand s;
    CommDriver *d = s.addDriver("COM1");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Serial);
    CommConnection *c = s.addConnection(1, d, t);
    const QVector<TagNode *> tags{s.addTag(1, 1, 10, 5)};
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 2; }, WaitMs));

    // The call returns only after the thread has ended and the port is closed, so the checks below
    // need no waiting and the run count can no longer grow.
    QVERIFY(c->suspendPort(true));
    QVERIFY(d->isFinished());
    QVERIFY(d->isSuspended());
    QVERIFY(!t->isOpen());
    QVERIFY(!c->isPolling());
    const int runs = s.device(c)->runCount();

    // Resuming starts the thread again, and the group is polled further without a second
    // postGroupEvent.
    QVERIFY(c->suspendPort(false));
    QVERIFY(c->isPolling());
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() > runs; }, WaitMs));
}

// The class has Q_OBJECT inside a .cpp file, so the moc output is included here. The test defined
// below needs only its declaration in the class to be run.
QTEST_GUILESS_MAIN(tst_CommConnection)
#include "tst_CommConnection.moc"

// The polling thread stores results into a tag's errors and changes its
// device's properties while the service's threads request reads, wait on the
// errors and look the properties up. Nothing here may race (run under
// ThreadSanitizer by scripts/tsan.sh); a pending read always ends.
void tst_CommConnection::errorsAndPropertiesSharedWithThePollingThread()
{
    PollingStand s;
    CommDriver *d = s.addDriver("Ethernet0");
    FakePhysicalDevice *t = s.addTransport(FakePhysicalDevice::Ethernet);
    CommConnection *c = s.addConnection(1, d, t);
    TagNode *tag = s.addTag(1, 1, 10, 5);
    const QVector<TagNode *> tags{tag};
    QVERIFY(CommDriver::postGroupEvent(&s.manager, 3, true, true, &tags, false));
    // The script mixes success, a missing answer and a device error, so the tag's error changes
    // its value while this thread reads it.
    s.device(c)->script({Error(), NoAnswer, Error(), Error(2, 5)});
    d->start();
    QVERIFY(TestDeviceManager::waitFor([&] { return s.device(c)->runCount() >= 2; }, WaitMs));

    const QString addresses[2] = { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3") };
    QDeadlineTimer busy(400);
    // A new address goes only once the last one landed: on a loaded machine
    // the polling thread may fall behind, and a full event ring refuses more.
    QString requested = s.device(c)->propertyValue("IP_Address").toString();
    int changes = 0;
    for (int round = 0; !busy.hasExpired(); ++round) {
        // Whether this request is accepted does not matter; it makes this thread write the tag's
        // error while the polling thread does the same.
        c->readTag(tag, ReadInfo{103, 1, false});
        // Copied once, so both bounds are checked against the same value.
        const Error seen = tag->readError;
        QVERIFY(seen.kind >= 0 && seen.kind <= 2);
        const QString ip = s.device(c)->propertyValue("IP_Address").toString();
        if (round % 16 == 0 && ip == requested) {
            requested = addresses[changes++ % 2];
            QVERIFY(c->setIpAddress(requested));
        }
        // All addresses used share this prefix, so a mixed-up string would show.
        QVERIFY(ip.isEmpty() || ip.startsWith(QStringLiteral("127.0.0.")));
        QVERIFY(!c->ipAddress().isNull());
    }
    // The last requested read is answered or failed, never left pending, and
    // the last address lands.
    QVERIFY(TestDeviceManager::waitFor([&] { return tag->readError != Error(1, 4); }, WaitMs));
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return s.device(c)->propertyValue("IP_Address").toString() == requested; }, WaitMs));
    // Without at least one change the loop would not have tested properties being changed while
    // they are read.
    QVERIFY(changes >= 1);
}

/*
 * Checks what becomes of the results that the device manager reports: tag values, alarms, status
 * registers, the fault mask and the end of the pre-read. Each test builds a Stand, brings a
 * connection or node into the wanted state, then delivers a result through the reader's callback
 * and looks at what the fake service recorded. A connection report carries only an id, so the
 * connection's state has to be set before it is delivered. Two tests use threads and the event
 * loop to check that posting is kept apart from handling.
 */
#include "DeviceResultHandler.h"
#include "FakeTagService.h"
#include "HMIMetaInfo.h"
#include "TagReader.h"
#include "TagUpdateQueue.h"
#include "TagUpdateInfo.h"
#include "TagWriter.h"

#include <QtTest>

#include <thread>

namespace {

// An error kind of 0 stands for success. The tests use kind 1 for link errors and kind 2 for
// errors the device answered with.
TagUpdateInfo tagResult(int kind, int tagId, int errorKind = 0, int errorCode = 0)
{
    TagUpdateInfo info;
    info.kind = kind;
    info.id = tagId;
    info.errorKind = errorKind;
    info.errorCode = errorCode;
    return info;
}

// Has no error fields filled in: the handler takes the state from the connection object itself, as
// last set by onError() or setOnline().
TagUpdateInfo connectionReport(int connectionId)
{
    return tagResult(TagUpdateInfo::ConnectionStatus, connectionId);
}

// The service, its read and write paths, and the results handed over as
// the device manager's callback would.
struct Stand
{
    // The order matters: members are built from top to bottom, the writer needs the service, and
    // the reader needs both.
    FakeTagService service;
    TagWriter writer{ service };
    TagReader reader{ service, writer };

    // Queues the result and handles it at once on this thread, so a test can check the outcome on
    // the next line without an event loop.
    void deliver(const TagUpdateInfo &info)
    {
        TagReader::commCallBack(&reader, &info);
        reader.processPending();
    }
    QList<int> alarmIds() const
    {
        QList<int> ids;
        for (const FakeTagService::Alarm &alarm : service.alarms)
            ids.append(alarm.id);
        return ids;
    }
};

} // namespace

class tst_DeviceResults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tagAlarmRaisedOnceAndRearmedBySuccess_data();
    void tagAlarmRaisedOnceAndRearmedBySuccess();
    void writeFailureAlarmText();
    void readResultUpdatesTheTag();
    void readBeforeConnectionIsUpTakenOnceItIs_data();
    void readBeforeConnectionIsUpTakenOnceItIs();
    void callbackOnlyQueues();
    void nestedEventLoopKeepsTheQueueAwake();
    void offlineSerialConnection();
    void connectedAndFailedConnectionsUpdateTheFaultMask();
    void ethernetStatusBlock();
    void connectionErrorAlarmText();
    void tableMismatchAlarm();
    void failedTagsAccessTagShowsPlaceholder();
    void failedConnectionEndsThePreRead();
    void lastPreReadTagEndsThePreRead();
    void unknownConnectionIsIgnored();
};

// These settings are static and outlive a Stand. Without the reset, a test that ends the pre-read
// would leave it finished for the next one.
void tst_DeviceResults::init()
{
    HMIMetaInfo::setPreReadType(0);
    HMIMetaInfo::setPreReadFinished(false);
}

void tst_DeviceResults::tagAlarmRaisedOnceAndRearmedBySuccess_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("errorKind");
    // The alarm id expected, or -1 when none is due; -1 is also what lastAlarm() returns when no
    // alarm is pending.
    QTest::addColumn<int>("alarm");

    QTest::newRow("cyclic read, device error") << int(TagUpdateInfo::CyclicRead) << 2 << 100014;
    QTest::newRow("one-shot read, link error") << int(TagUpdateInfo::OnceRead) << 1 << 100014;
    QTest::newRow("write, device error") << int(TagUpdateInfo::WriteResult) << 2 << 100015;
    // A link error on a cyclic read raises no tag alarm, unlike the same error on a one-shot read.
    QTest::newRow("cyclic read, link error: none") << int(TagUpdateInfo::CyclicRead) << 1 << -1;
}

void tst_DeviceResults::tagAlarmRaisedOnceAndRearmedBySuccess()
{
    QFETCH(int, kind);
    QFETCH(int, errorKind);
    QFETCH(int, alarm);

    Stand stand;
    stand.service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    stand.service.addTag(1, TagType_Int16, false);

    stand.deliver(tagResult(kind, 1, errorKind, 3));
    // The same failure again must not add a second alarm, so the list still holds one entry.
    stand.deliver(tagResult(kind, 1, errorKind, 3));
    const QList<int> once = alarm > 0 ? QList<int>{ alarm } : QList<int>{};
    QCOMPARE(stand.alarmIds(), once);
    QCOMPARE(stand.reader.results().lastAlarm(1), alarm);

    // A success clears the remembered alarm, so the next failure raises it anew: one alarm before,
    // two after. In the row without an alarm both counts are 0.
    stand.deliver(tagResult(kind, 1));
    QCOMPARE(stand.reader.results().lastAlarm(1), -1);
    stand.deliver(tagResult(kind, 1, errorKind, 3));
    QCOMPARE(stand.alarmIds().size(), 2 * once.size());
}

void tst_DeviceResults::writeFailureAlarmText()
{
    Stand stand;
    stand.service.addConnection(4, FakePhysicalDevice::Serial, "COM1");
    stand.service.addTag(8, TagType_Int16, false, 4)->name = QStringLiteral("Speed");

    // The code appears in the text as hexadecimal digits without a prefix: 0x10002 becomes 10002,
    // after the connection name and the tag name. The alarm's separate connection name stays
    // empty.
    stand.deliver(tagResult(TagUpdateInfo::WriteResult, 8, 1, 0x10002));
    QCOMPARE(stand.service.alarms.size(), 1);
    QCOMPARE(stand.service.alarms.first().connectName, QString());
    QCOMPARE(stand.service.alarms.first().content, QStringLiteral("__#ARG#__Connection4.Speed##10002"));
}

void tst_DeviceResults::readResultUpdatesTheTag()
{
    Stand stand;
    // A default Error means no error and brings the connection up. Without it the value would be
    // held back, as the next test shows.
    stand.service.addConnection(1, FakePhysicalDevice::Serial, "COM1")->onError(UDRuntime::Error(), nullptr);
    UDRuntime::TagNode *node = stand.service.addTag(1, TagType_Int16, false);
    // Low byte first: 0x10, 0x27 is 0x2710, which is 10000.
    const char bytes[2] = { 0x10, 0x27 };
    node->setReadData(bytes, 2);

    // The result only names the tag; the bytes were put into the node beforehand, as the polling
    // side would do.
    stand.deliver(tagResult(TagUpdateInfo::CyclicRead, 1));
    QCOMPARE(node->value().toInt(), 10000);
    QVERIFY(node->connected);
    QCOMPARE(stand.service.callsOf("limit").size(), 1);
    QCOMPARE(stand.service.callsOf("alarm").size(), 1);
}

void tst_DeviceResults::readBeforeConnectionIsUpTakenOnceItIs_data()
{
    // What happens between the value's arrival and the connection's report.
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("shown");   // 0: none taken (the tag's value before any read)

    QTest::newRow("nothing") << QString() << 10000;
    // A later failure drops the waiting value, so the tag keeps the 0 it was created with.
    QTest::newRow("the read fails") << QStringLiteral("read fails") << 0;
    // Only the latest value is waiting: 0x20, 0x4E is 0x4E20, which is 20000, and it replaces the
    // 10000.
    QTest::newRow("a newer value") << QStringLiteral("newer value") << 20000;
    // The report finds the connection down and takes nothing, but the value stays waiting.
    QTest::newRow("up, then down before the report") << QStringLiteral("link lost") << 0;
}

// A device that pushes its values (OPC UA data changes) sends a value that
// does not change once: one that came before the connection was reported up
// must not be lost.
void tst_DeviceResults::readBeforeConnectionIsUpTakenOnceItIs()
{
    QFETCH(QString, between);
    QFETCH(int, shown);

    Stand stand;
    CommConnection *connection = stand.service.addConnection(1, FakePhysicalDevice::Ethernet, "Ethernet");
    UDRuntime::TagNode *node = stand.service.addTag(1, TagType_Int16, false);
    const char first[2] = { 0x10, 0x27 };
    node->setReadData(first, 2);
    stand.deliver(tagResult(TagUpdateInfo::CyclicRead, 1));
    // The connection has not been up yet, so the read changes neither the value nor the connected
    // flag.
    QCOMPARE(node->value().toInt(), 0);
    QVERIFY(!node->connected);

    if (between == QLatin1String("read fails")) {
        // The error is set in the node as well as in the result, since a failed read leaves its
        // trace in both.
        node->readError = UDRuntime::Error(2, 5);
        stand.deliver(tagResult(TagUpdateInfo::CyclicRead, 1, 2, 5));
    } else if (between == QLatin1String("newer value")) {
        const char newer[2] = { 0x20, 0x4E };
        node->setReadData(newer, 2);
        stand.deliver(tagResult(TagUpdateInfo::CyclicRead, 1));
    }
    // Changes the connection's state only. The waiting value is taken when the report is handled,
    // not here.
    connection->onError(UDRuntime::Error(), nullptr);
    if (between == QLatin1String("link lost"))
        connection->onError(UDRuntime::Error(1, UDRuntime::Error::NoAnswer), nullptr);
    stand.deliver(connectionReport(1));

    QCOMPARE(node->value().toInt(), shown);
    // Connected goes together with having taken a value, and 0 stands for none taken in every row.
    QCOMPARE(node->connected, shown != 0);
    if (between != QLatin1String("link lost"))
        return;
    // Kept for the report that finds the connection up.
    connection->onError(UDRuntime::Error(), nullptr);
    // No new read is delivered in between, so the 10000 can only be the value that arrived first.
    stand.deliver(connectionReport(1));
    QCOMPARE(node->value().toInt(), 10000);
}

void tst_DeviceResults::callbackOnlyQueues()
{
    Stand stand;
    stand.service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    stand.service.addTag(1, TagType_Int16, false);

    // Posts from a second thread, the way a polling thread would. The callback must only put the
    // result in the queue.
    std::thread polling([&stand] {
        for (int i = 0; i < 100; ++i) {
            const TagUpdateInfo info = tagResult(TagUpdateInfo::OnceRead, 1, 2, i);
            TagReader::commCallBack(&stand.reader, &info);
        }
    });
    // All 100 results are posted by now, yet nothing has run on this thread to handle them, so no
    // record may exist.
    polling.join();
    QVERIFY(stand.service.alarms.isEmpty());
    QVERIFY(stand.service.calls.isEmpty());

    // The hundred failures concern the same tag and give one alarm, although their error codes
    // differ.
    QTRY_COMPARE(stand.service.alarms.size(), 1);   // the event loop delivers
    // Handling has to happen on the thread of the event loop, not on the one that called the
    // callback.
    QCOMPARE(stand.service.alarms.first().thread, QThread::currentThread());
    for (const FakeTagService::Call &call : qAsConst(stand.service.calls))
        QCOMPARE(call.thread, QThread::currentThread());
}

void tst_DeviceResults::nestedEventLoopKeepsTheQueueAwake()
{
    // A slot reached from a result opens a modal box: the event loop runs
    // nested while the batch is handled, and results keep coming meanwhile.
    QList<int> handled;
    // The handler needs the queue it is passed to, so it reaches it through this pointer, which is
    // set right after construction and before the first post.
    TagUpdateQueue *queue = nullptr;
    TagUpdateQueue queueObject([&](const DeviceResult &result) {
        handled.append(result.info.id);
        // Only result 1 plays the slot with the modal box; the others are just noted.
        if (result.info.id != 1)
            return;
        DeviceResult next;
        next.info = tagResult(TagUpdateInfo::CyclicRead, 2);
        // Joined at once, so result 2 is certainly in the queue before the nested event loop runs.
        std::thread([queue, next] { queue->post(next); }).join();
        QCoreApplication::processEvents();   // runs the wake-up of result 2 nested
        QCOMPARE(queue->drain(), 0);         // a nested call leaves the batch to the running one
    });
    queue = &queueObject;
    DeviceResult first;
    first.info = tagResult(TagUpdateInfo::CyclicRead, 1);
    queue->post(first);
    // Result 2 must follow by itself although its wake-up was used up inside the nested loop. If
    // the running batch did not pick it up, this wait would time out.
    QTRY_COMPARE(handled, (QList<int>{ 1, 2 }));

    // Later results still wake the queue up.
    std::thread polling([queue] {
        // Posted after the nested run is over, to show that the queue did not stay in a state
        // where new results no longer trigger a wake-up.
        for (int id = 3; id <= 5; ++id) {
            DeviceResult r;
            r.info = tagResult(TagUpdateInfo::CyclicRead, id);
            queue->post(r);
        }
    });
    polling.join();
    QTRY_COMPARE(handled, (QList<int>{ 1, 2, 3, 4, 5 }));
    QCOMPARE(queue->pendingCount(), 0);
}

void tst_DeviceResults::offlineSerialConnection()
{
    Stand stand;
    CommConnection *connection = stand.service.addConnection(7, FakePhysicalDevice::Serial, "COM2");
    QVERIFY(stand.service.device(7)->setProperty("stationNum", 5));
    // Lists connection 7 under port kind 2, the kind whose fault mask is at register 10053.
    stand.service.ports.insert(2, { 7 });
    // A mask left from before: state 4 does not touch it.
    const quint16 before = 0x0001;
    RegAddr mask;
    mask.address = 10053;
    stand.service.memory.writeRegisters(mask, &before, 2, true);

    // Taken offline on purpose rather than failing, which has an alarm of its own and neither
    // changes the mask nor starts a pre-read.
    connection->setOnline(false);
    stand.deliver(connectionReport(7));

    QCOMPARE(stand.alarmIds(), QList<int>{ 100013 });
    QCOMPARE(stand.service.alarms.first().connectName, QStringLiteral("Connection7"));
    // The number after ## is the station number set above, which also shows up in register 9215.
    QCOMPARE(stand.service.alarms.first().content, QStringLiteral("__#ARG#__Connection7##5"));
    QCOMPARE(stand.service.word(9215), quint16(5));
    QCOMPARE(stand.service.word(9217), quint16(0x0008));   // 0x10008, low word first
    QCOMPARE(stand.service.word(9218), quint16(0x0001));
    QCOMPARE(stand.service.word(10053), before);
    QCOMPARE(stand.service.word(9203), quint16(0));
    QCOMPARE(stand.service.preReadAllRuns, 0);
}

void tst_DeviceResults::connectedAndFailedConnectionsUpdateTheFaultMask()
{
    Stand stand;
    stand.service.addConnection(3, FakePhysicalDevice::Serial, "COM2");
    CommConnection *connection = stand.service.addConnection(7, FakePhysicalDevice::Serial, "COM2");
    // Listed as 7, 3 on purpose: the bit follows the ascending order of the ids, not the order of
    // this list.
    stand.service.ports.insert(2, { 7, 3 });

    connection->onError(UDRuntime::Error(1, UDRuntime::Error::NoAnswer), nullptr);
    stand.deliver(connectionReport(7));
    // Id 3 has bit 0 and id 7 has bit 1, so a failure of connection 7 alone gives 1 << 1 = 0x0002.
    QCOMPARE(stand.service.word(10053), quint16(0x0002));   // id 7 is the second of (3, 7)
    QCOMPARE(stand.reader.results().publisher().faultMask(2), quint16(0x0002));
    QCOMPARE(stand.service.word(9215 + 1), quint16(1));    // error count

    // Coming back up clears the bit, raises the second alarm and asks once for the pre-read of all
    // pages.
    connection->onError(UDRuntime::Error(), nullptr);
    stand.deliver(connectionReport(7));
    QCOMPARE(stand.service.word(10053), quint16(0));
    QCOMPARE(stand.service.preReadAllRuns, 1);
    QCOMPARE(stand.alarmIds(), (QList<int>{ 100003, 100004 }));
}

void tst_DeviceResults::ethernetStatusBlock()
{
    Stand stand;
    CommConnection *connection = stand.service.addConnection(12, FakePhysicalDevice::Ethernet, "Ethernet");
    QVERIFY(stand.service.transport(12)->setProperty("ip", QStringLiteral("192.168.1.20")));
    QVERIFY(stand.service.transport(12)->setProperty("port", 502));
    // Kind 4 is the Ethernet port here. Its mask is at 10055, two registers after the one of kind
    // 2 at 10053.
    stand.service.ports.insert(4, { 12 });

    connection->onError(UDRuntime::Error(2, 0x0B), nullptr);
    stand.deliver(connectionReport(12));

    RegAddr addr;
    addr.address = 9233;
    // Fifteen registers are 30 bytes, the size of the buffer below.
    addr.count = 15;
    char block[30] = {};
    QCOMPARE(stand.service.memory.readRegisters(addr, block, 30), 30);
    QCOMPARE(QByteArray(block, 12), QByteArray("192.168.1.20"));
    // The address text has 12 characters in a field padded with zeros. Its first 16 bytes fill
    // eight registers, so the port follows at 9233 + 8 = 9241.
    QCOMPARE(QByteArray(block + 12, 4), QByteArray(4, '\0'));
    QCOMPARE(stand.service.word(9241), quint16(502));
    QCOMPARE(stand.service.word(9242), quint16(12));
    // The device's error code is published even though the connection counts as up in the mask.
    QCOMPARE(stand.service.word(9244), quint16(0x0B));
    QCOMPARE(stand.service.word(10055), quint16(0));   // kind 2 errors count as connected
}

void tst_DeviceResults::connectionErrorAlarmText()
{
    Stand stand;
    CommConnection *connection = stand.service.addConnection(12, FakePhysicalDevice::Ethernet, "Ethernet");
    QVERIFY(stand.service.transport(12)->setProperty("ip", QStringLiteral("10.0.0.2")));
    QVERIFY(stand.service.device(12)->setProperty("stationNum", 3));

    connection->onError(UDRuntime::Error(1, UDRuntime::Error::NoAnswer), nullptr);
    stand.deliver(connectionReport(12));
    QCOMPARE(stand.service.alarms.size(), 1);
    QCOMPARE(stand.service.alarms.first().id, 100003);
    // For an Ethernet connection the text also holds the ip, followed by the station number after
    // ## and the error code after its own marker.
    QCOMPARE(stand.service.alarms.first().content, QStringLiteral("__#ARG#__Connection12, ip:10.0.0.2##3__#ERROR#__10003"));

    // Coming back up would normally raise an alarm, as the fault mask test shows. Without an alarm
    // manager the count stays at 1.
    stand.service.alarmManager = false;
    connection->onError(UDRuntime::Error(), nullptr);
    stand.deliver(connectionReport(12));
    QCOMPARE(stand.service.alarms.size(), 1);
}

void tst_DeviceResults::tableMismatchAlarm()
{
    Stand stand;
    CommConnection *connection = stand.service.addConnection(2, FakePhysicalDevice::Serial, "COM1");
    QVERIFY(stand.service.device(2)->setProperty("stationNum", 9));

    // This error code serves as the alarm id as well. The alarm has plain text with the connection
    // name and station, without the markers of the other connection alarms.
    connection->onError(UDRuntime::Error(1, 100021), nullptr);
    stand.deliver(connectionReport(2));
    QCOMPARE(stand.service.alarms.first().id, 100021);
    QCOMPARE(stand.service.alarms.first().content,
             QStringLiteral("Connection2, station 9, Variable table does not mathch,please re-import."));
    QCOMPARE(stand.service.word(9203), quint16(0));   // not published
}

void tst_DeviceResults::failedTagsAccessTagShowsPlaceholder()
{
    Stand stand;
    // The driver name ending in TagsAccess, together with the indexed string tag below, makes this
    // the case where a failed read shows a placeholder.
    stand.service.addConnection(1, FakePhysicalDevice::Ethernet, "Ethernet", "Velantra CX400TagsAccess");
    UDRuntime::TagNode *node = stand.service.addTag(1, TagType_String, false, 1, 8);
    node->indexed = true;

    // Puts the tag in the state left by an earlier successful read, so the test can tell what the
    // failure changes.
    node->setValue(QStringLiteral("pump"));
    node->connected = true;
    stand.deliver(tagResult(TagUpdateInfo::OnceRead, 1, 2, 6));
    // Offline beside the value: the stored value stays the device's, never the text.
    QVERIFY(!node->connected);
    // The flag remembers that the tag was connected once, even though it is not now.
    QVERIFY(node->connected.wasEverConnected());
    QCOMPARE(node->value().toString(), QStringLiteral("pump"));
    const QVector<FakeTagService::Call> limits = stand.service.callsOf("tagLimit");
    QCOMPARE(limits.size(), 1);
    QCOMPARE(limits.first().state, 3);
    // The placeholder goes out through the limit notice only and is never written to the node.
    QCOMPARE(limits.first().value.toString(), QStringLiteral("#####"));
    QCOMPARE(stand.service.callsOf("errorType").size(), 1);
    // The state of this record is the error kind of the delivered result.
    QCOMPARE(stand.service.callsOf("errorType").first().state, 2);
    // A device error on a one-shot read raises 100014 for an ordinary tag, but none here; the
    // ordinary limit handling is skipped as well.
    QVERIFY(stand.service.alarms.isEmpty());
    QVERIFY(stand.service.callsOf("limit").isEmpty());
}

void tst_DeviceResults::failedConnectionEndsThePreRead()
{
    Stand stand;
    CommConnection *connection = stand.service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    stand.service.addConnection(2, FakePhysicalDevice::Serial, "COM3");
    stand.service.addTag(1, TagType_Int16, false, 1);
    stand.service.addTag(2, TagType_Int16, false, 1);
    stand.service.addTag(3, TagType_Int16, false, 2);
    // All three tags wait for the pre-read: 1 and 2 on the connection that fails, 3 on the other
    // one.
    for (int id : { 1, 2, 3 })
        stand.service.preRead.add(id);

    connection->onError(UDRuntime::Error(1, UDRuntime::Error::NoAnswer), nullptr);
    stand.deliver(connectionReport(1));
    // A failed connection cannot deliver its tags, so they are struck off the list. Tag 3 is still
    // expected, and the pre-read stays open.
    QCOMPARE(stand.service.preRead.ids(), QList<int>{ 3 });
    QVERIFY(!HMIMetaInfo::preReadFinished());
    QVERIFY(stand.service.comm.deactivated.isEmpty());

    // With tag 3 taken out by hand the list is empty. The repeated report finds nothing left to
    // wait for and ends the pre-read.
    stand.service.preRead.remove(3);
    stand.deliver(connectionReport(1));
    QVERIFY(HMIMetaInfo::preReadFinished());
    // Ending the pre-read also deactivates the tags held under page id -2.
    QCOMPARE(stand.service.comm.deactivated, QList<int>{ -2 });
    QCOMPARE(stand.service.word(9248), quint16(1));
}

void tst_DeviceResults::lastPreReadTagEndsThePreRead()
{
    Stand stand;
    stand.service.addConnection(1, FakePhysicalDevice::Serial, "COM1")->onError(UDRuntime::Error(), nullptr);
    stand.service.addTag(1, TagType_Int16, false, 1);
    stand.service.addTag(2, TagType_Int16, false, 1);
    stand.service.preRead.add(1);
    stand.service.preRead.add(2);
    // Set after init() has reset it to 0, so that a pre-read is in progress for this test.
    HMIMetaInfo::setPreReadType(1);

    stand.deliver(tagResult(TagUpdateInfo::CyclicRead, 1));
    QCOMPARE(stand.service.preRead.ids(), QList<int>{ 2 });
    // The first tag that arrives marks its connection, while the pre-read as a whole still waits
    // for tag 2.
    QVERIFY(stand.service.connection(1)->preReadConnected());
    QVERIFY(!HMIMetaInfo::preReadFinished());
    stand.deliver(tagResult(TagUpdateInfo::CyclicRead, 2));
    // The last expected read empties the list, which sets the static flag and writes 1 to register
    // 9248.
    QVERIFY(stand.service.preRead.isEmpty());
    QVERIFY(HMIMetaInfo::preReadFinished());
    QCOMPARE(stand.service.word(9248), quint16(1));
}

void tst_DeviceResults::unknownConnectionIsIgnored()
{
    Stand stand;
    // No connection or tag is created in this test. The tag lookup then gives the default node
    // with id -1, and neither result may leave a record.
    stand.deliver(connectionReport(42));
    stand.deliver(tagResult(TagUpdateInfo::OnceRead, 42, 2, 1));
    QVERIFY(stand.service.alarms.isEmpty());
    QVERIFY(stand.service.calls.isEmpty());
}

// A core application is enough: the tests open no windows but need an event loop for the queue's
// wake-ups.
QTEST_GUILESS_MAIN(tst_DeviceResults)
#include "tst_DeviceResults.moc"

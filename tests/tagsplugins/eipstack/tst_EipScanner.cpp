// Our EtherNet/IP scanner against the tag controller simulator: the open with its
// refusals, connected requests singly, grouped and fragmented at the granted size,
// late and malformed replies, a link dropped mid-fragment; and the path encoding.
#include "CipPath.h"
#include "EipSimulatorPeer.h"
#include "EipScanner.h"
#include "EipStack.h"

#include <QMutex>
#include <QRegularExpression>
#include <QWaitCondition>
#include <QtEndian>
#include <QtTest>

#include <thread>

namespace {

// Runs the scanner for real: a second thread loops in clientMainTask while the test thread issues
// calls and checks results. The scanner answers through onEvent, which queues (event, instance)
// pairs in one mutex-guarded list, and the tests block in takeEvent until the pair they need
// arrives. A test opens a connection, sends a request, waits for the reply event, fetches the
// response, then compares it with the simulator's own record of requests. The scanner starts once
// for the whole run, but each networked test gets a fresh simulator and an empty event list.
struct Events
{
    QMutex lock;
    QWaitCondition changed;
    QVector<QPair<int, int>> list; // (event, instance)
};

// A function-local static is built once on first use, and C++ makes that thread-safe, so the test
// thread and the callback's thread may both arrive here first.
Events &events()
{
    static Events e;
    return e;
}

// Appending and waking happen under the same lock that takeEvent holds while scanning, so an event
// can't slip in between its scan and its wait.
void onEvent(int event, int instance)
{
    QMutexLocker lock(&events().lock);
    events().list.append(qMakePair(event, instance));
    events().changed.wakeAll();
}

// Waits for the event of the instance and takes it (with the events before it).
bool takeEvent(int event, int instance, int timeoutMs = 5000)
{
    // One deadline covers the whole call, so wake-ups for other events don't extend the timeout.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&events().lock);
    for (;;) {
        for (int i = 0; i < events().list.size(); ++i) {
            if (events().list.at(i) == qMakePair(event, instance)) {
                // Events queued before the match are thrown away too. With (Connected, 1), (Reply,
                // 1) queued, taking Reply first loses Connected, so tests must wait for events in
                // the order they occur.
                events().list.remove(0, i + 1);
                return true;
            }
        }
        // The wait releases the mutex while sleeping and holds it again on return, so the next
        // scan is protected. It returns false once the deadline has passed.
        if (!events().changed.wait(&events().lock, deadline))
            return false;
    }
}

// Counts without removing. After a takeEvent, a count of 0 therefore means that no further such
// event has come since the one taken.
int countEvents(int event, int instance)
{
    QMutexLocker lock(&events().lock);
    return int(std::count(events().list.begin(), events().list.end(), qMakePair(event, instance)));
}

// The size is the byte length of the whole value, not of one element: two DINTs from Arr[2,3] are
// asked for with count 2 and size 8.
EtIPDataTableRequest readOf(const QByteArray &name, quint8 type, int count, int size)
{
    EtIPDataTableRequest r;
    // 0x4C is the CIP Read Tag service; writeOf turns the same request into Write Tag, 0x4D.
    r.service = 0x4C;
    EtIPConvertCIPDataTableRequestPath(name.constData(), name.size(), &r.path);
    r.cipType = type;
    r.elementCount = count;
    r.valueSize = size;
    return r;
}

// Builds on readOf so that path, type and count are set in one place; valueSize follows from the
// bytes given and can't disagree with them.
EtIPDataTableRequest writeOf(const QByteArray &name, quint8 type, int count, const QByteArray &value)
{
    EtIPDataTableRequest r = readOf(name, type, count, value.size());
    r.service = 0x4D;
    r.value = value;
    return r;
}

// Gives the little-endian form that CIP uses whatever the host's byte order: 1234 is 0x04D2 and
// becomes d2 04 00 00.
QByteArray dint(qint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// A result of 0 means only that the open was started. Whether the target accepts it is known
// later, from a Connected, OpenRefused or LinkLost event.
int openOn(int instance, const QByteArray &target)
{
    EtIPConnectionConfig c;
    c.instance = instance;
    c.targetAddress = target;
    return EtIPOpenConnection(&c);
}

} // namespace

class tst_EipScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void paths_data();
    void paths();
    void largeOpenThenRequests();
    void grantedSizeAfterRefusal();
    void refusedOpenReported();
    void staleCloseEndsPreviousRun();
    void lateReplyDropped();
    void malformedReplyFailsRequest();
    void linkDroppedMidFragmentStoresNothing();

private:
    int open(int instance);
    EtIPDataTableResponse readOne(int instance, const EtIPDataTableRequest &request);

    // Must be joined before destruction, because destroying a joinable std::thread ends the
    // program.
    std::thread m_mainTask;
    std::unique_ptr<EipSimulatorPeer> m_sim;
    // Goes up with each open, so a connection left over from one test never shares its number with
    // a connection of the next.
    int m_nextInstance = 1;
};

// The callback is registered before the scanner and its thread start, so no early event goes
// unrecorded.
void tst_EipScanner::initTestCase()
{
    EtIPRegisterEventCallBack(onEvent);
    QCOMPARE(EtIPScannerStart(), 0);
    // The loop ends when EtIPTerminated turns true, and only then does the thread report that it
    // has really finished.
    m_mainTask = std::thread([] {
        while (!EtIPTerminated())
            clientMainTask();
        EtIPSetReallyTerminated();
    });
}

// The order matters: the stop ends the thread's loop, the join waits for its last pass, and only
// after that is the final flag certain to be set.
void tst_EipScanner::cleanupTestCase()
{
    EtIPScannerStop();
    m_mainTask.join();
    QVERIFY(EtIPReallyTerminated());
}

void tst_EipScanner::init()
{
    // The path rows only call the encoder, so no simulator is started for them and m_sim stays
    // null.
    if (QByteArray(QTest::currentTestFunction()) == "paths")
        return;
    m_sim = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    // Clears what earlier tests left behind, such as events raised while their simulator was being
    // shut down.
    QMutexLocker lock(&events().lock);
    events().list.clear();
}

void tst_EipScanner::cleanup()
{
    m_sim.reset();
}

// Returns the instance once it is connected, or -1 if the call is rejected at once or no Connected
// event comes within 5 seconds. Instances count from 1, so callers can test for > 0.
int tst_EipScanner::open(int instance)
{
    if (openOn(instance, m_sim->target()) != 0)
        return -1;
    return takeEvent(EtIPEventConnected, instance) ? instance : -1;
}

EtIPDataTableResponse tst_EipScanner::readOne(int instance, const EtIPDataTableRequest &request)
{
    EtIPDataTableResponse response;
    // A marker that survives if the request is rejected or no reply event comes, so a caller
    // comparing the status with 0 fails instead of reading a default as success.
    response.generalStatus = 0xEE;
    if (EtIPSetClass3CIPDataTableRequest(instance, &request) == 0 && takeEvent(EtIPEventReply, instance))
        EtIPGetClass3CIPDataTableResponse(instance, &response);
    return response;
}

// A name is encoded as 0x91, its byte count, its bytes and a zero pad if the count is odd. An
// empty expected path marks text that the encoder has to reject.
void tst_EipScanner::paths_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("path");
    // Both names have 5 letters: each is counted as 05 without its pad, then followed by 00.
    QTest::newRow("two names") << QByteArray("Motor.Speed") << QByteArray::fromHex("91054d6f746f72009105537065656400");
    QTest::newRow("two indices") << QByteArray("Arr[2,3]") << QByteArray::fromHex("91034172720028022803");
    QTest::newRow("16-bit index") << QByteArray("Big[300]") << QByteArray::fromHex("91034269670029002c01");
    // An index above 255 takes the two-byte form 29 00: 300 is 0x012C, stored as 2c 01. The
    // smaller 2 and 3 in the row above take one byte each, after 28.
    QTest::newRow("32-bit index") << QByteArray("Big[70000]") << QByteArray::fromHex("910342696700" "2a0070110100");
    // 70000 is 0x00011170, too large for 16 bits, so it follows 2a 00 as 70 11 01 00.
    QTest::newRow("even name") << QByteArray("Name") << QByteArray::fromHex("91044e616d65");
    QTest::newRow("UTF-8 name") << QByteArray("温度") << QByteArray::fromHex("9106e6b8a9e5baa6");
    // The length counts UTF-8 bytes, not characters: two characters of three bytes each give 06.
    QTest::newRow("empty part") << QByteArray("Motor..Speed") << QByteArray();
    QTest::newRow("bad index") << QByteArray("Arr[x]") << QByteArray();
    QTest::newRow("open bracket") << QByteArray("Arr[2") << QByteArray();
}

void tst_EipScanner::paths()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, path);
    QByteArray out;
    // One comparison serves both kinds of row: success is required exactly when a path is
    // expected. On rejection the output must also stay empty.
    QCOMPARE(EtIPConvertCIPDataTableRequestPath(text.constData(), text.size(), &out) == 0, !path.isEmpty());
    QCOMPARE(out, path);
}

void tst_EipScanner::largeOpenThenRequests()
{
    const int c = open(m_nextInstance++);
    QVERIFY(c > 0);
    QStringList log = m_sim->requests();
    // Entries starting with e are encapsulation commands: e65 registers the session, which has to
    // come before any connection is opened.
    QCOMPARE(log.value(0), QStringLiteral("e65"));
    // 5b is the Large Forward Open. A single one shows that the first size offered was granted.
    QCOMPARE(EipSimulatorPeer::ofService(log, QStringLiteral("5b")).size(), 1);

    QCOMPARE(m_sim->request(QStringLiteral("set Counter 1234")), QStringLiteral("ok"));
    EtIPDataTableResponse r = readOne(c, readOf("Counter", 0xC4, 1, 4));
    QCOMPARE(int(r.generalStatus), 0);
    QCOMPARE(int(r.cipType), 0xC4);
    QCOMPARE(r.value, dint(1234));

    r = readOne(c, writeOf("Counter", 0xC4, 1, dint(-77)));
    QCOMPARE(int(r.generalStatus), 0);
    QCOMPARE(m_sim->request(QStringLiteral("get Counter")), QStringLiteral("ok -77"));

    // From here until the group is stopped, requests are collected instead of sent one by one; the
    // stop sends them together and a single reply event covers them.
    QCOMPARE(EtIPStartClass3RequestGroup(c), 0);
    const EtIPDataTableRequest group[] = {readOf("Counter", 0xC4, 1, 4), readOf("Short", 0xC3, 1, 2),
                                          readOf("Missing", 0xC4, 1, 4), readOf("Arr[2,3]", 0xC4, 2, 8)};
    for (const EtIPDataTableRequest &g : group)
        QCOMPARE(EtIPSetClass3CIPDataTableRequest(c, &g), 0);
    // Arr[2,3] is flat element 13, since the rows hold five elements: 2 * 5 + 3 = 13. Two elements
    // from there return 5 and 6.
    QCOMPARE(m_sim->request(QStringLiteral("set Arr[13] 5 6")), QStringLiteral("ok"));
    // Reading the log empties it, so what is read after the group holds only the group's own
    // traffic.
    m_sim->requests();
    QCOMPARE(EtIPStopRequestGroup(c), 0);
    QVERIFY(takeEvent(EtIPEventReply, c));
    EtIPClass3Request last;
    QCOMPARE(EtIPGetClass3Request(c, &last), 0);
    // 0x0A is the Multiple Service Packet: the last request on the connection is the packet, not
    // one of its four members.
    QCOMPARE(int(last.service), 0x0A);
    QVector<EtIPDataTableResponse> all;
    QCOMPARE(EtIPGetClass3CIPDataTableMultiServiceResponse(c, &all), 0);
    QCOMPARE(all.size(), 4);
    QCOMPARE(all.at(0).value, dint(-77));
    QCOMPARE(int(all.at(1).cipType), 0xC3);
    // Results keep the order of the requests. The unknown name fails in its own slot while its
    // neighbours still carry values.
    QCOMPARE(int(all.at(2).generalStatus), 0x04);
    QCOMPARE(all.at(3).value, dint(5) + dint(6));
    log = m_sim->requests();
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().startsWith(QLatin1String("0a/20022401/")));

    QCOMPARE(EtIPCloseConnection(c), 0);
    // The close is carried out by the scanner's thread, so the target's count has to be polled.
    QTRY_COMPARE(m_sim->request(QStringLiteral("connections")), QStringLiteral("ok 0"));
    QStringList closing;
    // Each poll empties the log, so the pieces are joined until the session's end, e66, is the
    // last entry. The Forward Close, 4e, must have gone out first.
    QTRY_VERIFY((closing += m_sim->requests()).join(' ').endsWith(QLatin1String("e66")));
    QVERIFY(closing.first().startsWith(QLatin1String("4e/20062401/-1/")));
    // An instance can be closed once; after that it is no longer known.
    QVERIFY(EtIPCloseConnection(c) != 0);
}

void tst_EipScanner::grantedSizeAfterRefusal()
{
    // Makes the target refuse the large size for the rest of this test.
    QCOMPARE(m_sim->request(QStringLiteral("small")), QStringLiteral("ok"));
    const int c = open(m_nextInstance++);
    QVERIFY(c > 0);
    // Refused at 1994 with the size the target takes, then opened at it.
    const QStringList opens = EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("5b"));
    QCOMPARE(opens.size(), 2);

    QCOMPARE(m_sim->request(QStringLiteral("set Big[0] 1 2 3")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Big[998] 998 999")), QStringLiteral("ok"));
    QCOMPARE(EtIPStartClass3RequestGroup(c), 0);
    // Each read takes 14 bytes in a packet: 2 for service and path length, 8 of path, 2 of count
    // and 2 in the offset table. 100 of them make 1400 bytes, so packets of at most 504 bytes must
    // number three or more.
    for (int i = 0; i < 100; ++i) {
        const EtIPDataTableRequest r = readOf("Big[" + QByteArray::number(i) + "]", 0xC4, 1, 4);
        QCOMPARE(EtIPSetClass3CIPDataTableRequest(c, &r), 0);
    }
    QCOMPARE(EtIPStopRequestGroup(c), 0);
    QVERIFY(takeEvent(EtIPEventReply, c));
    QVector<EtIPDataTableResponse> all;
    QCOMPARE(EtIPGetClass3CIPDataTableMultiServiceResponse(c, &all), 0);
    // The split doesn't show to the caller: one reply event, then 100 answers in request order.
    QCOMPARE(all.size(), 100);
    QCOMPARE(all.at(2).value, dint(3));
    QCOMPARE(all.at(99).value, dint(0));
    const QStringList packets = EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("0a"));
    QVERIFY(packets.size() >= 3);
    for (const QString &p : packets)
        QVERIFY2(EipSimulatorPeer::sizeOf(p) <= 504, qPrintable(p));

    // The whole array: 4000 bytes in fragments, written back the same way.
    EtIPDataTableResponse whole = readOne(c, readOf("Big", 0xC4, 1000, 4000));
    QCOMPARE(int(whole.generalStatus), 0);
    QCOMPARE(whole.value.size(), 4000);
    // Element 998 starts at byte 998 * 4 = 3992, so these last 8 bytes show that the final
    // fragment landed in its place.
    QCOMPARE(whole.value.mid(3992), dint(998) + dint(999));
    // 52 is Read Tag Fragmented. 4000 bytes at no more than 504 a packet need at least 8 requests.
    QVERIFY(EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("52")).size() >= 8);
    QByteArray values;
    for (int i = 0; i < 1000; ++i)
        values += dint(i * 3);
    whole = readOne(c, writeOf("Big", 0xC4, 1000, values));
    QCOMPARE(int(whole.generalStatus), 0);
    // Element i was written as i * 3, so 997 to 999 hold 2991, 2994 and 2997.
    QCOMPARE(m_sim->request(QStringLiteral("get Big[997] 3")), QStringLiteral("ok 2991 2994 2997"));
    for (const QString &p : EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("53")))
        QVERIFY2(EipSimulatorPeer::sizeOf(p) <= 504, qPrintable(p));
    EtIPCloseConnection(c);
}

void tst_EipScanner::refusedOpenReported()
{
    QCOMPARE(m_sim->request(QStringLiteral("refuse-open")), QStringLiteral("ok"));
    const int instance = m_nextInstance++;
    // The call succeeds although the target will refuse; the refusal comes as an event, with its
    // status codes kept for EtIPGetConnectionErrorInfo.
    QCOMPARE(openOn(instance, m_sim->target()), 0);
    QVERIFY(takeEvent(EtIPEventOpenRefused, instance));
    EtIPConnectionErrorInfo info;
    QCOMPARE(EtIPGetConnectionErrorInfo(instance, &info), 0);
    QCOMPARE(int(info.generalStatus), 1);
    QCOMPARE(int(info.extendedStatus), 0x0113);
    const EtIPDataTableRequest r = readOf("Counter", 0xC4, 1, 4);
    // Without a connection a request fails at once, and no reply event will follow.
    QCOMPARE(EtIPSetClass3CIPDataTableRequest(instance, &r), int(EtIPErrorNotConnected));
    EtIPCloseConnection(instance);

    // Nothing listens there: the link itself fails.
    QCOMPARE(openOn(instance, "127.0.0.1:1"), 0);
    QVERIFY(takeEvent(EtIPEventLinkLost, instance));
    EtIPCloseConnection(instance);
    // Text that isn't a usable address is rejected by the call itself, so there is no event to
    // wait for.
    QCOMPARE(openOn(instance, "no.where"),
             int(EtIPErrorInvalidPath));
}

void tst_EipScanner::staleCloseEndsPreviousRun()
{
    // The same identity as a connection still open at the target (a previous run's):
    // its close goes first, so the open is not refused as a duplicate.
    const QByteArray close = QByteArray::fromHex("05f7017a30005a01a8c0030001002002240" "1");
    EtIPUnconnectedRequest stale;
    stale.targetAddress = m_sim->target();
    stale.service = 0x4E;
    stale.classId = 6;
    stale.instance = 1;
    stale.data = close;
    // The first pass finds nothing to close and must still open. It leaves its connection open, so
    // the second pass meets a real leftover, and a count of 1 instead of 2 shows that the close
    // took effect.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(EtIPSendUnconnectedRequest(&stale), 0);
        QVERIFY(open(m_nextInstance++) > 0);
        QCOMPARE(m_sim->request(QStringLiteral("connections")), QStringLiteral("ok 1"));
        const QStringList log = m_sim->requests();
        QCOMPARE(EipSimulatorPeer::ofService(log, QStringLiteral("52")).size(), 1);
        // indexOf needs the expression to match the whole entry, hence the trailing .*. The close
        // travels inside an Unconnected Send, logged as 52, and must come before the open.
        QVERIFY(log.indexOf(QRegularExpression("^52/.*")) < log.indexOf(QRegularExpression("^5b/.*")));
    }
}

void tst_EipScanner::lateReplyDropped()
{
    const int c = open(m_nextInstance++);
    QVERIFY(c > 0);
    QCOMPARE(m_sim->request(QStringLiteral("late 400")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 9")), QStringLiteral("ok"));
    const EtIPDataTableRequest r = readOf("Counter", 0xC4, 1, 4);
    QCOMPARE(EtIPSetClass3CIPDataTableRequest(c, &r), 0);
    // Shorter than the 400 ms delay, so the first reply is still on its way when the request is
    // repeated.
    QTest::qWait(150);
    QCOMPARE(EtIPSetClass3CIPDataTableRequest(c, &r), 0); // the engine gave up: a new request
    QVERIFY(takeEvent(EtIPEventReply, c));
    // Leaves time for a second reply event to show up, should the late reply be taken for an
    // answer.
    QTest::qWait(100);
    QCOMPARE(countEvents(EtIPEventReply, c), 0);
    QCOMPARE(EipScanner::instance().droppedReplies(c), 1u);
    const QStringList reads = EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("4c"));
    QCOMPARE(reads.size(), 2);
    // The sequence number is what tells the two apart: a repeated request gets the next number,
    // and a reply carrying the older one is dropped and counted.
    QCOMPARE(EipSimulatorPeer::sequenceOf(reads.at(1)), EipSimulatorPeer::sequenceOf(reads.at(0)) + 1);
    EtIPCloseConnection(c);
}

void tst_EipScanner::malformedReplyFailsRequest()
{
    const int c = open(m_nextInstance++);
    QVERIFY(c > 0);
    QCOMPARE(m_sim->request(QStringLiteral("garble junk")), QStringLiteral("ok"));
    QCOMPARE(EtIPStartClass3RequestGroup(c), 0);
    const EtIPDataTableRequest a = readOf("Counter", 0xC4, 1, 4);
    const EtIPDataTableRequest b = readOf("Short", 0xC3, 1, 2);
    EtIPSetClass3CIPDataTableRequest(c, &a);
    EtIPSetClass3CIPDataTableRequest(c, &b);
    QCOMPARE(EtIPStopRequestGroup(c), 0);
    QVERIFY(takeEvent(EtIPEventReply, c));
    QVector<EtIPDataTableResponse> all;
    EtIPGetClass3CIPDataTableMultiServiceResponse(c, &all);
    // When the packet's reply can't be read, each grouped request still gets an answer: status
    // 0xFF and no value, so a caller that walks the list by position stays in step.
    QCOMPARE(all.size(), 2);
    QCOMPARE(int(all.at(0).generalStatus), 0xFF);
    QCOMPARE(int(all.at(1).generalStatus), 0xFF);
    QVERIFY(all.at(0).value.isEmpty());
    // The connection serves on.
    QCOMPARE(int(readOne(c, a).generalStatus), 0);
    EtIPCloseConnection(c);
}

void tst_EipScanner::linkDroppedMidFragmentStoresNothing()
{
    QCOMPARE(m_sim->request(QStringLiteral("small")), QStringLiteral("ok"));
    const int c = open(m_nextInstance++);
    QVERIFY(c > 0);
    QCOMPARE(m_sim->request(QStringLiteral("set Big[999] 5")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("drop")), QStringLiteral("ok"));
    // Each element would become 0x01010101, which is 16843009, so even a single stored fragment
    // would show in the checks below.
    const EtIPDataTableRequest w = writeOf("Big", 0xC4, 1000, QByteArray(4000, char(1)));
    QCOMPARE(EtIPSetClass3CIPDataTableRequest(c, &w), 0);
    QVERIFY(takeEvent(EtIPEventLinkLost, c));
    QCOMPARE(countEvents(EtIPEventReply, c), 0);
    // The first and last elements keep their former values, 0 and 5: the target stores a
    // fragmented write only as a whole.
    QCOMPARE(m_sim->request(QStringLiteral("get Big[0]")), QStringLiteral("ok 0"));
    QCOMPARE(m_sim->request(QStringLiteral("get Big[999]")), QStringLiteral("ok 5"));
    // A lost link is not reopened by a request; the instance refuses until it is opened again.
    QCOMPARE(EtIPSetClass3CIPDataTableRequest(c, &w), int(EtIPErrorNotConnected));
    EtIPCloseConnection(c);
}

QTEST_GUILESS_MAIN(tst_EipScanner)
#include "tst_EipScanner.moc"

// The connection engine against the tag controller simulator: the open (stale close
// first, nothing when already connected, a new connection after close), lists cut at
// 1994 bytes and at another cycle, lists cut at the granted size (one message each), a
// list made before a smaller grant read in messages of the granted size,
// resends into silence, late replies, the write keys, a bit written inside its word,
// one scanner thread for several connections and a controller that comes back.
#include "CEipCommon.h"
#include "EipSimulatorPeer.h"
#include "EngineTags.h"
#include "SingletonEip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtEndian>
#include <QtTest>

#include <thread>

using ethernetip::CEipCommon;

namespace {

// Counts this process's threads by the name the kernel keeps for each. The name read from comm
// ends in a newline, hence trimmed().
int scannerThreads()
{
    int n = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "EipScanner")
            ++n;
    }
    return n;
}

// A DINT as it travels: four bytes, lowest first, so 0x49 becomes 49 00 00 00.
QByteArray dint(qint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

} // namespace

// Each case talks to a fresh simulator process, so its request log, tag values and connections
// start anew. The engines are locals of the cases and are gone before cleanup() stops the
// simulator.
class tst_CEipCommon : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timeoutStored_data();
    void timeoutStored();
    void staleCloseIdentity();
    void openOnceThenAgainAfterClose();
    void listsCutAtSizeAndCycle();
    void listsCutAtGrantedSize_data();
    void listsCutAtGrantedSize();
    void groupInGrantedMessages();
    void silenceResentThenError();
    void lateReplyDropped();
    void emptyListWakesAtOnce();
    void writeKeysWrap();
    void writesAndBitInWord();
    void oneScannerThreadForTwoConnections();
    void controllerComesBack();

private:
    bool connect(CEipCommon &engine, int resend = 2, int timeout = 1000);

    std::unique_ptr<EipSimulatorPeer> m_sim;
};

// When the simulator does not start, the failure here makes Qt Test skip the case, which would
// otherwise use a peer that is not running.
void tst_CEipCommon::init()
{
    m_sim = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void tst_CEipCommon::cleanup()
{
    m_sim.reset();
}

// Inside this class the name hides QObject::connect. The time-out is for one try in milliseconds,
// and `resend` counts the tries after the first.
bool tst_CEipCommon::connect(CEipCommon &engine, int resend, int timeout)
{
    engine.setParameter(QStringLiteral("127.0.0.1"), m_sim->port(), timeout, resend, 0);
    return engine.init(QStringLiteral("127.0.0.1")) == 0;
}

// A time-out under 100 ms is replaced by 1000, and one from 100 up is kept: 99 is stored as 1000,
// 100 as 100.
void tst_CEipCommon::timeoutStored_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::newRow("50") << 50 << 1000;
    QTest::newRow("99") << 99 << 1000;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("2500") << 2500 << 2500;
}

void tst_CEipCommon::timeoutStored()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    CEipCommon engine;
    QCOMPARE(engine.setParameter(QStringLiteral("10.0.0.9"), 44818, given, 2, 0), 0);
    QCOMPARE(engine.timeout(), stored);
    // An empty address leaves the stored one in place, so the other parameters can be changed
    // alone; lateReplyDropped() does so.
    engine.setParameter(QString(), 44818, given, 2, 0);
    QCOMPARE(engine.address(), QStringLiteral("10.0.0.9"));
}

void tst_CEipCommon::staleCloseIdentity()
{
    QCOMPARE(SingletonEip::staleCloseData(QStringLiteral("127.0.0.1"), 1).toHex(),
             QByteArray("05f70100" "3000" "5a01a8c0" "0300" "010020022401"));
    QCOMPARE(SingletonEip::staleCloseData(QStringLiteral("192.168.7.9"), 1).mid(2, 2), QByteArray::fromHex("0907"));
    QCOMPARE(SingletonEip::staleCloseData(QStringLiteral("no address"), 1).mid(2, 2), QByteArray::fromHex("1a7a"));
    // Each connection of the process has its own identity.
    QCOMPARE(SingletonEip::staleCloseData(QStringLiteral("192.168.7.9"), 3).mid(2, 2), QByteArray::fromHex("0b07"));
    QCOMPARE(SingletonEip::staleCloseData(QStringLiteral("1.2.3.4"), 1).size(), 18);
    QCOMPARE(SingletonEip::hostAddressFor(QStringLiteral("127.0.0.1:44818")), QStringLiteral("127.0.0.1"));
}

void tst_CEipCommon::openOnceThenAgainAfterClose()
{
    CEipCommon engine;
    QVERIFY(connect(engine));
    // 212 stands while the connection is open; controllerComesBack() sees it turn to 213 once the
    // controller is lost.
    QCOMPARE(engine.getSystemErrorCode(), 212);
    QStringList log = m_sim->requests();
    QCOMPARE(log.value(0), QStringLiteral("e65"));
    // The stale close goes first. When the scanner has finished its exchange before the
    // open is queued, that session ends and the open comes in a new one (e66, e65).
    QStringList cip = log;
    cip.removeAll(QStringLiteral("e65"));
    cip.removeAll(QStringLiteral("e66"));
    QVERIFY2(cip.value(0).startsWith(QLatin1String("52/20062401/-1/")), qPrintable(log.join(' ')));
    QVERIFY2(cip.value(1).startsWith(QLatin1String("5b/20062401/-1/")), qPrintable(log.join(' ')));

    // init() on an open connection succeeds without a single request.
    QCOMPARE(engine.init(QStringLiteral("127.0.0.1")), 0);
    QCOMPARE(m_sim->requests(), QStringList());

    engine.close();
    QCOMPARE(engine.instanceNumber(), 0);
    // The simulator may handle the close a little after close() returns, so its count is polled.
    // Reconnecting before it reaches 0 would blur the count of 1 checked at the end.
    QTRY_COMPARE(m_sim->request(QStringLiteral("connections")), QStringLiteral("ok 0"));
    QCOMPARE(engine.reconnect(), 0);
    QCOMPARE(EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("5b")).size(), 1);
    QCOMPARE(m_sim->request(QStringLiteral("connections")), QStringLiteral("ok 1"));
}

// addReadVar() returns 1 when the tag starts a list and 2 when it joins the current one; its
// second argument forces a new list. An element takes 12 request bytes and 2 for its offset, so
// 141 of them need 1974. A 142nd makes 1988, and with the 8 bytes at the head of the packet 1996,
// over the limit of 1994. The tag at index 141 therefore starts the second list, which ends with
// 9.
void tst_CEipCommon::listsCutAtSizeAndCycle()
{
    CEipCommon engine;
    QVERIFY(connect(engine));
    std::vector<std::unique_ptr<UDRuntime::TagNode>> tags;
    QList<int> keys;
    for (int i = 0; i < 150; ++i) {
        tags.push_back(engineTag(i + 1, QStringLiteral("Big[%1]").arg(i), QStringLiteral("DINT"), TagType_Int32));
        int key = 0;
        const int joined = engine.addReadVar(tags.back().get(), i == 0, 100, &key);
        QCOMPARE(joined, (i == 0 || i == 141) ? 1 : 2);
        if (joined == 1)
            keys << key;
    }
    // The second list has plenty of room left; the cycle of 500 ms instead of 100 is what starts a
    // third.
    tags.push_back(engineTag(200, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32, 1, 500));
    int single = 0;
    QCOMPARE(engine.addReadVar(tags.back().get(), false, 500, &single), 1);
    QCOMPARE(engine.readListSize(keys.at(0)), 141);
    QCOMPARE(engine.readListSize(keys.at(1)), 9);
    QCOMPARE(engine.readListSize(single), 1);

    // Sets two neighbours at once: the last element of the first list and the first of the second.
    // A value put at the wrong place on either side of the cut would show.
    QCOMPARE(m_sim->request(QStringLiteral("set Big[140] 140 141")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 31")), QStringLiteral("ok"));
    // Reading the log empties it, so the later count covers just the three reads.
    m_sim->requests();
    QList<CVariable> list;
    QCOMPARE(engine.readRequestData(list, keys.at(0)), 1);
    QCOMPARE(list.size(), 141);
    QCOMPARE(list.at(140).getData(), dint(140));
    QCOMPARE(engine.readRequestData(list, keys.at(1)), 1);
    QCOMPARE(list.at(0).getData(), dint(141));
    QCOMPARE(engine.readRequestData(list, single), 1);
    QCOMPARE(list.at(0).getData(), dint(31));
    const QStringList log = m_sim->requests();
    QCOMPARE(log.size(), 3);
    QVERIFY(log.at(0).startsWith(QLatin1String("0a/")));
    // The lower bound shows that the list was filled up to the limit, not cut early.
    QVERIFY2(EipSimulatorPeer::sizeOf(log.at(0)) <= 1994 && EipSimulatorPeer::sizeOf(log.at(0)) > 1900,
             qPrintable(log.at(0)));
    QVERIFY(log.at(1).startsWith(QLatin1String("0a/")));
    // A list of one tag goes out as a plain read (4c), without the packet (0a) that carries
    // several. groupInGrantedMessages() depends on this too.
    QVERIFY(log.at(2).startsWith(QLatin1String("4c/")));
}

void tst_CEipCommon::listsCutAtGrantedSize_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("lists");
    // A DINT element read takes 12 request and 10 reply bytes, and 2 for its offset.
    QTest::newRow("1994 bytes") << false << 1994 << QList<int>{141, 9};
    // 35 elements take 490 bytes and 8 for the head, 498 in all; a 36th would make 512. Four lists
    // of 35 leave 10 of the 150.
    QTest::newRow("504 bytes") << true << 504 << QList<int>{35, 35, 35, 35, 10};
}

void tst_CEipCommon::listsCutAtGrantedSize()
{
    QFETCH(bool, small);
    QFETCH(int, size);
    QFETCH(QList<int>, lists);
    // Has to come before the open, because the size is granted there and the engine's limits are
    // checked right after it.
    if (small)
        QCOMPARE(m_sim->request(QStringLiteral("small")), QStringLiteral("ok"));
    CEipCommon engine;
    QVERIFY(connect(engine));
    QCOMPARE(engine.requestLimit(), size);
    QCOMPARE(engine.replyLimit(), size);
    std::vector<std::unique_ptr<UDRuntime::TagNode>> tags;
    QList<int> keys;
    for (int i = 0; i < 150; ++i) {
        tags.push_back(engineTag(i + 1, QStringLiteral("Big[%1]").arg(i), QStringLiteral("DINT"), TagType_Int32));
        int key = 0;
        if (engine.addReadVar(tags.back().get(), i == 0, 100, &key) == 1)
            keys << key;
    }
    QList<int> made;
    // These lists were made with the grant already known, so none is larger than it.
    for (const int key : qAsConst(keys)) {
        made << engine.readListSize(key);
        QVERIFY(!engine.listBuiltAboveGrant(key));
    }
    QCOMPARE(made, lists);

    QCOMPARE(m_sim->request(QStringLiteral("set Big[149] 149")), QStringLiteral("ok"));
    m_sim->requests();
    QList<CVariable> list;
    for (const int key : qAsConst(keys))
        QCOMPARE(engine.readRequestData(list, key), 1);
    // Each read refills `list`, so it now holds the last one, which ends with Big[149] in both
    // rows.
    QCOMPARE(list.last().getData(), dint(149));
    // Each list is one request that fits the connection.
    const QStringList log = m_sim->requests();
    QCOMPARE(log.size(), lists.size());
    for (const QString &entry : log)
        QVERIFY2(entry.startsWith(QLatin1String("0a/")) && EipSimulatorPeer::sizeOf(entry) <= size, qPrintable(entry));
}

void tst_CEipCommon::groupInGrantedMessages()
{
    QCOMPARE(m_sim->request(QStringLiteral("small")), QStringLiteral("ok"));
    CEipCommon engine;
    // Made before the connection is open: cut for 1994 bytes, larger than the grant.
    std::vector<std::unique_ptr<UDRuntime::TagNode>> tags;
    int key = 0;
    for (int i = 0; i < 141; ++i) {
        tags.push_back(engineTag(i + 1, QStringLiteral("Big[%1]").arg(i), QStringLiteral("DINT"), TagType_Int32));
        // The key is wanted from the first tag alone, as the others join its list; null says that
        // the caller does not need it.
        engine.addReadVar(tags.back().get(), i == 0, 100, i == 0 ? &key : nullptr);
    }
    // Without a connection there is no grant to exceed. The same list is reported as too large
    // once the smaller grant is known.
    QVERIFY(!engine.listBuiltAboveGrant(key));
    QVERIFY(connect(engine));
    QVERIFY(engine.listBuiltAboveGrant(key));
    QCOMPARE(m_sim->request(QStringLiteral("set Big[100] 77")), QStringLiteral("ok"));
    m_sim->requests();
    QList<CVariable> list;
    QCOMPARE(engine.readRequestData(list, key), 1);
    QCOMPARE(list.size(), 141);
    // Index 100 lies in the third message, so the values have to be put back at their places in
    // the list across messages.
    QCOMPARE(list.at(100).getData(), dint(77));
    const QStringList packets = EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("0a"));
    // At 35 elements a message, four packets hold 140 of the 141 tags. The one left over is read
    // alone, as a plain 4c, and so is not among the 0a requests counted here.
    QCOMPARE(packets.size(), 4);
    for (const QString &p : packets)
        QVERIFY2(EipSimulatorPeer::sizeOf(p) <= 504, qPrintable(p));
}

// One try and two resends of 300 ms each make 900 ms; the bound of 880 leaves some room for coarse
// timers. The failed read still returns its variable, with error 1 and not refreshed, so the
// caller can tell which tag has no value.
void tst_CEipCommon::silenceResentThenError()
{
    CEipCommon engine;
    QVERIFY(connect(engine, 2, 300));
    auto tag = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    int key = 0;
    engine.addReadVar(tag.get(), true, 100, &key);
    QCOMPARE(m_sim->request(QStringLiteral("mute")), QStringLiteral("ok"));
    m_sim->requests();
    QList<CVariable> list;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(engine.readRequestData(list, key), 0);
    QVERIFY2(clock.elapsed() >= 880, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).getErrorCode(), 1);
    QVERIFY(!list.at(0).isRefreshed());
    const QStringList reads = EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("4c"));
    QCOMPARE(reads.size(), 3);
    // A resend takes a new sequence number, which is how a late reply to an earlier try can be
    // told from the awaited one.
    QCOMPARE(EipSimulatorPeer::sequenceOf(reads.at(2)), EipSimulatorPeer::sequenceOf(reads.at(0)) + 2);
}

void tst_CEipCommon::lateReplyDropped()
{
    CEipCommon engine;
    QVERIFY(connect(engine, 1, 300));
    auto tag = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    int key = 0;
    engine.addReadVar(tag.get(), true, 100, &key);
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 1")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("late 600 1")), QStringLiteral("ok"));
    QList<CVariable> list;
    int result = -1;
    // The first reply comes after the time-out: the resend, answered at once, carries 2.
    std::thread reader([&] { result = engine.readRequestData(list, key); });
    QThread::msleep(150);
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 2")), QStringLiteral("ok"));
    reader.join();
    QCOMPARE(result, 1);
    QCOMPARE(list.at(0).getData(), dint(2));
    // The late reply (value 1) arrives and is dropped: the list keeps 2.
    QTest::qWait(500);
    QCOMPARE(m_sim->request(QStringLiteral("mute")), QStringLiteral("ok"));
    // With the simulator mute, 100 ms and no resends, the next read fails quickly. It then shows
    // the value the engine has kept, which would be 1 had the late reply been taken.
    engine.setParameter(QString(), m_sim->port(), 100, 0, 0);
    QCOMPARE(engine.readRequestData(list, key), 0);
    QCOMPARE(list.at(0).getData(), dint(2));
}

// The reply is held back for 300 ms and the list is emptied after 100, in the middle of the wait.
// The read then ends as a success with nothing in it. The bound of 2000 ms lies well below the
// time-out of 3000, so running into the time-out would fail the case.
void tst_CEipCommon::emptyListWakesAtOnce()
{
    CEipCommon engine;
    QVERIFY(connect(engine, 0, 3000));
    auto tag = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    int key = 0;
    engine.addReadVar(tag.get(), true, 100, &key);
    auto other = engineTag(2, QStringLiteral("Short"), QStringLiteral("INT"), TagType_Int16);
    engine.addReadVar(other.get(), true, 100);   // the next list: the first may go
    QCOMPARE(m_sim->request(QStringLiteral("late 300 1")), QStringLiteral("ok"));
    std::thread removal([&engine, key] {
        QThread::msleep(100);
        engine.removeReadList(key);
    });
    QList<CVariable> list;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(engine.readRequestData(list, key), 1);
    // Joined before the checks: a failing check returns from the case, and destroying a thread
    // still joinable would end the program.
    removal.join();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(list.isEmpty());
}

// Keys run from 1 to 512, then to 0 and on to 1 again, so 513 writes pass before a key comes back.
// No connection is needed to hand them out.
void tst_CEipCommon::writeKeysWrap()
{
    CEipCommon engine;
    auto tag = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    int key = -1;
    for (int i = 1; i <= 512; ++i) {
        engine.addWriteVar(tag.get(), 0, 0, &key);
        QCOMPARE(key, i);
    }
    engine.addWriteVar(tag.get(), 0, 0, &key);
    QCOMPARE(key, 0);
    QCOMPARE(*engine.getWriteVarKey(), 0);
    engine.addWriteVar(tag.get(), 0, 0, &key);
    QCOMPARE(key, 1);
    QCOMPARE(engine.getWriteVarKeySize(), 4);
}

void tst_CEipCommon::writesAndBitInWord()
{
    CEipCommon engine;
    QVERIFY(connect(engine));
    auto counter = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    counter->setWriteData(dint(4242).constData(), 4);
    int key = 0;
    engine.addWriteVar(counter.get(), 0, 0, &key);
    QList<CVariable> list;
    // The first argument, 1, makes this a write. The value is then asked from the simulator
    // itself, so the check does not rest on what the engine reports.
    QCOMPARE(engine.requestData(1, list, key), 1);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).getErrorCode(), 0);
    QCOMPARE(m_sim->request(QStringLiteral("get Counter")), QStringLiteral("ok 4242"));

    QCOMPARE(m_sim->request(QStringLiteral("set Flags 0x41")), QStringLiteral("ok"));
    auto flags = engineTag(2, QStringLiteral("Flags"), QStringLiteral("DINT"), TagType_Int32);
    const char one = 1;
    flags->setWriteData(&one, 1);
    engine.addWriteVar(flags.get(), 0, 0, &key);
    list.clear();
    // Bit 3 is set in a word that holds 0x41: 0x41 + 0x08 = 0x49, which is 73. Bits 0 and 6
    // survive because the word is read before it is written back.
    QVERIFY(engine.writeBitInWord(list, flags.get(), key, 3, 1));
    QCOMPARE(m_sim->request(QStringLiteral("get Flags")), QStringLiteral("ok 73"));
    QCOMPARE(list.value(0).getData(), dint(0x49));
    // A word that cannot be read is not written.
    auto missing = engineTag(3, QStringLiteral("Missing"), QStringLiteral("DINT"), TagType_Int32);
    engine.addWriteVar(missing.get(), 0, 0, &key);
    list.clear();
    QVERIFY(!engine.writeBitInWord(list, missing.get(), key, 3, 1));
    QVERIFY(list.isEmpty());
}

void tst_CEipCommon::oneScannerThreadForTwoConnections()
{
    CEipCommon first;
    CEipCommon second;
    QVERIFY(connect(first));
    QVERIFY(connect(second));
    // The number goes into the identity of the stale close. With equal numbers, the close sent
    // ahead of the second open would name the first connection.
    QVERIFY(first.instanceNumber() != second.instanceNumber());
    QCOMPARE(m_sim->request(QStringLiteral("connections")), QStringLiteral("ok 2"));
    QCOMPARE(scannerThreads(), 1);
}

void tst_CEipCommon::controllerComesBack()
{
    CEipCommon engine;
    QVERIFY(connect(engine));
    // Taken while the simulator still runs, since the port comes from the line it printed at its
    // start.
    const quint16 port = m_sim->port();
    m_sim->stop();
    // The loss is noticed in the background, without a request from this case, so the code is
    // polled.
    QTRY_COMPARE(engine.getSystemErrorCode(), 213);
    QVERIFY(!engine.isConnectOpened());
    // With nobody listening, init() returns -2 and the engine stays usable: the same object
    // connects further down.
    QCOMPARE(engine.init(QStringLiteral("127.0.0.1")), -2);

    // The peer's own arguments already ask for port 0. The second --port comes later on the
    // command line and has to win, so that the new simulator listens where the engine looks for
    // it.
    m_sim = std::make_unique<EipSimulatorPeer>(QStringList{QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    QCOMPARE(engine.init(QStringLiteral("127.0.0.1")), 0);
    QCOMPARE(EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("5b")).size(), 1);
    QVERIFY(engine.isConnectOpened());
}

QTEST_GUILESS_MAIN(tst_CEipCommon)
#include "tst_CEipCommon.moc"

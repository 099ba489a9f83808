/*
 * Checks how internal tags are brought up to date from register memory, against a service that
 * records the calls it receives. The tests share one path: bytes go into the service's memory, the
 * refresher converts them and applies them to a tag node, and the recorded alarm, limit and
 * data-log calls show what followed. Conversion and whole-tag reads are checked alone through
 * static functions; the other tests enter through internalTagsChanged or, from a worker thread,
 * refreshCallback. Two tests turn on order: a value queued by the worker has to be applied before
 * a newer one read on the service's thread.
 */
#include "FakeTagService.h"
#include "HMIMetaInfo.h"
#include "InternalTagRefresher.h"
#include "RegAddr.h"

#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <ctime>
#include <functional>
#include <utility>

namespace {

// The codec lookup is dereferenced unchecked, which holds because initTestCase runs before the
// data functions and stops the run if GBK is missing.
QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// Emits the low byte of each 16-bit unit first, so U+00E9 becomes E9 00, the order the text rows
// of type 14 expect.
QByteArray utf16(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Puts raw bytes into an area at the given address. A failing QVERIFY in here returns from this
// helper alone: the test is marked failed, but its body runs on.
void writeWords(FakeTagService &service, int area, int address, QByteArray bytes)
{
    // Word areas are written in whole words, so an odd length gets a zero byte: "abc" becomes four
    // bytes and a count of 2.
    if (bytes.size() % 2)
        bytes.append('\0');
    RegAddr addr;
    addr.area = area;
    addr.address = address;
    // The count's unit depends on the area. Two bytes are 16 bits in area 0 but one word
    // elsewhere, and the address counts in the same unit.
    addr.count = area == 0 ? bytes.size() * 8 : bytes.size() / 2;   // bits in the bit memory
    QVERIFY(service.memory.writeRegisters(addr, bytes.constData(), bytes.size(), true) > 0);
}

// Stores one word in area 1, low byte first, so 12 is written as 0C 00. Tests that use it leave
// the node in the area addTag gave it.
void setWord(FakeTagService &service, int address, quint16 value)
{
    const char bytes[2] = { char(value & 0xFF), char(value >> 8) };
    writeWords(service, 1, address, QByteArray(bytes, 2));
}

int countOf(const FakeTagService &service, const QString &what)
{
    return service.callsOf(what).size();
}

// The recording service, with a reaction to a limit evaluation: stands for a
// slot that answers a value change by refreshing internal tags again.
class ReactingService final : public TagServiceHooks
{
public:
    // Keeps a reference and no copy, so the wrapped service has to be declared before this object
    // and outlive it.
    explicit ReactingService(FakeTagService &inner) : m_inner(inner) {}
    // A one-shot reaction: it is cleared as it fires, and a test that wants another has to set it
    // again.
    std::function<void()> onLimit;

    UDRuntime::TagNode *tagNode(int id) const override { return m_inner.tagNode(id); }
    int tagIdByName(const QString &name) const override { return m_inner.tagIdByName(name); }
    bool tagScaling(int id, TagScaling *out) const override { return m_inner.tagScaling(id, out); }
    bool isTrendManageTag(int id) const override { return m_inner.isTrendManageTag(id); }
    bool testLimit(int id, const QVariant &v) override { return m_inner.testLimit(id, v); }
    bool updateTagNodeValue(UDRuntime::TagNode *n, const QVariant &v, bool plc) override
    {
        return m_inner.updateTagNodeValue(n, v, plc);
    }
    void dataLog(UDRuntime::TagNode *n, const QVariant &v) override { m_inner.dataLog(n, v); }
    void alarmDisposal(UDRuntime::TagNode *n, const QVariant &old) override { m_inner.alarmDisposal(n, old); }
    void limitDisposal(UDRuntime::TagNode *n, const QVariant &old, bool always, bool own) override
    {
        // The limit call is recorded before the reaction runs, so calls caused by the reaction
        // come later in the record.
        m_inner.limitDisposal(n, old, always, own);
        // The exchange empties onLimit before the function is called. The reaction refreshes a tag
        // and so comes back into limitDisposal; with onLimit still set it would start itself again
        // without end.
        if (onLimit)
            std::exchange(onLimit, nullptr)();
    }
    void handleTagLimit(int id, int state, const QVariant &v, const QByteArray &raw) override
    {
        m_inner.handleTagLimit(id, state, v, raw);
    }
    void handleArrayTagLimit(int id, const QVariant &v, bool plc) override { m_inner.handleArrayTagLimit(id, v, plc); }
    void handleSystemAlarm(int id, const QString &c, const QString &t) override { m_inner.handleSystemAlarm(id, c, t); }
    void emitTagErrorType(int id, int kind) override { m_inner.emitTagErrorType(id, kind); }
    bool hasAlarmManager() const override { return m_inner.hasAlarmManager(); }
    bool isStopping() const override { return m_inner.isStopping(); }
    CompatibleCommInterFace *commInterFace() const override { return m_inner.commInterFace(); }
    CommConnection *connection(int id) const override { return m_inner.connection(id); }
    QString connectionName(int id) const override { return m_inner.connectionName(id); }
    int oldCommType(int id) const override { return m_inner.oldCommType(id); }
    QList<int> portConnectionIds(int kind) const override { return m_inner.portConnectionIds(kind); }
    int readInternalRegisters(RegAddr &a, void *out, int bytes) override
    {
        return m_inner.readInternalRegisters(a, out, bytes);
    }
    int writeInternalRegisters(RegAddr &a, const void *d, int bytes, bool sys) override
    {
        return m_inner.writeInternalRegisters(a, d, bytes, sys);
    }
    PreReadList &preReadList() override { return m_inner.preReadList(); }
    void preReadAllPages() override { m_inner.preReadAllPages(); }

private:
    FakeTagService &m_inner;
};

} // namespace

// Each test builds its own service and refresher, so the tests share no tag state. What they do
// share is process-wide: the time zone, and the index packet flag that indexTagFollowUp puts back.
class tst_InternalTagRefresher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsRegisterBytes_data();
    void convertsRegisterBytes();
    void readsWholeTagFromMemory_data();
    void readsWholeTagFromMemory();
    void appliesOnlineAndForceRules_data();
    void appliesOnlineAndForceRules();
    void fullTextIsNotAChangeOnEveryRefresh();
    void arrayTagKeepsItsElements();
    void otherThreadQueuesInOrderBeforeLaterDirectRefresh();
    void refreshFromAReactionKeepsOrder();
    void indexTagFollowUp_data();
    void indexTagFollowUp();
};

void tst_InternalTagRefresher::initTestCase()
{
    // The date-time row expects a fixed local time, so the zone is pinned; tzset makes the C
    // library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    QVERIFY(QTextCodec::codecForName("GBK"));
}

// Type numbers are given bare, as toValue takes them. The expected variant carries its type as
// well as its value, because the test compares both.
void tst_InternalTagRefresher::convertsRegisterBytes_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("refreshed");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("int16 negative") << 3 << 2 << QByteArray("\xFF\xFF", 2) << true << QVariant(-1);
    // The same two bytes as the row above, read without sign: 65535 in place of -1, yet still held
    // as an int and not as an unsigned variant.
    QTest::newRow("uint16 as int") << 4 << 2 << QByteArray("\xFF\xFF", 2) << true << QVariant(65535);
    QTest::newRow("int32") << 5 << 4 << QByteArray("\xFE\xFF\xFF\xFF", 4) << true << QVariant(-2);
    QTest::newRow("uint32") << 6 << 4 << QByteArray("\xFF\xFF\xFF\xFF", 4) << true << QVariant(4294967295u);
    // Low byte first the bytes form 0x80000001, which is 2147483649. The top bit is set, so a
    // signed reading would turn up as a negative number.
    QTest::newRow("uint32 kind 12") << 12 << 4 << QByteArray("\x01\x00\x00\x80", 4) << true
                                    << QVariant(2147483649u);
    QTest::newRow("float") << 7 << 4 << QByteArray("\x00\x00\xC0\x3F", 4) << true << QVariant(1.5f);
    // The bytes form 0xC004000000000000: negative, 1.25 times 2, hence -2.5.
    QTest::newRow("double") << 8 << 8 << QByteArray("\x00\x00\x00\x00\x00\x00\x04\xC0", 8) << true
                            << QVariant(-2.5);
    // The byte 0x20 has its lowest bit clear and must still give 1: without a bit number the whole
    // byte is tested against zero.
    QTest::newRow("bit any nonzero byte") << 9 << 1 << QByteArray("\x20", 1) << true << QVariant(1);
    QTest::newRow("bit zero") << 9 << 1 << QByteArray("\x00", 1) << true << QVariant(0);
    // Text stops at the zero byte, so the trailing "xy" must not show. The input is 3 + 3 = 6
    // bytes against a tag length of 8, and for text that shortfall is accepted, unlike the int32
    // row at the end.
    QTest::newRow("gbk text to zero") << 10 << 8 << (gbk(QStringLiteral("A\u4E2D")) + QByteArray("\0xy", 3))
                                      << true << QVariant(QStringLiteral("A\u4E2D"));
    // The tag ends inside the second GBK character: only whole ones count.
    QTest::newRow("gbk cut mid character") << 10 << 4 << gbk(QStringLiteral("A\u4E2D\u6587")) << true
                                           << QVariant(QStringLiteral("A\u4E2D"));
    // The bytes form 0x5FEE6600 = 1609459200 seconds since 1970, which is midnight of 1 January
    // 2021 in UTC.
    QTest::newRow("date-time seconds") << 11 << 4 << QByteArray("\x00\x66\xEE\x5F", 4) << true
                                       << QVariant(QStringLiteral("2021-01-01 00:00:00"));
    QTest::newRow("utf-16 text to zero") << 14 << 8 << (utf16(QStringLiteral("\u00E9t")) + QByteArray(4, '\0'))
                                         << true << QVariant(QStringLiteral("\u00E9t"));
    QTest::newRow("int64") << 15 << 8 << QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) << true
                           << QVariant(qlonglong(-1));
    // The same eight bytes as the int64 row; the type alone decides between -1 and the largest
    // 64-bit number.
    QTest::newRow("uint64") << 16 << 8 << QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) << true
                            << QVariant(qulonglong(~0ULL));
    // For the rows that are not refreshed, toValue has to clear ok and return an invalid variant.
    QTest::newRow("int8 not refreshed") << 1 << 1 << QByteArray("\x01", 1) << false << QVariant();
    QTest::newRow("uint8 not refreshed") << 2 << 1 << QByteArray("\x01", 1) << false << QVariant();
    QTest::newRow("type 13 not refreshed") << 13 << 4 << QByteArray(4, '\1') << false << QVariant();
    // A number needs its full length: two bytes for a four-byte type give no value, rather than
    // one padded with zeros.
    QTest::newRow("too few bytes") << 5 << 4 << QByteArray("\x01\x02", 2) << false << QVariant();
}

void tst_InternalTagRefresher::convertsRegisterBytes()
{
    QFETCH(int, dataType);
    QFETCH(int, byteLength);
    QFETCH(QByteArray, raw);
    QFETCH(bool, refreshed);
    QFETCH(QVariant, expected);

    // Starts as the opposite of the expected result, so a toValue that forgets to set it fails the
    // comparison below.
    bool ok = !refreshed;
    const QVariant v = InternalTagRefresher::toValue(raw.constData(), raw.size(), dataType, byteLength, &ok);
    QCOMPARE(ok, refreshed);
    // Compared before the values because variant equality converts between numeric types: an int
    // 65535 and an unsigned 65535 would pass as equal.
    QCOMPARE(v.userType(), expected.userType());
    QCOMPARE(v, expected);
}

// Here the address rules are at stake: area, bit number, index offset and odd lengths. A bit of -1
// means that the tag names no bit inside a word.
void tst_InternalTagRefresher::readsWholeTagFromMemory_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("indexOffset");   // 0: not indexed
    QTest::addColumn<int>("wordAddress");   // where the bytes are written
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("expected");

    // A 3-byte text ends in the second half of its second word.
    QTest::newRow("odd-length text") << 10 << 3 << 1 << -1 << 0 << 500 << QByteArray("abc") << QVariant("abc");
    // Low byte first the four bytes are 0x0001E240 = 123456, spread over two words of area 2.
    QTest::newRow("retained int32") << 5 << 1 << 2 << -1 << 0 << 500 << QByteArray("\x40\xE2\x01\x00", 4)
                                    << QVariant(123456);
    // The word is 0x0008, so bit 3 is set and bit 4, in the next row, is not. Together the rows
    // show that one bit is picked out and not the whole word tested.
    QTest::newRow("bit 3 of a word") << 9 << 1 << 1 << 3 << 0 << 500 << QByteArray("\x08\x00", 2) << QVariant(1);
    QTest::newRow("bit 4 of the same word") << 9 << 1 << 1 << 4 << 0 << 500 << QByteArray("\x08\x00", 2)
                                            << QVariant(0);
    // In area 0 the address counts bits: the lowest bit of the first byte written is bit 500, the
    // tag itself.
    QTest::newRow("bit memory, bit set") << 9 << 1 << 0 << -1 << 0 << 500 << QByteArray("\x01\x00", 2)
                                         << QVariant(1);
    // The value 0x02 sets bit 501. The tag at 500 must give 0 although the byte it shares is not
    // zero.
    QTest::newRow("bit memory, next bit set") << 9 << 1 << 0 << -1 << 0 << 500 << QByteArray("\x02\x00", 2)
                                              << QVariant(0);
    // The node stays at 500 while the word lies at 500 + 20 = 520, so a 7 shows that the offset
    // was added.
    QTest::newRow("indexed word") << 3 << 1 << 1 << -1 << 20 << 520 << QByteArray("\x07\x00", 2) << QVariant(7);
}

void tst_InternalTagRefresher::readsWholeTagFromMemory()
{
    QFETCH(int, dataType);
    QFETCH(int, count);
    QFETCH(int, area);
    QFETCH(int, bit);
    QFETCH(int, indexOffset);
    QFETCH(int, wordAddress);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, expected);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagDataType(dataType), true, -1, count);
    node->area = area;
    node->address = 500;
    node->bitOffset = bit;
    // Derived from the offset, so no row can describe an indexed tag whose offset happens to be 0.
    node->indexed = indexOffset != 0;
    node->indexOffset = indexOffset;
    writeWords(service, area, wordAddress, bytes);

    QVariant value;
    // Reads through the service into a variant and leaves the node's own value alone; applying it
    // is the business of internalTagsChanged.
    QVERIFY(InternalTagRefresher::readValue(service, *node, &value));
    QCOMPARE(value, expected);
}

// The rows pin which steps follow a refresh. A change raises an alarm call, the limits are
// evaluated unless the tag is offline and not forced, and logging needs a change, an online tag
// and a suitable log mode.
void tst_InternalTagRefresher::appliesOnlineAndForceRules_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("logMode");
    QTest::addColumn<int>("memoryValue");   // the node holds 5
    QTest::addColumn<int>("valueAfter");
    QTest::addColumn<int>("dataLogs");
    QTest::addColumn<int>("alarms");
    QTest::addColumn<int>("limits");        // -1: none; else the "always" flag given

    QTest::newRow("online change") << true << false << 0 << 9 << 9 << 1 << 1 << 0;
    QTest::newRow("online change, log mode 3") << true << false << 3 << 9 << 9 << 1 << 1 << 0;
    // Log mode 1 suppresses the data log alone: value, alarm and limit calls are the same as for
    // modes 0 and 3.
    QTest::newRow("online change, log mode 1") << true << false << 1 << 9 << 9 << 0 << 1 << 0;
    QTest::newRow("online same value") << true << false << 0 << 5 << 5 << 0 << 0 << 0;
    QTest::newRow("offline skipped") << false << false << 0 << 9 << 5 << 0 << 0 << -1;
    // A forced refresh of an offline tag is a mixed case: the alarm and limit steps run for the
    // new value 9, yet the node keeps 5 and nothing is logged.
    QTest::newRow("offline forced") << false << true << 0 << 9 << 5 << 0 << 1 << 1;
    // Force does not make an equal value a change: there is no alarm or log, but the limits are
    // evaluated with the "always" flag set.
    QTest::newRow("online forced same value") << true << true << 0 << 5 << 5 << 0 << 0 << 1;
}

void tst_InternalTagRefresher::appliesOnlineAndForceRules()
{
    QFETCH(bool, online);
    QFETCH(bool, force);
    QFETCH(int, logMode);
    QFETCH(int, memoryValue);
    QFETCH(int, valueAfter);
    QFETCH(int, dataLogs);
    QFETCH(int, alarms);
    QFETCH(int, limits);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, true);
    node->online = online;
    node->logMode = logMode;
    // The old value comes first; the word written next is what makes the refresh a change, or not
    // one when it is 5 again.
    node->setValue(5);
    setWord(service, node->address, quint16(memoryValue));

    InternalTagRefresher refresher(service);
    refresher.internalTagsChanged({ node }, force, false);

    QCOMPARE(node->value(), QVariant(valueAfter));
    QCOMPARE(countOf(service, QStringLiteral("dataLog")), dataLogs);
    const auto alarmCalls = service.callsOf(QStringLiteral("alarm"));
    QCOMPARE(alarmCalls.size(), alarms);
    // Rows without an alarm have an empty list, on which first() must not be called.
    if (alarms)
        QCOMPARE(alarmCalls.first().previous, QVariant(5));
    const auto limitCalls = service.callsOf(QStringLiteral("limit"));
    QCOMPARE(limitCalls.size(), limits < 0 ? 0 : 1);
    if (limits >= 0) {
        // The recorder keeps the "always" flag of a limit call in its state field, hence the
        // comparison with 0 or 1.
        QCOMPARE(limitCalls.first().state, limits);
        QCOMPARE(limitCalls.first().previous, QVariant(5));
    }
}

// If the eight characters in memory were compared with the seven the node holds, they would differ
// every time, and an unchanged text would raise an alarm and a log entry on each refresh.
void tst_InternalTagRefresher::fullTextIsNotAChangeOnEveryRefresh()
{
    // Eight text bytes without a terminator: the node keeps seven of them.
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_String, true, -1, 8);
    writeWords(service, 1, node->address, QByteArray("ABCDEFGH"));
    InternalTagRefresher refresher(service);

    refresher.internalTagsChanged({ node }, false, false);
    QCOMPARE(countOf(service, QStringLiteral("alarm")), 1);
    refresher.internalTagsChanged({ node }, false, false);
    QCOMPARE(countOf(service, QStringLiteral("alarm")), 1);
    QCOMPARE(countOf(service, QStringLiteral("dataLog")), 1);
}

// The first word is set to 9 while the first element is 4, and the refresh is forced. Even so the
// node must keep its list, and no log, alarm or limit call may be made.
void tst_InternalTagRefresher::arrayTagKeepsItsElements()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, true, -1, 2);
    node->arrayCount = 2;
    const QVariant elements(QVariantList{ 4, 5 });
    node->setValue(elements);
    setWord(service, node->address, 9);
    InternalTagRefresher refresher(service);

    refresher.internalTagsChanged({ node }, true, false);
    QCOMPARE(node->value(), elements);
    QCOMPARE(service.calls.size(), 0);
}

// Word 11 is overwritten by 12 before the queue is worked off, yet the first alarm must carry 11.
// The callback therefore has to take the value when it is called; reading it on delivery would
// give 12 and lose the step between.
void tst_InternalTagRefresher::otherThreadQueuesInOrderBeforeLaterDirectRefresh()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, true);
    InternalTagRefresher refresher(service);

    setWord(service, node->address, 11);
    QThread *worker = QThread::create([&] {
        InternalTagRefresher::refreshCallback({ node }, 0, &refresher, 0, false);
    });
    // The worker is waited for before the checks, so the queue is complete and nothing runs beside
    // the test from here on.
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    // Nothing of the service was touched off its thread.
    QCOMPARE(service.calls.size(), 0);
    QCOMPARE(refresher.pendingCount(), 1);

    // A later refresh on the service's thread: the queued, older value goes first.
    setWord(service, node->address, 12);
    // This direct call first applies the queued 11 and then its own 12, which leaves the queue
    // empty without the event loop having run.
    refresher.internalTagsChanged({ node }, false, false);
    QCOMPARE(refresher.pendingCount(), 0);
    QCOMPARE(node->value(), QVariant(12));
    const auto alarmCalls = service.callsOf(QStringLiteral("alarm"));
    QCOMPARE(alarmCalls.size(), 2);
    QCOMPARE(alarmCalls.at(0).value, QVariant(11));
    QCOMPARE(alarmCalls.at(1).value, QVariant(12));
    // Every recorded call has to carry the service's thread, including those that stem from the
    // value the worker queued.
    for (const auto &call : qAsConst(service.calls))
        QCOMPARE(call.thread, QThread::currentThread());

    // The queued call finds nothing left to do.
    QCoreApplication::processEvents();
    // Delivery of the posted call must not apply 11 again: that would add an alarm and set the
    // node back to the older value.
    QCOMPARE(service.callsOf(QStringLiteral("alarm")).size(), 2);
}

void tst_InternalTagRefresher::refreshFromAReactionKeepsOrder()
{
    // The tag handle thread queued tags 1 and 2; while the queue is applied,
    // the reaction to tag 1 writes tag 2's word anew and refreshes tag 2 on
    // the service's thread (as a page activation would).
    FakeTagService inner;
    // The refresher is given the wrapper, so its limit calls pass through it, while values and
    // records stay in the inner service.
    ReactingService service(inner);
    UDRuntime::TagNode *first = inner.addTag(1, TagType_Int16, true);
    UDRuntime::TagNode *second = inner.addTag(2, TagType_Int16, true);
    setWord(inner, first->address, 1);
    setWord(inner, second->address, 20);
    InternalTagRefresher refresher(service);
    QThread *worker = QThread::create([&] {
        InternalTagRefresher::refreshCallback({ first, second }, 0, &refresher, 0, false);
    });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    // Installed while 1 and 20 are still queued. Applying tag 1 fires it in the middle of the
    // queue, and the nested refresh must first apply the waiting 20 and then the 21 it reads.
    service.onLimit = [&] {
        setWord(inner, second->address, 21);
        refresher.internalTagsChanged({ second }, true, false);
    };

    // Waiting here runs the event loop, which delivers the posted call and so starts the whole
    // chain.
    QTRY_COMPARE(refresher.pendingCount(), 0);
    QCoreApplication::processEvents();

    // The queued, older value of tag 2 does not overwrite the newer one.
    QCOMPARE(second->value(), QVariant(21));
    const auto alarms = inner.callsOf(QStringLiteral("alarm"));
    // One alarm for tag 1 and two for tag 2, in the order 1, 20, 21.
    QCOMPARE(alarms.size(), 3);
    QCOMPARE(alarms.at(1).value, QVariant(20));
    QCOMPARE(alarms.at(2).value, QVariant(21));
}

// A tag in an index register is followed up in one of two ways. With index packets on, the handler
// is told, provided that an index tag was seen and the name is an index name; with them off, the
// new index goes to the polling side.
void tst_InternalTagRefresher::indexTagFollowUp_data()
{
    QTest::addColumn<bool>("packets");
    QTest::addColumn<bool>("indexTagSeen");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("marked");   // the page code's indexTagChanged ran
    QTest::addColumn<bool>("posted");   // the polling side got the new index

    QTest::newRow("index packets, index tag seen") << true << true << QStringLiteral("$INDEX_1") << true << false;
    QTest::newRow("index packets, not seen") << true << false << QStringLiteral("$INDEX_1") << false << false;
    QTest::newRow("plain tag at an index register") << true << true << QStringLiteral("speed") << false << false;
    QTest::newRow("no index packets: polling side") << false << true << QStringLiteral("$INDEX_1") << false << true;
}

void tst_InternalTagRefresher::indexTagFollowUp()
{
    QFETCH(bool, packets);
    QFETCH(bool, indexTagSeen);
    QFETCH(QString, name);
    QFETCH(bool, marked);
    QFETCH(bool, posted);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(7, TagType_Int16, true);
    node->name = name;
    node->address = 9600;
    setWord(service, 9600, 3);

    // The flag is global to the process. It is put back before the comparisons, because a failing
    // one leaves the function at once and later rows would inherit the setting.
    const bool previous = HMIMetaInfo::isIndexPacket();
    HMIMetaInfo::setIndexPacket(packets);
    QList<int> marks;
    InternalTagRefresher refresher(service);
    // The handler writes to marks by reference; marks is declared before the refresher and so
    // outlives it.
    refresher.setIndexPacketHandler([&marks](int id) { marks.append(id); });
    refresher.internalTagsChanged({ node }, false, indexTagSeen);
    HMIMetaInfo::setIndexPacket(previous);

    QCOMPARE(marks, marked ? QList<int>{ 7 } : QList<int>{});
    // A posted change is the pair of tag id and new index, here 7 and the word 3 written above.
    const QVector<QPair<int, int>> expected = posted ? QVector<QPair<int, int>>{ { 7, 3 } } : QVector<QPair<int, int>>{};
    QCOMPARE(service.comm.indexChanges, expected);
}

QTEST_GUILESS_MAIN(tst_InternalTagRefresher)
#include "tst_InternalTagRefresher.moc"

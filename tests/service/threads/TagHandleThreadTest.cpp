// The tag handle thread against a real register server: writes to panel
// memory (from the service and from Modbus masters) reach the refresh
// callback with the overlapping tags, index tags move their indexed tags,
// and a burst that overflows the change ring still ends with every tag
// showing the last value.
#include "HMIMetaInfo.h"
#include "PRO_RuntimeServer.h"
#include "PanelRootDir.h"
#include "RequirePeer.h"
#include "TagHandleThread.h"
#include "TagNode.h"

#include <PLCDataConverter.h>

#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QSemaphore>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <atomic>
#include <deque>

using UDRuntime::TagNode;

namespace {

// What one call of the refresh callback delivered, with the ids in the order they were handed
// over.
struct Pass
{
    QList<int> ids;
    bool indexTagFound = false;
};

// The defaults describe one unsigned word in area 1, without bit or index, so TagSpec{ 1, 100 } is
// enough for a plain tag. Tests fill it by position, so the order of the fields must stay.
struct TagSpec
{
    int area = 1;
    int address = 0;
    TagDataType type = TagType_UInt16;
    int count = 1;
    int bitOffset = -1;
    bool indexed = false;
    int indexOffset = 0;
};

// Fills everything but the id, which addTag() sets. The overlap test uses it alone, on a tag that
// is never registered.
void makeTag(TagNode &tag, const TagSpec &spec)
{
    tag.area = spec.area;
    tag.address = spec.address;
    tag.dataType = spec.type;
    tag.count = spec.count;
    tag.bitOffset = spec.bitOffset;
    tag.indexed = spec.indexed;
    tag.indexOffset = spec.indexOffset;
    tag.internal = true;
}

// The burst: NoiseWrites writes to one tag fill the change ring, then each
// burst tag is written once; those last writes find the ring full.
constexpr int BurstTags = 50;
// The burst tags take words 1000 to 1049, clear of the noise word and the sentinel.
constexpr int BurstBase = 1000;
constexpr int NoiseAddress = 2000;
// Must stay above ChangeRing::Size - 1, the most the ring holds, or the burst writes would still
// find room and the overflow would go untested.
constexpr int NoiseWrites = 1100;
// Burst tag i ends at 5000 + i, so a mixed-up tag shows, as does one left at the 1 that opens the
// burst.
constexpr int FinalValue = 5000;

// One register per request, as a master polling a panel does.
const char *const BurstScript = R"PY(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=3)
if not c.connect():
    print("connect failed"); sys.exit(2)
noise, writes, base, tags, final = (int(a) for a in sys.argv[2:7])
for n in range(writes):
    if c.write_register(noise, n, slave=1).isError():
        print("write error", noise); sys.exit(3)
for i in range(tags):
    if c.write_register(base + i, final + i, slave=1).isError():
        print("write error", base + i); sys.exit(3)
c.close()
print("done")
)PY";

} // namespace

// A write to the server's memory is queued in the thread's ring. The thread finds the overlapping
// tags and calls refresh(), which reloads them and stores values and passes under m_lock, where
// the test polls for them. Tags are added before the thread starts, because m_tags itself has no
// lock.
class TagHandleThreadTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ringCapacity_data();
    void ringCapacity();
    void overlap_data();
    void overlap();
    void writesRefreshOverlappingTags_data();
    void writesRefreshOverlappingTags();
    void identicalWritesRefreshOnce();
    void indexTagMovesIndexedTag();
    void modbusMasterWriteReachesTag();
    void burstBeyondRingEndsWithLastValues_data();
    void burstBeyondRingEndsWithLastValues();
    void writesAfterStopAreSafe();

private:
    static void refresh(const QList<TagNode *> &tags, int, void *user, int, bool indexTagFound);
    void onRefresh(const QList<TagNode *> &tags, bool indexTagFound);
    TagNode *addTag(int id, const TagSpec &spec, bool permanent = true);
    TagNode *node(int id) const;
    void writeWord(int area, int address, quint16 value);
    QVariant lastValue(int id) const;
    QList<Pass> passes() const;
    // Writes the sentinel tag and waits for its refresh: every earlier write
    // has been handled by then.
    bool settle();
    void startThread();

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PRO_RuntimeServer> m_server;
    std::unique_ptr<TagHandleThread> m_thread;
    // The server is given pointers to these tags. Appending to a deque leaves existing elements
    // where they are, while a vector could move them.
    std::deque<TagNode> m_tags;

    // Guards m_last and m_passes, which the handling thread writes and the test thread reads.
    mutable QMutex m_lock;
    QHash<int, QVariant> m_last;
    QList<Pass> m_passes;
    // While true, onRefresh() reports through m_entered and waits on m_gate. It is atomic because
    // the test thread sets it and the handling thread reads it.
    std::atomic<bool> m_gateClosed{ false };
    QSemaphore m_entered;
    QSemaphore m_gate;
    // Rises with every settle() and is not reset between tests, so each wait looks for a value of
    // its own.
    int m_sentinelValue = 0;
};

static constexpr int SentinelId = 9999;
static constexpr int SentinelAddress = 60000;

// Sets up everything but does not start the thread, so tests can still add tags and queue changes
// first. The thread finds tags by id through node().
void TagHandleThreadTest::init()
{
    m_root = std::make_unique<PanelRootDir>();
    HMIMetaInfo::setProjectPath(m_root->path());
    m_server = std::make_unique<PRO_RuntimeServer>(QByteArray(), nullptr);
    m_server->setRefreshCallback(&TagHandleThreadTest::refresh, this);
    m_thread = std::make_unique<TagHandleThread>(m_server.get(), [this](int id) { return node(id); });
    addTag(SentinelId, TagSpec{ 1, SentinelAddress });
}

// Opens the gate first, so a thread held in onRefresh() can finish. Then the thread goes before
// the server it uses, and the server before the tags registered with it.
void TagHandleThreadTest::cleanup()
{
    m_gateClosed = false;
    m_gate.release(1000);
    m_thread.reset();
    m_server.reset();
    m_tags.clear();
    m_root.reset();
    QMutexLocker guard(&m_lock);
    m_last.clear();
    m_passes.clear();
    // Takes back the unused permits. One left over would let a later test pass its gate, or
    // believe the callback was entered, too early.
    m_gate.acquire(m_gate.available());
    m_entered.acquire(m_entered.available());
}

void TagHandleThreadTest::refresh(const QList<TagNode *> &tags, int, void *user, int, bool indexTagFound)
{
    static_cast<TagHandleThreadTest *>(user)->onRefresh(tags, indexTagFound);
}

// Reloads the tags from memory as the service does.
void TagHandleThreadTest::onRefresh(const QList<TagNode *> &tags, bool indexTagFound)
{
    // Waits before taking m_lock, so the test can still read results meanwhile. Memory is read
    // only after the gate opens, so a held pass loads the values of that later moment.
    if (m_gateClosed) {
        m_entered.release();
        m_gate.acquire();
    }
    Pass pass;
    pass.indexTagFound = indexTagFound;
    QMutexLocker guard(&m_lock);
    for (TagNode *tag : tags) {
        char raw[8] = {};
        RegAddr a;
        a.area = tag->area;
        a.address = tag->address;
        a.bit = tag->bitOffset;
        a.indexed = tag->indexed;
        a.indexOffset = tag->indexOffset;
        // At most the 8 bytes that fit in raw are read, so a longer array would be loaded only in
        // part.
        const int bytes = std::min(8, tag->byteSize());
        // Area 0 counts one per byte of the tag, the others in 16-bit registers rounded up: 1 byte
        // gives 1 register, 4 bytes give 2.
        a.count = tag->area == 0 ? bytes : std::max(1, (bytes + 1) / 2);
        // If the read fails, the tag keeps its earlier value here, yet its id still goes into the
        // pass.
        if (m_server->readRegisters(a, raw, bytes) > 0)
            m_last.insert(tag->id, PLCDataConverter::toVariant(raw, tag->dataType, bytes));
        pass.ids.append(tag->id);
    }
    // Added under the same lock as the values, so a test that sees the pass also sees what it
    // loaded.
    m_passes.append(pass);
}

// The id is set before registerTag(), so the server is handed a complete tag. The returned pointer
// holds until cleanup() clears m_tags.
TagNode *TagHandleThreadTest::addTag(int id, const TagSpec &spec, bool permanent)
{
    m_tags.emplace_back();
    TagNode &tag = m_tags.back();
    makeTag(tag, spec);
    tag.id = id;
    m_server->registerTag(permanent, &tag);
    return &tag;
}

// The thread's lookup from id to tag, with null for an unknown id. The const_cast is needed
// because the method is const while its callers get a tag they can change.
TagNode *TagHandleThreadTest::node(int id) const
{
    for (const TagNode &tag : m_tags) {
        if (tag.id == id)
            return const_cast<TagNode *>(&tag);
    }
    return nullptr;
}

// Writes one register, 2 bytes. A failing QVERIFY leaves only this helper: the test is marked as
// failed, but the caller goes on.
void TagHandleThreadTest::writeWord(int area, int address, quint16 value)
{
    RegAddr a;
    a.area = area;
    a.address = address;
    QVERIFY(m_server->writeRegisters(a, &value, 2, false) == 2);
}

// An id not refreshed yet gives an invalid QVariant, whose toInt() is 0, so tests wait for values
// other than 0.
QVariant TagHandleThreadTest::lastValue(int id) const
{
    QMutexLocker guard(&m_lock);
    return m_last.value(id);
}

QList<Pass> TagHandleThreadTest::passes() const
{
    QMutexLocker guard(&m_lock);
    return m_passes;
}

// Each call writes a new number, so an earlier sentinel refresh cannot end the wait too soon.
// Returns false if it has not arrived after 5 seconds.
bool TagHandleThreadTest::settle()
{
    const int value = ++m_sentinelValue;
    writeWord(1, SentinelAddress, quint16(value));
    return QTest::qWaitFor([&] { return lastValue(SentinelId).toInt() == value; }, 5000);
}

void TagHandleThreadTest::startThread()
{
    m_thread->startHandling();
    QVERIFY(m_thread->isRunning());
}

// The ring hands out at most Size - 1 entries. One push more is lost and sets the overflow flag,
// while repeated changes come out once.
void TagHandleThreadTest::ringCapacity_data()
{
    QTest::addColumn<int>("pushes");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("overflowed");

    QTest::newRow("full ring") << ChangeRing::Size - 1 << ChangeRing::Size - 1 << ChangeRing::Size - 1 << false;
    QTest::newRow("one more") << ChangeRing::Size << ChangeRing::Size << ChangeRing::Size - 1 << true;
    // The pushes cycle through addresses 0, 1 and 2, so 300 of them yield three entries.
    QTest::newRow("repeated writes") << 300 << 3 << 3 << false;
}

void TagHandleThreadTest::ringCapacity()
{
    QFETCH(int, pushes);
    QFETCH(int, distinct);
    ChangeRing ring;
    for (int i = 0; i < pushes; ++i)
        ring.push(1, i % distinct, 1);
    std::vector<ChangeRing::Entry> out(ChangeRing::Size);
    bool overflowed = false;
    QTEST(ring.take(out.data(), int(out.size()), &overflowed), "taken");
    QTEST(overflowed, "overflowed");
    // take() has both emptied the ring and cleared its overflow mark, so an overflow is reported
    // once.
    QVERIFY(ring.isEmpty());
    QVERIFY(!ring.hasOverflowed());
    // Entries keep the order of their first push: address 0, then 1, in every row.
    QCOMPARE(out[1].address, 1);
    ring.close();
    QCOMPARE(ring.take(out.data(), int(out.size()), &overflowed), -1); // no wait once closed
}

// An indexOffset of -1 stands for a tag that is not indexed, and a bit of -1 for no bit number.
void TagHandleThreadTest::overlap_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("indexOffset");
    QTest::addColumn<int>("writeAddress");
    QTest::addColumn<int>("writeCount");
    QTest::addColumn<bool>("overlaps");

    QTest::newRow("word tag at the write") << 1 << 100 << 4 << 1 << -1 << -1 << 100 << 1 << true;
    // The tag covers words 99 and 100, so a write to its second word counts.
    QTest::newRow("32-bit tag before the write") << 1 << 99 << 5 << 1 << -1 << -1 << 100 << 1 << true;
    QTest::newRow("word tag after the write") << 1 << 101 << 4 << 1 << -1 << -1 << 100 << 1 << false;
    // The write covers 99 to 101 and the tag ends at 98, so they touch without overlapping.
    QTest::newRow("word tag before a longer write") << 1 << 98 << 4 << 1 << -1 << -1 << 99 << 3 << false;
    QTest::newRow("word array inside a write") << 2 << 10 << 3 << 4 << -1 << -1 << 12 << 1 << true;
    QTest::newRow("one-byte tag") << 1 << 100 << 1 << 1 << -1 << -1 << 100 << 1 << true;
    // A change entry carries no bit number, so a write to word 100 concerns every bit tag in that
    // word.
    QTest::newRow("bit of the written word") << 1 << 100 << 9 << 1 << 3 << -1 << 100 << 1 << true;
    QTest::newRow("bit of the next word") << 1 << 101 << 9 << 1 << 3 << -1 << 100 << 1 << false;
    QTest::newRow("bit memory, same bit") << 0 << 20 << 9 << 1 << -1 << -1 << 20 << 1 << true;
    QTest::newRow("bit memory, next bit") << 0 << 20 << 9 << 1 << -1 << -1 << 21 << 1 << false;
    // Eight bits from 16 end at 23, the bit written.
    QTest::newRow("bit memory array end") << 0 << 16 << 9 << 8 << -1 << -1 << 23 << 1 << true;
    // The place watched is base plus offset, 500 + 10 = 510. The next row shows that the base
    // alone no longer counts.
    QTest::newRow("indexed tag at its offset") << 1 << 500 << 4 << 1 << -1 << 10 << 510 << 1 << true;
    QTest::newRow("indexed tag not at its base") << 1 << 500 << 4 << 1 << -1 << 10 << 500 << 1 << false;
    // 131000 + 1000 = 132000 is past the end, so the start is pulled back to 131070.
    QTest::newRow("indexed start clamped") << 1 << 131000 << 4 << 1 << -1 << 1000 << 131070 << 1 << true;
    // 11990 + 20 = 12010 is pulled back to 11999 in the same way.
    QTest::newRow("bit memory start clamped") << 0 << 11990 << 9 << 1 << -1 << 20 << 11999 << 1 << true;
}

void TagHandleThreadTest::overlap()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, bit);
    QFETCH(int, indexOffset);
    QFETCH(int, writeAddress);
    QFETCH(int, writeCount);
    TagNode tag;
    // An offset of 0 or more makes the tag indexed. The -1 of plain tags becomes 0, so it never
    // acts as an offset.
    makeTag(tag, TagSpec{ area, address, TagDataType(type), count, bit, indexOffset >= 0, std::max(0, indexOffset) });
    QTEST(TagHandleThread::overlaps(tag, ChangeRing::Entry{ area, writeAddress, writeCount }), "overlaps");
}

void TagHandleThreadTest::writesRefreshOverlappingTags_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<QList<int>>("refreshed");

    // Tag 1 is word 100 itself, and tag 2 is a 32-bit value over words 99 and 100. Tag 5 has the
    // same address in area 2 and must stay out.
    QTest::newRow("word 100") << 1 << 100 << QList<int>{ 1, 2 };
    QTest::newRow("word 101") << 1 << 101 << QList<int>{ 3 };
    QTest::newRow("retained word 100") << 2 << 100 << QList<int>{ 5 };
    QTest::newRow("unwatched word") << 1 << 3000 << QList<int>{};
}

void TagHandleThreadTest::writesRefreshOverlappingTags()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(QList<int>, refreshed);
    addTag(1, TagSpec{ 1, 100 });
    addTag(2, TagSpec{ 1, 99, TagType_Int32 }, false);
    addTag(3, TagSpec{ 1, 101 });
    addTag(5, TagSpec{ 2, 100 });
    startThread();
    // Lets anything from the start-up pass by before the list is cleared, so that only the write
    // under test is counted.
    QVERIFY(settle());
    {
        QMutexLocker guard(&m_lock);
        m_passes.clear();
    }
    writeWord(area, address, 4321);
    QVERIFY(settle());
    QList<int> ids;
    for (const Pass &pass : passes())
        ids += pass.ids;
    // The settle() after the write refreshes the sentinel too, which is no part of the expected
    // list.
    ids.removeAll(SentinelId);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, refreshed);
    // The first id is a one-word tag in every row, so it shows the written number directly. The
    // 32-bit tag 2 would not.
    if (!refreshed.isEmpty())
        QCOMPARE(lastValue(refreshed.first()).toInt(), 4321);
}

// Both changes are pushed before the thread starts, so they wait in the ring together and must
// lead to a single refresh.
void TagHandleThreadTest::identicalWritesRefreshOnce()
{
    addTag(1, TagSpec{ 1, 100 });
    m_thread->push(1, 100, 1);
    m_thread->push(1, 100, 1);
    startThread();
    QTRY_COMPARE_WITH_TIMEOUT(passes().size(), 1, 5000);
    QVERIFY(settle());
    QCOMPARE(passes().first().ids, QList<int>{ 1 });
}

void TagHandleThreadTest::indexTagMovesIndexedTag()
{
    TagNode *index = addTag(50, TagSpec{ 1, 9600 });
    index->name = QStringLiteral("$INDEX_1");
    QVERIFY(index->isIndexTagId());
    TagNode *indexed = addTag(51, TagSpec{ 1, 500, TagType_UInt16, 1, -1, true, 0 }, false);
    indexed->indexTagId = 50;
    m_server->registerIndexedTag(indexed);
    // Word 507 is where the indexed tag will be once its offset is 7. With the offset still 0 it
    // covers word 500, so this write refreshes nothing.
    writeWord(1, 507, 4242);
    startThread();

    writeWord(1, 9600, 7);
    QTRY_VERIFY_WITH_TIMEOUT(!passes().isEmpty(), 5000);
    const Pass pass = passes().first();
    // Both tags arrive in one pass, the index tag first, although only the index word was written.
    QCOMPARE(pass.ids, (QList<int>{ 50, 51 }));
    QVERIFY(pass.indexTagFound);
    QCOMPARE(indexed->indexOffset, 7);
    // Nothing wrote word 507 after the move, so 4242 proves that the tag was reloaded from its new
    // place.
    QCOMPARE(lastValue(51).toInt(), 4242);
}

void TagHandleThreadTest::modbusMasterWriteReachesTag()
{
    PANEL_REQUIRE_PROGRAM("mbpoll", "mbpoll");
    addTag(1, TagSpec{ 1, 300 });
    startThread();
    // Port 0 lets the system pick a free port, which tcpSlavePort() then reports.
    QVERIFY(m_server->startTcpSlave(0, true));
    QProcess mbpoll;
    mbpoll.setProcessChannelMode(QProcess::MergedChannels);
    // With -0 mbpoll counts addresses from zero, so 300 is the same word as the tag's address.
    mbpoll.start(QStringLiteral("mbpoll"),
                 { "-m", "tcp", "-p", QString::number(m_server->tcpSlavePort()), "-0", "-1", "-o", "2", "-t",
                   "4", "-r", "300", "127.0.0.1", "4321" });
    // This blocks the test thread, so the server has to answer without help from its event loop.
    QVERIFY(mbpoll.waitForFinished(8000));
    QVERIFY2(mbpoll.exitCode() == 0, mbpoll.readAll().constData());
    QTRY_COMPARE_WITH_TIMEOUT(lastValue(1).toInt(), 4321, 5000);
}

void TagHandleThreadTest::burstBeyondRingEndsWithLastValues_data()
{
    QTest::addColumn<bool>("fromMaster");
    QTest::newRow("service writes") << false;
    QTest::newRow("modbus master") << true;
}

void TagHandleThreadTest::burstBeyondRingEndsWithLastValues()
{
    QFETCH(bool, fromMaster);
    if (fromMaster)
        PANEL_REQUIRE_PEER(QFileInfo::exists(QStringLiteral("/usr/bin/python3")), QStringLiteral("/usr/bin/python3"),
                           debianPackage(QStringLiteral("python3")));
    addTag(99, TagSpec{ 1, NoiseAddress });
    for (int i = 0; i < BurstTags; ++i)
        addTag(100 + i, TagSpec{ 1, BurstBase + i });
    startThread();

    // Hold the thread in the refresh callback while the burst arrives.
    m_gateClosed = true;
    // This write only brings the thread into the closed gate. Once m_entered is taken, nothing
    // empties the ring until the gate opens.
    writeWord(1, BurstBase, 1);
    QVERIFY(m_entered.tryAcquire(1, 5000));
    if (fromMaster) {
        QVERIFY(m_server->startTcpSlave(0, true));
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("/usr/bin/python3"),
                     { QStringLiteral("-c"), QString::fromLatin1(BurstScript),
                       QString::number(m_server->tcpSlavePort()), QString::number(NoiseAddress),
                       QString::number(NoiseWrites), QString::number(BurstBase), QString::number(BurstTags),
                       QString::number(FinalValue) });
        QVERIFY(client.waitForFinished(15000));
        const QByteArray output = client.readAll();
        // The script prints "done" only after every write was acknowledged, so the whole burst is
        // in memory before the gate opens.
        QVERIFY2(client.exitCode() == 0 && output.contains("done"), output.constData());
    } else {
        for (int n = 0; n < NoiseWrites; ++n)
            writeWord(1, NoiseAddress, quint16(n));
        for (int i = 0; i < BurstTags; ++i)
            writeWord(1, BurstBase + i, quint16(FinalValue + i));
    }
    // The flag must be cleared before the single permit is given, or the next pass would stop at
    // the gate again.
    m_gateClosed = false;
    m_gate.release();

    // Writes that found the ring full left no entry behind. Their values can show up only if the
    // thread answers an overflow by refreshing more than the entries it took.
    for (int i = 0; i < BurstTags; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(lastValue(100 + i).toInt(), FinalValue + i, 5000);
    // The noise values run from 0 to 1099, and the last of them must be the one shown.
    QCOMPARE(lastValue(99).toInt(), NoiseWrites - 1);
}

// The server outlives the thread here and is written to afterwards. No tag was written while the
// thread ran, so any pass at all would be wrong.
void TagHandleThreadTest::writesAfterStopAreSafe()
{
    addTag(1, TagSpec{ 1, 100 });
    startThread();
    QVERIFY(m_thread->stop());
    m_thread.reset();
    writeWord(1, 100, 5); // the server must no longer reach the deleted thread
    QVERIFY(passes().isEmpty());
}

QTEST_GUILESS_MAIN(TagHandleThreadTest)
#include "TagHandleThreadTest.moc"

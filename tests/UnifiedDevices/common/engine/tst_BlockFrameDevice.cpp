/*
 * Checks how a block device plans tags into blocks and frames, exchanges them over a link and
 * spreads the results back to the tags. A test typically builds a Rig, adds tags, plans them with
 * make, queues answers on the link and runs handleCmd; then it compares the frames sent, the tag
 * data and the manager's records. Answers must be queued before the exchange, since an empty
 * script reads as silence. Byte swapping and bit copying are tested directly, without a link.
 */
#include "AbstractCmd.h"
#include "AbstractConnection.h"
#include "CMDContainer.h"
#include "FakeBlockProtocol.h"
#include "FakePhysicalDevice.h"
#include "ErrorToString.h"
#include "FakeRuntimeManager.h"
#include "TagNode.h"

#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

using namespace UDRuntime;


namespace {

// The values select the cases in FakeBlockProtocol::tagPhysicalInfo, so both must change together.
enum Area { Words = 1, Bits = 2, Bytes = 3 };

// The size constructor is needed for the zero byte: a plain string literal starting with zero
// would give an empty array.
QByteArray good(const QByteArray &data)
{
    return QByteArray(1, '\0') + data;
}

QByteArray deviceError(int code)
{
    return QByteArray("\xEE", 1) + char(code);
}

// Since 7 is odd, the values repeat only after 256 bytes, so data landing at a wrong offset shows
// up. Seed 1 gives 01 08 0F and so on.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// Reports whatever state the test chose, so a block can be run as if its connection were up or in
// error.
class FakeConnection : public AbstractConnection
{
public:
    explicit FakeConnection(int s) : state(s) {}
    int connectionState() const override { return state; }
    int state;
};

// One device on a scripted link, with its tags and its plan.
struct Rig
{
    // The member order matters: the manager is built first, so it is installed before the device
    // exists, and it is destroyed last. Constructing a second Rig replaces the installed manager,
    // so a test must finish its exchanges on the first Rig before creating another.
    FakeRuntimeManager manager;
    FakePhysicalDevice link;
    FakeBlockProtocol device;
    std::vector<std::unique_ptr<TagNode>> nodes;
    QVector<CMDContainer *> plan;

    Rig() { device.setPhysicalDevice(&link); }
    // Runs before any member is destroyed, so the containers return to a living manager while
    // their tags and device still exist.
    ~Rig() { manager.releaseContainers(plan); }

    // The Rig owns the tag; the returned pointer stays valid when more tags are added, because the
    // vector holds unique_ptrs. The data buffer is set up last, once the type and count that
    // describe the value are in place.
    TagNode *tag(int area, int address, TagDataType type, int count = 1, int cycle = 100)
    {
        nodes.emplace_back(new TagNode);
        TagNode *t = nodes.back().get();
        t->area = area;
        t->address = address;
        t->dataType = type;
        t->count = count;
        t->cycleTime = cycle;
        t->arrayCount = 1;
        t->initData(t->byteSize());
        return t;
    }

    // Appends to plan without clearing it, so a second call adds blocks behind the first. Empty
    // data is handed over as a null pointer, and the write value then has to come from the tags'
    // own setWriteData.
    bool make(CmdOPType op, QVector<TagNode *> tags, const QByteArray &data = QByteArray(),
              int writeBit = -1, int writeCount = 0)
    {
        CmdMakeInfo info;
        info.device = &device;
        info.operationType = op;
        info.tags = tags.data();
        info.tagCount = tags.size();
        info.writeData = data.isEmpty() ? nullptr : data.constData();
        info.writeDataSize = data.size();
        info.writeBit = writeBit;
        info.writeCount = qint16(writeCount);
        return device.makeCmd(info, plan, false);
    }

    // An index past the last frame gives an empty array instead of an assertion, so the comparison
    // in the test fails with a readable message.
    QByteArray frameData(int sentIndex) const
    {
        return link.sent.value(sentIndex).mid(FakeBlockProtocol::FrameHeader);
    }
};

// Reads bytes 2 to 5, where packCmd puts the start, so the frame must hold at least the header.
quint32 sentStart(const QByteArray &frame)
{
    return qFromLittleEndian<quint32>(frame.constData() + 2);
}

quint16 sentCount(const QByteArray &frame)
{
    return qFromLittleEndian<quint16>(frame.constData() + 6);
}

} // namespace

// Qt Test runs each private slot as a test, apart from those ending in _data, which fill the table
// that the slot of the same name fetches row by row. State does not leak between tests, because
// each builds its own objects.
class TestBlockFrameDevice : public QObject
{
    Q_OBJECT

private slots:
    void defaultsHoldWithoutSetProperty();
    void grouping_data();
    void grouping();
    void indexedAndProtocol28BitTagsGetOwnBlocks();
    void planningRefusesReadCountBelowOne();
    void packFailureGivesBackOnlyThisPlan();
    void frameCuttingAndMultiFrameAssembly();
    void writeFramesEndBetweenValues_data();
    void writeFramesEndBetweenValues();
    void bitBlockIsAlignedToAWord();
    void noAnswer_data();
    void noAnswer();
    void readFailureEndsAtOnce();
    void deviceErrorOnEveryAttemptFailsTheFrame();
    void deviceErrorThenGoodAnswer();
    void refusedAnswer_data();
    void refusedAnswer();
    void shortWriteIsNotSent();
    void failedReadMarksFollowingTags_data();
    void failedReadMarksFollowingTags();
    void bitWriteIsReadMergeWrite();
    void bitWriteWithoutWordSendsTheBit();
    void replanningReusesPooledObjects();
    void multiTagWriteMergesEveryTag();
    void multiTagBitWriteMergesBits();
    void shortAnswersNeverReadOutOfBounds();
    void shortMiddleFrameGivesAnError();
    void randomAnswersStayInBounds();
    void delaysGoThroughTheManager();
    void stoppedDeviceDoesNothing();
    void multiScreenLinkClosesAfterTheLastSilentAttempt();
    void saveAnswerData();
    void swapResultData_data();
    void swapResultData();
    void updateBitMem();
};

// Relies on a fresh device: the defaults are read before any property is set, since other tests
// count on them, such as 3 resends making 4 attempts.
void TestBlockFrameDevice::defaultsHoldWithoutSetProperty()
{
    Rig rig;
    QCOMPARE(int(rig.device.timeout()), 100);
    QCOMPARE(int(rig.device.resendCounts()), 3);
    QCOMPARE(int(rig.device.interval()), 5);
    QCOMPARE(int(rig.device.readCount()), 140);
    QCOMPARE(int(rig.device.writeCount()), 140);
    QCOMPARE(int(rig.device.cpuNo()), 1);
    QVariant v;
    QVERIFY(rig.device.getProperty("resendCounts", v));
    QCOMPARE(v.toInt(), 3);
    QVERIFY(rig.device.setProperty("timeout", 70000));
    // The value is cut to 16 bits rather than refused: 70000 - 65536 leaves 4464.
    QCOMPARE(int(rig.device.timeout()), 70000 & 0xFFFF);
    QVERIFY(rig.device.setProperty("stationNum", 258));
    // 258 does not fit in one byte, so this shows that the station number is kept wider than 8
    // bits.
    QCOMPARE(int(rig.device.stationNum()), 258);
    QVERIFY(!rig.device.setProperty("undeclared", 1));
}

// Each row places two tags and states the number of blocks plus the start and count of the first
// block. The gap runs from the end of one tag to the start of the next: a word at 10 ends at 11,
// so a tag at 15 leaves a gap of 4 and one at 20 a gap of 9. The default interval of 5 bridges the
// former only.
void TestBlockFrameDevice::grouping_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("secondBytes");
    QTest::addColumn<int>("secondCycle");
    QTest::addColumn<int>("readCount");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");

    QTest::newRow("gap 9 exceeds interval 5") << int(Words) << 10 << 20 << 2 << 100 << 140 << 2 << 10 << 1;
    QTest::newRow("gap 4 is bridged") << int(Words) << 10 << 15 << 2 << 100 << 140 << 1 << 10 << 6;
    QTest::newRow("tag before the block") << int(Words) << 15 << 10 << 2 << 100 << 140 << 1 << 10 << 6;
    QTest::newRow("tag inside the block") << int(Words) << 10 << 11 << 2 << 100 << 140 << 1 << 10 << 2;
    QTest::newRow("other cycle") << int(Words) << 10 << 11 << 2 << 200 << 140 << 2 << 10 << 1;
    // Words 10 to 12 span exactly the 3 allowed; in the next row 10 to 13 span 4, so the tags are
    // split although the gap is small.
    QTest::newRow("limit exactly met") << int(Words) << 10 << 12 << 2 << 100 << 3 << 1 << 10 << 3;
    QTest::newRow("limit exceeded by one word") << int(Words) << 10 << 13 << 2 << 100 << 3 << 2 << 10 << 1;
    // Bytes 4 and 5 plus bytes 6 to 8 make 5 units. Nothing is rounded up to a word in this area.
    QTest::newRow("byte area, odd size") << int(Bytes) << 4 << 6 << 3 << 100 << 140 << 1 << 4 << 5;
    // The start is pulled down from 3 to the 16-bit boundary at 0, while the count stays the span
    // of the tags, bits 3 to 9, which is 7.
    QTest::newRow("bits within interval") << int(Bits) << 3 << 9 << 1 << 100 << 140 << 1 << 0 << 7;
    QTest::newRow("bits beyond interval") << int(Bits) << 3 << 30 << 1 << 100 << 140 << 2 << 0 << 1;
}

void TestBlockFrameDevice::grouping()
{
    QFETCH(int, area);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, secondBytes);
    QFETCH(int, secondCycle);
    QFETCH(int, readCount);
    Rig rig;
    rig.device.setProperty("readCount", readCount);
    const TagDataType word = area == Bits ? TagType_Bit : TagType_Int16;
    TagNode *a = rig.tag(area, first, word);
    // A string tag is used because its count is its size in bytes, which lets a row choose odd
    // sizes; bit tags keep their own type.
    TagNode *b = rig.tag(area, second, area == Bits ? TagType_Bit : TagType_String, secondBytes, secondCycle);
    QVERIFY(rig.make(CmdOP_Read, { a, b }));
    // QTEST compares with the column of that name in the current row.
    QTEST(rig.plan.size(), "blocks");
    CMDContainer *c = rig.plan.first();
    QTEST(int(c->start), "start");
    QTEST(int(c->count), "count");
    QCOMPARE(int(c->priority()), 1);
    QVERIFY(c->isUpdating());
    QCOMPARE(c->commDev(), static_cast<CommunicationDevice *>(&rig.device));
}

// An indexed tag must not share a block with its neighbours, and it must not split them either:
// the words at 10 and 12 still join around it.
void TestBlockFrameDevice::indexedAndProtocol28BitTagsGetOwnBlocks()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 10, TagType_Int16);
    TagNode *indexed = rig.tag(Words, 11, TagType_Int16);
    indexed->indexed = true;
    indexed->indexOffset = 3;
    TagNode *c = rig.tag(Words, 12, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a, indexed, c }));
    QCOMPARE(rig.plan.size(), 2);
    QCOMPARE(rig.plan[0]->tagAt(0), indexed);   // closed first
    // The index offset is added to the address: 11 + 3.
    QCOMPARE(int(rig.plan[0]->start), 14);
    QVERIFY(rig.plan[0]->isRelatedIndexTag());
    QCOMPARE(rig.plan[0]->getIndexTagOffset(), 3);
    QCOMPARE(rig.plan[1]->tagsCount(), 2);

    Rig s7;
    // With this protocol number even adjacent bits are kept apart, though the default number would
    // join them as the grouping rows show.
    s7.device.protocolNumber = 28;
    TagNode *b1 = s7.tag(Bits, 1, TagType_Bit);
    TagNode *b2 = s7.tag(Bits, 2, TagType_Bit);
    QVERIFY(s7.make(CmdOP_Read, { b1, b2 }));
    QCOMPARE(s7.plan.size(), 2);
}

// With a limit of zero no frame could carry anything, so planning has to fail and leave nothing in
// the plan or out of the pools.
void TestBlockFrameDevice::planningRefusesReadCountBelowOne()
{
    Rig rig;
    rig.device.setProperty("readCount", 0);
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(!rig.make(CmdOP_Read, { a }));
    QVERIFY(rig.plan.isEmpty());
    QCOMPARE(rig.manager.containersOut(), 0);
    QCOMPARE(rig.manager.cmdsOut(), 0);
}

// A failed plan must undo its own work only. The tags lie 100 words apart, so each needs its own
// block; one frame packs and the next is refused. Containers that were in the plan beforehand have
// to survive, as the caller still uses them.
void TestBlockFrameDevice::packFailureGivesBackOnlyThisPlan()
{
    Rig rig;
    CMDContainer *earlier = rig.manager.newContainer();
    rig.plan.append(earlier);
    rig.device.packsBeforeFailure = 1;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    TagNode *b = rig.tag(Words, 100, TagType_Int16);
    TagNode *c = rig.tag(Words, 200, TagType_Int16);
    QVERIFY(!rig.make(CmdOP_Read, { a, b, c }));
    QCOMPARE(rig.plan.size(), 1);
    QCOMPARE(rig.plan.first(), earlier);
    // The one container still out is the earlier one; the frame that did pack has been returned as
    // well.
    QCOMPARE(rig.manager.containersOut(), 1);
    QCOMPARE(rig.manager.cmdsOut(), 0);
}

// A single tag larger than readCount stays in one block and is cut into frames: 300 bytes are 150
// words, sent as 140 and 10. The answers must be joined in order before the tag is updated.
void TestBlockFrameDevice::frameCuttingAndMultiFrameAssembly()
{
    Rig rig;
    TagNode *text = rig.tag(Words, 0, TagType_String, 300);
    QVERIFY(rig.make(CmdOP_Read, { text }));
    QCOMPARE(rig.plan.size(), 1);
    CMDContainer *c = rig.plan.first();
    QCOMPARE(c->cmdCount(), 2);
    QCOMPARE(int(c->cmdAt(0)->count), 140);
    QCOMPARE(int(c->cmdAt(1)->start), 140);
    QCOMPARE(int(c->cmdAt(1)->count), 10);

    const QByteArray block = pattern(300, 1);
    // 280 bytes are the 140 words of the first frame.
    rig.link.script(good(block.left(280)));
    rig.link.script(good(block.mid(280)));
    QVERIFY(rig.device.handleCmd(*c));
    QCOMPARE(rig.link.sent.size(), 2);
    QCOMPARE(text->readDataCopy(), block);
    QCOMPARE(text->readError, Error());
    // The tag is announced once for the whole block, whereas the manager gets one clean report for
    // each frame.
    QCOMPARE(rig.manager.notices.size(), 1);
    QCOMPARE(rig.manager.errors, QVector<Error>({ Error(), Error() }));
}

// The tags column is a flat list of triples. Where a full frame would end inside a value, a write
// frame is shortened: with 5 words a frame, five dwords go out as 4, 4 and 2 words.
void TestBlockFrameDevice::writeFramesEndBetweenValues_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("wordsPerFrame");
    QTest::addColumn<QVector<int>>("tags");     // address, type, count; ...
    QTest::addColumn<QVector<int>>("frames");   // words of each frame

    const int w = TagType_Int16, d = TagType_Int32, f = TagType_Double;
    const int write = CmdOP_Write, read = CmdOP_Read;
    QTest::newRow("two dwords, 3 words a frame") << write << 3 << QVector<int>{ 0, d, 2 } << QVector<int>{ 2, 2 };
    QTest::newRow("five dwords, 5 words a frame") << write << 5 << QVector<int>{ 0, d, 5 }
                                                  << QVector<int>{ 4, 4, 2 };
    // A full frame of 2 words would take the word and half of the dword, so the first frame stops
    // after 1.
    QTest::newRow("word then dword, 2 words a frame") << write << 2 << QVector<int>{ 0, w, 1, 1, d, 1 }
                                                      << QVector<int>{ 1, 2 };
    // Four words cannot fit into three, so the cut falls back to a 4-byte boundary inside the
    // double, giving 2 and 2.
    QTest::newRow("double, 3 words a frame: 4-byte groups") << write << 3 << QVector<int>{ 0, f, 1 }
                                                            << QVector<int>{ 2, 2 };
    // Not even a 4-byte group fits into one word, so here the value is split after all.
    QTest::newRow("dword, 1 word a frame: no smaller cut") << write << 1 << QVector<int>{ 0, d, 1 }
                                                           << QVector<int>{ 1, 1 };
    QTest::newRow("words cut anywhere") << write << 3 << QVector<int>{ 0, w, 4 } << QVector<int>{ 3, 1 };
    QTest::newRow("reads keep their cut") << read << 3 << QVector<int>{ 0, d, 2 } << QVector<int>{ 3, 1 };
}

// Each write frame is put into the tags' byte order on its own, so no value
// may straddle two frames; reads are assembled whole and cut anywhere.
void TestBlockFrameDevice::writeFramesEndBetweenValues()
{
    QFETCH(int, op);
    QFETCH(int, wordsPerFrame);
    QFETCH(QVector<int>, tags);
    QFETCH(QVector<int>, frames);

    Rig rig;
    // The frame limit for writes comes from readCount as well: writeCount stays at 140 in this
    // test, yet the write rows are cut at a few words.
    rig.device.setProperty("readCount", wordsPerFrame);
    QVector<TagNode *> nodes;
    QByteArray data;
    for (int i = 0; i + 2 < tags.size(); i += 3) {
        nodes.append(rig.tag(Words, tags[i], TagDataType(tags[i + 1]), tags[i + 2]));
        data += pattern(nodes.last()->byteSize(), i);
        // Points at the piece just appended, so each tag holds the same bytes that are passed for
        // it in the joined write data.
        nodes.last()->setWriteData(data.constData() + data.size() - nodes.last()->byteSize(),
                                   nodes.last()->byteSize());
    }
    QVERIFY(rig.make(CmdOPType(op), nodes, op == CmdOP_Write ? data : QByteArray()));
    QCOMPARE(rig.plan.size(), 1);
    const CMDContainer *c = rig.plan.first();
    QVector<int> counts;
    // Each frame has to start where the previous one ended, so a gap or overlap fails here even if
    // the counts are right.
    quint32 next = c->start;
    for (int i = 0; i < c->cmdCount(); ++i) {
        QCOMPARE(c->cmdAt(i)->start, next);
        counts.append(c->cmdAt(i)->count);
        next += c->cmdAt(i)->count;
    }
    QCOMPARE(counts, frames);
}

// Bits 21 to 23 are read as the whole word 16 to 31, so the tag's value has to be shifted out of
// the answer. In A0 bits 5 and 7 are set, meaning addresses 21 and 23; packed from bit 0 this is
// binary 101, or 05.
void TestBlockFrameDevice::bitBlockIsAlignedToAWord()
{
    Rig rig;
    TagNode *bits = rig.tag(Bits, 21, TagType_Bit, 3);
    QVERIFY(rig.make(CmdOP_Read, { bits }));
    CMDContainer *c = rig.plan.first();
    QCOMPARE(int(c->start), 16);
    QCOMPARE(c->cmdCount(), 1);
    QCOMPARE(int(c->cmdAt(0)->start), 16);
    QCOMPARE(int(c->cmdAt(0)->count), 16);

    rig.link.script(good(QByteArray::fromHex("A000")));   // bits 5 and 7
    QVERIFY(rig.device.handleCmd(*c));
    QCOMPARE(sentStart(rig.link.sent.first()), quint32(16));
    QCOMPARE(sentCount(rig.link.sent.first()), quint16(16));
    QCOMPARE(bits->readDataCopy(), QByteArray::fromHex("050000"));   // 3 bits packed, buffer of 3 bytes
}

// Silence is treated differently by operation: a cyclic read leaves the tag's error alone, while a
// one-shot read stamps it. The op column holds the raw value, cast to CmdOPType in the test.
void TestBlockFrameDevice::noAnswer_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<UDRuntime::Error>("tagError");
    QTest::newRow("cyclic read: tags untouched") << 1 << Error();
    QTest::newRow("one-shot read: tags stamped") << 103 << Error(1, 0x10004);
}

void TestBlockFrameDevice::noAnswer()
{
    QFETCH(int, op);
    QFETCH(UDRuntime::Error, tagError);
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOPType(op), { a }));
    QVERIFY(!rig.device.handleCmd(*rig.plan.first()));
    // One first attempt plus the default 3 resends.
    QCOMPARE(rig.link.sent.size(), 4);
    QCOMPARE(rig.link.timeoutMs, 100);
    // Only the final outcome is reported, not each silent attempt.
    QCOMPARE(rig.manager.errors, QVector<Error>({ Error(1, 0x10004) }));
    QCOMPARE(a->readError, tagError);
}

// A failed read differs from silence: there is no resend, and the tag is stamped even though the
// read is cyclic.
void TestBlockFrameDevice::readFailureEndsAtOnce()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a }));
    rig.link.script(FakePhysicalDevice::failure());
    QVERIFY(!rig.device.handleCmd(*rig.plan.first()));
    QCOMPARE(rig.link.sent.size(), 1);
    QCOMPARE(rig.manager.errors, QVector<Error>({ Error(1, 0x10003) }));
    QCOMPARE(a->readError, Error(1, 0x10003));
}

// Calls handle on the frame itself, so only the frame's own results are seen. The tags keep the
// device's code 5, while the manager gets the general failure 0x10004 after the fourth attempt.
void TestBlockFrameDevice::deviceErrorOnEveryAttemptFailsTheFrame()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    TagNode *b = rig.tag(Words, 1, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a, b }));
    for (int i = 0; i < 4; ++i)
        rig.link.script(deviceError(5));
    QVERIFY(!rig.device.handle(rig.plan.first()->cmdAt(0)));
    QCOMPARE(rig.link.sent.size(), 4);
    QCOMPARE(rig.manager.errors, QVector<Error>({ Error(1, 0x10004) }));
    QCOMPARE(a->readError, Error(2, 5));
    QCOMPARE(b->readError, Error(2, 5));
    QCOMPARE(rig.manager.notices.size(), 2);
}

// An error answer that a resend cures must leave no trace: the manager sees a single clean report
// and the tag takes the value of the second answer.
void TestBlockFrameDevice::deviceErrorThenGoodAnswer()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a }));
    rig.link.script(deviceError(5));
    rig.link.script(good(QByteArray::fromHex("3412")));
    QVERIFY(rig.device.handleCmd(*rig.plan.first()));
    QCOMPARE(rig.link.sent.size(), 2);
    QCOMPARE(rig.manager.errors, QVector<Error>({ Error() }));
    QCOMPARE(a->readDataCopy(), QByteArray::fromHex("3412"));
}

// The code alone decides the first number of the error: 22 is reported under 1, 7 under 2.
void TestBlockFrameDevice::refusedAnswer_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<UDRuntime::Error>("error");
    QTest::newRow("device layer") << 22 << Error(1, 22);
    QTest::newRow("device code") << 7 << Error(2, 7);
}

// Here checkAnswer returns false, so a refusal ends the frame after one send, unlike a 0xEE
// answer, which is repeated.
void TestBlockFrameDevice::refusedAnswer()
{
    QFETCH(int, code);
    QFETCH(UDRuntime::Error, error);
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a }));
    rig.link.script(QByteArray("\xBB", 1) + char(code));
    QVERIFY(!rig.device.handleCmd(*rig.plan.first()));
    QCOMPARE(rig.link.sent.size(), 1);
    QCOMPARE(rig.manager.errors, QVector<Error>({ error }));
    QCOMPARE(a->readError, error);
}

// The link reports one byte fewer than asked, which counts as not sent: no answer is awaited and
// nothing is resent, although resends are still allowed.
void TestBlockFrameDevice::shortWriteIsNotSent()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Write, { a }, QByteArray::fromHex("0102"), -1, 1));
    rig.link.shortWrites = 1;
    QVERIFY(!rig.device.handleCmd(*rig.plan.first()));
    QCOMPARE(rig.link.sent.size(), 1);
    QCOMPARE(rig.manager.errors.last(), Error(1, 0x10002));
    // The frame's result first, then the one-shot block's failure.
    QCOMPARE(rig.manager.notices.size(), 2);
    QCOMPARE(rig.manager.notices[0].writeError, Error(1, 0x10002));
    // The later block failure overwrites the frame's error on the tag, which is why the first
    // error can only be checked in the notice.
    QCOMPARE(a->writeError, Error(1, 0x10004));
}

// The extra reports of Error(2, 0xFFFF) depend on the connection state: with 3 there are two, with
// 2 there are none.
void TestBlockFrameDevice::failedReadMarksFollowingTags_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("marks");
    QTest::newRow("connected") << 3 << 2;
    QTest::newRow("in error") << 2 << 0;
}

void TestBlockFrameDevice::failedReadMarksFollowingTags()
{
    QFETCH(int, state);
    QFETCH(int, marks);
    Rig rig;
    FakeConnection connection(state);
    rig.device.setProperty("resendCounts", 0);
    // With at most 2 words a block, the tag at 0 stands alone, because 0 to 2 would span 3; the
    // tags at 2 and 3 share the second block.
    rig.device.setProperty("readCount", 2);
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    TagNode *b = rig.tag(Words, 2, TagType_Int16);
    TagNode *c = rig.tag(Words, 3, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a, b, c }));
    QCOMPARE(rig.plan.size(), 2);
    CMDContainer *block = rig.plan[1];   // words 2..3
    block->setConnection(&connection);
    QVERIFY(!rig.device.handleCmd(*block));
    // With no resends the single silent attempt already fails the frame, and that error is
    // reported before any marks.
    QCOMPARE(rig.manager.errors.first(), Error(1, 0x10004));
    QCOMPARE(rig.manager.errors.count(Error(2, 0xFFFF)), marks);
}

// Writing one bit of a word takes two exchanges: the first fetches the word, the second writes it
// back with the bit merged in, so the other 15 bits keep their values.
void TestBlockFrameDevice::bitWriteIsReadMergeWrite()
{
    Rig rig;
    TagNode *flag = rig.tag(Words, 7, TagType_Bit);
    flag->bitOffset = 3;
    flag->writeError = Error(1, 4);   // write pending
    const QByteArray on = QByteArray::fromHex("01");
    flag->setWriteData(on.constData(), 1);
    QVERIFY(rig.make(CmdOP_WriteBit, { flag }, on, 3, 1));
    CMDContainer *c = rig.plan.first();
    // The new bit value has to be queued on the container as well; the merge takes it from there,
    // and without it the second exchange does not happen.
    c->push_backBuffTags(on.constData(), 1);
    QCOMPARE(int(c->count), 1);
    QCOMPARE(int(c->bit), 3);

    rig.link.script(good(QByteArray::fromHex("F000")));   // the word as it is
    rig.link.script(good(QByteArray()));                  // the write's echo
    QVERIFY(rig.device.handleCmd(*c));
    QCOMPARE(rig.link.sent.size(), 2);
    QCOMPARE(rig.link.sent[0].at(0), 'B');
    QCOMPARE(rig.link.sent[1].at(0), 'W');
    // Bit 3 is 08, so F0 becomes F8 and the high byte stays 00.
    QCOMPARE(rig.frameData(1), QByteArray::fromHex("F800"));
    // The container itself turns into a plain write for the second exchange, so the tag is
    // announced once, as a write.
    QCOMPARE(int(c->operationType()), int(CmdOP_Write));
    QCOMPARE(rig.manager.notices.size(), 1);
    QCOMPARE(int(rig.manager.notices.first().op), int(CmdOP_Write));
    QCOMPARE(flag->writeError, Error());
    // After the good write the tag's read value follows the written one without another read.
    QCOMPARE(flag->readDataCopy(), on);
}

// When the first answer brings no word there is nothing to merge into, so the second frame carries
// the bare bit value. Without a queued value the block fails after the first exchange and the tag
// gets the general error.
void TestBlockFrameDevice::bitWriteWithoutWordSendsTheBit()
{
    Rig rig;
    TagNode *flag = rig.tag(Words, 7, TagType_Bit);
    flag->bitOffset = 3;
    QVERIFY(rig.make(CmdOP_WriteBit, { flag }, QByteArray::fromHex("01"), 3, 1));
    CMDContainer *c = rig.plan.first();
    rig.link.script(good(QByteArray()));   // the protocol writes bits itself: no word comes back
    rig.link.script(good(QByteArray()));
    QVERIFY(!rig.device.handleCmd(*c));   // no bit value queued: nothing to write
    QCOMPARE(rig.link.sent.size(), 1);
    QCOMPARE(flag->writeError, Error(1, 0x10004));

    Rig withValue;
    TagNode *other = withValue.tag(Words, 7, TagType_Bit);
    other->bitOffset = 3;
    QVERIFY(withValue.make(CmdOP_WriteBit, { other }, QByteArray::fromHex("01"), 3, 1));
    withValue.plan.first()->push_backBuffTags("\x01", 1);
    withValue.link.script(good(QByteArray()));
    withValue.link.script(good(QByteArray()));
    QVERIFY(withValue.device.handleCmd(*withValue.plan.first()));
    QCOMPARE(withValue.link.sent.size(), 2);
    QCOMPARE(withValue.frameData(1), QByteArray::fromHex("01"));
}

// Objects released with one plan must serve the next. If a container or frame were not given back,
// the pool would have to create another and the created counts would rise over the three rounds.
void TestBlockFrameDevice::replanningReusesPooledObjects()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_String, 400);
    TagNode *b = rig.tag(Bits, 3, TagType_Bit);
    QVERIFY(rig.make(CmdOP_Read, { a, b }));
    const int containers = rig.manager.containersCreated();
    const int frames = rig.manager.cmdsCreated();
    for (int i = 0; i < 3; ++i) {
        rig.manager.releaseContainers(rig.plan);
        QVERIFY(rig.make(CmdOP_Read, { a, b }));
    }
    QCOMPARE(rig.manager.containersCreated(), containers);
    QCOMPARE(rig.manager.cmdsCreated(), frames);
}

// Tags are laid over each other in the order given, so a later tag wins where two overlap. Words 8
// to 9 come from c, word 10 from a, and word 11 from b, which replaces A3A4. The block also has to
// grow downwards, from 10 to 8, without losing what a has put in.
void TestBlockFrameDevice::multiTagWriteMergesEveryTag()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 10, TagType_Int32);   // words 10..11
    TagNode *b = rig.tag(Words, 11, TagType_Int16);   // inside a: wins over a's high word
    TagNode *c = rig.tag(Words, 8, TagType_Int32);    // before a, touching
    TagNode *far = rig.tag(Words, 20, TagType_Int16); // a gap: own block
    const QByteArray da = QByteArray::fromHex("A1A2A3A4");
    const QByteArray db = QByteArray::fromHex("B1B2");
    const QByteArray dc = QByteArray::fromHex("C1C2C3C4");
    const QByteArray dfar = QByteArray::fromHex("D1D2");
    for (auto pair : { qMakePair(a, da), qMakePair(b, db), qMakePair(c, dc), qMakePair(far, dfar) }) {
        pair.first->setWriteData(pair.second.constData(), pair.second.size());
        pair.first->writeError = Error(1, 4);
    }
    QVERIFY(rig.make(CmdOP_Write, { a, b, c, far }, da + db + dc + dfar));
    QCOMPARE(rig.plan.size(), 2);
    CMDContainer *merged = rig.plan.first();
    QCOMPARE(int(merged->start), 8);
    QCOMPARE(int(merged->count), 4);
    QCOMPARE(merged->tagsCount(), 3);
    // Writes get priority 0, where the cyclic reads in grouping have 1.
    QCOMPARE(int(merged->priority()), 0);

    rig.link.script(good(QByteArray()));
    rig.link.script(good(QByteArray()));
    QVERIFY(rig.device.handleCmd(*merged));
    QVERIFY(rig.device.handleCmd(*rig.plan[1]));
    QCOMPARE(rig.frameData(0), QByteArray::fromHex("C1C2C3C4A1A2B1B2"));
    QCOMPARE(rig.frameData(1), dfar);
    // One notice for each of the four tags, the three merged ones included.
    QCOMPARE(rig.manager.notices.size(), 4);
    for (TagNode *t : { a, b, c, far })
        QCOMPARE(t->writeError, Error());
}

// Unlike a bit read, a bit write is not widened to a word, as that would overwrite neighbouring
// bits; the block starts at 3 itself. Counted from there, bit 3 is off and bits 4 and 5 are on,
// which gives binary 110, or 06.
void TestBlockFrameDevice::multiTagBitWriteMergesBits()
{
    Rig rig;
    TagNode *x = rig.tag(Bits, 5, TagType_Bit);
    TagNode *y = rig.tag(Bits, 3, TagType_Bit, 2);   // bits 3..4, before x
    x->setWriteData("\x01", 1);
    y->setWriteData("\x02", 1);                       // bit 3 off, bit 4 on
    QVERIFY(rig.make(CmdOP_Write, { x, y }));
    QCOMPARE(rig.plan.size(), 1);
    CMDContainer *c = rig.plan.first();
    QCOMPARE(int(c->start), 3);
    QCOMPARE(int(c->count), 3);
    rig.link.script(good(QByteArray()));
    QVERIFY(rig.device.handleCmd(*c));
    QCOMPARE(rig.frameData(0).left(1), QByteArray::fromHex("06"));

    // A tag before the block moves the block's bits into a new byte.
    Rig wide;
    TagNode *last = wide.tag(Bits, 8, TagType_Bit);
    TagNode *row = wide.tag(Bits, 0, TagType_Bit, 8);
    row->arrayCount = 8;
    last->setWriteData("\x01", 1);
    row->setWriteData("\x81", 1);
    QVERIFY(wide.make(CmdOP_Write, { last, row }));
    QCOMPARE(int(wide.plan.first()->count), 9);
    wide.link.script(good(QByteArray()));
    QVERIFY(wide.device.handleCmd(*wide.plan.first()));
    // The row fills bits 0 to 7 with 81, and the bit at 8, planned first as bit 0 of its block,
    // ends up as bit 0 of the second byte.
    QCOMPARE(wide.frameData(0), QByteArray::fromHex("8101"));
}

// A short answer does not fail the block: handleCmd still returns true, tags covered by the data
// are updated, and those beyond it get Error(1, 22).
void TestBlockFrameDevice::shortAnswersNeverReadOutOfBounds()
{
    Rig rig;
    TagNode *first = rig.tag(Words, 0, TagType_Int16);
    TagNode *last = rig.tag(Words, 5, TagType_Int16);
    TagNode *bitInWord = rig.tag(Words, 4, TagType_Bit);
    bitInWord->bitOffset = 15;
    // The gap between words 0 and 4 or 5 is within the interval, so all three tags share a block
    // of 6 words, or 12 bytes.
    QVERIFY(rig.make(CmdOP_Read, { first, last, bitInWord }));
    CMDContainer *c = rig.plan.first();
    QCOMPARE(int(c->count), 6);

    rig.link.script(good(QByteArray::fromHex("0102")));   // 2 of 12 bytes
    QVERIFY(rig.device.handleCmd(*c));
    QCOMPARE(first->readDataCopy(), QByteArray::fromHex("0102"));
    QCOMPARE(first->readError, Error());
    QCOMPARE(last->readError, Error(1, 22));
    QCOMPARE(bitInWord->readError, Error(1, 22));

    // An answer claiming more data than it holds stays inside the answer buffer.
    rig.link.script(QByteArray::fromHex("CC60EA0102"));
    QVERIFY(rig.device.handleCmd(*c));
    QCOMPARE(last->readError, Error());
    QCOMPARE(last->readDataCopy(), QByteArray::fromHex("0000"));

    Rig bits;
    TagNode *late = bits.tag(Bits, 40, TagType_Bit, 4);
    TagNode *early = bits.tag(Bits, 35, TagType_Bit);
    QVERIFY(bits.make(CmdOP_Read, { late, early }));
    // The block starts at bit 32. The only byte covers bits 32 to 39, where 08 is bit 35, the
    // early tag; the late one starts at 40, in the byte that is missing.
    bits.link.script(good(QByteArray::fromHex("08")));   // one byte instead of four
    QVERIFY(bits.device.handleCmd(*bits.plan.first()));
    QCOMPARE(early->readDataCopy(), QByteArray::fromHex("01"));
    QCOMPARE(late->readError, Error(1, 22));
}

// The second frame's data must not slide into the hole left by the first. The first should bring
// 280 bytes and brings 100, so a tag spanning the hole gets an error even though the last frame is
// complete.
void TestBlockFrameDevice::shortMiddleFrameGivesAnError()
{
    Rig rig;
    TagNode *text = rig.tag(Words, 0, TagType_String, 300);
    TagNode *head = rig.tag(Words, 10, TagType_Int16);   // inside the first 100 bytes
    QVERIFY(rig.make(CmdOP_Read, { text, head }));
    CMDContainer *c = rig.plan.first();
    QCOMPARE(c->cmdCount(), 2);
    rig.link.script(good(pattern(100, 3)));   // first frame cut short
    rig.link.script(good(pattern(20, 4)));
    QVERIFY(rig.device.handleCmd(*c));
    // Word 10 is at bytes 20 and 21, inside the part that did arrive.
    QCOMPARE(head->readDataCopy(), pattern(100, 3).mid(20, 2));
    QCOMPARE(text->readError, Error(1, 22));
}

void TestBlockFrameDevice::randomAnswersStayInBounds()
{
    // Arbitrary plans against arbitrary answers: AddressSanitizer watches every read.
    QRandomGenerator random(20261214);
    const TagDataType types[] = { TagType_Bit, TagType_Int16, TagType_Int32, TagType_String, TagType_Double };
    for (int round = 0; round < 300; ++round) {
        Rig rig;
        rig.device.setProperty("readCount", 1 + random.bounded(40));
        rig.device.setProperty("resendCounts", random.bounded(2));
        QVector<TagNode *> tags;
        const int area = 1 + random.bounded(3);
        // The bound is drawn anew on each pass, so short lists are the more frequent ones; the
        // smallest bound is 1, so there is at least one tag.
        for (int i = 0; i < 1 + random.bounded(6); ++i) {
            TagNode *t = rig.tag(area, random.bounded(200), types[random.bounded(5)], 1 + random.bounded(20));
            t->bitOffset = random.bounded(2) ? random.bounded(16) : -1;
            t->arrayCount = 1 + random.bounded(2);
            t->indexed = random.bounded(8) == 0;
            t->indexOffset = random.bounded(4);
            tags.append(t);
        }
        const CmdOPType ops[] = { CmdOP_Read, CmdOP_OnceRead, CmdOP_Write, CmdOP_WriteBit };
        const CmdOPType op = ops[random.bounded(4)];
        // A refused plan is an accepted outcome for a random mix; such a round is skipped.
        if (!rig.make(op, tags, pattern(64, round), op == CmdOP_WriteBit ? random.bounded(20) : -1, 1))
            continue;
        for (CMDContainer *c : qAsConst(rig.plan)) {
            for (int a = 0; a < 4; ++a) {
                QByteArray answer = pattern(random.bounded(300), a);
                // An empty answer has no first byte to set and serves as silence. Otherwise the
                // first byte picks one of the four kinds known to checkAnswer, and the rest is
                // arbitrary.
                if (!answer.isEmpty())
                    answer[0] = "\x00\xEE\xBB\xCC"[random.bounded(4)];
                rig.link.script(answer);
            }
            // The result is ignored, since success and failure are both fine here. Answers left
            // over stay queued for the next block, which adds further mismatches.
            rig.device.handleCmd(*c);
        }
    }
}

// The manager's sleep only adds up the time, so the test takes no real delay. The total of 19 ms
// holds commDelay once and responseDelay twice.
void TestBlockFrameDevice::delaysGoThroughTheManager()
{
    Rig rig;
    rig.device.setProperty("commDelay", 5);
    rig.device.setProperty("responseDelay", 7);
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a }));
    rig.link.script(good(QByteArray::fromHex("0000")));
    QVERIFY(rig.device.handleCmd(*rig.plan.first()));
    QCOMPARE(rig.manager.sleptMs, qint64(5 + 7 + 7));
}

// Planning still works; only the exchange checks whether the device is running. It returns false
// before anything is sent and reports no error, so stopping does not look like a communication
// fault.
void TestBlockFrameDevice::stoppedDeviceDoesNothing()
{
    Rig rig;
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_OnceRead, { a }));
    rig.manager.running = false;
    QVERIFY(!rig.device.handle(rig.plan.first()->cmdAt(0)));
    QVERIFY(rig.link.sent.isEmpty());
    QVERIFY(rig.manager.errors.isEmpty());
}

// With one resend there are two silent attempts, but just one close: the link has to stay open
// between them.
void TestBlockFrameDevice::multiScreenLinkClosesAfterTheLastSilentAttempt()
{
    Rig rig;
    rig.link.setProperty("multiscreenFlag", 1);
    rig.device.setProperty("resendCounts", 1);
    TagNode *a = rig.tag(Words, 0, TagType_Int16);
    QVERIFY(rig.make(CmdOP_Read, { a }));
    QVERIFY(!rig.device.handleCmd(*rig.plan.first()));
    QCOMPARE(rig.link.sent.size(), 2);
    QCOMPARE(rig.link.closes, 1);
}

// Data larger than the buffer by one byte is dropped entirely: the result is empty, neither cut to
// fit nor still the small answer saved before.
void TestBlockFrameDevice::saveAnswerData()
{
    Rig rig;
    const QByteArray small = QByteArray::fromHex("010203");
    rig.device.saveAnswerData(reinterpret_cast<const unsigned char *>(small.constData()), small.size());
    QCOMPARE(rig.device.getAnswerData(), small);
    const QByteArray big(BlockFrameDevice::AnswerBufferSize + 1, 'x');
    rig.device.saveAnswerData(reinterpret_cast<const unsigned char *>(big.constData()), big.size());
    QCOMPARE(rig.device.getAnswerData(), QByteArray());
}

// Mode 1 swaps the two bytes of each word, mode 2 the two words of each dword. An incomplete group
// at the end is copied as it is: 05 in the first case, 05 06 in the second.
void TestBlockFrameDevice::swapResultData_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("none") << 0 << QByteArray::fromHex("0102030405") << QByteArray::fromHex("0102030405");
    QTest::newRow("bytes of words, odd tail") << 1 << QByteArray::fromHex("0102030405")
                                              << QByteArray::fromHex("0201040305");
    QTest::newRow("words of dwords, short tail") << 2 << QByteArray::fromHex("010203040506")
                                                 << QByteArray::fromHex("030401020506");
    QTest::newRow("unknown mode copies") << 7 << QByteArray::fromHex("0102") << QByteArray::fromHex("0102");
}

// Runs both forms on the same row: swapResultData writes to a separate buffer and must fill it in
// any mode, while swapHLData works in place and may leave the bytes alone when the mode is neither
// 1 nor 2.
void TestBlockFrameDevice::swapResultData()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    TagNode tag;
    tag.byteOrder = mode;
    QByteArray dst(in.size(), '\0');
    BlockFrameDevice::swapResultData(&tag, reinterpret_cast<const unsigned char *>(in.constData()),
                                     reinterpret_cast<unsigned char *>(dst.data()), in.size());
    QCOMPARE(dst, out);
    QByteArray inPlace = in;
    BlockFrameDevice::swapHLData(&tag, reinterpret_cast<unsigned char *>(inPlace.data()), inPlace.size());
    QCOMPARE(inPlace, (mode == 1 || mode == 2) ? out : in);
}

// Copies 3 bits to position 6, so the run crosses a byte boundary. The first byte starts as FF and
// the second as 00 to show that zeros are written as well as ones, and that the bits around the
// run are kept.
void TestBlockFrameDevice::updateBitMem()
{
    unsigned char dst[2] = { 0xFF, 0x00 };
    const unsigned char src[1] = { 0x05 };   // 1, 0, 1
    BlockFrameDevice::updateBitMem(dst, src, 6, 3);
    QCOMPARE(int(dst[0]), 0x7F);   // bit 6 set, bit 7 cleared
    QCOMPARE(int(dst[1]), 0x01);   // bit 8 set
}

// The guiless form creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestBlockFrameDevice)
#include "tst_BlockFrameDevice.moc"

/*
 * Tests copying of blocks between tags, between tags and byte arrays, and copying with reordered
 * bytes, for tags in the panel's internal memory and on a device. Each test builds a fresh Bench,
 * which fills both memories with recognisable words, runs one or more copier calls and then checks
 * the return code, the copied words and the word just behind them. Most also check that the live
 * tags keep their address and count. Device traffic ends in a DeviceAreaComm, whose list of
 * exchanges shows which nodes were used.
 */
#include "BlockCopyHooks.h"
#include "DeviceAreaComm.h"
#include "FakeTagService.h"
#include "TagBlockCopier.h"
#include "TagNode.h"
#include "TagReader.h"
#include "TagWriter.h"

#include <QtEndian>
#include <QtTest>

namespace {

constexpr int DeviceConnection = 1;

// Words of the panel memory and of the device area carry their own address
// and side, so that a copied word tells where it came from.
quint16 internalPattern(int address) { return quint16(0x4000 + address); }
// Device address 40 holds 0x8028 and internal address 500 holds 0x41F4. For the addresses filled
// here the two ranges never meet, so a word also betrays a mix-up of the two sides.
quint16 devicePattern(int address) { return quint16(0x8000 + address); }

// Wires the copier to its reader, writer and hooks over both memories. The device area covers
// addresses 0 to 99 with two bytes each; internal memory is patterned only from 400 to 799, so
// tests that check patterns must stay in that range.
struct Bench
{
    Bench() : comm(0, 100, 2), hooks(service, comm), writer(hooks), reader(hooks, writer), copier(hooks, writer, reader)
    {
        service.addConnection(DeviceConnection, FakePhysicalDevice::Ethernet, QByteArray());
        for (int a = 0; a < 100; ++a)
            comm.setWord(a, devicePattern(a));
        for (int a = 400; a < 800; ++a)
            setInternal(a, internalPattern(a));
    }

    // The same connection id is passed for internal and device tags; the internal flag decides
    // which memory a tag belongs to. Address and array length are set after the tag has been
    // added.
    UDRuntime::TagNode *tag(int id, TagDataType type, bool internal, int address, int count)
    {
        UDRuntime::TagNode *node = service.addTag(id, type, internal, DeviceConnection, count);
        node->address = address;
        node->arrayCount = count;
        return node;
    }
    void setInternal(int address, quint16 value)
    {
        RegAddr addr;
        addr.address = address;
        service.memory.writeRegisters(addr, &value, 2, true);
    }
    // Lets a test check either memory with the same code.
    quint16 word(bool internal, int address) const
    {
        return internal ? service.word(address) : comm.word(address);
    }
    static quint16 pattern(bool internal, int address)
    {
        return internal ? internalPattern(address) : devicePattern(address);
    }

    // Members are constructed in this order, and each later one is given references to earlier
    // ones: the hooks need service and area, the writer the hooks, the reader the writer, and the
    // copier all three. Reordering them would pass references to objects not yet built.
    FakeTagService service;
    DeviceAreaComm comm;
    BlockCopyHooks hooks;
    TagWriter writer;
    TagReader reader;
    TagBlockCopier copier;
};

} // namespace

class tst_TagBlockCopier : public QObject
{
    Q_OBJECT

private slots:
    void arrayCopy_data();
    void arrayCopy();
    void tagBytes_data();
    void tagBytes();
    void refusedCopy_data();
    void refusedCopy();
    void nothingForNoCount();
    void invertValue_data();
    void invertValue();
    void unknownOrderRefused_data();
    void unknownOrderRefused();
    void invertElements_data();
    void invertElements();
};

// The rows show an uneven rule. readArray is limited by the destination's count and the end of the
// source memory, not by the source's count: 4 source elements still allow 5 from offset 3.
// writeArray is limited by the source's count and the end of the destination memory, not by the
// destination's count.
void tst_TagBlockCopier::arrayCopy_data()
{
    QTest::addColumn<bool>("readArray");   // else writeArray
    QTest::addColumn<bool>("srcInternal");
    QTest::addColumn<bool>("dstInternal");
    QTest::addColumn<int>("srcAddress");
    QTest::addColumn<int>("srcCount");
    QTest::addColumn<int>("dstAddress");
    QTest::addColumn<int>("dstCount");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    // The number of elements copied, or a negative code when the copy is refused.
    QTest::addColumn<int>("expected");

    QTest::newRow("read internal to internal") << true << true << true << 500 << 4 << 600 << 10 << 3 << 5 << 5;
    QTest::newRow("read device to internal") << true << false << true << 40 << 4 << 600 << 10 << 2 << 5 << 5;
    QTest::newRow("read internal to device") << true << true << false << 500 << 4 << 10 << 10 << 2 << 5 << 5;
    QTest::newRow("read device to device") << true << false << false << 40 << 4 << 10 << 10 << 2 << 5 << 5;
    // Reading starts at 87 + 5 = 92, and the area ends after 99, so 8 of the 10 words remain.
    QTest::newRow("read cut at the device area end") << true << false << true << 87 << 1 << 600 << 10 << 5 << 10 << 8;
    QTest::newRow("read cut by the destination") << true << true << true << 500 << 1 << 600 << 6 << 0 << 20 << 6;
    // 87 + 13 = 100 is the first address outside the area. A start outside is refused with -2,
    // whereas a block that merely runs over the end is shortened.
    QTest::newRow("read start at the device area end") << true << false << true << 87 << 1 << 600 << 10 << 13 << 2 << -2;
    // Writing starts at 95 + 2 = 97, which leaves the words 97, 98 and 99.
    QTest::newRow("write internal to device area end") << false << true << false << 500 << 10 << 95 << 1 << 2 << 10 << 3;
    QTest::newRow("write cut by the source") << false << true << true << 500 << 4 << 600 << 1 << 1 << 10 << 4;
    QTest::newRow("write device to internal") << false << false << true << 40 << 10 << 600 << 1 << 2 << 5 << 5;
    QTest::newRow("write past the internal memory") << false << true << true << 500 << 4 << 600 << 1 << 0x10000 << 2 << -2;
}

void tst_TagBlockCopier::arrayCopy()
{
    QFETCH(bool, readArray);
    QFETCH(bool, srcInternal);
    QFETCH(bool, dstInternal);
    QFETCH(int, srcAddress);
    QFETCH(int, srcCount);
    QFETCH(int, dstAddress);
    QFETCH(int, dstCount);
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(int, expected);

    Bench bench;
    UDRuntime::TagNode *src = bench.tag(1, TagType_Int16, srcInternal, srcAddress, srcCount);
    UDRuntime::TagNode *dst = bench.tag(2, TagType_Int16, dstInternal, dstAddress, dstCount);
    // The two calls order their arguments differently: readArray takes the destination id last,
    // writeArray takes it second.
    const int result = readArray ? bench.copier.readArray(1, offset, count, 2) : bench.copier.writeArray(1, 2, offset, count);
    QCOMPARE(result, expected);

    // The offset moves the source when reading and the destination when writing; the other side
    // starts at its tag's own address.
    const int srcStart = srcAddress + (readArray ? offset : 0);
    const int dstStart = dstAddress + (readArray ? 0 : offset);
    for (int k = 0; k < expected; ++k)
        QCOMPARE(bench.word(dstInternal, dstStart + k), Bench::pattern(srcInternal, srcStart + k));
    // The word behind the copy must keep its own pattern: after 6 words to 600, word 606 still
    // holds 0x425E. With a refused copy this checks the first destination word instead. Beyond the
    // patterned range there is nothing to compare with.
    if (dstStart + qMax(expected, 0) < (dstInternal ? 800 : 100)) {
        const int after = dstStart + qMax(expected, 0);
        QCOMPARE(bench.word(dstInternal, after), Bench::pattern(dstInternal, after));
    }
    // The live device tags never carried a window: their own polling goes on.
    for (const DeviceAreaComm::Exchange &exchange : qAsConst(bench.comm.exchanges))
        QVERIFY(exchange.node != src && exchange.node != dst);
    // Holds for refused copies too: a window set up for copying must not show in the tags' own
    // address or count.
    QCOMPARE(src->address, srcAddress);
    QCOMPARE(src->count, srcCount);
    QCOMPARE(dst->address, dstAddress);
    QCOMPARE(dst->count, dstCount);
}

// Offset and count are in elements, array sizes in bytes. For reads the array starts empty and
// must be given its size by the call; for writes its length has to match the elements written.
void tst_TagBlockCopier::tagBytes_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("arraySize");   // -1: no array
    QTest::addColumn<int>("expected");

    QTest::newRow("read internal window") << true << int(TagType_Int16) << true << 500 << 2 << 3 << 0 << 3;
    QTest::newRow("read device window cut at the area end") << true << int(TagType_Int16) << false << 95 << 1 << 10 << 0 << 4;
    QTest::newRow("read into no array") << true << int(TagType_Int16) << true << 500 << 0 << 2 << -1 << -7;
    // A negative offset would start at word 499, which exists in memory but lies before the tag,
    // so it is refused.
    QTest::newRow("read before the tag") << true << int(TagType_Int16) << true << 500 << -1 << 2 << 0 << -2;
    QTest::newRow("write internal window") << false << int(TagType_Int16) << true << 500 << 1 << 2 << 4 << 2;
    QTest::newRow("write device window") << false << int(TagType_Int16) << false << 30 << 3 << 2 << 4 << 2;
    QTest::newRow("write three bytes into two words") << false << int(TagType_Int16) << true << 500 << 0 << 2 << 3 << -7;
    QTest::newRow("write three bytes into two device words") << false << int(TagType_Int16) << false << 30 << 0 << 2 << 3 << -7;
    QTest::newRow("write from no array") << false << int(TagType_Int16) << true << 500 << 0 << 2 << -1 << -7;
    // The array has the 8 bytes that 4 words need, so its length is not the cause: the code is -6
    // and not -7.
    QTest::newRow("write over the system registers") << false << int(TagType_Int16) << true << 8998 << 0 << 4 << 8 << -6;
    QTest::newRow("read internal dwords") << true << int(TagType_Int32) << true << 500 << 2 << 3 << 0 << 3;
    // Element 1 of a dword tag at 90 starts at word 92. The 8 words left hold 4 dwords.
    QTest::newRow("read device dwords cut at the area end") << true << int(TagType_Int32) << false << 90 << 1 << 10 << 0 << 4;
    // From 96 only 4 words remain, so 5 dwords are cut to 2. The 8 bytes match these 2 and not the
    // 20 bytes asked for, so the length is checked after the cut.
    QTest::newRow("write device dwords cut at the area end") << false << int(TagType_Int32) << false << 96 << 0 << 5 << 8 << 2;
    QTest::newRow("write seven bytes into two dwords") << false << int(TagType_Int32) << true << 500 << 0 << 2 << 7 << -7;
}

void tst_TagBlockCopier::tagBytes()
{
    QFETCH(bool, read);
    QFETCH(int, type);
    QFETCH(bool, internal);
    QFETCH(int, address);
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(int, arraySize);
    QFETCH(int, expected);

    Bench bench;
    UDRuntime::TagNode *node = bench.tag(1, TagDataType(type), internal, address, 1);
    // Addresses count 16-bit words, so an Int32 element takes two of them: offset 2 from address
    // 500 starts at word 504.
    const int wordsPerElement = tagDataTypeSize(TagDataType(type)) / 2;
    const int start = address + offset * wordsPerElement;
    const int words = qMax(expected, 0) * wordsPerElement;
    QByteArray bytes(qMax(arraySize, 0), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0xA0 + i);
    QByteArray *array = arraySize < 0 ? nullptr : &bytes;
    // Taken before the call because not every start lies in patterned memory; the system register
    // row starts at 8998.
    const quint16 before = bench.word(internal, start);

    if (read) {
        QCOMPARE(bench.copier.readTagBytes(1, offset, count, array), expected);
        // Three dwords must leave exactly 12 bytes in an array that was empty before.
        if (expected > 0)
            QCOMPARE(bytes.size(), words * 2);
        for (int k = 0; k < words; ++k) {
            const quint16 word = qFromLittleEndian<quint16>(bytes.constData() + 2 * k);
            QCOMPARE(word, Bench::pattern(internal, start + k));
        }
    } else {
        QCOMPARE(bench.copier.writeTagBytes(1, offset, count, array), expected);
        for (int k = 0; k < words; ++k)
            QCOMPARE(bench.word(internal, start + k), qFromLittleEndian<quint16>(bytes.constData() + 2 * k));
        // A refused write must not have changed even its first word.
        if (expected < 0)
            QCOMPARE(bench.word(internal, start), before);
    }
    for (const DeviceAreaComm::Exchange &exchange : qAsConst(bench.comm.exchanges))
        QVERIFY(exchange.node != node);
    QCOMPARE(node->address, address);
    QCOMPARE(node->count, 1);
}

// Each row spoils one condition and leaves the others good, so that its code can be told apart: -1
// for unequal element sizes, -3 for a bit or text tag, -4 for a missing tag, -5 without area
// information and -6 when the exchange itself fails. A srcBit of -1 means a whole word.
void tst_TagBlockCopier::refusedCopy_data()
{
    QTest::addColumn<int>("srcType");
    QTest::addColumn<int>("dstType");
    QTest::addColumn<int>("srcBit");
    QTest::addColumn<bool>("dstExists");
    QTest::addColumn<bool>("infoKnown");
    QTest::addColumn<bool>("deviceRefuses");
    QTest::addColumn<int>("expected");

    QTest::newRow("16 and 32 bits") << int(TagType_Int16) << int(TagType_Int32) << -1 << true << true << false << -1;
    QTest::newRow("one bit of a word") << int(TagType_Int16) << int(TagType_Int16) << 3 << true << true << false << -3;
    QTest::newRow("text tags") << int(TagType_String) << int(TagType_String) << -1 << true << true << false << -3;
    QTest::newRow("missing destination") << int(TagType_Int16) << int(TagType_Int16) << -1 << false << true << false << -4;
    QTest::newRow("no area information") << int(TagType_Int16) << int(TagType_Int16) << -1 << true << false << false << -5;
    QTest::newRow("device refuses") << int(TagType_Int16) << int(TagType_Int16) << -1 << true << true << true << -6;
}

void tst_TagBlockCopier::refusedCopy()
{
    QFETCH(int, srcType);
    QFETCH(int, dstType);
    QFETCH(int, srcBit);
    QFETCH(bool, dstExists);
    QFETCH(bool, infoKnown);
    QFETCH(bool, deviceRefuses);
    QFETCH(int, expected);

    Bench bench;
    bench.comm.infoKnown = infoKnown;
    bench.comm.refuse = deviceRefuses;
    // The source is the device tag, so both copy directions have to ask the device and run into
    // the same refusal.
    UDRuntime::TagNode *src = bench.tag(1, TagDataType(srcType), false, 40, 4);
    src->bitOffset = srcBit;
    // A known value shows afterwards that the failed copies did not write into the live tag.
    src->setValue(QVariant(7));
    if (dstExists)
        bench.tag(2, TagDataType(dstType), true, 600, 4);

    // Both calls must agree on the code, and the second must not be affected by the failure of the
    // first.
    QCOMPARE(bench.copier.readArray(1, 0, 4, 2), expected);
    QCOMPARE(bench.copier.writeArray(1, 2, 0, 4), expected);
    QCOMPARE(bench.service.word(600), internalPattern(600));
    QCOMPARE(src->address, 40);
    QCOMPARE(src->count, 4);
    QCOMPARE(src->value(), QVariant(7));
}

// A count of zero or less is no error: the result is 0, with no device request and no change to
// memory or array. Tag 1 is on the device, so any real read or write of it would be logged as an
// exchange.
void tst_TagBlockCopier::nothingForNoCount()
{
    Bench bench;
    bench.tag(1, TagType_Int16, false, 40, 4);
    bench.tag(2, TagType_Int16, true, 600, 4);
    QByteArray bytes(8, '\x55');
    for (int count : { 0, -1 }) {
        QCOMPARE(bench.copier.readTagBytes(1, 0, count, &bytes), 0);
        QCOMPARE(bench.copier.writeTagBytes(2, 0, count, &bytes), 0);
        QCOMPARE(bench.copier.readArray(1, 0, count, 2), 0);
        QCOMPARE(bench.copier.writeArray(2, 1, 0, count), 0);
        QCOMPARE(bench.copier.invertMultHLBytes(1, 2, count, QStringLiteral("2143")), 0);
    }
    QVERIFY(bench.comm.exchanges.isEmpty());
    QCOMPARE(bench.service.word(600), internalPattern(600));
    QCOMPARE(bytes, QByteArray(8, '\x55'));
}

void tst_TagBlockCopier::invertValue_data()
{
    QTest::addColumn<int>("dstType");
    QTest::addColumn<QString>("order");
    QTest::addColumn<qint64>("expected");

    // Source value 0x11223344 (an int): the destination takes as many of its
    // bytes as it is long, reordered.
    QTest::newRow("16 bits 2143") << int(TagType_Int16) << "2143" << qint64(0x4433);
    QTest::newRow("16 bits 3412 unchanged") << int(TagType_Int16) << "3412" << qint64(0x3344);
    QTest::newRow("16 bits 4321 unchanged") << int(TagType_Int16) << "4321" << qint64(0x3344);
    // In memory the source bytes are 44 33 22 11, lowest first. Order 2143 swaps within each pair
    // to 33 44 11 22, which reads as 0x22114433; 3412 swaps the two words, and 4321 reverses all
    // four bytes. The last two need four bytes, so a 16-bit destination keeps its 44 33 as it is.
    QTest::newRow("32 bits 2143") << int(TagType_Int32) << "2143" << qint64(0x22114433);
    QTest::newRow("32 bits 3412") << int(TagType_Int32) << "3412" << qint64(0x33441122);
    QTest::newRow("32 bits 4321") << int(TagType_Int32) << "4321" << qint64(0x44332211);
}

void tst_TagBlockCopier::invertValue()
{
    QFETCH(int, dstType);
    QFETCH(QString, order);
    QFETCH(qint64, expected);

    Bench bench;
    bench.tag(1, TagType_Int32, true, 500, 1)->setValue(QVariant(0x11223344));
    UDRuntime::TagNode *dst = bench.tag(2, TagDataType(dstType), true, 600, 1);

    // The call returns 1 for done and 0 for refused; it is not a count of elements.
    QCOMPARE(bench.copier.invertMultHLBytes(1, 2, 1, order), 1);
    // No expected value has its top bit set, so sign extension cannot alter the comparison.
    QCOMPARE(dst->value().toLongLong(), expected);
    // The low word goes to the lower address and the high word to the next. For a 16-bit
    // destination the next word belongs to something else and must keep its pattern.
    QCOMPARE(bench.service.word(600), quint16(expected & 0xFFFF));
    if (dstType == TagType_Int32)
        QCOMPARE(bench.service.word(601), quint16(expected >> 16));
    else
        QCOMPARE(bench.service.word(601), internalPattern(601));
}

// The order string must match exactly: an order that changes nothing, a shorter one and one with a
// space added are all refused.
void tst_TagBlockCopier::unknownOrderRefused_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("empty") << QString();
    QTest::newRow("identity") << "1234";
    QTest::newRow("short") << "21";
    QTest::newRow("trailing space") << "4321 ";
}

void tst_TagBlockCopier::unknownOrderRefused()
{
    QFETCH(QString, order);

    Bench bench;
    bench.tag(1, TagType_Int32, true, 500, 1)->setValue(QVariant(0x11223344));
    UDRuntime::TagNode *dst = bench.tag(2, TagType_Int32, true, 600, 1);
    // These two are named as array elements, so that the refusal is tested for a run of elements
    // as well as for the single values above.
    bench.tag(200001, TagType_Int16, true, 500, 1)->name = QStringLiteral("tag1[0]");
    bench.tag(200002, TagType_Int16, true, 600, 1)->name = QStringLiteral("tag2[0]");

    QCOMPARE(bench.copier.invertMultHLBytes(1, 2, 1, order), 0);
    QCOMPARE(bench.copier.invertMultHLBytes(200001, 200002, 2, order), 0);
    QCOMPARE(dst->value(), QVariant(0));
    QCOMPARE(bench.service.word(600), internalPattern(600));
}

// The expected column is the number of elements actually reordered, checked in memory, since the
// call itself returns just 1. The first two rows share one limit of 512 bytes: 256 words of 2
// bytes or 128 dwords of 4.
void tst_TagBlockCopier::invertElements_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<int>("srcIndex");
    QTest::addColumn<int>("dstIndex");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("expected");

    QTest::newRow("300 words cut to 256") << int(TagType_Int16) << true << 0 << 0 << 300 << "2143" << 256;
    QTest::newRow("300 dwords cut to 128") << int(TagType_Int32) << true << 0 << 0 << 300 << "4321" << 128;
    QTest::newRow("dwords 3412 from element 5") << int(TagType_Int32) << true << 5 << 2 << 4 << "3412" << 4;
    QTest::newRow("words 4321 unchanged") << int(TagType_Int16) << true << 0 << 0 << 3 << "4321" << 3;
    // Index 298 of 300 elements leaves two, 298 and 299.
    QTest::newRow("cut at the array end") << int(TagType_Int16) << true << 298 << 0 << 5 << "2143" << 2;
    QTest::newRow("device words") << int(TagType_Int16) << false << 1 << 0 << 10 << "2143" << 10;
    // Element 22 of the destination starts at 50 + 22 * 2 = 94, and the words 94 to 99 hold three
    // dwords.
    QTest::newRow("device dwords cut at the area end") << int(TagType_Int32) << false << 0 << 22 << 10 << "4321" << 3;
}

void tst_TagBlockCopier::invertElements()
{
    QFETCH(int, type);
    QFETCH(bool, internal);
    QFETCH(int, srcIndex);
    QFETCH(int, dstIndex);
    QFETCH(int, count);
    QFETCH(QString, order);
    QFETCH(int, expected);

    Bench bench;
    const int size = tagDataTypeSize(TagDataType(type));
    const int unitsPerElement = size / 2;
    // The two arrays never overlap. Even 300 internal dwords from 1000 end at 1599, below 2000; on
    // the device, 25 dwords fill 0 to 49 and 50 to 99, which is the whole area.
    const int srcBase = internal ? 1000 : 0;
    const int dstBase = internal ? 2000 : 50;
    const int elements = internal ? 300 : 25;
    for (int a = 0; a < elements * unitsPerElement; ++a) {
        // Successive words are 0x0102, 0x0304, 0x0506 and so on, so neighbouring bytes differ and
        // a wrong order shows. From a = 127 the sum no longer fits 16 bits and is cut by the cast.
        const quint16 value = quint16(0x0102 + 0x0202 * a);
        if (internal)
            bench.setInternal(srcBase + a, value);
        else
            bench.comm.setWord(srcBase + a, value);
    }
    bench.tag(10, TagDataType(type), internal, srcBase, elements)->name = QStringLiteral("src");
    bench.tag(11, TagDataType(type), internal, dstBase, elements)->name = QStringLiteral("dst");
    // The element tags have address 0, yet the data must come from srcBase and land at dstBase
    // plus the index. The position therefore has to be found through the array name and the index
    // in brackets.
    bench.tag(200001, TagDataType(type), internal, 0, 1)->name = QStringLiteral("src[%1]").arg(srcIndex);
    bench.tag(200002, TagDataType(type), internal, 0, 1)->name = QStringLiteral("dst[%1]").arg(dstIndex);

    QCOMPARE(bench.copier.invertMultHLBytes(200001, 200002, count, order), 1);

    // Entry b names the source byte that ends up in byte b of an element. Two-byte elements use
    // the first two entries, so 2143 swaps them, while the other orders fall through to the
    // unchanged map.
    QVector<int> map;
    if (order == QLatin1String("2143"))
        map = { 1, 0, 3, 2 };
    else if (order == QLatin1String("3412") && size == 4)
        map = { 2, 3, 0, 1 };
    else if (order == QLatin1String("4321") && size == 4)
        map = { 3, 2, 1, 0 };
    else
        map = { 0, 1, 2, 3 };
    // Numbers bytes from the lowest: byte 3 is the high half of the word at address + 1.
    auto byteAt = [&bench, internal](int address, int byte) {
        const quint16 w = bench.word(internal, address + byte / 2);
        return quint8(byte % 2 ? w >> 8 : w & 0xFF);
    };
    for (int k = 0; k < expected; ++k) {
        const int from = srcBase + (srcIndex + k) * unitsPerElement;
        const int to = dstBase + (dstIndex + k) * unitsPerElement;
        for (int b = 0; b < size; ++b)
            QCOMPARE(byteAt(to, b), byteAt(from, map[b]));
    }
    // Nothing past the copied elements.
    const int after = dstBase + (dstIndex + expected) * unitsPerElement;
    // Internal memory from 2000 on was never filled and so still reads 0, while the device area
    // has its pattern. When the copy ends at the last device word there is no word behind it to
    // check.
    if (internal || after < 100)
        QCOMPARE(bench.word(internal, after), internal ? quint16(0) : devicePattern(after));
}

QTEST_GUILESS_MAIN(tst_TagBlockCopier)
#include "tst_TagBlockCopier.moc"

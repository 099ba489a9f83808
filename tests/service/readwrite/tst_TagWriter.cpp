/*
 * Checks how TagWriter turns a write request into device requests, register memory and local tag
 * values. A test fills a FakeTagService with tags, hands it to a TagWriter, calls the writer and
 * then looks at the return value, the requests recorded in service.comm, the calls recorded by the
 * service and the tag's own value. The writer answers 1 for a write that went through and 0 for
 * one that was refused. The service has to be filled before the write under test, and it is built
 * anew inside the test function, so no state passes from one data row to the next.
 */
#include "FakeTagService.h"
#include "PLCDataConverter.h"
#include "RegAddr.h"
#include "TagOnlineOverride.h"
#include "TagWriter.h"

#include <QtTest>

#include <memory>

namespace {

// Decodes the recorded bytes by the tag's data type, so that a test can compare numbers and need
// not spell out the byte layout.
QVariant sentValue(const FakeCommInterFace::Write &write, int dataType)
{
    return PLCDataConverter::toVariant(write.bytes.constData(), dataType, write.bytes.size());
}

// Starts from a default WriteInfo and sets just the two flags, so the remaining fields keep their
// defaults. With both flags false this is a plain write, which for an offline tag ends in the
// local value.
WriteInfo forced(bool forceOnline, bool deviceOnly)
{
    WriteInfo info;
    info.forceOnline = forceOnline;
    info.deviceOnly = deviceOnly;
    return info;
}

} // namespace

// QtTest pairs a slot with the slot of the same name plus _data: the table is filled first, then
// the test slot runs once per row. Renaming one of a pair without the other breaks that link.
class tst_TagWriter : public QObject
{
    Q_OBJECT

private slots:
    void scaledWriteSendsRawValue_data();
    void scaledWriteSendsRawValue();
    void offlineModes_data();
    void offlineModes();
    void refusedDeviceWriteRestoresOldValue_data();
    void refusedDeviceWriteRestoresOldValue();
    void limitFailureWritesNothing();
    void batchWithMissingTagSendsNothing_data();
    void batchWithMissingTagSendsNothing();
    void batchIsGroupedAndOrderedPerConnection();
    void refusedBatchReturnsZero();
    void internalWriteStoresInRegisterMemory();
    void internalWriteIntoProtectedRegisterIsRefused();
    void setTagBitOnInternalTag_data();
    void setTagBitOnInternalTag();
    void setTagBitOnDeviceTag_data();
    void setTagBitOnDeviceTag();
    void setArrayTagValueZeroFills();
    void setArrayTagValueOnInternalArray();
    void rewriteSendsScaledCurrentValue();
    void overlappingOnlineHoldsKeepEveryUpdate();
};

// The raw value follows from the scaling set in the test: raw = value * 100 / engHigh. With
// engHigh 10, 12.54 becomes 125.4 and an Int16 tag is sent 125.
void tst_TagWriter::scaledWriteSendsRawValue_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<double>("engHigh");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("int, first decimal 5 rounds up") << int(TagType_Int16) << 10.0 << QVariant(12.5) << 125.0;
    QTest::newRow("int, first decimal 4 stays") << int(TagType_Int16) << 10.0 << QVariant(12.54) << 125.0;
    // 12.5 * 100 / 1000 is 1.25, of which the integer tag can hold 1. The float row below uses the
    // same numbers and must keep 1.25, so rounding depends on the data type and not on the
    // scaling.
    QTest::newRow("int, small factor") << int(TagType_Int16) << 1000.0 << QVariant(12.5) << 1.0;
    QTest::newRow("int, negative rounds away from zero") << int(TagType_Int16) << 10.0 << QVariant(-12.5) << -125.0;
    QTest::newRow("float keeps the fraction") << int(TagType_Float) << 1000.0 << QVariant(12.5) << 1.25;
}

void tst_TagWriter::scaledWriteSendsRawValue()
{
    QFETCH(int, dataType);
    QFETCH(double, engHigh);
    QFETCH(QVariant, value);
    QFETCH(double, expected);

    FakeTagService service;
    service.addTag(1, TagDataType(dataType), false);
    // Pairs 0 to 100 on the device side with 0 to engHigh on the operator's side, both starting at
    // 0, so no offset enters the expected values.
    service.scalings.insert(1, TagScaling{ 100.0, 0.0, engHigh, 0.0 });
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValue(1, value, TagWriter::standardWrite()), 1);
    QCOMPARE(service.comm.writes.size(), 1);
    QCOMPARE(sentValue(service.comm.writes.first(), dataType).toDouble(), expected);
}

// The tag starts at 7 and 42 is written, so a localValue of 7 in a row means that the local copy
// must stay untouched.
void tst_TagWriter::offlineModes_data()
{
    QTest::addColumn<bool>("forceOnline");
    QTest::addColumn<bool>("deviceOnly");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("localValue");

    QTest::newRow("offline: local only") << false << false << false << 42;
    QTest::newRow("forceOnline: device and local") << true << false << true << 42;
    QTest::newRow("deviceOnly: device only") << false << true << true << 7;
}

void tst_TagWriter::offlineModes()
{
    QFETCH(bool, forceOnline);
    QFETCH(bool, deviceOnly);
    QFETCH(bool, sent);
    QFETCH(int, localValue);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    // Offline is the state in which the two flags matter: without them nothing may reach the
    // connection, yet the write still returns 1 because the local value was taken.
    node->online = false;
    node->setValue(7);
    node->logMode = 0;
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValue(1, 42, forced(forceOnline, deviceOnly)), 1);
    QCOMPARE(service.comm.writes.size(), sent ? 1 : 0);
    QCOMPARE(node->value().toInt(), localValue);
    // Logging follows the local value: a write that goes to the device alone leaves the value at 7
    // and must not produce a log entry.
    QCOMPARE(service.callsOf("dataLog").size(), localValue == 42 ? 1 : 0);
    // Forcing the tag online lasts for the one write. If the tag stayed online afterwards, later
    // plain writes would reach a device that was meant to be left out.
    QVERIFY(!node->online);
}

void tst_TagWriter::refusedDeviceWriteRestoresOldValue_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("forceOnline");

    QTest::newRow("online tag") << true << false;
    QTest::newRow("offline tag, forced online") << false << true;
}

// A refused write has to leave the tag as it was before: value, online setting and raw read data.
// The forced row matters because there the online state is changed for the write and must be put
// back on the failure path too.
void tst_TagWriter::refusedDeviceWriteRestoresOldValue()
{
    QFETCH(bool, online);
    QFETCH(bool, forceOnline);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    node->online = online;
    node->setValue(7);
    // A nonzero result makes the connection refuse the request; 0, used in the other tests,
    // accepts it.
    service.comm.writeResult = 0x10002;
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValue(1, 9, forced(forceOnline, false)), 0);
    QCOMPARE(node->value().toInt(), 7);
    QCOMPARE(bool(node->online), online);
    const QVector<FakeTagService::Call> limits = service.callsOf("limit");
    QVERIFY(!limits.isEmpty());
    // The limit call made last must carry the restored 7. If it still carried the refused 9, the
    // limit state would belong to a value the tag does not have.
    QCOMPARE(limits.last().value.toInt(), 7);
    // Two zero bytes are the untouched raw data of an Int16 tag; the bytes of the refused 9 must
    // not be left there.
    QCOMPARE(node->readDataCopy(), QByteArray(2, '\0'));
}

// The limit check comes before everything else: a value out of range causes no request, no change
// of the local value and no recorded service call.
void tst_TagWriter::limitFailureWritesNothing()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    node->setValue(3);
    // The upper limit comes first, so the range is 0 to 10 and 11 is just outside it.
    service.limits.insert(1, { 10.0, 0.0 });
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValue(1, 11, TagWriter::standardWrite()), 0);
    QCOMPARE(service.comm.requestCount(), 0);
    QCOMPARE(node->value().toInt(), 3);
    QVERIFY(service.calls.isEmpty());
}

// The bad entry sits between or after good ones, so a writer that checked and sent entry by entry
// would already have written tag 1 when it met the fault.
void tst_TagWriter::batchWithMissingTagSendsNothing_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("missing tag in the middle") << QList<int>{ 1, 99, 3 } << QVariantList{ 5, 6, 7 };
    // Tag 2 is a bit with the limits 0 to 1, so 600 fails while its neighbours 5 and 7 are
    // acceptable.
    QTest::newRow("limit failure in the middle") << QList<int>{ 1, 2, 3 } << QVariantList{ 5, 600, 7 };
    QTest::newRow("lists of different length") << QList<int>{ 1, 2 } << QVariantList{ 5 };
}

// A batch is checked as a whole before its first write. One unknown tag, one value out of limits
// or lists of unequal length refuse the batch, and neither the device tag 1 nor the internal tag 3
// may change from 0.
void tst_TagWriter::batchWithMissingTagSendsNothing()
{
    QFETCH(QList<int>, ids);
    QFETCH(QVariantList, values);

    FakeTagService service;
    service.addTag(1, TagType_Int16, false);
    service.addTag(2, TagType_Bit, false);
    service.addTag(3, TagType_Int16, true);
    service.limits.insert(2, { 1.0, 0.0 });
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValues(ids, values, TagWriter::standardWrite()), 0);
    QCOMPARE(service.comm.requestCount(), 0);
    QCOMPARE(service.tagNode(1)->value().toInt(), 0);
    QCOMPARE(service.tagNode(3)->value().toInt(), 0);
}

// The ids come in mixed order on purpose. Tags 1 and 3 share connection 2 at addresses 50 and 10,
// so they must leave in one batch sorted by address, tag 3 first; connection 1 with tag 2 comes
// before connection 2 although tag 1 was named first.
void tst_TagWriter::batchIsGroupedAndOrderedPerConnection()
{
    FakeTagService service;
    service.addTag(1, TagType_Int16, false, 2)->address = 50;
    service.addTag(2, TagType_Int16, false, 1)->address = 30;
    service.addTag(3, TagType_Int16, false, 2)->address = 10;
    service.addTag(4, TagType_Bit, false, 1);
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValues({ 1, 2, 3, 4 }, { 11, 22, 33, 1 }, TagWriter::standardWrite()), 1);
    QCOMPARE(service.comm.writes.size(), 1);   // the bit tag goes at once
    QCOMPARE(service.comm.writes.first().tagId, 4);
    QCOMPARE(service.comm.batches.size(), 2);
    QCOMPARE(service.comm.batches.at(0).connectionId, 1);
    QCOMPARE(service.comm.batches.at(0).tagIds, QList<int>{ 2 });
    QCOMPARE(service.comm.batches.at(1).connectionId, 2);
    QCOMPARE(service.comm.batches.at(1).tagIds, (QList<int>{ 3, 1 }));
    // The values follow the sorted order of the tags: 33 is 0x21 and 11 is 0x0b, two bytes each
    // with the low byte first. Sorting the ids without their values would swap the two words.
    QCOMPARE(service.comm.batches.at(1).bytes, QByteArray::fromHex("21000b00"));
}

// A refusal by the device differs from a failed check. The checks passed, so the writing has
// begun, and a result of 0 means that some part was refused, not that nothing changed.
void tst_TagWriter::refusedBatchReturnsZero()
{
    FakeTagService service;
    service.addTag(1, TagType_Int16, false)->setValue(4);
    service.addTag(2, TagType_Bit, false)->setValue(0);
    service.addTag(3, TagType_Int16, true);
    service.comm.writeResult = 0x10002;
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValues({ 1, 2, 3 }, { 5, 1, 6 }, TagWriter::standardWrite()), 0);
    // Both the batch for tag 1 and the single write for the bit tag are tried; one refusal does
    // not stop the other request.
    QCOMPARE(service.comm.batches.size(), 1);
    QCOMPARE(service.comm.writes.size(), 1);
    // The refused device tags keep their values; the internal one was written.
    QCOMPARE(service.tagNode(1)->value().toInt(), 4);
    QCOMPARE(service.tagNode(2)->value().toInt(), 0);
    QCOMPARE(service.tagNode(3)->value().toInt(), 6);
}

void tst_TagWriter::internalWriteStoresInRegisterMemory()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int32, true);
    node->address = 20;
    node->logMode = 3;
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValue(1, 0x12345, TagWriter::standardWrite()), 1);
    // A 32-bit value takes two words with the low word at the lower address: 0x12345 is stored as
    // 0x2345 in word 20 and 0x0001 in word 21.
    QCOMPARE(service.word(20), quint16(0x2345));
    QCOMPARE(service.word(21), quint16(0x0001));
    QCOMPARE(node->value().toInt(), 0x12345);
    QCOMPARE(service.callsOf("dataLog").size(), 1);
}

// The whole register range of the tag is tested before a word is stored. Word 8999 may be written
// by itself, but the tag also covers 9000, so 8999 must still be 0 and the tag must keep its 5.
void tst_TagWriter::internalWriteIntoProtectedRegisterIsRefused()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int32, true);
    node->address = 8999;   // the second word is system register 9000
    node->setValue(5);
    TagWriter writer(service);

    QCOMPARE(writer.writeTagValue(1, 77, TagWriter::standardWrite()), 0);
    QCOMPARE(node->value().toInt(), 5);
    QCOMPARE(service.word(8999), quint16(0));
    QVERIFY(service.callsOf("dataLog").isEmpty());
}

// Covers the edges of each width: the sign bit of signed types, the top bit of an unsigned type,
// and bit numbers outside the type. In the rows with result 0 the expected value equals the
// current one.
void tst_TagWriter::setTagBitOnInternalTag_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<qlonglong>("current");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("result");
    QTest::addColumn<qlonglong>("expected");

    // Bit 31 is the sign of an Int32, so setting it in 0 gives INT_MIN and clearing it in -1 gives
    // 0x7FFFFFFF. The same bit in a UInt32 must give the positive 0x80000001.
    QTest::newRow("int32 bit 31 set") << int(TagType_Int32) << 0LL << 31 << true << 1 << qlonglong(INT_MIN);
    QTest::newRow("int32 bit 31 cleared") << int(TagType_Int32) << -1LL << 31 << false << 1 << 0x7FFFFFFFLL;
    QTest::newRow("uint32 bit 31 set") << int(TagType_UInt32) << 1LL << 31 << true << 1 << 0x80000001LL;
    QTest::newRow("int16 bit 15 set") << int(TagType_Int16) << 0LL << 15 << true << 1 << -32768LL;
    QTest::newRow("uint16 bit 3 set") << int(TagType_UInt16) << 1LL << 3 << true << 1 << 9LL;
    // Needs a 64-bit mask; a shift done in 32-bit int could not reach bit 40.
    QTest::newRow("int64 bit 40 set") << int(TagType_Int64) << 1LL << 40 << true << 1 << ((1LL << 40) | 1);
    // The limit is the width of the tag's type, not that of the integer used for the calculation:
    // 16 is the first bit number a 16-bit tag lacks.
    QTest::newRow("uint16 bit 16 is past the width") << int(TagType_UInt16) << 1LL << 16 << true << 0 << 1LL;
    QTest::newRow("int8 bit 8 is past the width") << int(TagType_Int8) << 1LL << 8 << true << 0 << 1LL;
    QTest::newRow("negative bit") << int(TagType_Int32) << 1LL << -1 << true << 0 << 1LL;
}

void tst_TagWriter::setTagBitOnInternalTag()
{
    QFETCH(int, dataType);
    QFETCH(qlonglong, current);
    QFETCH(int, bit);
    QFETCH(bool, set);
    QFETCH(int, result);
    QFETCH(qlonglong, expected);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagDataType(dataType), true);
    node->setValue(current);
    TagWriter writer(service);

    QCOMPARE(writer.setTagBit(1, bit, set), result);
    QCOMPARE(node->value().toLongLong(), expected);
}

// The column "sent" counts requests and not successes: the refused row has one request and still
// returns 0.
void tst_TagWriter::setTagBitOnDeviceTag_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("commResult");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sent");

    QTest::newRow("online") << true << 3 << 0 << 1 << 1;
    // Unlike writeTagValue, which stores the value locally for an offline tag and returns 1,
    // setting a bit of an offline device tag fails and sends nothing.
    QTest::newRow("offline") << false << 3 << 0 << 0 << 0;
    QTest::newRow("past the tag") << true << 16 << 0 << 0 << 0;
    QTest::newRow("refused by the connection") << true << 3 << 0x10002 << 0 << 1;
}

void tst_TagWriter::setTagBitOnDeviceTag()
{
    QFETCH(bool, online);
    QFETCH(int, bit);
    QFETCH(int, commResult);
    QFETCH(int, result);
    QFETCH(int, sent);

    FakeTagService service;
    service.addTag(1, TagType_UInt16, false)->online = online;
    service.comm.writeResult = commResult;
    TagWriter writer(service);

    QCOMPARE(writer.setTagBit(1, bit, true), result);
    QCOMPARE(service.comm.writes.size(), sent);
    // The row may expect no request at all, and first() must not be called on an empty list.
    if (sent) {
        QCOMPARE(service.comm.writes.first().bit, bit);
        // The request carries the bit number and a single byte with the new state. The rest of the
        // word is not sent, so the other bits cannot be overwritten with an outdated local copy.
        QCOMPARE(service.comm.writes.first().bytes, QByteArray(1, '\1'));
    }
}

// A write with fewer values than the array has elements still sends the full array, with zeros
// behind the given values.
void tst_TagWriter::setArrayTagValueZeroFills()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_UInt16, false, 1, 4);
    node->arrayCount = 4;
    TagWriter writer(service);

    QCOMPARE(writer.setArrayTagValue(1, { 0x0102, 3 }, 2, false, false), 1);
    QCOMPARE(service.comm.writes.size(), 1);
    // Four UInt16 elements make 8 bytes: 0x0102 goes out as 02 01, 3 as 03 00, and the two missing
    // elements as four zero bytes.
    QCOMPARE(service.comm.writes.first().bytes, QByteArray::fromHex("0201030000000000"));

    node->online = false;
    QCOMPARE(writer.setArrayTagValue(1, { 1 }, 1, false, false), 1);
    QCOMPARE(service.comm.writes.size(), 1);   // offline: nothing sent
    service.comm.writeResult = 0x10002;
    // The fourth argument forces the offline tag online. The request now reaches the connection,
    // which refuses it, so the result is 0 where the plain offline write above returned 1.
    QCOMPARE(writer.setArrayTagValue(1, { 1 }, 1, true, false), 0);
    QVERIFY(!node->online);
}

// Each Int32 element takes two words from address 40 on: -1 fills words 40 and 41, 2 starts at
// word 42, and the element left out starts at word 44 and must be 0.
void tst_TagWriter::setArrayTagValueOnInternalArray()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int32, true, -1, 3);
    node->arrayCount = 3;
    node->address = 40;
    TagWriter writer(service);

    QCOMPARE(writer.setArrayTagValue(1, { -1, 2 }, 2, false, false), 1);
    QCOMPARE(service.word(40), quint16(0xFFFF));
    QCOMPARE(service.word(41), quint16(0xFFFF));
    QCOMPARE(service.word(42), quint16(2));
    QCOMPARE(service.word(44), quint16(0));
    QCOMPARE(service.comm.requestCount(), 0);
}

// The tag holds the scaled value 12.5, so a rewrite has to convert it as an ordinary write does:
// 12.5 * 100 / 10 is 125. It goes to the device although the tag is offline, and the tag is
// offline again afterwards.
void tst_TagWriter::rewriteSendsScaledCurrentValue()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    node->online = false;
    node->setValue(12.5);
    service.scalings.insert(1, TagScaling{ 100.0, 0.0, 10.0, 0.0 });
    TagWriter writer(service);

    writer.rewriteTagValue(1);
    QCOMPARE(service.comm.writes.size(), 1);
    QCOMPARE(sentValue(service.comm.writes.first(), TagType_Int16).toInt(), 125);
    QVERIFY(!node->online);
}

void tst_TagWriter::overlappingOnlineHoldsKeepEveryUpdate()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    node->online = false;
    // Two writes from two threads hold the same offline tag online, and end
    // in the other order.
    auto first = std::make_unique<TagOnlineOverride>(node, true);
    // If each hold merely saved and restored the old state, the first would put back "offline"
    // while the second is still writing, and the second would later put back the "online" it had
    // found. The two checks below catch one half of that each.
    auto second = std::make_unique<TagOnlineOverride>(node, true);
    first.reset();
    QVERIFY2(node->online, "the second write lost its hold");
    second.reset();
    QVERIFY2(!node->online, "the tag stayed online after every hold ended");

    // The tag is set offline while a write holds it online.
    node->online = true;
    {
        const TagOnlineOverride hold(node, true);
        // During a hold the assignment changes the stored setting, while reading the tag still
        // gives true. The new setting shows once the hold ends.
        node->online = false;
        QVERIFY(node->online);
    }
    QVERIFY2(!node->online, "the setting made during the hold was undone");
    // setting() gives the stored setting apart from the holds, so this also shows that the value
    // came from the assignment and not from a leftover hold.
    QVERIFY(!node->online.setting());
}

QTEST_GUILESS_MAIN(tst_TagWriter)
#include "tst_TagWriter.moc"

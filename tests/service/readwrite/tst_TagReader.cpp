/*
 * Checks how TagReader turns tag state into values and results, without a polling driver running.
 * Each test builds its own FakeTagService, adds tags and sometimes a connection, then constructs a
 * TagWriter and a TagReader on top; the reader takes both, so it is declared last and destroyed
 * first. Device tags are driven by setting read bytes and error states on the node or by scripting
 * the results of service.comm, which also records the requests. Internal tags are driven through
 * service.memory. The checks then look at the return codes, the node's value and the recorded
 * calls.
 */
#include "FakeTagService.h"
#include "RegAddr.h"
#include "TagReader.h"
#include "TagWriter.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

namespace {

// The state of an operation that is still outstanding. Kind 0 with code 0 stands for success in
// these tests and kind 2 for failure, so a query must tell this value from both.
constexpr UDRuntime::Error Pending(1, 4);

// Reports an OK error to the connection, which is how these tests bring the link up. Call it
// before readTag when the test expects a device value: with the link down, deviceArrayRead expects
// no values at all.
void setConnected(CommConnection *connection)
{
    connection->onError(UDRuntime::Error(), nullptr);
}

} // namespace

// Qt Test runs the private slots as separate test functions, in declaration order. A slot ending
// in _data fills the table for the test it is named after, which then runs once per row; the names
// and types in QFETCH must match the columns.
class tst_TagReader : public QObject
{
    Q_OBJECT

private slots:
    void requestTagRead_data();
    void requestTagRead();
    void readTagsGroupsPerConnection();
    void readTagsRefusesInternalOrMissingTags();
    void scaledRead_data();
    void scaledRead();
    void validityFollowsTheReadError_data();
    void validityFollowsTheReadError();
    void oddLengthInternalTagKeepsItsLastByte();
    void internalValueRoundTrip_data();
    void internalValueRoundTrip();
    void internalArrayReloadsFromMemory();
    void arrayOfNeverReadDeviceTag();
    void deviceArrayRead_data();
    void deviceArrayRead();
    void defaultWait_data();
    void defaultWait();
    void waitTagDoneEnds_data();
    void waitTagDoneEnds();
    void waitEndsWhenTheWriteFinishes();
    void pendingStateQueries();
    void cancelUpdateReadsOncePerConnection();
};

// The sent column separates the two ways to get 0: a missing tag fails before any request, while a
// refused one was passed to comm and turned down there. An internal tag succeeds with no request.
void tst_TagReader::requestTagRead_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<int>("commResult");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sent");

    QTest::newRow("internal: nothing to read") << 2 << 0 << 1 << 0;
    QTest::newRow("missing") << 9 << 0 << 0 << 0;
    QTest::newRow("device, accepted") << 1 << 0 << 1 << 1;
    QTest::newRow("device, refused") << 1 << -1 << 0 << 1;
}

void tst_TagReader::requestTagRead()
{
    QFETCH(int, tagId);
    QFETCH(int, commResult);
    QFETCH(int, result);
    QFETCH(int, sent);

    FakeTagService service;
    service.addTag(1, TagType_Int16, false);
    service.addTag(2, TagType_Int16, true);
    service.comm.readResult = commResult;
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(reader.requestTagRead(tagId, ReadInfo()), result);
    QCOMPARE(service.comm.reads.size(), sent);
}

// One call over several tags becomes one request per connection, each sorted by address.
void tst_TagReader::readTagsGroupsPerConnection()
{
    FakeTagService service;
    service.addTag(1, TagType_Int16, false, 2)->address = 9;
    service.addTag(2, TagType_Int16, false, 1)->address = 5;
    service.addTag(3, TagType_Int16, false, 2)->address = 3;
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(reader.readTags({ 1, 2, 3 }, ReadInfo()), 1);
    QCOMPARE(service.comm.reads.size(), 2);
    // Connection 1 comes first although its tag is second in the list. On connection 2, tag 3
    // (address 3) goes ahead of tag 1 (address 9), against the order of the caller's list.
    QCOMPARE(service.comm.reads.at(0).tagIds, QList<int>{ 2 });
    QCOMPARE(service.comm.reads.at(1).tagIds, (QList<int>{ 3, 1 }));

    // One result stands for the whole call, so refused requests must turn it to 0.
    service.comm.readResult = -1;
    QCOMPARE(reader.readTags({ 1, 2 }, ReadInfo()), 0);
}

// The list is taken whole or not at all: tag 1 could be read alone, yet one internal or unknown
// tag beside it means that nothing is sent.
void tst_TagReader::readTagsRefusesInternalOrMissingTags()
{
    FakeTagService service;
    service.addTag(1, TagType_Int16, false);
    service.addTag(2, TagType_Int16, true);
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(reader.readTags({ 1, 2 }, ReadInfo()), 0);
    QCOMPARE(reader.readTags({ 1, 7 }, ReadInfo()), 0);
    QCOMPARE(service.comm.reads.size(), 0);
}

// The factor is engHigh / 100, as the test's raw range is 0 to 100. With engHigh 10 it is 0.1, so
// raw 125 gives 12.5: an integer tag rounds this to 13, a float tag keeps it.
void tst_TagReader::scaledRead_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<double>("engHigh");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("expected");

    QTest::newRow("int, 12.5 rounds away from zero") << int(TagType_Int16) << 10.0 << 125.0 << 13.0;
    QTest::newRow("int, negative") << int(TagType_Int16) << 10.0 << -125.0 << -13.0;
    QTest::newRow("float keeps the fraction") << int(TagType_Float) << 10.0 << 125.0 << 12.5;
    // Factor 1 and above: the integer part, 3 x 2.5 = 7.5 reads as 7.
    QTest::newRow("int, factor 10") << int(TagType_Int16) << 1000.0 << 1.0 << 10.0;
    QTest::newRow("int, factor 2.5") << int(TagType_Int16) << 250.0 << 3.0 << 7.0;
    QTest::newRow("int, factor 2.5 negative") << int(TagType_Int16) << 250.0 << -3.0 << -7.0;
}

void tst_TagReader::scaledRead()
{
    QFETCH(int, dataType);
    QFETCH(double, engHigh);
    QFETCH(double, raw);
    QFETCH(double, expected);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagDataType(dataType), false);
    service.scalings.insert(1, TagScaling{ 100.0, 0.0, engHigh, 0.0 });
    TagWriter writer(service);
    TagReader reader(service, writer);

    reader.applyScalarRead(1, raw, true, false);
    QCOMPARE(node->value().toDouble(), expected);
    QVERIFY(node->connected);
}

// A pending read keeps the last value valid, so a tag does not drop out during each poll. Only the
// failed read is expected to invalidate it.
void tst_TagReader::validityFollowsTheReadError_data()
{
    QTest::addColumn<int>("readKind");
    QTest::addColumn<int>("readCode");
    QTest::addColumn<bool>("valid");

    QTest::newRow("read ok") << 0 << 0 << true;
    QTest::newRow("read pending") << 1 << 4 << true;
    QTest::newRow("read failed, last write ok") << 2 << 3 << false;
}

void tst_TagReader::validityFollowsTheReadError()
{
    QFETCH(int, readKind);
    QFETCH(int, readCode);
    QFETCH(bool, valid);

    FakeTagService service;
    setConnected(service.addConnection(1, FakePhysicalDevice::Serial, "COM1"));
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    // Little-endian 0x002A, which is 42. An invalid tag must show 0 instead, even though these
    // bytes are still in its read data.
    const char bytes[2] = { 0x2A, 0 };
    node->setReadData(bytes, 2);
    node->readError = UDRuntime::Error(readKind, readCode);
    // The write state is OK in every row, so a good last write cannot hide a failed read.
    node->writeError = UDRuntime::Error();
    TagWriter writer(service);
    TagReader reader(service, writer);

    reader.readTag(1, false);
    QCOMPARE(bool(node->connected), valid);
    QCOMPARE(node->value().toInt(), valid ? 42 : 0);
}

// A one-byte tag covers half of a 16-bit register. Halving its length to get a register count
// would give zero registers, so the reader has to cope with the odd length.
void tst_TagReader::oddLengthInternalTagKeepsItsLastByte()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_UInt8, true);
    node->address = 30;
    RegAddr addr;
    addr.address = 30;
    // The tag's byte is the low one: 0xC8 is 200. An unsigned 8-bit tag must not show it as -56.
    const quint16 stored = 0x00C8;
    service.memory.writeRegisters(addr, &stored, 2, false);
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(reader.refreshTag(1, ReadInfo()), 1);
    QCOMPARE(node->value().toInt(), 200);
}

// Area 0 is bit memory, 1 word memory and 2 retained memory; bit -1 means no bit offset. The text
// row has length 7 for six characters, so an odd byte count is covered as well.
void tst_TagReader::internalValueRoundTrip_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("uint8") << int(TagType_UInt8) << 1 << 1 << -1 << QVariant(200);
    QTest::newRow("int32") << int(TagType_Int32) << 1 << 1 << -1 << QVariant(-70000);
    QTest::newRow("double, retained") << int(TagType_Double) << 1 << 2 << -1 << QVariant(2.5);
    QTest::newRow("bit memory") << int(TagType_Bit) << 1 << 0 << -1 << QVariant(1);
    QTest::newRow("bit of a word") << int(TagType_Bit) << 1 << 1 << 3 << QVariant(1);
    QTest::newRow("int16 in bit memory") << int(TagType_Int16) << 1 << 0 << -1 << QVariant(-2);
    QTest::newRow("odd-length text") << int(TagType_String) << 7 << 1 << -1 << QVariant(QStringLiteral("ABCDEF"));
}

void tst_TagReader::internalValueRoundTrip()
{
    QFETCH(int, dataType);
    QFETCH(int, count);
    QFETCH(int, area);
    QFETCH(int, bit);
    QFETCH(QVariant, value);

    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagDataType(dataType), true, -1, count);
    node->area = area;
    node->address = 16;
    node->bitOffset = bit;
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(writer.writeTagValue(1, value, TagWriter::standardWrite()), 1);
    // Clears the value held by the node, so the comparison can pass only if refreshTag brings it
    // back from memory.
    node->setValue(QVariant());
    QCOMPARE(reader.refreshTag(1, ReadInfo()), 1);
    QCOMPARE(node->value().toString(), value.toString());
}

// No readTag or refreshTag comes first: both array getters must fetch an internal tag's elements
// themselves.
void tst_TagReader::internalArrayReloadsFromMemory()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, true, -1, 3);
    node->arrayCount = 3;
    node->address = 60;
    const qint16 words[3] = { -2, 5, 7 };
    RegAddr addr;
    addr.address = 60;
    addr.count = 3;
    // The length is in bytes, 6 for three 16-bit words, while addr.count is in elements.
    service.memory.writeRegisters(addr, words, 6, false);
    TagWriter writer(service);
    TagReader reader(service, writer);

    QList<QVariant> values;
    QCOMPARE(reader.arrayTagValue(1, values), 1);
    QCOMPARE(values, (QList<QVariant>{ -2, 5, 7 }));
    // Starts with a stale entry to show that the getter replaces the list's content and does not
    // append to it.
    QList<double> doubles{ 99.0 };
    QCOMPARE(reader.arrayTagDoubles(1, &doubles), 1);
    QCOMPARE(doubles, (QList<double>{ -2.0, 5.0, 7.0 }));
}

// With no bytes received there is nothing to decode, so both getters return 0. The doubles list
// must come back empty even on failure, so a caller cannot take its old content for a reading.
void tst_TagReader::arrayOfNeverReadDeviceTag()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false, 1, 4);
    node->arrayCount = 4;
    TagWriter writer(service);
    TagReader reader(service, writer);

    QList<QVariant> values;
    QCOMPARE(reader.arrayTagValue(1, values), 0);
    QList<double> doubles{ 1.0 };
    QCOMPARE(reader.arrayTagDoubles(1, &doubles), 0);
    QVERIFY(doubles.isEmpty());
}

void tst_TagReader::deviceArrayRead_data()
{
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<bool>("trend");
    QTest::addColumn<int>("trendSignals");

    QTest::newRow("connected, trend flag set") << true << true << 1;
    QTest::newRow("connected, not a trend tag") << true << false << 0;
    QTest::newRow("link down") << false << true << 0;
}

// The raw bytes are present in every row, so the link state alone decides whether the array is
// delivered. With the link down, the trend flag must not cause a signal either.
void tst_TagReader::deviceArrayRead()
{
    QFETCH(bool, linkUp);
    QFETCH(bool, trend);
    QFETCH(int, trendSignals);

    FakeTagService service;
    CommConnection *connection = service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    if (linkUp)
        setConnected(connection);
    UDRuntime::TagNode *node = service.addTag(1, TagType_UInt16, false, 1, 3);
    node->arrayCount = 3;
    // Three little-endian words: 0x0001, 0x0002 and 0x8003. The last has its top bit set and must
    // stay 32771 for an unsigned type.
    node->setReadData(QByteArray::fromHex("010002000380").constData(), 6);
    if (trend)
        service.trendTags.insert(1);
    TagWriter writer(service);
    TagReader reader(service, writer);

    reader.readTag(1, false);
    QList<QVariant> values;
    QCOMPARE(reader.arrayTagValue(1, values), linkUp ? 1 : 0);
    if (linkUp)
        QCOMPARE(values, (QList<QVariant>{ 1, 2, 0x8003 }));
    const QVector<FakeTagService::Call> trendCalls = service.callsOf("arrayTag");
    QCOMPARE(trendCalls.size(), trendSignals);
    // The signal carries 3, which matches the array's length and none of its elements. The size
    // check above returns on a mismatch, so first() is not reached on an empty list.
    if (trendSignals)
        QCOMPARE(trendCalls.first().value.toInt(), 3);
}

// The serial rows fit 100 ms per attempt, the first one included: 3 resends give 4 x 100 = 400. A
// negative count is expected to act like 0. Ethernet comes to 4400 for the same 4 attempts, or
// 1100 each. An empty port selects Ethernet.
void tst_TagReader::defaultWait_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<int>("resendCounts");
    QTest::addColumn<int>("expected");

    QTest::newRow("serial, 3 resends") << QByteArray("COM2") << 3 << 400;
    QTest::newRow("serial, no resend") << QByteArray("COM1") << 0 << 100;
    QTest::newRow("serial, negative resends") << QByteArray("COM1") << -2 << 100;
    QTest::newRow("ethernet, 3 resends") << QByteArray() << 3 << 4400;
}

void tst_TagReader::defaultWait()
{
    QFETCH(QByteArray, port);
    QFETCH(int, resendCounts);
    QFETCH(int, expected);

    FakeTagService service;
    service.addConnection(1, port.isEmpty() ? FakePhysicalDevice::Ethernet : FakePhysicalDevice::Serial, port);
    // setProperty returns true only for a declared property, so a misspelled or renamed one fails
    // here and not as a puzzling wait time.
    QVERIFY(service.device(1)->setProperty("resendCounts", resendCounts));
    const UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(reader.defaultWaitMs(node), expected);
}

// The first two rows hold a finished write and still expect false: a missing connection or a
// stopping service outranks the tag's own state. A failed write ends the wait with false, as does
// one still pending at the limit.
void tst_TagReader::waitTagDoneEnds_data()
{
    QTest::addColumn<bool>("withConnection");
    QTest::addColumn<bool>("stopping");
    QTest::addColumn<int>("writeKind");
    QTest::addColumn<int>("writeCode");
    QTest::addColumn<bool>("expected");

    QTest::newRow("no connection") << false << false << 0 << 0 << false;
    QTest::newRow("service stopping") << true << true << 0 << 0 << false;
    QTest::newRow("finished") << true << false << 0 << 0 << true;
    QTest::newRow("failed") << true << false << 2 << 5 << false;
    QTest::newRow("still pending at the limit") << true << false << 1 << 4 << false;
}

void tst_TagReader::waitTagDoneEnds()
{
    QFETCH(bool, withConnection);
    QFETCH(bool, stopping);
    QFETCH(int, writeKind);
    QFETCH(int, writeCode);
    QFETCH(bool, expected);

    FakeTagService service;
    if (withConnection)
        service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    service.stopping = stopping;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    node->writeError = UDRuntime::Error(writeKind, writeCode);
    TagWriter writer(service);
    TagReader reader(service, writer);

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(reader.waitTagWritten(1), expected ? 1 : 0);
    QVERIFY(timer.elapsed() < 10000);   // every wait has a limit
}

// The write state changes from another thread while this one waits, as it would with a driver
// running.
void tst_TagReader::waitEndsWhenTheWriteFinishes()
{
    FakeTagService service;
    service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    // Raises the device's timeout far above the finisher's 50 ms, so a slow machine does not reach
    // the limit first and fail the test.
    QVERIFY(service.device(1)->setProperty("timeout", 60000));
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    node->writeError = Pending;
    TagWriter writer(service);
    TagReader reader(service, writer);

    std::thread finisher([node] {
        QThread::msleep(50);
        node->writeError = UDRuntime::Error();
    });
    const bool done = reader.waitTagDone(node, TagReader::Write, -1);
    // Join before checking: QVERIFY returns from the function on failure, and destroying a
    // std::thread that is still joinable terminates the program. It also keeps the node alive
    // until the thread is done with it.
    finisher.join();
    QVERIFY(done);
}

// These queries ask whether an operation is over, not whether it worked. A write that failed with
// kind 2 counts as completed, while waitTagWritten returns 0 for a failed one. An internal tag is
// complete from the start.
void tst_TagReader::pendingStateQueries()
{
    FakeTagService service;
    UDRuntime::TagNode *node = service.addTag(1, TagType_Int16, false);
    service.addTag(2, TagType_Int16, true);
    TagWriter writer(service);
    TagReader reader(service, writer);

    node->readError = Pending;
    node->writeError = Pending;
    QVERIFY(!reader.isArrayTagFinishReading(1));
    QVERIFY(!reader.isArrayTagFinishWritting(1));
    QCOMPARE(reader.isWriteCompleted(1), 0);
    node->readError = UDRuntime::Error();
    node->writeError = UDRuntime::Error(2, 1);
    QVERIFY(reader.isArrayTagFinishReading(1));
    QVERIFY(reader.isArrayTagFinishWritting(1));
    QCOMPARE(reader.isWriteCompleted(1), 1);
    QCOMPARE(reader.isWriteCompleted(2), 1);
}

// The cancelled list holds connection ids: tags 1 and 2 share connection 1, so it appears once,
// and internal tag 4 adds nothing. An empty list succeeds, having nothing to cancel, but a cancel
// that comm refuses makes the result 0.
void tst_TagReader::cancelUpdateReadsOncePerConnection()
{
    FakeTagService service;
    service.addTag(1, TagType_Int16, false, 1);
    service.addTag(2, TagType_Int16, false, 1);
    service.addTag(3, TagType_Int16, false, 2);
    service.addTag(4, TagType_Int16, true);
    TagWriter writer(service);
    TagReader reader(service, writer);

    QCOMPARE(reader.cancelUpdateReads({ 1, 2, 3, 4 }), 1);
    QCOMPARE(service.comm.cancelled, (QList<int>{ 1, 2 }));
    QCOMPARE(reader.cancelUpdateReads({}), 1);
    service.comm.cancelResult = 0;
    QCOMPARE(reader.cancelUpdateReads({ 3 }), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_TagReader)
#include "tst_TagReader.moc"

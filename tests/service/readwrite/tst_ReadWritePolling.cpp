#include "FakeTagService.h"
#include "TagReader.h"
#include "TagWriter.h"

#include <QtTest>

namespace {

constexpr int WaitMs = 5000;

// A polled serial connection with the service's read and write paths on top.
struct PolledStand
{
    FakeTagService service;
    TagWriter writer{ service };
    TagReader reader{ service, writer };
    CommDriver *driver = nullptr;
    CommConnection *connection = nullptr;

    PolledStand()
    {
        driver = service.addDriver("COM1");
        connection = service.addConnection(1, FakePhysicalDevice::Serial, "COM1");
    }
    FakeProtocolDevice *device() const { return service.device(1); }
    UDRuntime::TagNode *addTag(int id, int address, TagDataType type = TagType_Int16)
    {
        UDRuntime::TagNode *node = service.addTag(id, type, false, 1);
        node->address = address;
        return node;
    }
};

} // namespace

class tst_ReadWritePolling : public QObject
{
    Q_OBJECT

private slots:
    void scaledWriteReachesTheDevice();
    void failedWriteIsReportedByTheWait();
    void batchReachesTheDeviceInAddressOrder();
    void bitWriteIsSentAsBitOperation();
    void waitingReadFinishes();
    void readSentBeforeAWriteDoesNotUndoIt();
};

void tst_ReadWritePolling::scaledWriteReachesTheDevice()
{
    PolledStand stand;
    UDRuntime::TagNode *node = stand.addTag(1, 10);
    stand.service.scalings.insert(1, TagScaling{ 100.0, 0.0, 10.0, 0.0 });
    stand.driver->start();

    QCOMPARE(stand.writer.writeTagValue(1, 12.5, TagWriter::standardWrite()), 1);
    QCOMPARE(stand.reader.waitTagWritten(1), 1);
    QVERIFY(TestDeviceManager::waitFor([&] { return stand.device()->runCount() >= 1; }, WaitMs));
    QCOMPARE(stand.device()->runs().first().frame, QByteArray::fromHex("7d00"));
    QCOMPARE(node->readDataCopy(), QByteArray::fromHex("7d00"));
    QVERIFY(stand.reader.isArrayTagFinishWritting(1));
}

void tst_ReadWritePolling::failedWriteIsReportedByTheWait()
{
    PolledStand stand;
    UDRuntime::TagNode *node = stand.addTag(1, 10);
    stand.device()->script(QVector<UDRuntime::Error>(8, UDRuntime::Error(2, 5)));
    stand.driver->start();

    QCOMPARE(stand.writer.writeTagValue(1, 3, TagWriter::standardWrite()), 1);
    QCOMPARE(stand.reader.waitTagWritten(1), 0);
    QVERIFY(!node->writeError.isOk());
    QVERIFY(node->writeError != UDRuntime::Error(1, 4));
}

void tst_ReadWritePolling::batchReachesTheDeviceInAddressOrder()
{
    PolledStand stand;
    const UDRuntime::TagNode *first = stand.addTag(1, 30);
    const UDRuntime::TagNode *second = stand.addTag(2, 20);
    stand.driver->start();

    QCOMPARE(stand.writer.writeTagValues({ 1, 2 }, { 0x1111, 0x2222 }, TagWriter::standardWrite()), 1);
    // The order is judged here, not the wait's own bound (a busy machine can outlast it).
    const UDRuntime::Error pending(1, 4);
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return first->writeError.load() != pending && second->writeError.load() != pending; }, WaitMs));
    QCOMPARE(stand.reader.waitTagWritten(1), 1);
    QCOMPARE(stand.reader.waitTagWritten(2), 1);
    QVERIFY(TestDeviceManager::waitFor([&] { return stand.device()->runCount() >= 1; }, WaitMs));
    // One request: the tags' bytes follow each other in address order.
    const QVector<FakeProtocolDevice::Run> runs = stand.device()->runs();
    QCOMPARE(runs.at(0).tagIds, QList<int>{ 2 });
    QCOMPARE(runs.at(0).frame, QByteArray::fromHex("22221111"));
}

void tst_ReadWritePolling::bitWriteIsSentAsBitOperation()
{
    PolledStand stand;
    stand.addTag(1, 10, TagType_UInt16);
    stand.driver->start();

    QCOMPARE(stand.writer.setTagBit(1, 4, true), 1);
    QVERIFY(TestDeviceManager::waitFor([&] { return stand.device()->runCount() >= 1; }, WaitMs));
    QCOMPARE(int(stand.device()->runs().first().op), int(CmdOP_WriteBit));
}

void tst_ReadWritePolling::waitingReadFinishes()
{
    PolledStand stand;
    UDRuntime::TagNode *node = stand.addTag(1, 10);
    stand.driver->start();

    ReadInfo info;
    info.op = 103;
    info.wait = true;
    QCOMPARE(stand.reader.requestTagRead(1, info), 1);
    QVERIFY(node->readError.isOk());
    QVERIFY(stand.reader.isArrayTagFinishReading(1));
    QCOMPARE(int(stand.device()->runs().first().op), int(CmdOP_OnceRead));
}

// The panel writes a tag while a read of it is out at the controller: that
// read answers the value the write replaces. Once the panel showed what it
// wrote, the late answer must not take it back (a view following the tag
// would jump back to what it showed before), and the controller's own later
// change must still come through.
void tst_ReadWritePolling::readSentBeforeAWriteDoesNotUndoIt()
{
    PolledStand stand;
    UDRuntime::TagNode *node = stand.addTag(1, 10);
    stand.connection->onError(UDRuntime::Error(), nullptr);   // connected
    FakeProtocolDevice *controller = stand.device();
    controller->keepsWords = true;
    controller->setWord(10, 2);
    stand.driver->start();
    auto started = [&](int runs) {
        return TestDeviceManager::waitFor([&] { return controller->runCount() >= runs; }, WaitMs);
    };

    ReadInfo once;
    once.op = 103;
    once.wait = true;
    QCOMPARE(stand.reader.requestTagRead(1, once), 1);
    stand.reader.tagReadSuccess(1);
    QCOMPARE(node->value().toInt(), 2);

    // A read goes out and is held at the controller.
    controller->holdsRuns = true;
    once.wait = false;
    QCOMPARE(stand.reader.requestTagRead(1, once), 1);
    QVERIFY(started(2));

    // The write queues behind it; a result of the tag handled meanwhile shows it.
    QCOMPARE(stand.writer.writeTagValue(1, 7, TagWriter::standardWrite()), 1);
    stand.reader.tagReadSuccess(1);
    QCOMPARE(node->value().toInt(), 7);

    // The held read answers the old 2; the write's run has begun, not ended.
    controller->letRun();
    QVERIFY(started(3));
    QCOMPARE(int(controller->runs().at(2).op), int(CmdOP_Write));
    stand.reader.tagReadSuccess(1);
    QCOMPARE(node->value().toInt(), 7);

    controller->letRun();
    QCOMPARE(stand.reader.waitTagWritten(1), 1);
    stand.reader.tagReadSuccess(1);
    QCOMPARE(node->value().toInt(), 7);
    QCOMPARE(controller->word(10), quint16(7));

    // A read sent after the write brings the controller's own change.
    controller->holdsRuns = false;
    controller->setWord(10, 9);
    once.wait = true;
    QCOMPARE(stand.reader.requestTagRead(1, once), 1);
    stand.reader.tagReadSuccess(1);
    QCOMPARE(node->value().toInt(), 9);

    QList<int> followed;
    for (const FakeTagService::Call &call : stand.service.callsOf(QStringLiteral("arrayTag")))
        followed.append(call.value.toInt());
    QCOMPARE(followed, (QList<int>{ 2, 7, 9 }));
}

QTEST_GUILESS_MAIN(tst_ReadWritePolling)
#include "tst_ReadWritePolling.moc"

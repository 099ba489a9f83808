/*
 * Checks how TagNode stores device answers: update() writes bytes and an error into the node and
 * may post a notice, which FakeRuntimeManager collects. Further slots cover the read and write
 * images, index-tag and type-size lookups, cloning with the clone registry, copying from a second
 * thread, and holding back reads while a write is pending. The manager is never passed to a node;
 * constructing it first is enough for notices to arrive, so slots that call update() create it
 * before anything else.
 */
#include "CloneTagNodeSingleton.h"
#include "ErrorToString.h"
#include "FakeRuntimeManager.h"
#include "TagNode.h"

#include <QThread>
#include <QtTest>

#include <atomic>

using namespace UDRuntime;


// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// added there, with a new node every time.
class TestTagNode : public QObject
{
    Q_OBJECT

private slots:
    void update_data();
    void update();
    void updateOnNodeWithoutBuffers();
    void isIndexTagId_data();
    void isIndexTagId();
    void dataTypeSize_data();
    void dataTypeSize();
    void setDataCopiesAtMostTheBuffer();
    void buffersMoveBetweenNodeAndHeap_data();
    void buffersMoveBetweenNodeAndHeap();
    void cloneCopiesFieldsAndBuffersButNotValue();
    void cloneRegistryKeepsBusyClones();
    void copiesFromAnotherThreadAreNeverTorn();
    void queuedWriteHoldsReadsUntilAnswered();
};

void TestTagNode::update_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<UDRuntime::Error>("oldError");
    QTest::addColumn<QByteArray>("data");   // null: no data
    QTest::addColumn<UDRuntime::Error>("newError");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("notified");
    QTest::addColumn<QByteArray>("after");

    const QByteArray bytes = QByteArray::fromHex("01020304");
    const Error ok;
    const Error noAnswer(1, 0x10003);
    // Nothing differs and nothing is forced, so no notice is expected. The following rows change
    // one thing at a time against this one.
    QTest::newRow("same bytes, same error") << 1 << bytes << ok << bytes << ok << false << false << bytes;
    QTest::newRow("changed byte") << 1 << bytes << ok << QByteArray::fromHex("01020305") << ok << false << true
                                  << QByteArray::fromHex("01020305");
    // The null array reaches update() as a null pointer, so the stored bytes stay and the changed
    // error alone causes the notice.
    QTest::newRow("new error, no data") << 1 << bytes << ok << QByteArray() << noAnswer << false << true << bytes;
    QTest::newRow("forced, nothing changed") << 103 << bytes << ok << bytes << ok << true << true << bytes;
    QTest::newRow("forced write, nothing changed") << 101 << bytes << ok << bytes << ok << true << true << bytes;
    // Changed bytes, a new error and force together still give no notice for this operation, yet
    // the bytes and the error are stored.
    QTest::newRow("bit write never notifies") << 102 << bytes << ok << QByteArray::fromHex("0A0B0C0D") << noAnswer
                                              << true << false << QByteArray::fromHex("0A0B0C0D");
    // One byte for a four-byte image: 0A is stored and the other three become zero. setReadData
    // and setWriteData differ here, as they leave the tail alone.
    QTest::newRow("short data zero-fills the tail") << 1 << bytes << ok << QByteArray::fromHex("0A") << ok << false
                                                    << true << QByteArray::fromHex("0A000000");
    // The fifth byte does not fit. The four that remain equal the old ones, so the row expects no
    // notice.
    QTest::newRow("long data is cut") << 104 << bytes << ok << QByteArray::fromHex("0102030405") << ok << false
                                      << false << bytes;
    QTest::newRow("error cleared") << 1 << bytes << noAnswer << bytes << ok << false << true << bytes;
    QTest::newRow("write error") << 101 << bytes << ok << QByteArray() << Error(1, 2) << false << true << bytes;
}

void TestTagNode::update()
{
    QFETCH(int, op);
    QFETCH(QByteArray, before);
    QFETCH(UDRuntime::Error, oldError);
    QFETCH(QByteArray, data);
    QFETCH(UDRuntime::Error, newError);
    QFETCH(bool, force);
    QFETCH(bool, notified);
    QFETCH(QByteArray, after);

    FakeRuntimeManager manager;
    TagNode node;
    node.initData(before.size());
    node.setReadData(before.constData(), before.size());
    const CmdOPType operation = CmdOPType(op);
    // Chooses the error field the operation reports to: 101 uses writeError, the other operations
    // in the table use readError. The last check makes sure the opposite field stays at its
    // default.
    const bool intoRead = op == 1 || op == 102 || op == 103 || op == 104;
    (intoRead ? node.readError : node.writeError) = oldError;

    Error error = newError;
    // isNull, not isEmpty, decides whether a pointer is passed, because a null array is how a row
    // says that no data came.
    node.update(operation, &error, force, data.isNull() ? nullptr : data.constData(), data.size());

    QCOMPARE(manager.notices.size(), notified ? 1 : 0);
    if (notified)
        QCOMPARE(int(manager.notices.first().op), op);
    QCOMPARE(node.readDataCopy(), after);
    QCOMPARE(intoRead ? node.readError : node.writeError, newError);
    QCOMPARE(intoRead ? node.writeError : node.readError, Error());
}

void TestTagNode::updateOnNodeWithoutBuffers()
{
    FakeRuntimeManager manager;
    TagNode node;   // no initData: zero-length buffers
    Error error(1, 0x10003);
    const char byte = 5;
    // There is no room for the byte, so it is dropped, but the error must still be stored and
    // reported.
    node.update(CmdOP_Read, &error, false, &byte, 1);
    QCOMPARE(node.readError, error);
    QCOMPARE(node.bufferSize(), 0);
    QCOMPARE(manager.notices.size(), 1);
}

// An index tag needs three things at once: an internal node, an address from 9600 to 9983
// inclusive, and the upper-case prefix. Each failing row breaks just one of them.
void TestTagNode::isIndexTagId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<bool>("expected");
    QTest::newRow("first index register") << "$INDEX_0" << 9600 << true << true;
    QTest::newRow("last index register") << "$INDEX_9" << 9983 << true << true;
    QTest::newRow("above the range") << "$INDEX_0" << 9984 << true << false;
    QTest::newRow("below the range") << "$INDEX_0" << 9599 << true << false;
    QTest::newRow("device tag") << "$INDEX_0" << 9600 << false << false;
    QTest::newRow("lower-case prefix") << "$index_0" << 9600 << true << false;
}

void TestTagNode::isIndexTagId()
{
    QFETCH(QString, name);
    QFETCH(int, address);
    QFETCH(bool, internal);
    TagNode node;
    node.name = name;
    node.address = address;
    node.internal = internal;
    QTEST(node.isIndexTagId(), "expected");
}

void TestTagNode::dataTypeSize_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("bit") << 9 << 1;
    QTest::newRow("16-bit") << 3 << 2;
    QTest::newRow("float") << 7 << 4;
    QTest::newRow("date-time") << 11 << 8;
    QTest::newRow("wide text") << 14 << 2;
    QTest::newRow("unsigned 64") << 16 << 8;
    // Values outside the table, above it or negative, fall back to a size of 1 instead of indexing
    // past its end.
    QTest::newRow("beyond the table") << 17 << 1;
    QTest::newRow("all bits set") << -1 << 1;
}

void TestTagNode::dataTypeSize()
{
    QFETCH(int, type);
    // Both functions are held to the same column, so a type added to one must get the same size in
    // the other.
    QTEST(UD::Address::dataTypeSize(TagDataType(type)), "size");
    QTEST(tagDataTypeSize(TagDataType(type)), "size");
}

void TestTagNode::setDataCopiesAtMostTheBuffer()
{
    TagNode node;
    node.initData(4);
    const QByteArray six = QByteArray::fromHex("AABBCCDDEEFF");
    // Six bytes into a four-byte image: EE and FF are cut off.
    node.setWriteData(six.constData(), six.size());
    QCOMPARE(node.writeDataCopy(), QByteArray::fromHex("AABBCCDD"));
    // A short write replaces only the leading byte, and BBCCDD stays from the call before.
    node.setWriteData("\x11", 1);
    QCOMPARE(node.writeDataCopy(), QByteArray::fromHex("11BBCCDD"));
    char out[8] = {};
    // The return value is the number of bytes copied, here the image size of 4 and not the 8
    // offered.
    QCOMPARE(node.copyWriteData(out, 8), 4);
    QCOMPARE(QByteArray(out, 4), QByteArray::fromHex("11BBCCDD"));
}

void TestTagNode::buffersMoveBetweenNodeAndHeap_data()
{
    QTest::addColumn<QVector<int>>("sizes");   // initData, one after the other
    // A row is a chain of sizes applied to one node. Storage changes between 8 and 9 bytes, so
    // these rows stay on one side, repeat a size, or cross over in both directions and pass
    // through 0.
    QTest::newRow("in the node") << QVector<int>{ 2, 8 };
    QTest::newRow("on the heap") << QVector<int>{ 9, 9, 200 };
    QTest::newRow("node to heap and back") << QVector<int>{ 4, 40, 1, 0, 12 };
}

// Small images live in the node, larger ones on the heap; every size change
// leaves zeroed images of the new size that keep what is written into them.
void TestTagNode::buffersMoveBetweenNodeAndHeap()
{
    QFETCH(QVector<int>, sizes);
    TagNode node;
    for (const int size : sizes) {
        // Dirties the old image so that the zero check below means something. On the first pass
        // the node has no buffers yet and the call must do no harm.
        node.setReadData("\x7F\x7F", 2);
        node.initData(size);
        QCOMPARE(node.bufferSize(), size);
        QCOMPARE(node.readDataCopy(), QByteArray(size, '\0'));
        QCOMPARE(node.writeDataCopy(), QByteArray(size, '\0'));
        // Different letters for the two images, so that a read image overlapping the write image
        // would show up in the comparison.
        const QByteArray read(size, 'r');
        const QByteArray written(size, 'w');
        node.setReadData(read.constData(), size);
        node.setWriteData(written.constData(), size);
        QCOMPARE(node.readDataCopy(), read);
        QCOMPARE(node.writeDataCopy(), written);
    }
}

void TestTagNode::cloneCopiesFieldsAndBuffersButNotValue()
{
    TagNode source;
    source.name = QStringLiteral("T1");
    source.area = 3;
    source.address = 40;
    // Only the low 32 bits survive cloning, taken as signed: 0x1FFFFFFFF becomes 0xFFFFFFFF, which
    // is -1.
    source.cycleTime = (qint64(1) << 32) | 0xFFFFFFFF;   // low 32 bits: -1
    source.extraProperty = 9;
    source.readError = Error(2, 5);
    source.setValue(42);
    source.initData(2);
    source.setReadData("\x01\x02", 2);
    source.setWriteData("\x03\x04", 2);

    TagNode clone;
    // Starts with a different size from the source, so cloning has to resize the images from 1 to
    // 2 bytes before copying.
    clone.initData(1);
    clone.cloneValueFromTagNode(source);
    QCOMPARE(clone.name, source.name);
    QCOMPARE(clone.area, 3);
    QCOMPARE(clone.address, 40);
    QCOMPARE(clone.cycleTime, qint64(-1));
    QCOMPARE(clone.extraProperty, 0);
    QCOMPARE(clone.readError, Error(2, 5));
    QVERIFY(!clone.value().isValid());
    QCOMPARE(clone.readDataCopy(), QByteArray("\x01\x02", 2));
    QCOMPARE(clone.writeDataCopy(), QByteArray("\x03\x04", 2));
}

void TestTagNode::cloneRegistryKeepsBusyClones()
{
    FakeRuntimeManager manager;
    CloneTagNodeSingleton *registry = CloneTagNodeSingleton::instance();
    // Allocated with new because the registry takes ownership and deletes the clone when it is
    // released or when the registry is cleaned.
    TagNode *clone = new TagNode;
    clone->initData(2);
    registry->insertCloneTagNode(clone, { true, false });
    QVERIFY(registry->isExist(clone));

    // Release takes the address of a pointer and nulls it once the clone is gone. A second pointer
    // is used so that clone still holds the address for the lookups.
    TagNode *kept = clone;
    registry->releaseCloneTagNode(&kept);
    QCOMPARE(kept, clone);   // communication still pending
    QVERIFY(registry->isExist(clone));

    Error ok;
    clone->update(CmdOP_OnceRead, &ok, true, "\x01\x00", 2);   // the answer clears commState
    registry->releaseCloneTagNode(&kept);
    QCOMPARE(kept, static_cast<TagNode *>(nullptr));
    QVERIFY(!registry->isExist(clone));

    TagNode *nothing = nullptr;
    registry->releaseCloneTagNode(&nothing);   // null: no effect
    registry->insertCloneTagNode(new TagNode, { true, true });
    CloneTagNodeSingleton::setClean();   // deletes the remaining clone (ASan checks the leak)
}

void TestTagNode::copiesFromAnotherThreadAreNeverTorn()
{
    FakeRuntimeManager manager;
    TagNode node;
    // The two images differ in every byte, so a copy mixing them equals neither. All zeros is also
    // accepted, since the reader may run before the first update.
    node.initData(256);
    const QByteArray a(256, 'a');
    const QByteArray b(256, 'b');
    std::atomic<bool> stop(false);
    std::atomic<int> torn(0);
    QThread *reader = QThread::create([&] {
        while (!stop.load()) {
            const QByteArray copy = node.readDataCopy();
            if (copy != a && copy != b && copy != QByteArray(256, '\0'))
                ++torn;
        }
    });
    reader->start();
    Error ok;
    // Alternates b for even i and a for odd i, so each pass rewrites the whole image while the
    // reader copies it.
    for (int i = 0; i < 20000; ++i)
        node.update(CmdOP_Read, &ok, false, (i & 1 ? a : b).constData(), 256);
    stop = true;
    // The thread's lambda refers to node, stop and torn on this stack frame, so it has to finish
    // before they go out of scope.
    QVERIFY(reader->wait(10000));
    delete reader;
    QCOMPARE(torn.load(), 0);
}

// Expands to a main that finds the slots through the meta-object, so the slot defined further down
// runs as well. The moc include at the end is needed because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestTagNode)
// A read answered while a write of the node is queued or running went out
// before that write: its bytes are the value the write replaces.
void TestTagNode::queuedWriteHoldsReadsUntilAnswered()
{
    FakeRuntimeManager manager;
    TagNode node;
    node.initData(2);
    const QByteArray written = QByteArray::fromHex("0700");
    const QByteArray old = QByteArray::fromHex("0200");
    const QByteArray later = QByteArray::fromHex("0900");
    // Plays the device's answer: no error and no force, so whether the bytes are taken depends
    // only on the node's write state.
    auto answer = [&node](CmdOPType op, const QByteArray &bytes) {
        Error ok;
        node.update(op, &ok, false, bytes.constData(), bytes.size());
    };

    // Queued, its bytes shown at once; the read that was out answers the old value.
    node.noteWriteQueued();
    // The node shows the value to be written before the device confirms it. The old answer that
    // follows must not overwrite it.
    node.setReadData(written.constData(), written.size());
    answer(CmdOP_Read, old);
    QCOMPARE(node.readDataCopy(), written);

    // A second write queued while the first is on the line outlives its answer.
    {
        // Marks one exchange on the line for the length of the block. The write noted inside it
        // came after the exchange began, so the answer settles only the earlier write.
        const TagNode::Exchange exchange;
        node.noteWriteQueued();
        answer(CmdOP_Write, written);
    }
    QVERIFY(node.holdsWrite());
    answer(CmdOP_OnceRead, old);
    QCOMPARE(node.readDataCopy(), written);
    {
        // This exchange begins after the second write was queued, so its answer covers that write
        // too and reads are accepted again.
        const TagNode::Exchange exchange;
        answer(CmdOP_Write, written);
    }
    QVERIFY(!node.holdsWrite());
    answer(CmdOP_Read, later);
    QCOMPARE(node.readDataCopy(), later);

    // A write the queue refused holds nothing.
    const quint32 before = node.noteWriteQueued();
    // Takes back the queued write using the value noteWriteQueued returned. With no write left to
    // wait for, even the old bytes are stored as an ordinary read.
    node.withdrawWrite(before);
    QVERIFY(!node.holdsWrite());
    answer(CmdOP_Read, old);
    QCOMPARE(node.readDataCopy(), old);
}

#include "tst_TagNode.moc"

/*
 * Checks how CMDContainer and AbstractCmd keep scheduling data, tags, frames and byte buffers. The
 * test slots build their containers, frames and tags as locals, drive them through setters and
 * compare what the getters return, so they share no state and their order does not matter. Tags
 * and frames are handed over by address and compared or changed in place, which is why a result
 * can be read back from a local frame after the container was told to change it.
 */
#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "TagNode.h"

#include <QtTest>

using namespace UDRuntime;

class TestCMDContainer : public QObject
{
    Q_OBJECT

private slots:
    void newContainerDefaults();
    void cycleTimer();
    void getBit();
    void equalNeedsTagsInTheSameOrder();
    void updateCmdList();
    void resetKeepsSchedulingFields();
    void frameOperationChangesTheWholeContainer();
    void sendDataGrowsAndKeepsBytes();
};

void TestCMDContainer::newContainerDefaults()
{
    CMDContainer c;
    QCOMPARE(int(c.priority()), 1);
    QCOMPARE(c.cycleTime(), quint64(100));
    QCOMPARE(int(c.bit), -1);
    QVERIFY(!c.isUpdating());
    QVERIFY(!c.isForceCycle());
    // Lookups on an empty container must tolerate bad arguments: a null frame is not the last one,
    // and index 0 or -1 gives null instead of reading outside the list.
    QVERIFY(!c.isTheLastCMD(nullptr));
    QCOMPARE(c.cmdAt(0), static_cast<AbstractCmd *>(nullptr));
    QCOMPARE(c.tagAt(-1), static_cast<TagNode *>(nullptr));
}

void TestCMDContainer::cycleTimer()
{
    CMDContainer c;
    c.setCycleTime(1000000000);
    QVERIFY(c.isTimeToCycle());   // never run yet
    // Starts the wait. The cycle is far too long to elapse between two statements, so from here
    // only forceCycle can make the container due.
    c.resetCycleTime();
    QVERIFY(!c.isTimeToCycle());
    c.forceCycle(true);
    QVERIFY(c.isTimeToCycle());

    CMDContainer fastest;
    fastest.setCycleTime(0);
    fastest.resetCycleTime();
    QVERIFY(fastest.isTimeToCycle());   // no cycle to wait for: due at once
}

void TestCMDContainer::getBit()
{
    CMDContainer c;
    const quint8 src[2] = { 0x00, 0x02 };
    quint8 out[1] = { 0x80 };
    // Bit 9 is bit 1 of byte 1, and 0x02 has it set. The third argument is the target bit in the
    // output: bit 0 is ORed into 0x80, giving 0x81.
    QCOMPARE(c.getBit(9, out, 0, src), 1);
    QCOMPARE(int(out[0]), 0x81);
    QCOMPARE(c.getBit(8, out, 1, src), 0);
    QCOMPARE(int(out[0]), 0x81);   // a clear bit never clears the output
    c.setBuff("\x04", 1);
    // With no source given, the container's own buffer is read, and 0x04 has bit 2 set. A null
    // output just skips storing the bit.
    QCOMPARE(c.getBit(2, nullptr, 0), 1);
    QCOMPARE(c.getBit(64, nullptr, 0), 0);   // beyond the answer buffer
}

void TestCMDContainer::equalNeedsTagsInTheSameOrder()
{
    TagNode a, b;
    CMDContainer x, y;
    x.init(nullptr, CmdOP_Write);
    y.init(nullptr, CmdOP_Write);
    x.addTag(&a);
    x.addTag(&b);
    y.addTag(&b);
    y.addTag(&a);
    QVERIFY(!x.equal(y));
    // A separate object with the same operation and the tags in x's order, so equality depends on
    // content and not on identity.
    CMDContainer z;
    z.init(nullptr, CmdOP_Write);
    z.addTag(&a);
    z.addTag(&b);
    QVERIFY(x == z);
}

void TestCMDContainer::updateCmdList()
{
    AbstractCmd f1, f2, g1;
    f1.setSendData("old", 3);
    g1.setSendData("newer", 5);
    CMDContainer waiting, fresh;
    waiting.addCmd(&f1);
    waiting.setBuffTags("ab", 2);
    fresh.addCmd(&g1);
    fresh.addCmd(&f2);
    // One waiting frame against two fresh ones: the counts differ, so the update is refused and f1
    // must keep its bytes.
    QVERIFY(!waiting.updateCmdList(fresh));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(f1.sendData()), f1.sendDataSize()), QByteArray("old"));
    // Drops the frame added last, f2. Now both lists hold one frame, and g1's five bytes can
    // replace the three in f1, along with the tag buffer.
    fresh.removeCmd();
    fresh.setBuffTags("xyz", 3);
    QVERIFY(waiting.updateCmdList(fresh));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(f1.sendData()), f1.sendDataSize()), QByteArray("newer"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(waiting.buffDataTags()), waiting.buffSizeTags()),
             QByteArray("xyz"));
}

void TestCMDContainer::resetKeepsSchedulingFields()
{
    TagNode tag;
    AbstractCmd frame;
    CMDContainer c;
    c.init(nullptr, CmdOP_OnceRead);
    c.start = 5;
    c.count = 3;
    c.bit = 2;
    c.setPriority(2);
    c.setCycleTime(500);
    c.setQueued(true);
    c.setRelatedIndexTag(true);
    c.setIndexTagOffset(4);
    c.addTag(&tag);
    c.addCmd(&frame);
    c.push_backBuffTags("ab", 2);
    c.setBuff("xy", 2);
    // The fields set above differ from their defaults, so the checks can tell what is cleared
    // (lists, buffers, position, queue and index-tag state) from what survives (priority, cycle
    // time, operation).
    c.reset();
    QCOMPARE(c.tagsCount(), 0);
    QCOMPARE(c.cmdCount(), 0);
    QCOMPARE(c.buffSize(), 0);
    QCOMPARE(c.buffSizeTags(), 0);
    QCOMPARE(c.start, quint32(0));
    QCOMPARE(int(c.bit), -1);
    QVERIFY(!c.isQueued());
    QVERIFY(!c.isRelatedIndexTag());
    QCOMPARE(c.getIndexTagOffset(), 0);
    QCOMPARE(int(c.priority()), 2);
    QCOMPARE(c.cycleTime(), quint64(500));
    QCOMPARE(int(c.operationType()), int(CmdOP_OnceRead));
    QVERIFY(c.isUpdating());
}

void TestCMDContainer::frameOperationChangesTheWholeContainer()
{
    CMDContainer c;
    c.init(nullptr, CmdOP_WriteBit);
    // Cleared so that the isUpdating check below proves a later call raised the flag again.
    c.setUpdating(false);
    AbstractCmd frame;
    frame.setContainer(&c);
    c.addCmd(&frame);
    QVERIFY(!frame.isReadCmd());
    frame.setOperationType(CmdOP_Write);
    QCOMPARE(int(c.operationType()), int(CmdOP_Write));
    QVERIFY(c.isUpdating());
    QVERIFY(c.isTheLastCMD(&frame));
    QVERIFY(c.isOnceCmd());
}

void TestCMDContainer::sendDataGrowsAndKeepsBytes()
{
    AbstractCmd frame;
    frame.setSendData("abcd", 4);
    // Shrinking must not erase: after going from 4 to 2 and back to 4, the bytes c and d are still
    // there.
    frame.setSendDataSize(2);
    frame.setSendDataSize(4);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.sendData()), 4), QByteArray("abcd"));
    QCOMPARE(int(frame.sendDataAt(9)), 0);
    frame.setSendData(nullptr, -3);
    QCOMPARE(frame.sendDataSize(), 0);

    // Past the bytes a frame holds itself: the longer storage keeps them.
    const QByteArray sixteen("0123456789abcdef");
    frame.setSendData(sixteen.constData(), 16);
    frame.setSendDataSize(40);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.sendData()), 16), sixteen);
    QCOMPARE(int(frame.sendDataAt(39)), 0);
    const QByteArray longer(300, 'x');
    frame.setSendData(longer.constData(), longer.size());
    // Storage is reused when the data gets shorter. Only two bytes are overwritten, so the third,
    // beyond the new size, is still an x from the longer data.
    frame.setSendData("ab", 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.sendData()), 3), QByteArray("abx"));
}

QTEST_GUILESS_MAIN(TestCMDContainer)
#include "tst_CMDContainer.moc"

// The G5M monitor (TCP) and the Brisk serial protocol through the real
// engine on a scripted line: golden frames, the Brisk multi-item list and
// what short, damaged or foreign answers leave behind.
#include "ErrorToString.h"
#include "ProtocolBrisk.h"
#include "ProtocolMonitorG5M.h"
#include "ZLinkCmd.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// Shifting instead of copying memory makes the low byte come first on every host: 0x100 becomes 00
// 01 00 00.
QByteArray le32(quint32 v)
{
    QByteArray a;
    for (int i = 0; i < 4; ++i)
        a.append(char(v >> (8 * i)));
    return a;
}

// A G5M header: length, the fixed fields, command, address, bit count.
QByteArray g5mHeader(int total, quint8 command, quint32 address, quint32 bits)
{
    // The header is 22 bytes long, and total counts the whole frame including these: 22 for a bare
    // read request, 30 when four words of data follow. The command stands at offset 8, so the
    // first nine bytes end with it.
    QByteArray a;
    a.append(char(total)).append(char(total >> 8));
    a.append(hex("01 03 0100 0000"));
    a.append(char(command));
    a.append(le32(0x100)).append('\0');
    a.append(le32(address)).append(le32(bits));
    return a;
}

// A Brisk frame with its CRC.
QByteArray brisk(const QByteArray &body)
{
    return withCrc(body);
}

} // namespace

// Both protocols address memory in bits, so the expected addresses are an area's base plus 16
// times the word number. Tests of either device plan through m_stand, compare the frame and then
// feed answers through m_line. The Brisk list tests share planBriskList() and briskListAnswer(),
// which must agree on the items and their order.
class tst_G5mBriskFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void g5mFrames();
    void g5mAnswers_data();
    void g5mAnswers();
    void briskSingleFrames();
    void briskList();
    void briskListFaults_data();
    void briskListFaults();

private:
    // No resends, so a rejected answer ends the exchange after one attempt.
    void startG5m() { startTest(std::make_unique<ProtocolMonitorG5M>(1), { { "resendCounts", 0 }, { "timeout", 20 } }); }
    void startBrisk()
    {
        // Station 1 is the leading 01 of the Brisk frames below.
        startTest(std::make_unique<ProtocolBrisk>(1), { { "stationNum", 1 }, { "resendCounts", 0 }, { "timeout", 20 } });
    }
    // Bits M0..M2 (area 32) and words at 0 and 5 of area 37, listed as the
    // planning visits them: the bits first, each kind last to first.
    UDRuntime::CMDContainer *planBriskList()
    {
        startBrisk();
        // The order in which the tags are added fixes their indexes: the words are 0 and 1, the
        // bits 2 to 4. briskList() relies on this when it checks the values.
        m_stand.addTag(37, 0, TagType_UInt16, 1);
        m_stand.addTag(37, 5, TagType_UInt16, 1);
        m_stand.addTag(32, 0, TagType_Bit, 1);
        m_stand.addTag(32, 1, TagType_Bit, 1);
        m_stand.addTag(32, 2, TagType_Bit, 1);
        // All five tags have to end up in one container; any other split gives null, which the
        // callers check.
        if (!m_stand.planAll(*m_device, CmdOP_Read) || m_stand.plan.size() != 1)
            return nullptr;
        return m_stand.plan.first();
    }
    // Builds the answer to the planned list: each item repeats its address and bit count, followed
    // by its value. items changes only the announced number, the body always has five. Without
    // echo the word at 5 is answered as the word at 6, still with a correct CRC.
    static QByteArray briskListAnswer(quint32 items, bool echo = true)
    {
        QByteArray a = hex("01 41") + le32(items);
        const quint32 bitAt[] = { 524288 + 2, 524288 + 1, 524288 };
        const char bitValue[] = { 1, 0, 1 };
        // A single bit takes a whole byte in the answer, a word takes two.
        for (int i = 0; i < 3; ++i)
            a += le32(bitAt[i]) + le32(1) + QByteArray(1, bitValue[i]);
        a += le32(echo ? 4194304 + 5 * 16 : 4194304 + 6 * 16) + le32(16) + hex("3412");
        a += le32(4194304) + le32(16) + hex("7856");
        return brisk(a);
    }
};

void tst_G5mBriskFrames::g5mFrames()
{
    startG5m();
    m_stand.addTag(37, 10, TagType_UInt16, 4);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Word 10 is bit 160 of its area and four words are 64 bits. The answer is the 22-byte header
    // plus 8 bytes of data.
    expectOneFrame(*c, g5mHeader(22, 1, 4194304 + 160, 64), 30);

    // The plan is released before the tags because its containers refer to them.
    m_stand.releasePlan();
    m_stand.tags.clear();
    UDRuntime::TagNode *bit = m_stand.addTag(39, 123456, TagType_Bit, 1);
    UDRuntime::CMDContainer *w = planWrite(*m_device, *bit, hex("01"));
    QVERIFY(w);
    // One data byte makes the write 23 bytes long. Its confirmation has only the first nine bytes
    // of a header, with 6 in the command place.
    expectOneFrame(*w, g5mHeader(23, 2, 123456, 1) + hex("01"), 9);
    expectWritten(*m_device, *w, g5mHeader(9, 6, 0, 0).left(9), *bit);

    // The inputs cannot be written.
    m_stand.releasePlan();
    m_stand.tags.clear();
    UDRuntime::TagNode *input = m_stand.addTag(33, 4, TagType_Bit, 1);
    QVERIFY(!planWrite(*m_device, *input, hex("01")));
}

void tst_G5mBriskFrames::g5mAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    // A read is requested with code 1 and answered with code 2. Each row below departs from this
    // answer in one point: a missing last byte, the next word's address, half the bit count, or
    // the code of a write confirmation.
    const QByteArray good = g5mHeader(30, 2, 4194304 + 160, 64) + hex("0100 0200 0300 0400");
    QTest::newRow("good") << good << true;
    QTest::newRow("short") << good.left(29) << false;
    QTest::newRow("other address") << g5mHeader(30, 2, 4194304 + 176, 64) + hex("0100 0200 0300 0400") << false;
    QTest::newRow("other bit count") << g5mHeader(30, 2, 4194304 + 160, 32) + hex("0100 0200 0300 0400") << false;
    QTest::newRow("write code") << g5mHeader(30, 6, 4194304 + 160, 64) + hex("0100 0200 0300 0400") << false;
}

void tst_G5mBriskFrames::g5mAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    startG5m();
    UDRuntime::TagNode *tag = m_stand.addTag(37, 10, TagType_UInt16, 4);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(answer);
    QCOMPARE(m_device->handleCmd(*c), taken);
    // A fresh tag holds zeros, and the good data has a non-zero byte in every word, so zeros show
    // that nothing was taken from a rejected answer.
    QCOMPARE(tag->readDataCopy().toHex(), taken ? QByteArray("0100020003000400") : QByteArray("0000000000000000"));
}

void tst_G5mBriskFrames::briskSingleFrames()
{
    startBrisk();
    UDRuntime::TagNode *word = m_stand.addTag(38, 3, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The 20 bytes expected back are 2 for station and function, 4 for the item count, 8 for
    // address and bit count, 4 of data and 2 of CRC.
    expectOneFrame(*c, brisk(hex("01 41") + le32(1) + le32(5242880 + 48) + le32(32)), 20);
    expectRead(*m_device, *c, brisk(hex("01 41") + le32(1) + le32(5242880 + 48) + le32(32) + hex("3412 7856")),
               *word, hex("3412 7856"));

    // A bit array is read in a frame of its own, not in a list.
    m_stand.releasePlan();
    m_stand.tags.clear();
    m_stand.addTag(34, 0, TagType_Bit, 16);
    m_stand.addTag(41, 0, TagType_UInt16, 1);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), 2);
    for (const UDRuntime::CMDContainer *p : qAsConst(m_stand.plan)) {
        // The order of the two containers is not assumed; the one with the bit array is found by
        // its first tag.
        if (p->tagAt(0) == m_stand.tags[0].get())
            QVERIFY(!dynamic_cast<ZLinkCmd *>(p->cmdAt(0)));
    }

    // Writes: a refusal (0xC2) is not taken.
    m_stand.releasePlan();
    m_stand.tags.clear();
    UDRuntime::TagNode *w = m_stand.addTag(38, 3, TagType_UInt16, 1);
    UDRuntime::CMDContainer *wc = planWrite(*m_device, *w, hex("3412"));
    QVERIFY(wc);
    // The confirmation is only station, function and CRC, 4 bytes. A refusal has the same length,
    // so the function byte alone tells them apart: 0xC2 is 0x42 with the top bit set.
    expectOneFrame(*wc, brisk(hex("01 42") + le32(1) + le32(5242880 + 48) + le32(16) + hex("3412")), 4);
    m_line->reset();
    m_line->queueAnswer(brisk(hex("01 C2")));
    QVERIFY(!m_device->handleCmd(*wc));
    m_line->reset();
    m_line->queueAnswer(brisk(hex("01 42")));
    QVERIFY(m_device->handleCmd(*wc));
}

void tst_G5mBriskFrames::briskList()
{
    UDRuntime::CMDContainer *c = planBriskList();
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    const UDRuntime::AbstractCmd *list = c->cmdAt(0);
    // 2 bytes for station and function, 4 for the count, five items of 8 bytes each and 2 of CRC
    // make 48. The answer repeats all of this and adds one byte for each of the three bits and two
    // for each of the two words.
    QCOMPARE(list->sendDataSize(), 48);
    QCOMPARE(list->ackLen(), 48 + 3 + 4);
    QCOMPARE(frameBytes(list).toHex(' '),
             brisk(hex("01 41") + le32(5) + le32(524290) + le32(1) + le32(524289) + le32(1) + le32(524288) + le32(1)
                   + le32(4194384) + le32(16) + le32(4194304) + le32(16))
                 .toHex(' '));
    // One answer for each of the two cycles that follow.
    m_line->queueAnswer(briskListAnswer(5));
    m_line->queueAnswer(briskListAnswer(5));
    QVERIFY(m_device->handleCmd(*c));
    QVERIFY(m_device->handleCmd(*c));
    // Sent every cycle.
    QCOMPARE(m_line->requests().size(), 2);
    const auto &t = m_stand.tags;
    // The tags were added in the opposite order to the list, so the first value of the answer
    // belongs to the last tag.
    QCOMPARE(t[4]->readDataCopy().toHex(), QByteArray("01"));
    QCOMPARE(t[3]->readDataCopy().toHex(), QByteArray("00"));
    QCOMPARE(t[2]->readDataCopy().toHex(), QByteArray("01"));
    QCOMPARE(t[1]->readDataCopy().toHex(), QByteArray("3412"));
    QCOMPARE(t[0]->readDataCopy().toHex(), QByteArray("7856"));
}

void tst_G5mBriskFrames::briskListFaults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("item count") << QByteArray("count");
    QTest::newRow("item not echoed") << QByteArray("echo");
    QTest::newRow("bad CRC") << QByteArray("crc");
}

void tst_G5mBriskFrames::briskListFaults()
{
    QFETCH(QByteArray, fault);
    UDRuntime::CMDContainer *c = planBriskList();
    QVERIFY(c);
    // The count row announces 4 items over a body of 5, and the echo row gives one item a foreign
    // address. Both have a valid CRC, so the list itself has to be checked.
    QByteArray answer = briskListAnswer(fault == "count" ? 4 : 5, fault != "echo");
    // An exclusive or with a non-zero value always changes the byte, so the CRC cannot match by
    // chance.
    if (fault == "crc")
        answer[answer.size() - 1] = char(answer.at(answer.size() - 1) ^ 0x33);
    m_line->queueAnswer(answer);
    m_device->handleCmd(*c);
    // All bytes of all tags must still be zero. In the echo row the wrong item comes after bits
    // whose value is 1, so no value may be stored before the whole list has been checked.
    for (const auto &tag : m_stand.tags)
        QVERIFY2(tag->readDataCopy().count('\0') == tag->readDataCopy().size(), fault.constData());
    if (fault == "crc")
        QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
}

QTEST_GUILESS_MAIN(tst_G5mBriskFrames)
#include "tst_G5mBriskFrames.moc"

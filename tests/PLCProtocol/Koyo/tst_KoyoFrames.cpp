// The Koyo SN K-sequence device through its own exchange loop on a scripted
// line: golden blocks, the session (enquiry, ACK/EOT between containers),
// answers taken and refused.
#include "ProtocolKoyoSnK.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// A block: SOH, the body, ETB, the exclusive-or of the body.
QByteArray block(const QByteArray &body)
{
    // The check starts at zero and leaves out the 01 in front and the 17 behind. For the body 40
    // 01 03 E8 04 it is AE, so the block ends in 17 AE.
    quint8 x = 0;
    for (const char c : body)
        x ^= quint8(c);
    return hex("01") + body + hex("17") + char(x);
}

// An answer: SOH, 0x40, L (low byte first), `rest` (L bytes), ETX and the
// exclusive-or of the bytes from L to the one before ETX.
QByteArray answer(const QByteArray &rest)
{
    const int l = rest.size();
    // The data 34 12 passed through readAnswer gives L = 3 + 2 = 5, and the block is 01 40 05 00
    // 00 00 00 34 12 03 23.
    QByteArray a = hex("01 40") + char(l & 0xFF) + char(l >> 8) + rest;
    quint8 x = 0;
    // The loop starts at index 2 to skip 01 and 40. It runs before ETX is appended, so ETX stays
    // out of the check byte.
    for (int i = 2; i < a.size(); ++i)
        x ^= quint8(a.at(i));
    return a + hex("03") + char(x);
}

// Three zero bytes precede the data and count towards L. An answer with n words is thus 4 + 3 + 2n
// + 2 bytes long, 13 for two words.
QByteArray readAnswer(const QByteArray &data)
{
    return answer(hex("00 00 00") + data);
}

// The acknowledged code goes low byte first, and a zero byte follows: 0x88C6 becomes C6 88 00, so
// L is 3.
QByteArray writeAnswer(quint16 acknowledged)
{
    return answer(QByteArray(1, char(acknowledged & 0xFF)) + char(acknowledged >> 8) + '\0');
}

// The byte 21 goes with station number 1, which start() sets. The "other station" row answers with
// 22 in that place and must be refused.
const QByteArray kEnquiry = hex("04 4B 21 05");

// A line that takes only part of every block sent to it.
class ShortSendLine : public ScriptedLine
{
public:
    // The base class still gets the whole block, and just the returned count is one short. Only
    // blocks starting with 01 are affected, so the enquiry, which starts with 04, goes through and
    // the session opens first. The size test keeps an empty write from reading data[0].
    int write(const void *data, int size) override
    {
        const int taken = ScriptedLine::write(data, size);
        return size > 0 && static_cast<const char *>(data)[0] == 0x01 ? taken - 1 : taken;
    }
};
// The answer to kEnquiry: the same two middle bytes, then ACK. Tests queue it before the answer to
// the first block of a session.
const QByteArray kReply = hex("4B 21 06");

} // namespace

class tst_KoyoFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    void cleanup() { endTest(); }

    void blocks_data();
    void blocks();
    void readAnswers_data();
    void readAnswers();
    void sessionAcrossContainers();
    void eotReopensOnce();
    void writes_data();
    void writes();
    void bitOfWordKeepsTheOthers();
    void shortSendIsReported();
    void refusedUnsent();

private:
    // The short timeout keeps the rows with missing answers quick. Without resends, a second
    // enquiry inside one container can only come from the session logic.
    void start(int resend = 0)
    {
        startTest(std::make_unique<ProtocolKoyoSnK>(1),
                  { { "stationNum", 1 }, { "resendCounts", resend }, { "timeout", 20 } });
    }
    // The cast is valid only after start(), which puts a ProtocolKoyoSnK into m_device. It gives
    // access to sessionOpen().
    ProtocolKoyoSnK &device() { return *static_cast<ProtocolKoyoSnK *>(m_device.get()); }
};

void tst_KoyoFrames::blocks_data()
{
    addTagColumns();
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("ackLen");
    // The address goes high byte first, 1000 = 0x03E8, and 04 is the number of words. The answer
    // length is 4 + 3 + 4 * 2 + 2 = 17. The first column is the model, which these tests leave
    // empty.
    QTest::newRow("area 41 at 1000 x 4") << QByteArray() << 41 << 1000 << int(TagType_UInt16) << 4 << int(Read)
                                         << QByteArray() << block(hex("40 01 03E8 04")) << 17;
    // Setting a bit uses 44 and resetting uses 45, so no value is sent. Each area has its own
    // base: 0xE000 + 10 here and 0xE800 + 3 in the next row.
    QTest::newRow("area 32 bit 10 set") << QByteArray() << 32 << 10 << int(TagType_Bit) << 1 << int(Write)
                                        << hex("01") << block(hex("44 01 E00A")) << 8;
    QTest::newRow("area 33 bit 3 reset") << QByteArray() << 33 << 3 << int(TagType_Bit) << 1 << int(Write)
                                         << hex("00") << block(hex("45 01 E803")) << 8;
    // Bits 20 to 35 lie in words 1 (bits 16 to 31) and 2 (bits 32 to 47), so two words are read
    // from 0x4180 + 1 although 16 bits would fit into one.
    QTest::newRow("area 34 bits 20..35 by words") << QByteArray() << 34 << 20 << int(TagType_Bit) << 16 << int(Read)
                                                  << QByteArray() << block(hex("40 01 4181 02")) << 13;
    // The area begins at 512 = 0x0200, and that first address must be accepted. One 32-bit value
    // counts as two words.
    QTest::newRow("area 40 from its start") << QByteArray() << 40 << 512 << int(TagType_UInt32) << 1 << int(Read)
                                            << QByteArray() << block(hex("40 01 0200 02")) << 13;
    // The address is sent high byte first, 4100 = 0x1004, while the data goes out in the tag's own
    // order, low byte first.
    QTest::newRow("area 43 write") << QByteArray() << 43 << 4100 << int(TagType_UInt16) << 2 << int(Write)
                                   << hex("3412 7856") << block(hex("46 01 1004 02 3412 7856")) << 13;
}

void tst_KoyoFrames::blocks()
{
    QFETCH(int, op);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, request);
    QFETCH(int, ackLen);
    start();
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = planOp(op, tag, -1, value);
    QVERIFY(c);
    expectOneFrame(*c, request, ackLen);
}

void tst_KoyoFrames::readAnswers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<UDRuntime::Error>("error");
    const QByteArray good = readAnswer(hex("3412 7856"));
    QTest::newRow("good") << kReply << good << true << UDRuntime::Error();
    QByteArray badCheck = good;
    // One flipped bit in the last byte leaves the length and all data right, so only the check
    // byte can give it away.
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
    QTest::newRow("check byte") << kReply << badCheck << false << UDRuntime::Error(2, 0);
    QTest::newRow("NAK") << kReply << hex("15") << false << UDRuntime::Error(2, 16);
    // Well formed, with a correct check byte, but it carries one word where two were asked.
    QTest::newRow("one word") << kReply << readAnswer(hex("3412")) << false << UDRuntime::Error(2, 21);
    // Two bytes are fewer than the three that stand before the data, so taking the data length as
    // L - 3 would give -1.
    QTest::newRow("L too small") << kReply << answer(hex("00 00")) << false << UDRuntime::Error(2, 21);
    // A block that never completes ends like silence, with the same error. A missing reply to the
    // enquiry has its own, 0x10003.
    QTest::newRow("cut short") << kReply << good.left(good.size() - 1) << false << UDRuntime::Error(1, 0x10004);
    QTest::newRow("silence") << kReply << QByteArray() << false << UDRuntime::Error(1, 0x10004);
    QTest::newRow("no reply") << QByteArray() << QByteArray() << false << UDRuntime::Error(1, 0x10003);
    QTest::newRow("other station") << hex("4B 22 06") << good << false << UDRuntime::Error(2, 21);
}

void tst_KoyoFrames::readAnswers()
{
    QFETCH(QByteArray, reply);
    // This local variable hides the function answer() of the namespace, so the blocks have to be
    // built in the data function.
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    QFETCH(UDRuntime::Error, error);
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(41, 1000, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(reply);
    m_line->queueAnswer(answer);
    QCOMPARE(m_device->handleCmd(*c), taken);
    // value(0) gives an empty array if nothing was sent, so the comparison fails instead of
    // indexing an empty list.
    QCOMPARE(m_line->requests().value(0).toHex(' '), kEnquiry.toHex(' '));
    if (taken) {
        QCOMPARE(tag->readError, UDRuntime::Error());
        QCOMPARE(tag->readDataCopy().toHex(' '), hex("3412 7856").toHex(' '));
        return;
    }
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    QCOMPARE(m_manager->deviceErrors().last(), error);
    // The tag of two words was never filled, so after a refused answer it must still hold four
    // zero bytes.
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("0000 0000").toHex(' '));
}

void tst_KoyoFrames::sessionAcrossContainers()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(41, 1000, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(kReply);
    m_line->queueAnswer(readAnswer(hex("0100")));
    QVERIFY(m_device->handleCmd(*c));
    // The session stays open when the container is done; ending it is left to the next one.
    QVERIFY(device().sessionOpen());
    // The next container ends the transaction first: ACK, answered by EOT.
    m_line->queueAnswer(hex("04"));
    m_line->queueAnswer(kReply);
    m_line->queueAnswer(readAnswer(hex("0200")));
    QVERIFY(m_device->handleCmd(*c));
    const QList<QByteArray> &sent = m_line->requests();
    // Two requests from the first container, the enquiry and the block, and three from the second:
    // ACK, a new enquiry and its block.
    QCOMPARE(sent.size(), 5);
    QCOMPARE(sent.at(2).toHex(), QByteArray("06"));
    QCOMPARE(sent.at(3).toHex(' '), kEnquiry.toHex(' '));
    QCOMPARE(tag->readDataCopy().toHex(), QByteArray("0200"));
    // No EOT after the ACK: the session is given up.
    m_line->queueAnswer(QByteArray());
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(!device().sessionOpen());
    QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, 0x10004));
}

void tst_KoyoFrames::eotReopensOnce()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(41, 1000, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(kReply);
    m_line->queueAnswer(hex("04"));
    m_line->queueAnswer(kReply);
    m_line->queueAnswer(readAnswer(hex("0300")));
    QVERIFY(m_device->handleCmd(*c));
    // The container succeeds, yet the EOT in place of data is still reported as a device error
    // before the session is opened again.
    QCOMPARE(m_manager->deviceErrors().first(), UDRuntime::Error(1, 0x10003));
    QCOMPARE(tag->readDataCopy().toHex(), QByteArray("0300"));
    // An EOT twice fails the container; the tags keep their values.
    m_line->reset();
    // The session is still open from the first container, so this EOT answers the ACK. The two
    // pairs after it are the first try and the one reopening.
    m_line->queueAnswer(hex("04"));
    for (int i = 0; i < 2; ++i) {
        m_line->queueAnswer(kReply);
        m_line->queueAnswer(hex("04"));
    }
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(tag->readDataCopy().toHex(), QByteArray("0300"));
}

void tst_KoyoFrames::writes_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    // A word write has to be acknowledged with 0x88C6. A bit write takes 0x88C4 or 0x88C5, and the
    // code of the other kind is refused even in a well-formed answer.
    QTest::newRow("words") << 41 << writeAnswer(0x88C6) << true;
    QTest::newRow("words, bit acknowledge") << 41 << writeAnswer(0x88C4) << false;
    QTest::newRow("bit set") << 32 << writeAnswer(0x88C4) << true;
    QTest::newRow("bit reset acknowledge") << 32 << writeAnswer(0x88C5) << true;
    QTest::newRow("bit, word acknowledge") << 32 << writeAnswer(0x88C6) << false;
}

void tst_KoyoFrames::writes()
{
    QFETCH(int, area);
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    start();
    // The area selects the kind of write: 32 gives a single bit, 41 a word. The value passed to
    // planWrite has to match it in size.
    UDRuntime::TagNode *tag = area == 32 ? m_stand.addTag(32, 4, TagType_Bit, 1) : m_stand.addTag(41, 800, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, area == 32 ? hex("01") : hex("3412"));
    QVERIFY(c);
    m_line->queueAnswer(kReply);
    m_line->queueAnswer(answer);
    QCOMPARE(m_device->handleCmd(*c), taken);
    QCOMPARE(tag->writeError.load().isOk(), taken);
}

void tst_KoyoFrames::bitOfWordKeepsTheOthers()
{
    start();
    UDRuntime::TagNode *tag = m_stand.addTag(41, 800, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planBitWrite(*m_device, tag, 3, hex("01"));
    QVERIFY(c);
    m_line->queueAnswer(kReply);
    // The word is 0x8001, low byte first. With bit 3 set it becomes 0x8009, sent as 09 80, so bits
    // 0 and 15 must survive.
    m_line->queueAnswer(readAnswer(hex("0180")));
    m_line->queueAnswer(writeAnswer(0x88C6));
    QVERIFY(m_device->handleCmd(*c));
    const QList<QByteArray> &sent = m_line->requests();
    // One enquiry serves both the read and the write: inside a container the session isn't ended
    // between blocks.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(1).toHex(' '), block(hex("40 01 0320 01")).toHex(' '));
    QCOMPARE(sent.at(2).toHex(' '), block(hex("46 01 0320 01 0980")).toHex(' '));
}

void tst_KoyoFrames::shortSendIsReported()
{
    start();
    ShortSendLine line;
    m_device->setPhysicalDevice(&line);
    UDRuntime::TagNode *tag = m_stand.addTag(41, 1000, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    line.queueAnswer(kReply);
    // An answer is ready, but it must not be used after the incomplete send, so the tag stays at
    // zero.
    line.queueAnswer(readAnswer(hex("0100")));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_manager->deviceErrors().last(), UDRuntime::Error(1, 0x10002));
    QCOMPARE(tag->readDataCopy().toHex(), QByteArray("0000"));
    // `line` is destroyed when the function returns, so the device gets the fixture's line back
    // first.
    m_device->setPhysicalDevice(m_line.get());
}

void tst_KoyoFrames::refusedUnsent()
{
    start();
    m_stand.addTag(41, 100, TagType_UInt16, 1);   // below the area's start
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    // Cleared between the cases, so each plan sees just the one tag that has to be refused.
    m_stand.tags.clear();
    m_stand.addTag(39, 128, TagType_UInt16, 1);   // past its end
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    m_stand.tags.clear();
    m_stand.addTag(45, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    QVERIFY(m_line->requests().isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_KoyoFrames)
#include "tst_KoyoFrames.moc"

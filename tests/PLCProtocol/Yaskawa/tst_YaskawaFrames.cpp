// The Yaskawa MP23xx and MP3000 devices through the real engine on a
// scripted link: golden frames, answers taken and refused, foreign
// datagrams dropped.
#include "ProtocolYaskawaMP3000Extension.h"
#include "ProtocolYaskawaUdp.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// Low byte first, and just the low 16 bits are kept: le16(300) gives 2C 01.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

// The low word goes first, and each word low byte first, so le32(1000) gives E8 03 00 00.
QByteArray le32(quint32 v)
{
    return le16(int(v & 0xFFFF)) + le16(int(v >> 16));
}

// An MP23xx head: command, area code, register, count; the length field as given.
QByteArray mp23(const QByteArray &length, quint8 command, quint8 area, int reg, int count)
{
    // The head is 30 bytes long: area code at byte 20, register at 22, count at 28. Without data,
    // 26 bytes (0x1A) follow the length field, and four data bytes make that 0x1E. The caller
    // passes the field ready made because its byte order differs between frames.
    return hex("00 7F") + length + char(command) + hex("00 07 10 00 00 00 00 00 00 00 00 01 00 00 00") + char(area)
        + hex("10") + le16(reg) + le32(0) + le16(count);
}

// An MP3000 frame: the 218 head with its total length, then the MEMOBUS part.
QByteArray mp3(quint8 first, const QByteArray &memobus)
{
    // The head takes 12 bytes, and the total length at bytes 6 and 7 counts them too. Requests
    // here start with 0x11, answers with 0x19.
    return char(first) + hex("00") + le32(0) + le16(12 + memobus.size()) + le32(0) + memobus;
}

// A read answer, with the count at byte 20 and the registers from byte 22. The count is passed
// apart from the registers so that a row can choose both, and the function so that a row can turn
// the answer into an error.
QByteArray mp3Read(int count, const QByteArray &registers, quint8 function = 0x49)
{
    return mp3(0x19, le16(10 + registers.size()) + hex("43") + char(function) + hex("00 00 00 00") + le16(count)
                         + registers);
}

} // namespace

// The link, the stand, the device and the manager come from the fixture base. Each test starts its
// own device, plans tags into a command container, queues answers on the link and lets the device
// handle the container. QObject has to stay the first base for moc.
class tst_YaskawaFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase() { removeManager(); }
    // QtTest calls this after every test function and every data row, so each row starts with a
    // new device and an empty plan.
    void cleanup() { endTest(); }

    void mp23Frames();
    void mp23Answers_data();
    void mp23Answers();
    void mp3Frames();
    void mp3Answers_data();
    void mp3Answers();
    void mp3WriteRefusedAtOnce();
    void refusedUnsent();

private:
    // One resend is allowed, so a request that gets no acceptable answer goes out twice. The tests
    // of refused answers queue their answer twice for that reason.
    void startMp23() { startTest(std::make_unique<ProtocolYaskawaUdp>(1), { { "resendCounts", 1 }, { "timeout", 20 } }); }
    void startMp3()
    {
        startTest(std::make_unique<ProtocolYaskawaMP3000Extension>(1), { { "resendCounts", 1 }, { "timeout", 20 } });
    }
};

void tst_YaskawaFrames::mp23Frames()
{
    startMp23();
    m_stand.addTag(35, 100, TagType_UInt16, 10);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The length field of a read goes out high byte first.
    expectOneFrame(*c, mp23(hex("00 1A"), 0x14, 0x03, 100, 10), 50);

    // The plan is released before the tags are cleared because its containers point at the tags.
    // The old container pointer is replaced below before it is used again.
    m_stand.releasePlan();
    m_stand.tags.clear();
    // One 32-bit value fills two registers, hence the count of 2 in the expected frame.
    UDRuntime::TagNode *w = m_stand.addTag(33, 7, TagType_UInt32, 1);
    c = planWrite(*m_device, *w, hex("78563412"));
    QVERIFY(c);
    // ... that of a write low byte first.
    expectOneFrame(*c, mp23(hex("1E 00"), 0x15, 0x02, 7, 2) + hex("78563412"), 20);
    // The accepted write answer is the first 20 bytes of the head, which ends just before the area
    // code.
    expectWritten(*m_device, *c, mp23(hex("1A 00"), 0x15, 0x02, 7, 2).left(20), *w);
}

void tst_YaskawaFrames::mp23Answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<UDRuntime::Error>("error");
    const QByteArray good = mp23(hex("00 1E"), 0x14, 0x03, 100, 2) + hex("3412 7856");
    QTest::newRow("good") << good << true << UDRuntime::Error();
    // Two registers were asked for, but the answer counts and carries one. This is reported as an
    // error of the answer, not as silence.
    QTest::newRow("count of the answer") << mp23(hex("00 1E"), 0x14, 0x03, 100, 1) + hex("3412") << false
                                         << UDRuntime::Error(2, 1);
    QTest::newRow("more than asked") << good + hex("0000") << false << UDRuntime::Error(2, 1);
    // An answer for register 101 does not belong to the request for 100. It is passed over, so the
    // row ends with the same error as silence.
    QTest::newRow("other register") << mp23(hex("00 1E"), 0x14, 0x03, 101, 2) + hex("3412 7856") << false
                                    << UDRuntime::Error(1, 0x10004);
    // The command 0x15 of a write cannot answer a read, which sends 0x14.
    QTest::newRow("write answer") << mp23(hex("00 1E"), 0x15, 0x03, 100, 2) << false << UDRuntime::Error(1, 0x10004);
    QTest::newRow("silence") << QByteArray() << false << UDRuntime::Error(1, 0x10004);
}

void tst_YaskawaFrames::mp23Answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    QFETCH(UDRuntime::Error, error);
    startMp23();
    UDRuntime::TagNode *tag = m_stand.addTag(35, 100, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    if (taken) {
        expectRead(*m_device, *c, answer, *tag, hex("3412 7856"));
        return;
    }
    // Queued once for the first attempt and once for the resend, so both meet the same answer.
    m_line->queueAnswer(answer);
    m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    // value(0) gives a default error when nothing was recorded, so a missing report fails the
    // comparison instead of reading past the end.
    QCOMPARE(m_manager->deviceErrors().value(0), error);
    // Two 16-bit values make four bytes, and they must still be zero: no part of a refused answer
    // may reach the tag.
    QCOMPARE(tag->readDataCopy().toHex(), QByteArray("00000000"));
}

void tst_YaskawaFrames::mp3Frames()
{
    startMp3();
    m_stand.addTag(35, 1000, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The MEMOBUS length 0x0C counts the 12 bytes after itself: six fixed, four of address, two of
    // count. The awaited answer has 26 bytes, 22 before the registers and 4 of registers.
    expectOneFrame(*c, mp3(0x11, hex("0C00 43 49 10 00") + "M" + hex("00") + le32(1000) + le16(2)), 26);

    m_stand.releasePlan();
    m_stand.tags.clear();
    UDRuntime::TagNode *w = m_stand.addTag(35, 1000, TagType_UInt16, 2);
    c = planWrite(*m_device, *w, hex("3412 7856"));
    QVERIFY(c);
    // Total length 30, MEMOBUS length 16; the registers as the tag holds them.
    const QByteArray frame = mp3(0x11, hex("1000 43 4B 10 00") + "M" + hex("00") + le32(1000) + le16(2) + hex("3412 7856"));
    QCOMPARE(frame.mid(6, 2), le16(30));
    expectOneFrame(*c, frame, 26);

    // The last register of an area is the last one asked for.
    m_stand.releasePlan();
    m_stand.tags.clear();
    // Eight registers from 65530 would run past the end of the area. The request is cut to four,
    // 65530 to 65533.
    m_stand.addTag(32, 65530, TagType_UInt16, 8);
    c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The count lies at byte 24: 12 of head, 2 of length, 6 fixed and 4 of address come before it.
    QCOMPARE(frameBytes(c->cmdAt(0)).mid(24, 2), le16(4));
}

void tst_YaskawaFrames::mp3Answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<UDRuntime::Error>("error");
    const QByteArray good = mp3Read(2, hex("3412 7856"));
    QTest::newRow("good") << good << true << UDRuntime::Error();
    // Unlike on the MP23xx, an answer with too few registers ends here with the same error as
    // silence.
    QTest::newRow("count of the answer") << mp3Read(1, hex("3412")) << false << UDRuntime::Error(1, 0x10004);
    // 0xC9 is the read function 0x49 with the top bit set, which marks an error answer even though
    // count and registers look right.
    QTest::newRow("error answer") << mp3Read(2, hex("3412 7856"), 0xC9) << false << UDRuntime::Error(2, 3);
    QTest::newRow("silence") << QByteArray() << false << UDRuntime::Error(1, 0x10004);
}

void tst_YaskawaFrames::mp3Answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    QFETCH(UDRuntime::Error, error);
    startMp3();
    UDRuntime::TagNode *tag = m_stand.addTag(35, 1000, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    if (taken) {
        expectRead(*m_device, *c, answer, *tag, hex("3412 7856"));
        return;
    }
    // Two copies, as one resend is allowed here too.
    m_line->queueAnswer(answer);
    m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_manager->deviceErrors().value(0), error);
    QCOMPARE(tag->readDataCopy().toHex(), QByteArray("00000000"));
}

void tst_YaskawaFrames::mp3WriteRefusedAtOnce()
{
    startMp3();
    UDRuntime::TagNode *w = m_stand.addTag(35, 1000, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *w, hex("3412 7856"));
    QVERIFY(c);
    // 0x8B is the write function 0x4B with the top bit set. The device was started with one
    // resend, so the single request counted below shows that a refusal ends the exchange without
    // another attempt.
    m_line->queueAnswer(mp3(0x19, le16(12) + hex("43 8B 10 00 4D 00") + le32(1000) + le16(2)));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 1);
    QCOMPARE(m_manager->deviceErrors().value(0), UDRuntime::Error(2, 3));
    // The link is emptied, then the same container is sent again: a refusal does not make it
    // unusable. The answer differs from the refused one in the function byte alone.
    m_line->reset();
    m_line->queueAnswer(mp3(0x19, le16(12) + hex("43 4B 10 00 4D 00") + le32(1000) + le16(2)));
    QVERIFY(m_device->handleCmd(*c));
}

void tst_YaskawaFrames::refusedUnsent()
{
    startMp23();
    // Planning must return no container for this register, so the refusal comes before anything is
    // sent.
    m_stand.addTag(32, 8191, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    m_stand.tags.clear();
    // Address 0 cannot be too high, so here it is the area that is refused.
    m_stand.addTag(37, 0, TagType_UInt16, 1);
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    QVERIFY(m_line->requests().isEmpty());
}

// The test runs without a GUI application object. The moc output is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_YaskawaFrames)
#include "tst_YaskawaFrames.moc"

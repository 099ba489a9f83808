// The JW984 device through the real engine with a scripted serial line: one
// bit per request, every register of a block, and answers checked for their
// station, CRC and byte count although no frame search runs.
#include "ProtocolJW984.h"

#include "ProtocolTestFixture.h"

#include <QtTest>


// The fixture is used with its default manager here, since these tests look at containers, errors
// and tag data but not at log lines.
class tst_ProtocolJW984 : public QObject, ProtocolTestFixture<ProtocolJW984>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void bitsHaveContainersOfTheirOwn();
    void refusedAnswers_data();
    void refusedAnswers();
    void silentReadsEndReception();
};

void tst_ProtocolJW984::initTestCase()
{
    installManager();
}

void tst_ProtocolJW984::cleanupTestCase()
{
    removeManager();
}

void tst_ProtocolJW984::init()
{
    // resendCounts is 0, so a refused answer ends the exchange at once and one scripted answer per
    // test is enough.
    startTest(std::make_unique<ProtocolJW984>(1), { { "stationNum", 1 }, { "readCount", 60 }, { "resendCounts", 0 } });
}

void tst_ProtocolJW984::cleanup()
{
    endTest();
}

void tst_ProtocolJW984::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // A bit read asks for one coil, so the answer has one data byte with the state in its lowest
    // bit.
    QTest::newRow("coil 17 on") << 32 << 17 << int(TagType_Bit) << 1 << withCrc("01 01 01 01") << hex("01");
    QTest::newRow("coil 17 off") << 32 << 17 << int(TagType_Bit) << 1 << withCrc("01 01 01 00") << hex("00");
    QTest::newRow("input 40 on") << 33 << 40 << int(TagType_Bit) << 1 << withCrc("01 02 01 01") << hex("01");
    // Every register of a block reaches its tag, not only the first.
    QTest::newRow("three holding registers") << 34 << 0 << int(TagType_UInt16) << 3
                                             << withCrc("01 03 06 1234 5678 9abc") << hex("3412 7856 bc9a");
    // A 32-bit value takes two registers. Bytes are swapped inside each register but the registers
    // keep their order, so 1234 5678 is stored as 34 12 78 56, which is 0x56781234 with the first
    // register as the low word.
    QTest::newRow("two input registers") << 35 << 8 << int(TagType_Int32) << 1 << withCrc("01 04 04 1234 5678")
                                         << hex("3412 7856");
    // Bytes behind the answer are not part of it.
    QTest::newRow("trailing bytes") << 34 << 0 << int(TagType_UInt16) << 1 << withCrc("01 03 02 1234") + hex("ffff")
                                    << hex("3412");
}

void tst_ProtocolJW984::reads()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), count);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    expectRead(*m_device, *c, answer, *tag, data);
    // The size is compared too, so the tag must hold exactly the bytes of its own registers.
    QCOMPARE(tag->readDataCopy().size(), data.size());
}

void tst_ProtocolJW984::bitsHaveContainersOfTheirOwn()
{
    // The three addresses adjoin, so a planner that merged neighbours would make one request for 3
    // coils. The container at index 1 must instead ask for address 4 with count 1.
    for (int address : { 3, 4, 5 })
        m_stand.addTag(32, address, TagType_Bit, 1);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), 3);
    QCOMPARE(frameBytes(m_stand.plan.at(1)->cmdAt(0)), withCrc("01 01 0004 0001"));
}

void tst_ProtocolJW984::refusedAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");

    // The bad CRC and the wrong station share this error; a wrong byte count and an exception
    // answer have errors of their own.
    const UDRuntime::Error framing(1, 22);
    QByteArray badCrc = withCrc("01 03 06 1234 5678 9abc");
    // Flipping the lowest bit of the last byte damages the CRC alone; station, function and data
    // stay right.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QTest::newRow("bad CRC") << badCrc << framing;
    // The CRC is computed over station 02, so it is valid and the station is the one thing wrong.
    QTest::newRow("wrong station") << withCrc("02 03 06 1234 5678 9abc") << framing;
    // The count says 4 while 6 data bytes follow, and the CRC covers all of them. The block needs
    // 3 * 2 = 6, so a valid CRC alone must not let the answer through.
    QTest::newRow("byte count short of the block") << withCrc("01 03 04 1234 5678 9abc") << UDRuntime::Error(2, -11);
    // 0x83 is function 03 with its top bit set, the Modbus form of an exception, followed by
    // exception code 02.
    QTest::newRow("exception") << withCrc("01 83 02") << UDRuntime::Error(2, 2);
}

void tst_ProtocolJW984::refusedAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    UDRuntime::TagNode *tag = m_stand.addTag(34, 0, TagType_UInt16, 3);
    // The tag starts with recognisable bytes, so an answer that is refused but still partly
    // stored, or that clears the tag, would show.
    const QByteArray before = hex("a1a2 a3a4 a5a6");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    expectRefused(*m_device, *c, answer, error, *tag, before);
}

void tst_ProtocolJW984::silentReadsEndReception()
{
    m_stand.addTag(34, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    unsigned char buffer[2048];
    m_line->queueAnswer(hex("0103"));
    // recvAnswer is called directly, without handleCmd, so this empty write takes the place of the
    // request.
    m_line->write("", 0);
    // Two silent reads are tolerated, the third ends the reception with nothing.
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 0);
    // One read returns the two bytes and three find silence: 1 + 3 = 4. The result is 0 although
    // two bytes had arrived, so a fragment isn't handed on as an answer.
    QCOMPARE(m_line->readCalls(), 4);
}

QTEST_GUILESS_MAIN(tst_ProtocolJW984)
#include "tst_ProtocolJW984.moc"

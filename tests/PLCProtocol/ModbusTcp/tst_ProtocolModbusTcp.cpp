/*
 * Pins down the exact bytes of the Modbus TCP device by replacing the network with a scripted line
 * that records requests and replays queued answers. A test adds tags to the stand, plans them into
 * a container and calls handleCmd(), then looks at the frame, the tag's data and the errors. The
 * transaction id links these steps: building a frame takes an id, an accepted answer stamps the
 * next one into the frame, and a refused answer leaves it alone. Each test gets a new device, so
 * the literal ids in the tables begin at zero.
 */
#include "ProtocolModbusTcp.h"
#include "ProtocolModbusTcp_Base1.h"

#include "HMIMetaInfo.h"
#include "ProtocolTestFixture.h"

#include <QtTest>

#include <memory>


namespace {

// A link whose peer has gone: every read fails.
class BrokenLine : public ScriptedLine
{
public:
    // -1 stands for a broken connection, unlike a read that merely brings nothing, which counts as
    // a time-out.
    int read(void *, int) override { return -1; }
    void close() override { ++closes; }
    int closes = 0;
};

} // namespace

// The fixture base supplies m_device, m_line, m_stand and m_manager. The slots ending in _data
// hold literal frames, and the slot of the same name without the ending runs once for each row.
class tst_ProtocolModbusTcp : public QObject, ProtocolTestFixture<ProtocolModbusTcp>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identity();
    void firstRequest();
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void badAnswers_data();
    void badAnswers();
    void trailingBytesAreCut();
    void lateAnswerIsRefused();
    void failedReadClosesTheLink();
    void reversedAreaTruncatedKeepsData();
    void reversedAreaOverlappingTags();
    void blockPastLastAddressIsNotCut();
    void stationChange();
    void ownContainers_data();
    void ownContainers();
};

void tst_ProtocolModbusTcp::initTestCase()
{
    installManager();
}

void tst_ProtocolModbusTcp::cleanupTestCase()
{
    removeManager();
}

// Station 0x11 is the unit byte in the expected frames, and a new device restarts the transaction
// counter at 0. With no resends a refused answer fails handleCmd() at once, so a row needs just
// one queued answer.
void tst_ProtocolModbusTcp::init()
{
    startTest(std::make_unique<ProtocolModbusTcp>(3), { { "stationNum", 0x11 }, { "interval", 5 },
                                                        { "readCount", 125 }, { "writeCount", 120 },
                                                        { "timeout", 100 }, { "resendCounts", 0 } });
    // The setting is shared by the whole process, so it is put back here and again in cleanup()
    // because ownContainers() changes it.
    HMIMetaInfo::setIndexPacket(false);
}

void tst_ProtocolModbusTcp::cleanup()
{
    HMIMetaInfo::setIndexPacket(false);
    endTest();
}

void tst_ProtocolModbusTcp::identity()
{
    ProtocolModbusTcp_Base1 base1(4);
    expectModbusAreas(*m_device, base1, *m_stand.addTag(36, 0, TagType_UInt16, 1));
    QCOMPARE(m_device->deviceType(), 2);
    QCOMPARE(m_device->protocolId(), 4);
    QCOMPARE(base1.deviceType(), 2);
    QCOMPARE(base1.protocolId(), 71);
}

void tst_ProtocolModbusTcp::firstRequest()
{
    m_stand.addTag(36, 100, TagType_UInt16, 10);
    QCOMPARE(m_device->transactionCounter(), quint16(0));
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    // Transaction 0, protocol 0, then length 6 for the bytes that follow it: unit 0x11, function
    // 3, start 0x0064 (100) and count 0x000a (10).
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("0000 0000 0006 11 03 0064 000a").toHex(' '));
    // 7 header bytes including the unit, the function, the byte count and 10 registers of 2 bytes:
    // 7 + 1 + 1 + 20 = 29.
    QCOMPARE(c->cmdAt(0)->ackLen(), 29);
    QCOMPARE(m_device->transactionCounter(), quint16(1));
}

void tst_ProtocolModbusTcp::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("ackLen");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Bit areas 32 and 33 are read in blocks of 16 that start on a multiple of 16, so three coils
    // still ask for 0x0010 of them. The answer e5 is binary 11100101; the tag takes the low three
    // bits, 101, and the neighbours' bits are dropped.
    QTest::newRow("coils 16..18") << 32 << 16 << int(TagType_Bit) << 3 << hex("0000 0000 0006 11 01 0010 0010")
                                  << 11 << hex("0000 0000 0005 11 01 02 e500") << hex("05");
    QTest::newRow("discrete input 5") << 33 << 5 << int(TagType_Bit) << 1 << hex("0000 0000 0006 11 02 0000 0010")
                                      << 11 << hex("0000 0000 0005 11 02 02 2000") << hex("01");
    QTest::newRow("input registers") << 35 << 100 << int(TagType_Int16) << 2
                                     << hex("0000 0000 0006 11 04 0064 0002") << 13
                                     << hex("0000 0000 0007 11 04 04 12345678") << hex("3412 7856");
    QTest::newRow("holding registers") << 36 << 0x6B << int(TagType_Int32) << 1
                                       << hex("0000 0000 0006 11 03 006b 0002") << 13
                                       << hex("0000 0000 0007 11 03 04 12345678") << hex("3412 7856");
    QTest::newRow("reversed registers") << 37 << 0 << int(TagType_Int32) << 1
                                        << hex("0000 0000 0006 11 03 0000 0002") << 13
                                        << hex("0000 0000 0007 11 03 04 12345678") << hex("7856 3412");
    // Areas 40 and 41 ask for exactly one bit at its own address, 21 = 0x0015, so the answer has
    // one data byte and is 10 bytes long instead of 11.
    QTest::newRow("single coil on") << 40 << 21 << int(TagType_Bit) << 1 << hex("0000 0000 0006 11 01 0015 0001")
                                    << 10 << hex("0000 0000 0004 11 01 01 01") << hex("01");
    QTest::newRow("single input off") << 41 << 21 << int(TagType_Bit) << 1
                                      << hex("0000 0000 0006 11 02 0015 0001") << 10
                                      << hex("0000 0000 0004 11 02 01 00") << hex("00");
}

void tst_ProtocolModbusTcp::reads()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, request);
    QFETCH(int, ackLen);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), count);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    expectOneFrame(*c, request, ackLen);
    expectRead(*m_device, *c, answer, *tag, data);
    // Accepted: the frame goes out next time under a new transaction id.
    QCOMPARE(frameBytes(c->cmdAt(0)).left(2).toHex(), QByteArray("0001"));
    // Planning took id 0 and the new stamp after the answer took id 1, so the counter stands at 2.
    QCOMPARE(m_device->transactionCounter(), quint16(2));
}

void tst_ProtocolModbusTcp::writes_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("one coil") << 32 << 7 << int(TagType_Bit) << 1 << hex("01")
                              << hex("0000 0000 0006 11 05 0007 ff00") << hex("0000 0000 0006 11 05 0007 ff00");
    QTest::newRow("ten coils") << 32 << 0x13 << int(TagType_Bit) << 10 << hex("cd01")
                               << hex("0000 0000 0009 11 0f 0013 000a 02 cd01")
                               << hex("0000 0000 0006 11 0f 0013 000a");
    // The value 0x12345678 lies in memory as 78 56 34 12. Each pair is swapped, so register 1
    // receives the low half 0x5678 and register 2 the high half.
    QTest::newRow("holding registers") << 36 << 1 << int(TagType_Int32) << 1 << hex("78563412")
                                       << hex("0000 0000 000b 11 10 0001 0002 04 5678 1234")
                                       << hex("0000 0000 0006 11 10 0001 0002");
    QTest::newRow("reversed registers") << 37 << 0 << int(TagType_Int32) << 1 << hex("78563412")
                                        << hex("0000 0000 000b 11 10 0000 0002 04 1234 5678")
                                        << hex("0000 0000 0006 11 10 0000 0002");
    QTest::newRow("single register") << 38 << 5 << int(TagType_UInt16) << 1 << hex("3412")
                                     << hex("0000 0000 0006 11 06 0005 1234") << hex("0000 0000 0006 11 06 0005 1234");
}

void tst_ProtocolModbusTcp::writes()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);

    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), count);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, value);
    QVERIFY(c);
    // The write answers in the table all have the same size: 7 header bytes, the function and two
    // 16-bit fields make 12.
    expectOneFrame(*c, request, 12);
    expectWritten(*m_device, *c, answer, *tag);
}

void tst_ProtocolModbusTcp::badAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");

    // Request: two input registers at 100, transaction 0, unit 0x11.
    const UDRuntime::Error framing(1, 22);
    // The matching answer would be 0000 0000 0007 11 04 04 12345678, 13 bytes in all; this row and
    // the next five change one field each.
    QTest::newRow("other transaction") << hex("0001 0000 0007 11 04 04 12345678") << framing;
    QTest::newRow("other protocol") << hex("0000 0001 0007 11 04 04 12345678") << framing;
    QTest::newRow("other unit") << hex("0000 0000 0007 12 04 04 12345678") << framing;
    QTest::newRow("other function") << hex("0000 0000 0007 11 03 04 12345678") << framing;
    QTest::newRow("length beyond the frame") << hex("0000 0000 00ff 11 04 04 12345678") << framing;
    // Length 5 ends the frame after 6 + 5 = 11 bytes, two short of the 13 the request calls for.
    QTest::newRow("length short of the frame") << hex("0000 0000 0005 11 04 04 12345678") << framing;
    QTest::newRow("truncated") << hex("0000 0000 0007 11 04 04 1234") << framing;
    QTest::newRow("header only") << hex("0000 0000 00") << framing;
    // A refusal meant for station 0x12 must not become this tag's error 2, so the unit has to
    // match before the exception code counts.
    QTest::newRow("exception of another unit") << hex("0000 0000 0003 12 84 02") << framing;
    // A frame of the expected length whose byte count lies.
    QTest::newRow("byte count beyond the data") << hex("0000 0000 0007 11 04 08 12345678") << UDRuntime::Error(2, -13);
    // An exception sets the top bit of the function, 04 becoming 84, and is a complete answer of 9
    // bytes although 13 were expected. Its code becomes the second number of the tag's error.
    QTest::newRow("exception 1") << hex("0000 0000 0003 11 84 01") << UDRuntime::Error(2, 1);
    QTest::newRow("exception 2") << hex("0000 0000 0003 11 84 02") << UDRuntime::Error(2, 2);
}

void tst_ProtocolModbusTcp::badAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    UDRuntime::TagNode *tag = m_stand.addTag(35, 100, TagType_Int16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(answer);
    m_device->handleCmd(*c);
    QCOMPARE(tag->readError, error);
    QCOMPARE(tag->readDataCopy(), QByteArray(4, '\0'));
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    QCOMPARE(m_manager->deviceErrors().last().kind != 0, true);
    // Refused: the request keeps its transaction id for the retry.
    QCOMPARE(frameBytes(c->cmdAt(0)).left(2).toHex(), QByteArray("0000"));
}

void tst_ProtocolModbusTcp::trailingBytesAreCut()
{
    UDRuntime::TagNode *tag = m_stand.addTag(35, 100, TagType_Int16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The length field says 7, so the frame ends after 6 + 7 = 13 bytes and the four bytes dead
    // beef are dropped without spoiling the answer.
    m_line->queueAnswer(hex("0000 0000 0007 11 04 04 12345678 dead beef"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("3412 7856").toHex(' '));
}

void tst_ProtocolModbusTcp::lateAnswerIsRefused()
{
    UDRuntime::TagNode *tag = m_stand.addTag(35, 100, TagType_Int16, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(hex("0000 0000 0007 11 04 04 12345678"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(frameBytes(c->cmdAt(0)).left(2).toHex(), QByteArray("0001"));

    // The answer to the first request arriving again is not this one's.
    m_line->queueAnswer(hex("0000 0000 0007 11 04 04 aaaabbbb"));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error(1, 22));
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("3412 7856").toHex(' '));

    // The refusal did not use up the id, so the request sent again still carries 1 and this answer
    // fits.
    m_line->queueAnswer(hex("0001 0000 0007 11 04 04 aaaabbbb"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("aaaa bbbb").toHex(' '));
    QCOMPARE(m_line->requests().at(2).left(2).toHex(), QByteArray("0001"));
}

void tst_ProtocolModbusTcp::failedReadClosesTheLink()
{
    BrokenLine broken;
    m_device->setPhysicalDevice(&broken);
    UDRuntime::TagNode *tag = m_stand.addTag(36, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(broken.closes, 1);
    QCOMPARE(tag->readError, UDRuntime::Error(1, UDRuntime::Error::NoAnswer));
    // The broken line is a local object, so the device is pointed back at the fixture's line
    // before going on.
    m_device->setPhysicalDevice(m_line.get());

    // A time-out (nothing read) leaves the link open for the retry.
    m_device->setProperty("resendCounts", 1);
    m_line->queueAnswer(QByteArray());
    // Neither the broken line nor the time-out brought an accepted answer, so the expected id is
    // still 0.
    m_line->queueAnswer(hex("0000 0000 0005 11 03 02 0102"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("0201").toHex(' '));
}

void tst_ProtocolModbusTcp::reversedAreaTruncatedKeepsData()
{
    UDRuntime::TagNode *tag = m_stand.addTag(37, 0, TagType_Int32, 1);
    tag->setReadData(hex("01020304").constData(), 4);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Byte count and length agree, but hold half the data asked for.
    m_line->queueAnswer(hex("0000 0000 0005 11 03 02 1234"));
    // Length 5 and byte count 2 fit each other; the refusal has to come from comparing them with
    // the 4 data bytes requested.
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(tag->readError != UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("01020304").toHex(' '));

    m_line->queueAnswer(hex("0000 0000 0003 11 83 02"));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error(2, 2));
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("01020304").toHex(' '));
}

void tst_ProtocolModbusTcp::reversedAreaOverlappingTags()
{
    // The later tag comes first: its target overlaps the earlier tag's data
    // as it stands in the answer.
    UDRuntime::TagNode *late = m_stand.addTag(37, 4, TagType_Int32, 1);
    UDRuntime::TagNode *early = m_stand.addTag(37, 0, TagType_Int32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Tags at registers 0 to 1 and 4 to 5 share one request for six registers, starting at the
    // lower address although that tag was added second. The two registers between them are read
    // along.
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("0000 0000 0006 11 03 0000 0006").toHex(' '));
    m_line->queueAnswer(hex("0000 0000 000f 11 03 0c 11223344 55667788 99aabbcc"));
    QVERIFY(m_device->handleCmd(*c));
    // Each tag gets its own four bytes reversed: early has 11223344 from offset 0, late has
    // 99aabbcc from offset 8, and 55667788 belongs to no tag. Storing one must not overwrite what
    // the other has yet to take from the answer.
    QCOMPARE(early->readDataCopy().toHex(' '), hex("44332211").toHex(' '));
    QCOMPARE(late->readDataCopy().toHex(' '), hex("ccbbaa99").toHex(' '));
}

void tst_ProtocolModbusTcp::blockPastLastAddressIsNotCut()
{
    m_stand.addTag(36, 65530, TagType_UInt16, 10);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // 65530 is 0xfffa, and ten registers from there run past 65535. The count goes out as
    // configured, which leaves the refusal to the server.
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("0000 0000 0006 11 03 fffa 000a").toHex(' '));
}

void tst_ProtocolModbusTcp::stationChange()
{
    m_stand.addTag(36, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_device->changeStationNum(c->cmdAt(0), 0x11);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("0000 0000 0006 11 03 0000 0001").toHex(' '));
    // Set after planning: the unit byte in the planned frame is brought up to date when it is
    // sent, and an answer from unit 5 is then accepted.
    m_device->setProperty("stationNum", 5);
    m_line->queueAnswer(hex("0000 0000 0005 05 03 02 0102"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().first().toHex(' '), hex("0000 0000 0006 05 03 0000 0001").toHex(' '));
}

void tst_ProtocolModbusTcp::ownContainers_data()
{
    QTest::addColumn<bool>("indexPacket");
    QTest::addColumn<int>("containers");

    // Four containers: registers 0 and 1 together, the single coil, and one for each of the two
    // indexed tags. With index packets the indexed tags add none of their own, which leaves two.
    QTest::newRow("indexed tags alone") << false << 4;
    QTest::newRow("index packets") << true << 2;
}

void tst_ProtocolModbusTcp::ownContainers()
{
    QFETCH(bool, indexPacket);
    QFETCH(int, containers);

    HMIMetaInfo::setIndexPacket(indexPacket);
    m_stand.addTag(36, 0, TagType_UInt16, 1);
    m_stand.addTag(40, 1, TagType_Bit, 1);   // a single coil always has its own request
    m_stand.addTag(36, 1, TagType_UInt16, 1);
    for (int address : { 2, 3 }) {
        UDRuntime::TagNode *tag = m_stand.addTag(36, address, TagType_UInt16, 1);
        tag->indexed = true;
        tag->indexTagId = 9;
    }
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), containers);
}

QTEST_GUILESS_MAIN(tst_ProtocolModbusTcp)
#include "tst_ProtocolModbusTcp.moc"

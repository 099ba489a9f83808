/*
 * Runs ProtocolModbusRtu against a scripted serial line. Tags are added to a stand and planned
 * into containers of ready frames, which handleCmd sends while it takes the queued answers; the
 * tests then compare the bytes sent and the data and errors left in the tags. Tags have to be
 * added before planning and answers queued before the exchange. init starts each test with a new
 * device, while tests that build their own call setUp and release the plan before that device
 * goes. Other tests cover default delays, the split into containers and the mapping of other areas
 * to Modbus addresses.
 */
#include "ProtocolModbusRtu.h"
#include "ProtocolModbusRtu_Base1.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

#include <memory>


namespace {

// A device whose panel areas are its own rows, mapped the standard way.
class MappedDevice : public ProtocolModbusRtu
{
public:
    MappedDevice() : ProtocolModbusRtu(9) {}
    // As standardAddress shows, the numbers work as first tag address, first Modbus address,
    // number of units and bytes per unit, with 0 for bits. In area 52 address 13 becomes 200 + (13
    // - 10) * 2 = 206.
    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const override
    {
        switch (tag->area) {
        case 50: info = { 1, 100, 1000, 0 }; return true;
        case 51: info = { 1, 100, 1000, 2 }; return true;
        case 52: info = { 10, 200, 100, 4 }; return true;
        default: return false;
        }
    }
    // Passes the device itself along, so the helper can reach the table above.
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override
    {
        return ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit);
    }
};

// Differs from its base in the protocol id, by which ownContainers shows that planning of bit
// areas depends on that id.
class JW984LikeDevice : public ProtocolModbusRtu
{
public:
    JW984LikeDevice() : ProtocolModbusRtu(8) {}
    int protocolId() const override { return 54; }
};

} // namespace

// QObject has to stay the first base, as moc requires. The fixture supplies m_device, m_line,
// m_stand and m_manager.
class tst_ProtocolModbusRtu : public QObject, ProtocolTestFixture<ProtocolModbusRtu>
{
    Q_OBJECT

private slots:
    // Qt Test calls the first two once for the whole class, and init and cleanup around each test
    // function and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void areaTable();
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void bitInWordWriteBack();
    void badAnswers_data();
    void badAnswers();
    void reversedAreaExceptionKeepsData();
    void reversedAreaFollowsEachTag();
    void reversedAreaAcrossFrames();
    void straysBeforeAnswerAreSkipped();
    void endlessNoiseStopsAtBudget();
    void quantityZeroRefused();
    void quantityCutToLimitWithFlag();
    void stationChange();
    void defaultDelays_data();
    void defaultDelays();
    void ownContainers_data();
    void ownContainers();
    void standardAddress_data();
    void standardAddress();

private:
    // Station 0x11 is the first byte of the requests expected below, until stationChange sets
    // another. The read count of 100 keeps the blocks in one frame, until reversedAreaAcrossFrames
    // lowers it.
    const Settings m_settings{ { "stationNum", 0x11 }, { "interval", 5 },  { "readCount", 100 },
                               { "writeCount", 100 },  { "timeout", 100 }, { "resendCounts", 0 } };
};

void tst_ProtocolModbusRtu::initTestCase()
{
    installManager();
}

void tst_ProtocolModbusRtu::cleanupTestCase()
{
    removeManager();
}

void tst_ProtocolModbusRtu::init()
{
    // With a new device for each row, a property changed in one test does not reach the next.
    startTest(std::make_unique<ProtocolModbusRtu>(1), m_settings);
}

void tst_ProtocolModbusRtu::cleanup()
{
    endTest();
}

void tst_ProtocolModbusRtu::areaTable()
{
    // Both classes are held to the same area table. They share the device type and differ in the
    // protocol id.
    ProtocolModbusRtu_Base1 base1(2);
    expectModbusAreas(*m_device, base1, *m_stand.addTag(32, 0, TagType_Bit, 1));
    QCOMPARE(m_device->deviceType(), 1);
    QCOMPARE(m_device->protocolId(), 1);
    QCOMPARE(base1.deviceType(), 1);
    QCOMPARE(base1.protocolId(), 70);
}

// ackLen counts station, function, byte count, data and two CRC bytes, so 16 bits give 7 and two
// registers give 9. In the first row e5 is 1110 0101; the three bits asked for, 101, become 05 and
// the others are dropped.
void tst_ProtocolModbusRtu::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("ackLen");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Bit reads start on a 16-bit boundary and ask for whole words of bits.
    QTest::newRow("coils 16..18") << 32 << 16 << int(TagType_Bit) << 3 << hex("11 01 0010 0010 3e93") << 7
                                  << hex("11 01 02 e500 32af") << hex("05");
    // Address 5 lies in the word that starts at 0, so the request asks for 16 bits from 0. The
    // answer 20 00 has bit 5 set, which moves down to bit 0 of the tag and gives 01.
    QTest::newRow("discrete input 5") << 33 << 5 << int(TagType_Bit) << 1 << hex("11 02 0000 0010 7b56") << 7
                                      << hex("11 02 02 2000 61bb") << hex("01");
    QTest::newRow("input registers") << 35 << 100 << int(TagType_Int16) << 2 << hex("11 04 0064 0002 3284") << 9
                                     << hex("11 04 04 12345678 9171") << hex("3412 7856");
    QTest::newRow("holding registers") << 36 << 0x6B << int(TagType_Int32) << 1 << hex("11 03 006b 0002 b747") << 9
                                       << hex("11 03 04 12345678 90c6") << hex("3412 7856");
    // The answer is the same as for area 36 above. There the first register is the low half of the
    // value, 0x56781234; here it is the high half, 0x12345678.
    QTest::newRow("reversed registers") << 37 << 0 << int(TagType_Int32) << 1 << hex("11 03 0000 0002 c69b") << 9
                                        << hex("11 03 04 12345678 90c6") << hex("7856 3412");
    QTest::newRow("single-write registers") << 38 << 5 << int(TagType_UInt16) << 1 << hex("11 03 0005 0001 969b")
                                            << 7 << hex("11 03 02 abcd c722") << hex("cdab");
    // Areas 40 and 41 ask for exactly one bit at its own address. The answer then has one data
    // byte, hence 6 bytes and not 7.
    QTest::newRow("single coil on") << 40 << 21 << int(TagType_Bit) << 1 << hex("11 01 0015 0001 ee9e") << 6
                                    << hex("11 01 01 01 9488") << hex("01");
    QTest::newRow("single coil off") << 40 << 21 << int(TagType_Bit) << 1 << hex("11 01 0015 0001 ee9e") << 6
                                     << hex("11 01 01 00 5548") << hex("00");
    QTest::newRow("single input") << 41 << 21 << int(TagType_Bit) << 1 << hex("11 02 0015 0001 aa9e") << 6
                                  << hex("11 02 01 01 6488") << hex("01");
}

void tst_ProtocolModbusRtu::reads()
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
    // The plan already holds the finished request, so its bytes and expected answer length can be
    // checked before anything is sent.
    expectOneFrame(*c, request, ackLen);
    // A bit tag's buffer is one byte per bit; the bits come packed in front.
    expectRead(*m_device, *c, answer, *tag, data);
    // value(0) gives an empty array if nothing was sent, so the row fails by comparison.
    QCOMPARE(m_line->requests().value(0).toHex(' '), request.toHex(' '));
}

// The answers have eight bytes in all rows: station, five echoed bytes and the CRC. For functions
// 05 and 06 the answer equals the request; for 0f and 10 it stops after the quantity.
void tst_ProtocolModbusRtu::writes_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("one coil") << 32 << 7 << int(TagType_Bit) << 1 << hex("01") << hex("11 05 0007 ff00 3f6b")
                              << hex("11 05 0007 ff00 3f6b");
    QTest::newRow("ten coils") << 32 << 0x13 << int(TagType_Bit) << 10 << hex("cd01")
                               << hex("11 0f 0013 000a 02 cd01 bf0b") << hex("11 0f 0013 000a 2699");
    QTest::newRow("holding registers") << 36 << 1 << int(TagType_Int32) << 1 << hex("78563412")
                                       << hex("11 10 0001 0002 04 5678 1234 fa45") << hex("11 10 0001 0002 1298");
    // The value 0x12345678 is the same as in the row above. Area 36 sends its low word first, 5678
    // 1234, and area 37 its high word first, 1234 5678.
    QTest::newRow("reversed registers") << 37 << 0 << int(TagType_Int32) << 1 << hex("78563412")
                                        << hex("11 10 0000 0002 04 1234 5678 dc5b") << hex("11 10 0000 0002 4358");
    QTest::newRow("single register") << 38 << 5 << int(TagType_UInt16) << 1 << hex("3412")
                                     << hex("11 06 0005 1234 962c") << hex("11 06 0005 1234 962c");
    QTest::newRow("single coil area") << 40 << 3 << int(TagType_Bit) << 1 << hex("01")
                                      << hex("11 05 0003 ff00 7eaa") << hex("11 05 0003 ff00 7eaa");
}

void tst_ProtocolModbusRtu::writes()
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
    expectOneFrame(*c, request, 8);
    expectWritten(*m_device, *c, answer, *tag);
}

void tst_ProtocolModbusRtu::bitInWordWriteBack()
{
    // Bit 3 of holding register 7: read the word, set the bit, write it back.
    UDRuntime::TagNode *tag = m_stand.addTag(36, 7, TagType_Bit, 1);
    tag->bitOffset = 3;
    UDRuntime::CMDContainer *c = m_stand.planBitWrite(*m_device, tag, 3, hex("01"));
    QVERIFY(c);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("11 03 0007 0001 375b").toHex(' '));

    // One handleCmd uses up both answers. The word read is 0x1234, and with bit 3 (0x0008) set it
    // becomes 0x123c; the other bits must come through unchanged. The write can be built only once
    // the word is in, so it is checked in the line's log and not in the plan.
    m_line->queueAnswer(hex("11 03 02 1234 74f0"));
    m_line->queueAnswer(hex("11 10 0007 0001 b298"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(m_line->requests().at(1).toHex(' '), hex("11 10 0007 0001 02 123c 6696").toHex(' '));
    QCOMPARE(tag->writeError, UDRuntime::Error());
}

void tst_ProtocolModbusRtu::badAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("exchangeError");

    // No frame within the byte budget: every attempt counts as no answer.
    const UDRuntime::Error noAnswer(1, UDRuntime::Error::RetriesUsedUp);
    // The frame matches the good one in reads_data except for its last byte, c7 in place of c6.
    QTest::newRow("bad CRC") << hex("11 03 04 12345678 90c7") << noAnswer;
    QTest::newRow("wrong station") << hex("12 03 04 12345678 a3c6") << noAnswer;
    // The frame stops after two of four data bytes, so the nine bytes expected are not reached.
    QTest::newRow("short frame") << hex("11 03 04 1234") << noAnswer;
    QTest::newRow("nothing") << QByteArray() << noAnswer;
    // An exception from station 12 says nothing about station 11, so it must not be reported as an
    // exception code.
    QTest::newRow("exception of another station") << hex("12 83 02 3134") << noAnswer;
    // A frame of the expected length and a sound CRC whose byte count lies.
    QTest::newRow("byte count beyond the frame") << hex("11 03 08 12345678 80c7") << UDRuntime::Error(2, -9);
    // A false byte count gives kind 2 with -9, apart from the device's own exceptions, which give
    // kind 2 with the Modbus code as a positive number.
    QTest::newRow("byte count short of the frame") << hex("11 03 02 12345678 18c6") << UDRuntime::Error(2, -9);
    QTest::newRow("exception 1") << hex("11 83 01 8135") << UDRuntime::Error(2, 1);
    QTest::newRow("exception 2") << hex("11 83 02 c134") << UDRuntime::Error(2, 2);
    QTest::newRow("exception 3") << hex("11 83 03 00f4") << UDRuntime::Error(2, 3);
    QTest::newRow("exception 4") << hex("11 83 04 4136") << UDRuntime::Error(2, 4);
}

void tst_ProtocolModbusRtu::badAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, exchangeError);

    const QByteArray before = hex("a1a2a3a4");
    UDRuntime::TagNode *tag = m_stand.addTag(36, 0x6B, TagType_Int32, 1);
    // Known bytes are put in first, so that a refused answer can be seen to leave them alone.
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    expectRefused(*m_device, *c, answer, exchangeError, *tag, before);
    // With CmdOP_OnceRead the tag shows used-up retries in all rows, even where the exchange ended
    // with an exception code. With CmdOP_Read, as in the next test, the exception code itself
    // reaches the tag.
    QCOMPARE(tag->readError, UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
}

void tst_ProtocolModbusRtu::reversedAreaExceptionKeepsData()
{
    // The byte-reversed area used to take any answer as data.
    const QByteArray before = hex("a1a2a3a4");
    UDRuntime::TagNode *tag = m_stand.addTag(37, 0, TagType_Int32, 1);
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    m_line->queueAnswer(hex("11 83 02 c134"));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error(2, 2));
    QCOMPARE(tag->readDataCopy().toHex(' '), before.toHex(' '));

    // The same container is used again, now with an answer that claims eight data bytes and
    // carries four.
    m_line->queueAnswer(hex("11 03 08 12345678 80c7"));
    QVERIFY(!m_device->handleCmd(*c));
    QCOMPARE(tag->readError.load().kind, 2);
    QCOMPARE(tag->readDataCopy().toHex(' '), before.toHex(' '));
}

void tst_ProtocolModbusRtu::reversedAreaFollowsEachTag()
{
    UDRuntime::TagNode *word = m_stand.addTag(37, 0, TagType_UInt16, 1);
    UDRuntime::TagNode *dword = m_stand.addTag(37, 1, TagType_UInt32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("11 03 0000 0003 075b").toHex(' '));
    // The groups of four have to start at each tag and not at the start of the block. Reversing
    // aabb1234 as one group would give 3412bbaa and so hand the word tag bytes of its neighbour;
    // the right results are bbaa and 78563412.
    m_line->queueAnswer(hex("11 03 06 aabb 1234 5678 6b90"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(word->readDataCopy().toHex(' '), hex("bbaa").toHex(' '));
    QCOMPARE(dword->readDataCopy().toHex(' '), hex("78563412").toHex(' '));
}

void tst_ProtocolModbusRtu::reversedAreaAcrossFrames()
{
    // Two registers per frame: an eight-byte tag takes two frames, and each
    // of its groups of four comes back reversed.
    m_device->setProperty("readCount", 2);
    UDRuntime::TagNode *tag = m_stand.addTag(37, 0, TagType_Double, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 2);
    // The second frame starts at register 2, right behind the two registers of the first.
    QCOMPARE(frameBytes(c->cmdAt(1)).toHex(' '), hex("11 03 0002 0002 675b").toHex(' '));
    // Answers are taken in the order queued, and the second has to land behind the first four
    // bytes of the tag.
    m_line->queueAnswer(hex("11 03 04 12345678 90c6"));
    m_line->queueAnswer(hex("11 03 04 9abcdef0 5d2a"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("78563412 f0debc9a").toHex(' '));
}

void tst_ProtocolModbusRtu::straysBeforeAnswerAreSkipped()
{
    UDRuntime::TagNode *tag = m_stand.addTag(36, 0x6B, TagType_Int32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // The noise holds the station number twice and even a false start, 11 03, so the receiver has
    // to pick up again at the real frame. Five stray bytes and nine of answer make 14, within the
    // budget of 18 that the next test shows.
    m_line->queueAnswer(hex("00 ff 11 11 03") + hex("11 03 04 12345678 90c6"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("3412 7856").toHex(' '));

    unsigned char buffer[64] = {};
    m_line->queueAnswer(hex("ffff 11 83 02 c134"));
    // recvAnswer is called directly here, so an empty write takes the place of the request that
    // handleCmd would send.
    m_line->write("", 0);
    // An exception has five bytes where the plan expects nine, and it has to be recognised at that
    // length. The strays are gone and the frame starts at the front of the buffer.
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 5);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 5).toHex(' '), hex("11 83 02 c134").toHex(' '));
}

void tst_ProtocolModbusRtu::endlessNoiseStopsAtBudget()
{
    m_stand.addTag(36, 0x6B, TagType_Int32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Each byte equals the station number, so each could be the start of a frame.
    m_line->queueAnswer(QByteArray(500, '\x11'));
    m_line->write("", 0);
    unsigned char buffer[2048];
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 0);
    // The budget is twice the expected answer of nine bytes, with one read call per byte. Without
    // such a limit a chattering line would hold the receiver for as long as bytes come.
    QCOMPARE(m_line->readCalls(), 2 * 9);

    // A small buffer caps the budget too.
    m_line->reset();
    m_line->queueAnswer(QByteArray(500, '\x11'));
    m_line->write("", 0);
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, 5), 0);
    QCOMPARE(m_line->readCalls(), 5);
}

void tst_ProtocolModbusRtu::quantityZeroRefused()
{
    // Two registers from 65535 pass the end of the address space; without
    // leave to cut the block the request would ask for nothing.
    m_stand.addTag(36, 65535, TagType_Int32, 1);
    // A refused plan must leave nothing behind: no entry in the plan and no container still taken
    // from the manager.
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read));
    QVERIFY(m_stand.plan.isEmpty());
    QCOMPARE(m_manager->containersInUse(), 0);

    // The frame is built by hand to reach packCmd with a count of 0, which planning does not let
    // through. It refers to the container, which therefore has to outlive it.
    UDRuntime::CMDContainer container;
    container.init(m_device.get(), CmdOP_Read);
    UDRuntime::AbstractCmd frame;
    frame.setContainer(&container);
    frame.area = 36;
    frame.unitSize = 2;
    frame.count = 0;
    QVERIFY(!m_device->packCmd(&frame, nullptr, 0, true));
    // Bits go through the same check, here with unit size 0.
    frame.area = 32;
    frame.unitSize = 0;
    QVERIFY(!m_device->packCmd(&frame, nullptr, 0, true));
}

void tst_ProtocolModbusRtu::quantityCutToLimitWithFlag()
{
    m_stand.addTag(36, 65535, TagType_Int32, 1);
    // The last argument gives leave to cut. Only register 65535 is left in the 16-bit address
    // space, so the two registers asked for become one.
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read, {}, true);
    QVERIFY(c);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), hex("11 03 ffff 0001 86be").toHex(' '));
}

void tst_ProtocolModbusRtu::stationChange()
{
    UDRuntime::TagNode *tag = m_stand.addTag(36, 0x6B, TagType_Int32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    const QByteArray planned = frameBytes(c->cmdAt(0));
    // Setting the station that is already there must leave the frame as it was, CRC included.
    m_device->changeStationNum(c->cmdAt(0), 0x11);
    QCOMPARE(frameBytes(c->cmdAt(0)), planned);

    // The engine puts the current station into the planned frame.
    m_device->setProperty("stationNum", 5);
    m_line->queueAnswer(hex("05 03 04 12345678 c4c7"));
    QVERIFY(m_device->handleCmd(*c));
    // The station byte is covered by the CRC, so the sent frame differs from the planned one at
    // both ends: 05 in front and a new CRC behind.
    QCOMPARE(m_line->requests().first().toHex(' '), hex("05 03 006b 0002 b453").toHex(' '));
    QCOMPARE(tag->readDataCopy().toHex(' '), hex("3412 7856").toHex(' '));
}

void tst_ProtocolModbusRtu::defaultDelays_data()
{
    QTest::addColumn<QVariant>("baudRate");
    QTest::addColumn<QVariant>("stopBits");
    QTest::addColumn<QVariant>("parity");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("stored");

    // A value of 0 asks for a delay derived from the line settings, and stored is what the device
    // then holds.
    QTest::newRow("9600 8N1") << QVariant(9600) << QVariant(1) << QVariant("None") << QVariant(0) << 9;
    QTest::newRow("19200 8E1") << QVariant(19200) << QVariant(1) << QVariant("Even") << QVariant(0) << 3;
    QTest::newRow("1200 8N1") << QVariant(1200) << QVariant(1) << QVariant("None") << QVariant(0) << 78;
    // Parity can come as a number as well as a name. The parity bit makes each character longer,
    // so the delay is 87 and not the 78 of the row above.
    QTest::newRow("parity as number") << QVariant(1200) << QVariant(1) << QVariant(2) << QVariant(0) << 87;
    QTest::newRow("text zero") << QVariant(9600) << QVariant(1) << QVariant("None") << QVariant("0") << 9;
    // This row and the two after it give no usable baud rate. The delay stays 0, and there is no
    // division by zero or negative result.
    QTest::newRow("baud 0") << QVariant(0) << QVariant(1) << QVariant("None") << QVariant(0) << 0;
    QTest::newRow("no baud rate") << QVariant() << QVariant(1) << QVariant("None") << QVariant(0) << 0;
    QTest::newRow("negative baud rate") << QVariant(-9600) << QVariant(1) << QVariant("None") << QVariant(0) << 0;
    // The delay worked out for 1 baud is larger than a 16-bit field can hold, so it is capped at
    // 65535 and does not wrap to a small number.
    QTest::newRow("1 baud stays within 16 bits") << QVariant(1) << QVariant(1) << QVariant("None") << QVariant(0)
                                                 << 65535;
    // An impossible number of stop bits gives the same 9 as one stop bit, so it has no effect on
    // the result.
    QTest::newRow("stop bits out of range") << QVariant(9600) << QVariant(1 << 30) << QVariant("None")
                                            << QVariant(0) << 9;
    QTest::newRow("explicit delay kept") << QVariant(9600) << QVariant(1) << QVariant("None") << QVariant(7) << 7;
}

void tst_ProtocolModbusRtu::defaultDelays()
{
    QFETCH(QVariant, baudRate);
    QFETCH(QVariant, stopBits);
    QFETCH(QVariant, parity);
    QFETCH(QVariant, value);
    QFETCH(int, stored);

    // The line settings have to be in place first, since setting the property to 0 works out the
    // delay from them.
    m_line->setSerial(baudRate, stopBits, parity);
    QVERIFY(m_device->setProperty("commDelay", value));
    QVERIFY(m_device->setProperty("responseDelay", value));
    QCOMPARE(int(m_device->commDelay()), stored);
    QCOMPARE(int(m_device->responseDelay()), stored);
    QVariant property;
    QVERIFY(m_device->getProperty("commDelay", property));
    QCOMPARE(property.toInt(), stored);

    // Without a line there is nothing to derive a default from.
    ProtocolModbusRtu bare(3);
    QVERIFY(bare.setProperty("commDelay", 0));
    QCOMPARE(int(bare.commDelay()), 0);
}

void tst_ProtocolModbusRtu::ownContainers_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<int>("containers");

    // Three tags at neighbouring addresses go into one container when they may share a frame and
    // into three when each needs its own. Areas 40 and 41, indexed tags and, for protocol 54,
    // coils are kept apart.
    QTest::newRow("holding registers share") << 1 << 36 << false << 1;
    QTest::newRow("single coils apart") << 1 << 40 << false << 3;
    QTest::newRow("single inputs apart, base 1") << 70 << 41 << false << 3;
    QTest::newRow("indexed apart") << 1 << 36 << true << 3;
    QTest::newRow("coils share") << 1 << 32 << false << 1;
    QTest::newRow("coils apart for protocol 54") << 54 << 32 << false << 3;
}

void tst_ProtocolModbusRtu::ownContainers()
{
    QFETCH(int, protocol);
    QFETCH(int, area);
    QFETCH(bool, indexed);
    QFETCH(int, containers);

    std::unique_ptr<ProtocolModbusRtu> device;
    if (protocol == 70)
        device.reset(new ProtocolModbusRtu_Base1(4));
    else if (protocol == 54)
        device.reset(new JW984LikeDevice);
    else
        device.reset(new ProtocolModbusRtu(4));
    setUp(*device, m_settings);
    // Areas 35 to 39 hold registers; the others used here hold bits.
    const TagDataType type = area < 35 || area > 39 ? TagType_Bit : TagType_UInt16;
    // indexed is set before planAll, as it decides how the tags are grouped.
    for (int i = 0; i < 3; ++i)
        m_stand.addTag(area, 10 + i, type, 1)->indexed = indexed;
    QVERIFY(m_stand.planAll(*device, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), containers);
    // The containers refer to the device, which is destroyed at the end of this function, so the
    // plan has to be released first.
    m_stand.releasePlan();
}

void tst_ProtocolModbusRtu::standardAddress_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("request");

    // Bits: coils at 100 + (address - 1); the block start is aligned to 16.
    QTest::newRow("bit area") << 50 << 17 << hex("11 01 0073 0010");
    // Words: holding registers at 100 + (address - 1).
    QTest::newRow("word area") << 51 << 5 << hex("11 03 0068 0001");
    // Double words count two registers each.
    QTest::newRow("dword area") << 52 << 13 << hex("11 03 00ce 0002");
}

// The expected starts follow from the table in MappedDevice. The bit at 17 is read from its
// aligned start 16, so 100 + 16 - 1 = 115 = 0x73; the word at 5 is 100 + 4 = 104 = 0x68; the
// double word at 13 is 206 = 0xce.
void tst_ProtocolModbusRtu::standardAddress()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(QByteArray, request);

    MappedDevice device;
    setUp(device, m_settings);
    m_stand.addTag(area, address, area == 50 ? TagType_Bit : area == 51 ? TagType_UInt16 : TagType_UInt32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(device, CmdOP_Read);
    QVERIFY(c);
    // Six bytes take in station, function, start and quantity and leave out the CRC.
    QCOMPARE(frameBytes(c->cmdAt(0)).left(6).toHex(' '), request.toHex(' '));

    quint8 modbusArea = 0;
    quint16 start = 0;
    int limit = 0;
    // The mapping is also called directly, as area and limit cannot be read from the request
    // bytes.
    QVERIFY(device.modbusAddress(c->cmdAt(0), modbusArea, start, limit));
    QCOMPARE(int(modbusArea), area == 50 ? 32 : 36);
    // The limit counts registers from the block's start to the end of the area: 110 - 13 = 97
    // double words are 194 registers.
    if (area == 52)
        QCOMPARE(limit, 2 * (10 + 100 - 13));
    m_stand.releasePlan();
}

// Unlike the ModbusPdu tests, these run with a core application object, but without a GUI.
QTEST_GUILESS_MAIN(tst_ProtocolModbusRtu)
#include "tst_ProtocolModbusRtu.moc"

// Golden request frames of the Modbus-family drivers, planned through the
// real engine (makeCmd, packCmd) and checked byte for byte. The rows give
// the station and PDU; the test adds the CRC, the ASCII text or nothing
// (TCP rows carry their MBAP header).
#include "ProtocolDeltaAS300Ascii.h"
#include "ProtocolDeltaAS300Rtu.h"
#include "ProtocolDeltaAS300Tcp.h"
#include "ProtocolDeltaDVP.h"
#include "ProtocolDeltaDVPAscii.h"
#include "ProtocolHollsys.h"
#include "ProtocolJW984.h"
#include "ProtocolModbusAscii.h"
#include "ProtocolXinjeXc.h"
#include "ProtocolXinjeXd.h"
#include "ProtocolXinjeXdTcp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FrameBytes.h"
#include "RecordingDeviceManager.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <QtTest>

#include <memory>

namespace {

// Selects the device class of a data row. Rows store the value as an int, because that is the type
// of their column.
enum Driver { Ascii, DvpRtu, DvpAscii, As300Rtu, As300Ascii, As300Tcp, XinjeXc, XinjeXd, XinjeXdTcp, JW984, LeLm };
enum Framing { Rtu, Text, Tcp };

// A number without a case gives ProtocolHollsys, which is how LeLm gets its device. A new Driver
// value therefore needs its own case here, or its rows would silently test the wrong class.
std::unique_ptr<UDRuntime::BlockFrameDevice> makeDevice(int driver)
{
    switch (driver) {
    case Ascii: return std::make_unique<ProtocolModbusAscii>(1);
    case DvpRtu: return std::make_unique<ProtocolDeltaDVP>(1);
    case DvpAscii: return std::make_unique<ProtocolDeltaDVPAscii>(1);
    case As300Rtu: return std::make_unique<ProtocolDeltaAS300Rtu>(1);
    case As300Ascii: return std::make_unique<ProtocolDeltaAS300Ascii>(1);
    case As300Tcp: return std::make_unique<ProtocolDeltaAS300Tcp>(1);
    case XinjeXc: return std::make_unique<ProtocolXinjeXc>(1);
    case XinjeXd: return std::make_unique<ProtocolXinjeXd>(1);
    case XinjeXdTcp: return std::make_unique<ProtocolXinjeXdTcp>(1);
    case JW984: return std::make_unique<ProtocolJW984>(1);
    default: return std::make_unique<ProtocolHollsys>(1);
    }
}

// Drivers not listed count as Rtu, so a new ASCII or TCP driver must be added here; otherwise its
// expected frames would get a CRC.
Framing framingOf(int driver)
{
    switch (driver) {
    case Ascii:
    case DvpAscii:
    case As300Ascii:
        return Text;
    case As300Tcp:
    case XinjeXdTcp:
        return Tcp;
    default:
        return Rtu;
    }
}

// Builds the expected frame with the test helpers instead of the driver's code, so a wrong
// checksum in the driver shows up as a difference. For instance 01 05 00 09 FF 00 sums to 0x0E in
// one byte, and as text it ends in the LRC F2.
QByteArray framed(int driver, const QByteArray &frame)
{
    switch (framingOf(driver)) {
    case Rtu: return withCrc(frame);
    case Text: return asText(frame);
    default: return frame;
    }
}

} // namespace

// Each test makes its own device, adds tags to m_stand and has plan() turn them into a container
// whose frame is then inspected. No line is attached and nothing is sent. The manager lives for
// the whole program, while the plan and the tags are dropped after each data row.
class tst_ModbusFamilyFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void requests_data();
    void requests();
    void refusedPlans_data();
    void refusedPlans();
    void asciiText();
    void asciiStationChange();
    void readOnlyAreasOfAs300();
    void tcpVariantsMatchAnswersToRequests_data();
    void tcpVariantsMatchAnswersToRequests();

private:
    UDRuntime::CMDContainer *plan(UDRuntime::BlockFrameDevice &device, CmdOPType op, const QByteArray &data,
                                  int writeBit);

    // Owned by this class through a plain pointer: made in initTestCase(), deleted in
    // cleanupTestCase().
    RecordingDeviceManager *m_manager = nullptr;
    TagPlanStand m_stand;
};

void tst_ModbusFamilyFrames::initTestCase()
{
    m_manager = new RecordingDeviceManager;
    UD::UnifiedDevices::setUd(m_manager);
}

void tst_ModbusFamilyFrames::cleanupTestCase()
{
    // The global pointer is cleared first, so nothing can reach the manager through it once it is
    // deleted.
    UD::UnifiedDevices::setUd(nullptr);
    delete m_manager;
}

// Runs after each data row, also a failed one. The plan goes back before the tags it was made for
// are destroyed, and the count then shows any container that was handed out but not returned.
void tst_ModbusFamilyFrames::cleanup()
{
    m_stand.releasePlan();
    m_stand.tags.clear();
    QCOMPARE(m_manager->containersInUse(), 0);
}

// Plans the tags now in m_stand and returns the one container, or null when makeCmd() refuses or a
// different number results. The station is set to 1 here, which is why the expected frames carry
// unit 01. The container stays in m_stand.plan and is valid until the next plan or releasePlan().
UDRuntime::CMDContainer *tst_ModbusFamilyFrames::plan(UDRuntime::BlockFrameDevice &device, CmdOPType op,
                                                      const QByteArray &data, int writeBit)
{
    device.setProperty("stationNum", 1);
    device.setProperty("readCount", 60);
    device.setProperty("writeCount", 60);
    std::vector<UDRuntime::TagNode *> tags = m_stand.tagList();
    // A write needs at least one tag in m_stand, since front() is taken without a check. The same
    // bytes go into the tag's write buffer and into info.writeData.
    if (!data.isEmpty())
        tags.front()->setWriteData(data.constData(), data.size());
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = op;
    // info holds bare pointers to this local vector and to data; both live until makeCmd() has
    // returned.
    info.tags = tags.data();
    info.tagCount = int(tags.size());
    info.writeData = data.isEmpty() ? nullptr : data.constData();
    info.writeDataSize = data.size();
    // The callers pass -1 when the row names no single bit.
    info.writeBit = writeBit;
    info.writeCount = 1;
    m_stand.releasePlan();
    if (!device.makeCmd(info, m_stand.plan, false) || m_stand.plan.size() != 1)
        return nullptr;
    return m_stand.plan.first();
}

// The expected ackLen is the length of the whole answer on the wire. An RTU read takes 5 bytes
// (station, function, byte count, CRC) plus the data, so one register gives 7; an RTU write is
// echoed in 8. A TCP read of one register takes a 7-byte header, function, byte count and 2 data
// bytes, which makes 11. In ASCII, n bytes including the LRC take 2n + 3 characters.
void tst_ModbusFamilyFrames::requests_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("data");   // empty: a read
    QTest::addColumn<int>("writeBit");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("ackLen");
    // The area the tag holds after planning. It differs from the starting area in the "moves to"
    // rows, where the DVP drivers rewrite the tag's area according to its address.
    QTest::addColumn<int>("areaAfter");

    const QByteArray read;
    // The answer has station, function, byte count, 4 data bytes and LRC: 8 bytes, so 2 * 8 + 3 =
    // 19 characters.
    QTest::newRow("ascii: 2 holding registers at 0x6B") << int(Ascii) << 36 << 0x6B << int(TagType_UInt16) << 2 << read
                                                        << -1 << hex("01 03 006b 0002") << 19 << 36;
    // The data byte 01 becomes ff00, the Modbus value for a coil switched on. The echo is 7 bytes
    // with its LRC, hence 17 characters.
    QTest::newRow("ascii: single coil write") << int(Ascii) << 40 << 9 << int(TagType_Bit) << 1 << hex("01") << -1
                                              << hex("01 05 0009 ff00") << 17 << 40;

    // Counter 200 is 0x0E00 + 0xC8 = 0x0EC8. The RTU driver asks for a quantity of one per counter
    // yet expects 4 data bytes for it: 5 + 4 = 9, and 5 + 12 = 17 for the three counters of the
    // next row.
    QTest::newRow("dvp rtu: read counter 200") << int(DvpRtu) << 42 << 200 << int(TagType_UInt32) << 1 << read << -1
                                               << hex("01 03 0ec8 0001") << 9 << 42;
    QTest::newRow("dvp rtu: read counters 200..202") << int(DvpRtu) << 42 << 200 << int(TagType_UInt32) << 3 << read
                                                     << -1 << hex("01 03 0ec8 0003") << 17 << 42;
    // The ASCII driver reads the same counter with a quantity of 2, unlike the RTU one. The 4 data
    // bytes are the same, so the text is 19 characters long.
    QTest::newRow("dvp ascii: read counter 200") << int(DvpAscii) << 42 << 200 << int(TagType_UInt32) << 1 << read
                                                 << -1 << hex("01 03 0ec8 0002") << 19 << 42;
    // 74565 is 0x00012345. The tag holds it low byte first (45 23 01 00) and the frame sends it
    // high byte first. The quantity is 1 although the byte count is 4.
    QTest::newRow("dvp rtu: counter 201 = 74565") << int(DvpRtu) << 42 << 201 << int(TagType_UInt32) << 1
                                                  << hex("45230100") << -1 << hex("01 10 0ec9 0001 04 00012345") << 8
                                                  << 42;
    // The write has the same PDU as over RTU: the quantity stays 1 here, even though this driver
    // reads a counter with 2.
    QTest::newRow("dvp ascii: counter 201 = 74565") << int(DvpAscii) << 42 << 201 << int(TagType_UInt32) << 1
                                                    << hex("45230100") << -1 << hex("01 10 0ec9 0001 04 00012345")
                                                    << 17 << 42;
    // 5000 is 0x1388, sent as 0x8000 + 0x1388 = 0x9388. The next row goes the other way: address
    // 100 given in area 43 becomes 0x1000 + 0x64 = 0x1064 in area 41.
    QTest::newRow("dvp: area 41 at 5000 moves to 43") << int(DvpRtu) << 41 << 5000 << int(TagType_Int16) << 1 << read
                                                      << -1 << hex("01 03 9388 0001") << 7 << 43;
    QTest::newRow("dvp: area 43 at 100 moves to 41") << int(DvpAscii) << 43 << 100 << int(TagType_Int16) << 1
                                                     << read << -1 << hex("01 03 1064 0001") << 15 << 41;
    // Address 100 is sent as 0x0800 + 0x64 = 0x0864. In the next row 2000 is 0x07D0 and goes out
    // as 0xB1D0, so the two areas do not share one offset.
    QTest::newRow("dvp: area 36 at 100 moves to 35") << int(DvpRtu) << 36 << 100 << int(TagType_Bit) << 1
                                                     << hex("01") << -1 << hex("01 05 0864 ff00") << 8 << 35;
    QTest::newRow("dvp: area 35 at 2000 moves to 36") << int(DvpRtu) << 35 << 2000 << int(TagType_Bit) << 1
                                                      << hex("01") << -1 << hex("01 05 b1d0 ff00") << 8 << 36;
    // A single bit is read with its whole block of 16: input 5 lies in the block from 0, so the
    // request starts at 0x0400 with quantity 0x10, and 2 data bytes come back.
    QTest::newRow("dvp: inputs read with function 2") << int(DvpRtu) << 33 << 5 << int(TagType_Bit) << 1 << read
                                                       << -1 << hex("01 02 0400 0010") << 7 << 33;

    // The header holds transaction 0, protocol 0 and length 6, which counts the unit byte and the
    // 5 bytes of the PDU. Area 43 at 10 goes out as plain 0x000A.
    QTest::newRow("as300 tcp: area 43 at 10") << int(As300Tcp) << 43 << 10 << int(TagType_Int16) << 1 << read << -1
                                              << hex("0000 0000 0006 01 03 000a 0001") << 11 << 43;
    // Function 4 reads from 0x8000 + 3.
    QTest::newRow("as300 rtu: area 40 as input registers") << int(As300Rtu) << 40 << 3 << int(TagType_Int16) << 1
                                                           << read << -1 << hex("01 04 8003 0001") << 7 << 40;
    // Bit 17 lies in the block of 16 that starts at 16, hence 0x6000 + 0x10.
    QTest::newRow("as300 ascii: area 32 as inputs") << int(As300Ascii) << 32 << 17 << int(TagType_Bit) << 1 << read
                                                    << -1 << hex("01 02 6010 0010") << 15 << 32;
    // Each element takes two registers, so address 5 is sent as 0xFC00 + 2 * 5 = 0xFC0A with
    // quantity 2.
    QTest::newRow("as300 rtu: 32-bit area 46 counts two registers") << int(As300Rtu) << 46 << 5
                                                                    << int(TagType_UInt32) << 1 << read << -1
                                                                    << hex("01 03 fc0a 0002") << 9 << 46;

    // Address 100 is 0x64, sent as 0x3800 + 0x64 = 0x3864.
    QTest::newRow("xinje xc: area 41 at 100") << int(XinjeXc) << 41 << 100 << int(TagType_Int16) << 1 << read << -1
                                              << hex("01 03 3864 0001") << 7 << 41;
    QTest::newRow("xinje xc: area 47 at 5") << int(XinjeXc) << 47 << 5 << int(TagType_Int16) << 1 << read << -1
                                            << hex("01 03 2391 0001") << 7 << 47;
    // 4100 is rounded down to the block of 16 at 4096, and that block is sent as 0x5100.
    QTest::newRow("xinje xd: bit area 46 from 4096") << int(XinjeXd) << 46 << 4100 << int(TagType_Bit) << 1 << read
                                                     << -1 << hex("01 01 5100 0010") << 7 << 46;
    QTest::newRow("xinje xd tcp: area 67 at 10005") << int(XinjeXdTcp) << 67 << 10005 << int(TagType_Int16) << 1
                                                    << read << -1 << hex("0000 0000 0006 01 03 5105 0001") << 11
                                                    << 67;

    // This driver asks for exactly the bit wanted, without rounding to a block: 17 is 0x0011, the
    // quantity is 1 and a single data byte comes back, so 6 bytes in all.
    QTest::newRow("jw984: bit 17 of area 32") << int(JW984) << 32 << 17 << int(TagType_Bit) << 1 << read << -1
                                              << hex("01 01 0011 0001") << 6 << 32;
    QTest::newRow("jw984: input bit 3 of area 33") << int(JW984) << 33 << 3 << int(TagType_Bit) << 1 << read << -1
                                                   << hex("01 02 0003 0001") << 6 << 33;
    // One register is written with function 6 instead of 16. The buffer 34 12 holds 0x1234 low
    // byte first, and the frame sends the high byte first.
    QTest::newRow("jw984: register write with function 6") << int(JW984) << 34 << 7 << int(TagType_Int16) << 1
                                                           << hex("3412") << -1 << hex("01 06 0007 1234") << 8
                                                           << 34;
    QTest::newRow("jw984: input registers") << int(JW984) << 35 << 0 << int(TagType_Int16) << 3 << read << -1
                                            << hex("01 04 0000 0003") << 11 << 35;

    // Byte 10, bit 3 is bit 10 * 8 + 3 = 83, and coils of area 34 start at 3000: 3083 is 0x0C0B.
    // The data byte 08 has bit 3 set, so the coil is switched on.
    QTest::newRow("le/lm: bit 3 of byte 10 in area 34 on") << int(LeLm) << 34 << 10 << int(TagType_Bit) << 1
                                                           << hex("08") << 3 << hex("01 05 0c0b ff00") << 8 << 34;
    // f7 has every bit set but bit 3, so the coil must go off; a test for a non-zero byte would
    // wrongly send ff00.
    QTest::newRow("le/lm: the bit alone decides") << int(LeLm) << 34 << 10 << int(TagType_Bit) << 1 << hex("f7") << 3
                                                  << hex("01 05 0c0b 0000") << 8 << 34;
    // The tag's address counts bytes, the frame registers: 3000 + 20 / 2 = 3010 = 0x0BC2. The two
    // bytes of each register are swapped, so 11 22 33 44 is sent as 22 11 44 33.
    QTest::newRow("le/lm: 4 bytes at 20 in area 37") << int(LeLm) << 37 << 20 << int(TagType_UInt8) << 4
                                                     << hex("11223344") << -1 << hex("01 10 0bc2 0002 04 2211 4433")
                                                     << 8 << 37;
    // Byte 6 is register 3, and a single register goes out with function 6.
    QTest::newRow("le/lm: 2 bytes at 6 in area 36") << int(LeLm) << 36 << 6 << int(TagType_UInt16) << 1
                                                    << hex("3412") << -1 << hex("01 06 0003 1234") << 8 << 36;
    // Byte 4 starts at coil 4 * 8 = 32 = 0x20. The 2 bytes are sent as 16 coils with function 15
    // and, unlike register data, are not swapped.
    QTest::newRow("le/lm: bytes of area 33 as coils") << int(LeLm) << 33 << 4 << int(TagType_UInt16) << 1
                                                      << hex("ff01") << -1 << hex("01 0f 0020 0010 02 ff01") << 8
                                                      << 33;
    QTest::newRow("le/lm: byte 1 of area 32") << int(LeLm) << 32 << 1 << int(TagType_UInt8) << 1 << read << -1
                                              << hex("01 02 0008 0008") << 6 << 32;
    // Bytes 21 to 23 touch registers 10 and 11, so the read starts half a register early, at 3010,
    // and takes 2 registers. The next row likewise reads a full register for one byte.
    QTest::newRow("le/lm: odd bytes of area 37") << int(LeLm) << 37 << 21 << int(TagType_UInt8) << 3 << read << -1
                                                 << hex("01 03 0bc2 0002") << 9 << 37;
    QTest::newRow("le/lm: one byte of area 35") << int(LeLm) << 35 << 4 << int(TagType_UInt8) << 1 << read << -1
                                                << hex("01 04 0002 0001") << 7 << 35;
}

void tst_ModbusFamilyFrames::requests()
{
    QFETCH(int, driver);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, data);
    QFETCH(int, writeBit);
    QFETCH(QByteArray, request);
    QFETCH(int, ackLen);
    QFETCH(int, areaAfter);

    auto device = makeDevice(driver);
    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), count);
    if (writeBit >= 0)
        tag->bitOffset = writeBit;
    // Empty data stands for a read, so a write row must have at least one byte.
    UDRuntime::CMDContainer *c = plan(*device, data.isEmpty() ? CmdOP_Read : CmdOP_Write, data, writeBit);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), 1);
    QCOMPARE(frameBytes(c->cmdAt(0)), framed(driver, request));
    QCOMPARE(c->cmdAt(0)->ackLen(), ackLen);
    // Planning can change the tag itself, so its area is compared after the plan is made.
    QCOMPARE(tag->area, areaAfter);
}

void tst_ModbusFamilyFrames::refusedPlans_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");   // empty: a read

    QTest::newRow("dvp: inputs are read-only") << int(DvpRtu) << 33 << 0 << int(TagType_Bit) << hex("01");
    // The counter area needs 4 bytes for a counter such as 201, and a UInt16 brings 2. The next
    // row expects the same refusal from the ASCII driver.
    QTest::newRow("dvp rtu: counter write short of 4 bytes") << int(DvpRtu) << 42 << 201 << int(TagType_UInt16)
                                                             << hex("3412");
    QTest::newRow("dvp ascii: counter write short of 4 bytes") << int(DvpAscii) << 42 << 201
                                                               << int(TagType_UInt16) << hex("3412");
    QTest::newRow("dvp: no area 44") << int(DvpRtu) << 44 << 0 << int(TagType_Int16) << QByteArray();
    QTest::newRow("as300: no area 48") << int(As300Tcp) << 48 << 0 << int(TagType_Int16) << QByteArray();
    QTest::newRow("xinje xc: no area 49") << int(XinjeXc) << 49 << 0 << int(TagType_Int16) << QByteArray();
    QTest::newRow("xinje xd: no area 73") << int(XinjeXd) << 73 << 0 << int(TagType_Int16) << QByteArray();
    QTest::newRow("jw984: inputs are read-only") << int(JW984) << 33 << 3 << int(TagType_Bit) << hex("01");
    QTest::newRow("jw984: input registers are read-only") << int(JW984) << 35 << 3 << int(TagType_Int16)
                                                          << hex("0100");
    QTest::newRow("jw984: no area 36") << int(JW984) << 36 << 0 << int(TagType_Int16) << QByteArray();
    QTest::newRow("le/lm: area 32 is read-only") << int(LeLm) << 32 << 0 << int(TagType_UInt8) << hex("01");
    QTest::newRow("le/lm: area 35 is read-only") << int(LeLm) << 35 << 0 << int(TagType_UInt16) << hex("0100");
    // A register holds two bytes, so a write must begin on an even byte and cover whole registers.
    // This row breaks the first rule with byte 5, the next one the second with a single byte from
    // byte 4.
    QTest::newRow("le/lm: write from an odd byte") << int(LeLm) << 36 << 5 << int(TagType_UInt16) << hex("0100");
    QTest::newRow("le/lm: write of an odd byte count") << int(LeLm) << 37 << 4 << int(TagType_UInt8) << hex("01");
    QTest::newRow("le/lm: no area 38") << int(LeLm) << 38 << 0 << int(TagType_UInt8) << QByteArray();
}

void tst_ModbusFamilyFrames::refusedPlans()
{
    QFETCH(int, driver);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(QByteArray, data);

    auto device = makeDevice(driver);
    m_stand.addTag(area, address, TagDataType(type), 1);
    QVERIFY(!plan(*device, data.isEmpty() ? CmdOP_Read : CmdOP_Write, data, -1));
    // plan() also returns null when several containers result, so this separate check is needed to
    // show that a refusal leaves none behind.
    QVERIFY(m_stand.plan.isEmpty());
}

void tst_ModbusFamilyFrames::asciiText()
{
    // The texts as a Modbus ASCII slave reads them.
    ProtocolModbusAscii ascii(1);
    m_stand.addTag(36, 0x6B, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = plan(ascii, CmdOP_Read, {}, -1);
    QVERIFY(c);
    // The bytes add up to 0x71, and 0x100 - 0x71 gives the LRC 8F. The text is spelled out instead
    // of built with asText(), so a mistake shared by helper and driver would show here.
    QCOMPARE(frameBytes(c->cmdAt(0)), QByteArray(":0103006B00028F\r\n"));
    m_stand.releasePlan();
    // The next plan covers every tag in m_stand, so the first one has to go before another driver
    // plans.
    m_stand.tags.clear();

    ProtocolDeltaDVPAscii dvp(1);
    m_stand.addTag(42, 200, TagType_UInt32, 1);
    c = plan(dvp, CmdOP_Read, {}, -1);
    QVERIFY(c);
    // The sum is 0xDC, which makes the LRC 24.
    QCOMPARE(frameBytes(c->cmdAt(0)), QByteArray(":01030EC8000224\r\n"));
}

void tst_ModbusFamilyFrames::asciiStationChange()
{
    ProtocolModbusAscii ascii(1);
    m_stand.addTag(36, 0x6B, TagType_UInt16, 2);
    UDRuntime::CMDContainer *c = plan(ascii, CmdOP_Read, {}, -1);
    QVERIFY(c);
    // Setting the station it already has must leave the text as it was.
    ascii.changeStationNum(c->cmdAt(0), 1);
    QCOMPARE(frameBytes(c->cmdAt(0)), QByteArray(":0103006B00028F\r\n"));
    ascii.changeStationNum(c->cmdAt(0), 17);
    // Station 17 is written as hex 11. The sum grows from 0x71 to 0x81, so the LRC has to be
    // computed again and becomes 7F; the length and the expected answer length stay the same.
    QCOMPARE(frameBytes(c->cmdAt(0)), QByteArray(":1103006B00027F\r\n"));
    QCOMPARE(c->cmdAt(0)->ackLen(), 19);
}

void tst_ModbusFamilyFrames::readOnlyAreasOfAs300()
{
    for (int driver : { As300Rtu, As300Ascii, As300Tcp }) {
        for (int area : { 32, 40 }) {
            auto device = makeDevice(driver);
            m_stand.addTag(area, 3, area == 32 ? TagType_Bit : TagType_Int16, 1);
            QVERIFY2(!plan(*device, CmdOP_Write, hex("0100"), -1), qPrintable(QString::number(area)));
            // The same device and tag are planned again as a read, which shows that the refusal
            // came from the write and not from an unknown area.
            QVERIFY(plan(*device, CmdOP_Read, {}, -1));
            // cleanup() runs just once, after the loops, so a tag left here would join the next
            // pass's plan.
            m_stand.releasePlan();
            m_stand.tags.clear();
        }
    }
}

// The good answer repeats the request's transaction 0, protocol 0 and unit 1, and its length 5
// counts unit, function, byte count and 2 data bytes. Each refused row changes one of the three
// fields, so a failure shows which comparison is missing.
void tst_ModbusFamilyFrames::tcpVariantsMatchAnswersToRequests_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");

    for (int driver : { As300Tcp, XinjeXdTcp }) {
        const QByteArray name = driver == As300Tcp ? "as300 tcp: " : "xinje xd tcp: ";
        QTest::newRow(name + "its answer") << driver << hex("0000 0000 0005 01 03 02 1234") << true;
        QTest::newRow(name + "another transaction") << driver << hex("0001 0000 0005 01 03 02 1234") << false;
        QTest::newRow(name + "another protocol") << driver << hex("0000 0001 0005 01 03 02 1234") << false;
        QTest::newRow(name + "another unit") << driver << hex("0000 0000 0005 02 03 02 1234") << false;
    }
}

void tst_ModbusFamilyFrames::tcpVariantsMatchAnswersToRequests()
{
    QFETCH(int, driver);
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);

    auto device = makeDevice(driver);
    // The drivers number their areas differently, so each gets one that it can read as a single
    // register.
    m_stand.addTag(driver == As300Tcp ? 43 : 52, 10, TagType_Int16, 1);
    UDRuntime::CMDContainer *c = plan(*device, CmdOP_Read, {}, -1);
    QVERIFY(c);
    int code = answer.size();
    // data() detaches the local copy, so writes into the buffer cannot reach the row's stored
    // bytes. code enters with the answer's length and is not looked at afterwards.
    QCOMPARE(device->checkAnswer(c->cmdAt(0), reinterpret_cast<unsigned char *>(answer.data()), answer.size(), &code),
             taken);
}

// Runs without a GUI, on a QCoreApplication.
QTEST_GUILESS_MAIN(tst_ModbusFamilyFrames)
#include "tst_ModbusFamilyFrames.moc"

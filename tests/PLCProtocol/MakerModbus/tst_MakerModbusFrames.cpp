// The maker's Modbus-based drivers through the real engine on a scripted
// line: each one's address rule as golden frames (the Bx300's by project
// version), their own function codes, and the frames they refuse to send.
#include "AbstractCmd.h"
#include "ErrorToString.h"
#include "HMIMetaInfo.h"
#include "ProtocolBx300.h"
#include "ProtocolBx300Tcp.h"
#include "ProtocolG3MTcp.h"
#include "ProtocolSv250.h"
#include "ProtocolVdSeries.h"
#include "ShortVersionInfo.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// The PDU of a planned TCP frame (its MBAP header dropped).
QByteArray tcpPdu(const UDRuntime::AbstractCmd *cmd)
{
    // The header is 7 bytes: transaction, protocol and length of two bytes each, then the unit
    // number. What is left starts at the function code.
    return frameBytes(cmd).mid(7);
}

} // namespace

// Each test sets the project version, starts one driver by its model name, then plans a tag and
// looks at the frame or at the refusal. The version is global state that outlives a test, so it
// has to be set before every plan.
class tst_MakerModbusFrames : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase() { installManager(); }
    void cleanupTestCase()
    {
        // The version belongs to the process rather than to a device, so it is put back to the
        // default before the manager goes.
        HMIMetaInfo::setProjectVersion(ShortVersionInfo());
        removeManager();
    }
    void cleanup() { endTest(); }

    void goldenFrames_data();
    void goldenFrames();
    void refusedFrames_data();
    void refusedFrames();
    void bx300OwnCodeAnswer();
    void bx300IndexPastArea();
    void bx300TcpMovesHighBytes();
    void bx300PlanningCaps();

private:
    void start(const QByteArray &model)
    {
        // The model names are those used in the data rows. Any name not listed, "VD" among them,
        // ends in the last branch, so a misspelt model would quietly test the VD driver.
        std::unique_ptr<UDRuntime::CommunicationDevice> device;
        if (model == "Bx300")
            device = std::make_unique<ProtocolBx300>(1);
        else if (model == "Bx300Tcp")
            device = std::make_unique<ProtocolBx300Tcp>(1);
        else if (model == "G3MTcp")
            device = std::make_unique<ProtocolG3MTcp>(1);
        else if (model == "SV250")
            device = std::make_unique<ProtocolSv250>(1);
        else
            device = std::make_unique<ProtocolVdSeries>(1);
        // Station 1 is the leading 0x01 that goldenFrames() puts before the serial PDU and that
        // the scripted answers start with.
        startTest(std::move(device), { { "stationNum", 1 }, { "resendCounts", 0 }, { "timeout", 20 } });
    }
    static void setVersion(const QByteArray &version)
    {
        // The text must have four parts separated by dots, since p[3] is read without a check.
        const QList<QByteArray> p = version.split('.');
        HMIMetaInfo::setProjectVersion(ShortVersionInfo::make(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()));
    }
};

void tst_MakerModbusFrames::goldenFrames_data()
{
    // The tag columns come first: model, area, start, type and count. The row values have to
    // follow in the same order.
    addTagColumns();
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("pdu");

    const int u16 = TagType_UInt16;
    QTest::newRow("Bx300 41 at 3, 0.9.0.1") << QByteArray("Bx300") << 41 << 3 << u16 << 1 << QByteArray("0.9.0.1")
                                             << int(Read) << -1 << QByteArray() << hex("01 0003 0001");
    QTest::newRow("Bx300 41 at 3, 0.9.0.2") << QByteArray("Bx300") << 41 << 3 << u16 << 1 << QByteArray("0.9.0.2")
                                             << int(Read) << -1 << QByteArray() << hex("01 0030 0010");
    // The bit's address is 10 x 8 + 5 = 85, 0x55. The function code is the driver's own, but the
    // value is written as in a standard single coil write: FF00 for on and 0000 for off.
    QTest::newRow("Bx300 37 byte 10 bit 5 := 1")
        << QByteArray("Bx300") << 37 << 10 << int(TagType_UInt8) << 1 << QByteArray("0.9.0.2") << int(BitWrite) << 5
        << hex("01") << hex("25 0055 FF00");
    QTest::newRow("Bx300 37 byte 10 bit 5 := 0")
        << QByteArray("Bx300") << 37 << 10 << int(TagType_UInt8) << 1 << QByteArray("0.9.0.2") << int(BitWrite) << 5
        << hex("00") << hex("25 0055 0000");
    // Eight bits are wanted, yet the frame asks for sixteen (0x10).
    QTest::newRow("Bx300 33 own read code") << QByteArray("Bx300") << 33 << 16 << int(TagType_Bit) << 8
                                            << QByteArray("0.9.0.2") << int(Read) << -1 << QByteArray()
                                            << hex("31 0010 0010");
    // The layout is that of a standard multiple register write, with start, count, byte count and
    // data; only the function code differs. The tag bytes 34 12 go out as the word 1234.
    QTest::newRow("Bx300 35 own write code") << QByteArray("Bx300") << 35 << 4 << u16 << 1 << QByteArray("0.9.0.2")
                                             << int(Write) << -1 << hex("3412") << hex("40 0004 0001 02 1234");
    // The new rule counts registers, two for each 32-bit element: 5 x 2 = 10 (0x0A) with count 2.
    // The old rule in the next row sends 5 and 1 unchanged.
    QTest::newRow("Bx300 38 new rule") << QByteArray("Bx300") << 38 << 5 << int(TagType_UInt32) << 1
                                       << QByteArray("0.9.0.2") << int(Read) << -1 << QByteArray()
                                       << hex("03 000A 0002");
    QTest::newRow("Bx300 38 old rule") << QByteArray("Bx300") << 38 << 5 << int(TagType_UInt32) << 1
                                       << QByteArray("0.9.0.1") << int(Read) << -1 << QByteArray()
                                       << hex("03 0005 0001");
    QTest::newRow("Bx300Tcp 34") << QByteArray("Bx300Tcp") << 34 << 7 << u16 << 2 << QByteArray("0.9.0.2")
                                 << int(Read) << -1 << QByteArray() << hex("03 0007 0002");
    // Area 44 writes a word with code 06, while area 45 in the next row uses code 10 with a count
    // and a byte count even for one word.
    QTest::newRow("SV250 44 write") << QByteArray("SV250") << 44 << 9 << u16 << 1 << QByteArray("0.9.0.2")
                                    << int(Write) << -1 << hex("3412") << hex("06 0009 1234");
    QTest::newRow("SV250 45 write") << QByteArray("SV250") << 45 << 9 << u16 << 1 << QByteArray("0.9.0.2")
                                    << int(Write) << -1 << hex("3412") << hex("10 0009 0001 02 1234");
    QTest::newRow("SV250 44 read") << QByteArray("SV250") << 44 << 9 << u16 << 2 << QByteArray("0.9.0.2")
                                   << int(Read) << -1 << QByteArray() << hex("03 0009 0002");
    QTest::newRow("VD read") << QByteArray("VD") << 46 << 300 << u16 << 1 << QByteArray("0.9.0.2") << int(Read) << -1
                             << QByteArray() << hex("03 012C 0001");
    QTest::newRow("VD write") << QByteArray("VD") << 46 << 300 << u16 << 1 << QByteArray("0.9.0.2") << int(Write)
                              << -1 << hex("3412") << hex("10 012C 0001 02 1234");
    QTest::newRow("G3M TCP D100") << QByteArray("G3MTcp") << 41 << 100 << u16 << 1 << QByteArray("0.9.0.2")
                                  << int(Read) << -1 << QByteArray() << hex("03 0064 0001");
    // The read starts at a multiple of 16 and takes 16 points, so bit 5 is fetched inside the
    // block that begins at FC00.
    QTest::newRow("G3M TCP area 32 at 5") << QByteArray("G3MTcp") << 32 << 5 << int(TagType_Bit) << 1
                                          << QByteArray("0.9.0.2") << int(Read) << -1 << QByteArray()
                                          << hex("01 FC00 0010");
    // A 32-bit counter takes two registers, hence the count of 2.
    QTest::newRow("G3M TCP counter 210") << QByteArray("G3MTcp") << 43 << 210 << int(TagType_UInt32) << 1
                                         << QByteArray("0.9.0.2") << int(Read) << -1 << QByteArray()
                                         << hex("03 F714 0002");
}

void tst_MakerModbusFrames::goldenFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, version);
    QFETCH(int, op);
    QFETCH(int, bit);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, pdu);

    setVersion(version);
    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    UDRuntime::CMDContainer *c = planOp(op, tag, bit, value);
    QVERIFY(c);
    QVERIFY(c->cmdCount() >= 1);
    // A TCP frame is compared without its header, so the transaction number plays no part. A
    // serial frame is compared whole, with station and CRC.
    if (model.endsWith("Tcp")) {
        QCOMPARE(tcpPdu(c->cmdAt(0)).toHex(' '), pdu.toHex(' '));
    } else {
        const QByteArray frame = withCrc(QByteArray("\x01", 1) + pdu);
        // Only the first frame of the plan is compared. Hex text makes a mismatch readable in the
        // test log.
        QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), frame.toHex(' '));
    }
}

void tst_MakerModbusFrames::refusedFrames_data()
{
    addTagColumns();
    QTest::addColumn<int>("op");

    // The first three rows are refused for the operation alone: their area, start and size are
    // small, and only writing is ruled out.
    QTest::newRow("G3M TCP area 33 write") << QByteArray("G3MTcp") << 33 << 5 << int(TagType_Bit) << 1 << int(Write);
    QTest::newRow("Bx300 area 36 write") << QByteArray("Bx300") << 36 << 5 << int(TagType_UInt8) << 1 << int(Write);
    QTest::newRow("Bx300 area 39 write") << QByteArray("Bx300") << 39 << 5 << int(TagType_UInt16) << 1 << int(Write);
    // 32 x 2048 is past the 16-bit start: another part of the controller.
    QTest::newRow("Bx300 area 40 at 2048") << QByteArray("Bx300") << 40 << 2048 << int(TagType_UInt32) << 1
                                           << int(Read);
    // The first byte covers bits 65528 to 65535 and still fits; the second would need bits up to
    // 65543. The check must therefore look at the end of the range and not only at its start.
    QTest::newRow("Bx300 area 32 reaching past 65536") << QByteArray("Bx300") << 32 << 8191 << int(TagType_UInt8)
                                                       << 2 << int(Read);
    QTest::newRow("SV250 area 47") << QByteArray("SV250") << 47 << 5 << int(TagType_UInt16)
                                                          << 1 << int(Read);
}

void tst_MakerModbusFrames::refusedFrames()
{
    QFETCH(QByteArray, model);
    QFETCH(int, op);
    setVersion("0.9.0.2");
    start(model);
    UDRuntime::TagNode *tag = addRowTag();
    // The refusal falls while planning, so no command exists that could be sent. The value matters
    // only for the write rows.
    QVERIFY(!planOp(op, tag, -1, hex("0100")));
    QVERIFY(m_line->requests().isEmpty());
}

void tst_MakerModbusFrames::bx300OwnCodeAnswer()
{
    setVersion("0.9.0.2");
    start("Bx300");
    UDRuntime::TagNode *tag = m_stand.addTag(35, 4, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read);
    QVERIFY(c);
    // Area 35 is read with code 0x33, and the answer has to repeat it. The register 0x1234 is
    // stored low byte first.
    expectRead(*m_device, *c, withCrc(hex("01 33 02 1234")), *tag, hex("3412"));
    // An answer in the standard code is not this request's.
    m_line->reset();
    // Length and CRC are valid here, so the refusal comes from the function code.
    m_line->queueAnswer(withCrc(hex("01 03 02 5678")));
    QVERIFY(!m_device->handleCmd(*c));
}

void tst_MakerModbusFrames::bx300IndexPastArea()
{
    setVersion("0.9.0.2");
    start("Bx300");
    UDRuntime::TagNode *tag = m_stand.addTag(35, 0, TagType_UInt16, 1);
    // The index is added to the start only when the command runs. Planning sees start 0 and
    // succeeds, so the check against the area's end has to be made again in handleCmd().
    tag->indexed = true;
    tag->indexOffset = 8000;
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(m_line->requests().isEmpty());
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    QCOMPARE(m_manager->deviceErrors().first(), UDRuntime::Error(2, UDRuntime::Error::NoAnswer));
    // The failure has to reach both the device's error list and the tag, although nothing was
    // sent.
    QCOMPARE(tag->readError, UDRuntime::Error(2, UDRuntime::Error::NoAnswer));
}

void tst_MakerModbusFrames::bx300TcpMovesHighBytes()
{
    setVersion("0.9.0.2");
    start("Bx300Tcp");
    // As bits this byte would start at 9001 x 8 = 72008, beyond 65535. As a register it is word
    // 4500 (0x1194) of area 34, since 9001 = 2 x 4500 + 1.
    m_stand.addTag(37, 9001, TagType_UInt8, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_Read, {}, true);
    QVERIFY(c);
    // The command itself carries the new area and start, so whatever handles the answer has to
    // work from these and not from the tag's area 37.
    QCOMPARE(int(c->area), 34);
    QCOMPARE(int(c->start), 4500);
    QCOMPARE(tcpPdu(c->cmdAt(0)).toHex(' '), hex("03 1194 0001").toHex(' '));
    // Without the flag the byte's bits lie past the 16-bit start: not sent.
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Read, {}, false));
}

void tst_MakerModbusFrames::bx300PlanningCaps()
{
    setVersion("0.9.0.2");
    start("Bx300");
    // The configured count is set far above what a frame may hold, so the driver's own cap has to
    // do the limiting.
    m_device->setProperty("readCount", 1000);
    // By this version's rule 200 words are 3200 bits. A Modbus coil read allows 2000, which is 125
    // words, so the plan needs at least two frames.
    m_stand.addTag(41, 0, TagType_UInt16, 200);
    QVERIFY(m_stand.planAll(*m_device, CmdOP_Read));
    for (const UDRuntime::CMDContainer *c : qAsConst(m_stand.plan)) {
        for (int i = 0; i < c->cmdCount(); ++i) {
            const QByteArray f = frameBytes(c->cmdAt(i));
            // In a serial frame the count stands at offset 4, after the station, the function code
            // and the two bytes of the start.
            QVERIFY2(ModbusPdu::readBigEndian16(reinterpret_cast<const unsigned char *>(f.constData()) + 4) <= 2000,
                     f.toHex(' ').constData());
        }
    }
}

QTEST_GUILESS_MAIN(tst_MakerModbusFrames)
#include "tst_MakerModbusFrames.moc"

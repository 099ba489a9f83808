// The LE/LM device through the real engine with a scripted serial line: byte
// addresses over coils and registers, bytes taken at their offset inside
// whole registers, a bit written as one coil, and writes that would cut a
// register refused with a log line.
#include "ProtocolHollsys.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

namespace {

// The device manager of these tests, keeping the device layer's log lines.
class LoggingManager : public RecordingDeviceManager
{
public:
    using UD::UnifiedDevices::log;
    // Stores each text without its log type, in call order. The using line above is needed because
    // an override hides other overloads of the same name in the base class.
    void log(UD::LogType, const QString &text) override { lines << text; }
    QStringList lines;
};

} // namespace

// QObject has to stay the first base, as moc requires. Naming LoggingManager as the fixture's
// second argument is what gives m_manager the `lines` list that oddWriteIsRefusedAndLogged counts.
class tst_ProtocolHollsys : public QObject, ProtocolTestFixture<ProtocolHollsys, LoggingManager>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void bitWriteReadsTheByteAndSetsOneCoil();
    void oddWriteIsRefusedAndLogged();
};

void tst_ProtocolHollsys::initTestCase()
{
    installManager();
}

void tst_ProtocolHollsys::cleanupTestCase()
{
    removeManager();
}

void tst_ProtocolHollsys::init()
{
    // With resendCounts at 0 a request gets one attempt, so the scripted answers and the request
    // counts below match one to one.
    startTest(std::make_unique<ProtocolHollsys>(1),
              { { "stationNum", 1 }, { "readCount", 60 }, { "writeCount", 60 }, { "resendCounts", 0 } });
    // Cleared after startTest, so lines logged while the device is set up don't count towards the
    // single line the refused write must leave.
    m_manager->lines.clear();
}

void tst_ProtocolHollsys::cleanup()
{
    endTest();
}

// The bit column is -1 for rows that read whole bytes or words. For bit rows, address counts bytes
// and bit is the position inside that byte.
void tst_ProtocolHollsys::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Register k holds byte 2k in its low half.
    QTest::newRow("3 bytes from an odd address") << 37 << 21 << int(TagType_UInt8) << 3 << -1
                                                 << withCrc("01 03 0bc2 0002") << withCrc("01 03 04 aabb ccdd")
                                                 << hex("aa dd cc");
    // Byte 8 is the low half of register 4. One register is read, and of 1234 only the 34 reaches
    // the tag.
    QTest::newRow("one byte from an even address") << 36 << 8 << int(TagType_UInt8) << 1 << -1
                                                   << withCrc("01 03 0004 0001") << withCrc("01 03 02 1234")
                                                   << hex("34");
    QTest::newRow("a word at an even address") << 35 << 2 << int(TagType_UInt16) << 1 << -1
                                               << withCrc("01 04 0001 0001") << withCrc("01 04 02 1234")
                                               << hex("3412");
    // The whole byte is asked for: 8 coils from 0x0c08 = 3000 + 10 * 8. The answer 08 has just bit
    // 3 set, so the tag gets 01.
    QTest::newRow("bit 3 of byte 10, area 34") << 34 << 10 << int(TagType_Bit) << 1 << 3
                                               << withCrc("01 01 0c08 0008") << withCrc("01 01 01 08") << hex("01");
    // Byte 1 covers inputs 8 to 15. The answer bf has every bit set except bit 6, so a wrong bit
    // position would return 01.
    QTest::newRow("bit 6 of byte 1, area 32") << 32 << 1 << int(TagType_Bit) << 1 << 6
                                              << withCrc("01 02 0008 0008") << withCrc("01 02 01 bf") << hex("00");
    // Byte 4 starts at coil 4 * 8 = 0x20, and 16 coils make two bytes. Coil bytes keep the order
    // of the line, unlike the halves of a register, so a55a arrives as a55a.
    QTest::newRow("two bytes of area 33") << 33 << 4 << int(TagType_UInt16) << 1 << -1
                                          << withCrc("01 01 0020 0010") << withCrc("01 01 02 a55a") << hex("a55a");
}

void tst_ProtocolHollsys::reads()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(int, bit);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    UDRuntime::TagNode *tag = m_stand.addTag(area, address, TagDataType(type), count);
    // The bit offset must be set before planning, as addTag takes only area, address, type and
    // count.
    tag->bitOffset = bit;
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), request.toHex(' '));
    expectRead(*m_device, *c, answer, *tag, data);
    // In the odd-address row four data bytes come in but three belong to the tag, so its size must
    // be exactly 3.
    QCOMPARE(tag->readDataCopy().size(), data.size());
}

void tst_ProtocolHollsys::bitWriteReadsTheByteAndSetsOneCoil()
{
    // Byte 10 of area 34 holds 0x81: bit 3 goes on, the other coils are not written.
    UDRuntime::TagNode *tag = m_stand.addTag(34, 10, TagType_Bit, 1);
    tag->bitOffset = 3;
    // The bit number is passed to the planner as well as stored in the tag; both must be 3.
    UDRuntime::CMDContainer *c = m_stand.planBitWrite(*m_device, tag, 3, hex("01"));
    QVERIFY(c);

    // The answers are queued in the order of the exchange: first the read of byte 10, then the
    // echo of the coil write. The coil is 0x0c0b = 3000 + 10 * 8 + 3, and ff00 switches it on.
    m_line->queueAnswer(withCrc("01 01 01 81"));
    m_line->queueAnswer(withCrc("01 05 0c0b ff00"));
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(m_line->requests().at(0).toHex(' '), withCrc("01 01 0c08 0008").toHex(' '));
    QCOMPARE(m_line->requests().at(1).toHex(' '), withCrc("01 05 0c0b ff00").toHex(' '));
    QCOMPARE(tag->writeError, UDRuntime::Error());
}

void tst_ProtocolHollsys::oddWriteIsRefusedAndLogged()
{
    // A word at byte 5 would take the high half of register 2 and the low half of register 3.
    // Writing it would also touch bytes 4 and 7, so planning must return no container.
    UDRuntime::TagNode *tag = m_stand.addTag(36, 5, TagType_UInt16, 1);
    const QByteArray value = hex("3412");
    tag->setWriteData(value.constData(), value.size());
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Write, value));
    QCOMPARE(m_manager->lines.size(), 1);
    QVERIFY2(m_manager->lines.first().contains(QLatin1String("not sent")), qPrintable(m_manager->lines.first()));
    // The refusal happens in planning, so the line must not have seen even a read.
    QVERIFY(m_line->requests().isEmpty());
}

QTEST_GUILESS_MAIN(tst_ProtocolHollsys)
#include "tst_ProtocolHollsys.moc"

// The LE/LM device through the real engine with a scripted serial line: byte
// addresses over coils and registers, bytes taken at their offset inside
// whole registers, a bit written as one coil, and writes that would cut a
// register refused with a log line.
#include "ProtocolHollsys.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FrameBytes.h"
#include "RecordingDeviceManager.h"
#include "ScriptedLine.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <QtTest>

#include <memory>

namespace {

QByteArray withCrc(const char *hexBytes)
{
    QByteArray frame = hex(hexBytes);
    quint16 crc = 0xFFFF;
    for (const char c : qAsConst(frame)) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

// The device manager of these tests, keeping the device layer's log lines.
class LoggingManager : public RecordingDeviceManager
{
public:
    using UD::UnifiedDevices::log;
    void log(UD::LogType, const QString &text) override { lines << text; }
    QStringList lines;
};

} // namespace

class tst_ProtocolHollsys : public QObject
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

private:
    LoggingManager *m_manager = nullptr;
    std::unique_ptr<ScriptedLine> m_line;
    std::unique_ptr<ProtocolHollsys> m_device;
    TagPlanStand m_stand;
};

void tst_ProtocolHollsys::initTestCase()
{
    m_manager = new LoggingManager;
    UD::UnifiedDevices::setUd(m_manager);
}

void tst_ProtocolHollsys::cleanupTestCase()
{
    UD::UnifiedDevices::setUd(nullptr);
    delete m_manager;
}

void tst_ProtocolHollsys::init()
{
    m_line = std::make_unique<ScriptedLine>();
    m_device = std::make_unique<ProtocolHollsys>(1);
    m_device->setProperty("stationNum", 1);
    m_device->setProperty("readCount", 60);
    m_device->setProperty("writeCount", 60);
    m_device->setProperty("resendCounts", 0);
    m_device->setPhysicalDevice(m_line.get());
    m_manager->clearRecords();
    m_manager->lines.clear();
}

void tst_ProtocolHollsys::cleanup()
{
    m_stand.releasePlan();
    m_device.reset();
    m_stand.tags.clear();
    m_line.reset();
    QCOMPARE(m_manager->containersInUse(), 0);
}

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
    QTest::newRow("one byte from an even address") << 36 << 8 << int(TagType_UInt8) << 1 << -1
                                                   << withCrc("01 03 0004 0001") << withCrc("01 03 02 1234")
                                                   << hex("34");
    QTest::newRow("a word at an even address") << 35 << 2 << int(TagType_UInt16) << 1 << -1
                                               << withCrc("01 04 0001 0001") << withCrc("01 04 02 1234")
                                               << hex("3412");
    QTest::newRow("bit 3 of byte 10, area 34") << 34 << 10 << int(TagType_Bit) << 1 << 3
                                               << withCrc("01 01 0c08 0008") << withCrc("01 01 01 08") << hex("01");
    QTest::newRow("bit 6 of byte 1, area 32") << 32 << 1 << int(TagType_Bit) << 1 << 6
                                              << withCrc("01 02 0008 0008") << withCrc("01 02 01 bf") << hex("00");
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
    tag->bitOffset = bit;
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    QCOMPARE(frameBytes(c->cmdAt(0)).toHex(' '), request.toHex(' '));
    m_line->queueAnswer(answer);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().toHex(' '), data.toHex(' '));
}

void tst_ProtocolHollsys::bitWriteReadsTheByteAndSetsOneCoil()
{
    // Byte 10 of area 34 holds 0x81: bit 3 goes on, the other coils are not written.
    UDRuntime::TagNode *tag = m_stand.addTag(34, 10, TagType_Bit, 1);
    tag->bitOffset = 3;
    const QByteArray one = hex("01");
    std::vector<UDRuntime::TagNode *> tags{ tag };
    UDRuntime::CmdMakeInfo info;
    info.device = m_device.get();
    info.operationType = CmdOP_WriteBit;
    info.tags = tags.data();
    info.tagCount = 1;
    info.writeData = one.constData();
    info.writeDataSize = one.size();
    info.writeBit = 3;
    info.writeCount = 1;
    QVERIFY(m_device->makeCmd(info, m_stand.plan, false));
    QCOMPARE(m_stand.plan.size(), 1);
    UDRuntime::CMDContainer *c = m_stand.plan.first();
    c->push_backBuffTags(one.constData(), one.size());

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
    UDRuntime::TagNode *tag = m_stand.addTag(36, 5, TagType_UInt16, 1);
    const QByteArray value = hex("3412");
    tag->setWriteData(value.constData(), value.size());
    QVERIFY(!m_stand.planOne(*m_device, CmdOP_Write, value));
    QCOMPARE(m_manager->lines.size(), 1);
    QVERIFY2(m_manager->lines.first().contains(QLatin1String("not sent")), qPrintable(m_manager->lines.first()));
    QVERIFY(m_line->requests().isEmpty());
}

QTEST_GUILESS_MAIN(tst_ProtocolHollsys)
#include "tst_ProtocolHollsys.moc"

// The JW984 device through the real engine with a scripted serial line: one
// bit per request, every register of a block, and answers checked for their
// station, CRC and byte count although no frame search runs.
#include "ProtocolJW984.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FrameBytes.h"
#include "RecordingDeviceManager.h"
#include "ScriptedLine.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(UDRuntime::Error)

namespace {

QByteArray withCrc(const QByteArray &frame)
{
    quint16 crc = 0xFFFF;
    for (const char c : frame) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

QByteArray withCrc(const char *hexBytes)
{
    return withCrc(hex(hexBytes));
}

} // namespace

class tst_ProtocolJW984 : public QObject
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

private:
    RecordingDeviceManager *m_manager = nullptr;
    std::unique_ptr<ScriptedLine> m_line;
    std::unique_ptr<ProtocolJW984> m_device;
    TagPlanStand m_stand;
};

void tst_ProtocolJW984::initTestCase()
{
    m_manager = new RecordingDeviceManager;
    UD::UnifiedDevices::setUd(m_manager);
}

void tst_ProtocolJW984::cleanupTestCase()
{
    UD::UnifiedDevices::setUd(nullptr);
    delete m_manager;
}

void tst_ProtocolJW984::init()
{
    m_line = std::make_unique<ScriptedLine>();
    m_device = std::make_unique<ProtocolJW984>(1);
    m_device->setProperty("stationNum", 1);
    m_device->setProperty("readCount", 60);
    m_device->setProperty("resendCounts", 0);
    m_device->setPhysicalDevice(m_line.get());
    m_manager->clearRecords();
}

void tst_ProtocolJW984::cleanup()
{
    m_stand.releasePlan();
    m_device.reset();
    m_stand.tags.clear();
    m_line.reset();
    QCOMPARE(m_manager->containersInUse(), 0);
}

void tst_ProtocolJW984::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("coil 17 on") << 32 << 17 << int(TagType_Bit) << 1 << withCrc("01 01 01 01") << hex("01");
    QTest::newRow("coil 17 off") << 32 << 17 << int(TagType_Bit) << 1 << withCrc("01 01 01 00") << hex("00");
    QTest::newRow("input 40 on") << 33 << 40 << int(TagType_Bit) << 1 << withCrc("01 02 01 01") << hex("01");
    // Every register of a block reaches its tag, not only the first.
    QTest::newRow("three holding registers") << 34 << 0 << int(TagType_UInt16) << 3
                                             << withCrc("01 03 06 1234 5678 9abc") << hex("3412 7856 bc9a");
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
    m_line->queueAnswer(answer);
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(tag->readError, UDRuntime::Error());
    QCOMPARE(tag->readDataCopy().toHex(' '), data.toHex(' '));
}

void tst_ProtocolJW984::bitsHaveContainersOfTheirOwn()
{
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

    const UDRuntime::Error framing(1, 22);
    QByteArray badCrc = withCrc("01 03 06 1234 5678 9abc");
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QTest::newRow("bad CRC") << badCrc << framing;
    QTest::newRow("wrong station") << withCrc("02 03 06 1234 5678 9abc") << framing;
    QTest::newRow("byte count short of the block") << withCrc("01 03 04 1234 5678 9abc") << UDRuntime::Error(2, -11);
    QTest::newRow("exception") << withCrc("01 83 02") << UDRuntime::Error(2, 2);
}

void tst_ProtocolJW984::refusedAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    UDRuntime::TagNode *tag = m_stand.addTag(34, 0, TagType_UInt16, 3);
    const QByteArray before = hex("a1a2 a3a4 a5a6");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    m_line->queueAnswer(answer);
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(!m_manager->deviceErrors().isEmpty());
    QCOMPARE(m_manager->deviceErrors().first(), error);
    QCOMPARE(tag->readDataCopy().toHex(' '), before.toHex(' '));
}

void tst_ProtocolJW984::silentReadsEndReception()
{
    m_stand.addTag(34, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*m_device, CmdOP_OnceRead);
    QVERIFY(c);
    unsigned char buffer[2048];
    m_line->queueAnswer(hex("0103"));
    m_line->write("", 0);
    // Two silent reads are tolerated, the third ends the reception with nothing.
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 0);
    QCOMPARE(m_line->readCalls(), 4);
}

QTEST_GUILESS_MAIN(tst_ProtocolJW984)
#include "tst_ProtocolJW984.moc"

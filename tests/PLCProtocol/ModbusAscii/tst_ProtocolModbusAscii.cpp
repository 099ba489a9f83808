// The Modbus ASCII device through the real engine with a scripted serial
// line: answers taken into the tags, answers refused without touching them,
// and the rules of reception.
#include "ProtocolModbusAscii.h"

#include "ProtocolTestFixture.h"

#include <QtTest>


namespace {

// The device manager of these tests, keeping the waits asked of it.
class SleepRecordingManager : public RecordingDeviceManager
{
public:
    // Only notes the wait and returns at once, so tests can check its length without spending it.
    void sleep(int ms) override { sleeps << ms; }
    QList<int> sleeps;
};

} // namespace

// Naming the device and manager types gives m_device and m_manager their real classes, so the
// tests can reach recvAnswer(), changeStationNum() and `sleeps` directly.
class tst_ProtocolModbusAscii : public QObject, ProtocolTestFixture<ProtocolModbusAscii, SleepRecordingManager>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest runs init() and cleanup() around every row, so no tag, queued answer or recorded
    // error is carried into the next one.
    void init();
    void cleanup();

    void identity();
    void reads_data();
    void reads();
    void writeEcho();
    void refusedAnswers_data();
    void refusedAnswers();
    void exceptionCode();
    void completeLineEndsReception();
    void silentReadsEndReception();
    void stationChangeWaits();

private:
    UDRuntime::CMDContainer *planRead(int area, int address, TagDataType type, int count);
};

void tst_ProtocolModbusAscii::initTestCase()
{
    installManager();
}

void tst_ProtocolModbusAscii::cleanupTestCase()
{
    removeManager();
}

void tst_ProtocolModbusAscii::init()
{
    // With no resends, one refused answer ends the exchange. Station 1 is the leading 01 of the
    // sound answers.
    startTest(std::make_unique<ProtocolModbusAscii>(1),
              { { "stationNum", 1 }, { "readCount", 60 }, { "writeCount", 60 }, { "resendCounts", 0 } });
}

void tst_ProtocolModbusAscii::cleanup()
{
    endTest();
}

// The tag becomes the first of m_stand.tags, where the callers fetch it again. The result may be
// null, so they check it before use.
UDRuntime::CMDContainer *tst_ProtocolModbusAscii::planRead(int area, int address, TagDataType type, int count)
{
    m_stand.addTag(area, address, type, count);
    return m_stand.planOne(*m_device, CmdOP_OnceRead);
}

void tst_ProtocolModbusAscii::identity()
{
    QCOMPARE(m_device->deviceType(), 1);
    QCOMPARE(m_device->protocolId(), 52);
    // The LRC of the bytes 01 03 00 6B 00 02.
    const QByteArray bytes = hex("0103006b0002");
    // The bytes add up to 71 hex, and the LRC is the two's complement of that sum: 100 - 71 = 8F.
    QCOMPARE(ProtocolModbusAscii::lrc(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size()),
             quint8(0x8F));
}

void tst_ProtocolModbusAscii::reads_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    // Registers arrive high byte first and are stored low byte first, each on its own: 1234 5678
    // becomes 34 12 78 56.
    QTest::newRow("holding registers") << 36 << 0x6B << int(TagType_UInt16) << 2 << asText("01 03 04 1234 5678")
                                       << hex("3412 7856");
    // toLower() also changes the LRC digits, so both data and check sum have to be accepted in
    // lower case.
    QTest::newRow("lower-case digits") << 36 << 0x6B << int(TagType_UInt16) << 2
                                       << asText("01 03 04 abcd ef01").toLower() << hex("cdab 01ef");
    // Area 37 turns the whole 32-bit value round, not each register: 12 34 56 78 becomes 78 56 34
    // 12.
    QTest::newRow("reversed registers") << 37 << 0 << int(TagType_UInt32) << 1 << asText("01 03 04 1234 5678")
                                        << hex("78563412");
    // Coil 3 is bit 3 of the first data byte, and 08 has just that bit set. In the next row the
    // coil asked for is itself bit 0 of a single byte.
    QTest::newRow("coils") << 32 << 3 << int(TagType_Bit) << 1 << asText("01 01 02 0800") << hex("01");
    QTest::newRow("one coil") << 40 << 21 << int(TagType_Bit) << 1 << asText("01 01 01 01") << hex("01");
}

void tst_ProtocolModbusAscii::reads()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    UDRuntime::CMDContainer *c = planRead(area, address, TagDataType(type), count);
    QVERIFY(c);
    expectRead(*m_device, *c, answer, *m_stand.tags.front(), data);
}

void tst_ProtocolModbusAscii::writeEcho()
{
    UDRuntime::TagNode *tag = m_stand.addTag(36, 1, TagType_Int32, 1);
    UDRuntime::CMDContainer *c = planWrite(*m_device, *tag, hex("78563412"));
    QVERIFY(c);
    // The low register goes first, each with its high byte first: the stored 78 56 34 12 is sent
    // as 5678 1234. The 04 is the byte count for two registers; the answer repeats only start
    // address and register count.
    QCOMPARE(frameBytes(c->cmdAt(0)), asText("01 10 0001 0002 04 5678 1234"));
    expectWritten(*m_device, *c, asText("01 10 0001 0002"), *tag);
}

void tst_ProtocolModbusAscii::refusedAnswers_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");

    const UDRuntime::Error format(2, 0);
    QByteArray badLrc = asText("01 03 04 1234 5678");
    // Third from the end is the last LRC digit, before CR and LF. The LRC here is E4, so it
    // becomes EF.
    badLrc[badLrc.size() - 3] = 'F';
    QTest::newRow("bad LRC") << 36 << badLrc << format;
    QTest::newRow("wrong station") << 36 << asText("02 03 04 1234 5678") << format;
    QTest::newRow("other function") << 36 << asText("01 04 04 1234 5678") << format;
    QByteArray nonHex = asText("01 03 04 1234 5678");
    // Index 9 is the third data digit, after the colon and three bytes of two digits, so the data
    // reads "12G4".
    nonHex[9] = 'G';
    QTest::newRow("non-hex character") << 36 << nonHex << format;
    // 17 characters are the colon, seven bytes and the LRC; "00" then replaces CR LF, which keeps
    // the length as expected.
    QTest::newRow("no CR LF") << 36 << asText("01 03 04 1234 5678").left(17) + "00" << format;
    QTest::newRow("no colon") << 36 << "0" + asText("01 03 04 1234 5678").mid(1) << format;
    // Fifteen digits cannot be paired into bytes.
    QTest::newRow("odd digit count") << 36 << QByteArray(":01030412345678E\r\n") << format;
    QTest::newRow("short text") << 36 << QByteArray(":0103\r\n") << format;
    // Decoded sound frames whose Modbus content is refused.
    QTest::newRow("illegal address") << 36 << asText("01 83 02") << UDRuntime::Error(2, 2);
    QTest::newRow("byte count beyond the data") << 36 << asText("01 03 06 1234 5678") << UDRuntime::Error(2, -19);
    // The byte-reversed area checks the answer before it moves a byte.
    QTest::newRow("reversed area, exception") << 37 << asText("01 83 02") << UDRuntime::Error(2, 2);
    // The count of 02 is below the four data bytes, where the earlier row has one above them. Both
    // are refused alike.
    QTest::newRow("reversed area, byte count") << 37 << asText("01 03 02 1234 5678") << UDRuntime::Error(2, -19);
}

void tst_ProtocolModbusAscii::refusedAnswers()
{
    QFETCH(int, area);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    const QByteArray before = hex("a1a2a3a4");
    UDRuntime::CMDContainer *c = planRead(area, 0x6B, TagType_UInt32, 1);
    QVERIFY(c);
    UDRuntime::TagNode *tag = m_stand.tags.front().get();
    // The old value goes in after planning and before the exchange, so the check afterwards shows
    // whether a refused answer got into the tag.
    tag->setReadData(before.constData(), before.size());
    expectRefused(*m_device, *c, answer, error, *tag, before);
}

void tst_ProtocolModbusAscii::exceptionCode()
{
    UDRuntime::CMDContainer *c = planRead(36, 0x6B, TagType_UInt32, 1);
    QVERIFY(c);
    QByteArray answer = asText("01 83 02");
    // `code` goes in as the answer's length and comes back as the reason for the refusal. An
    // exception comes back as its negative code, -2 here, where the engine's tag error for the
    // same answer is 2.
    int code = answer.size();
    QVERIFY(!m_device->checkAnswer(c->cmdAt(0), reinterpret_cast<unsigned char *>(answer.data()), answer.size(),
                                   &code));
    QCOMPARE(code, -2);
}

void tst_ProtocolModbusAscii::completeLineEndsReception()
{
    UDRuntime::CMDContainer *c = planRead(36, 0x6B, TagType_UInt32, 1);
    QVERIFY(c);
    unsigned char buffer[2048];
    // An exception line is shorter than the answer expected: no time-out is
    // waited for once it is complete, and noise before it is dropped.
    m_line->queueAnswer("\x11\x13" + asText("01 83 02"));
    // recvAnswer() is called on its own here, so an empty write stands in for the request that
    // would normally go first.
    m_line->write("", 0);
    // Colon, four bytes of two digits with the LRC, CR and LF make 11 characters, against 19 for
    // the answer planned. The two noise characters are not counted.
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 11);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 11), asText("01 83 02"));
    QCOMPARE(m_line->readCalls(), 1);
}

void tst_ProtocolModbusAscii::silentReadsEndReception()
{
    UDRuntime::CMDContainer *c = planRead(36, 0x6B, TagType_UInt32, 1);
    QVERIFY(c);
    unsigned char buffer[2048];
    m_line->write("", 0);
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 0);
    // Four silent reads are tolerated, the fifth ends the reception.
    QCOMPARE(m_line->readCalls(), 5);

    // Characters short of a line are handed on for the check to refuse.
    m_line->reset();
    // The one read that brings the seven characters is followed by five silent ones, hence six
    // calls. The reset() before it is needed for that count to start from zero.
    m_line->queueAnswer(":010304");
    m_line->write("", 0);
    QCOMPARE(m_device->recvAnswer(c->cmdAt(0), buffer, sizeof buffer), 7);
    QCOMPARE(m_line->readCalls(), 6);
}

void tst_ProtocolModbusAscii::stationChangeWaits()
{
    UDRuntime::CMDContainer *c = planRead(36, 0x6B, TagType_UInt16, 2);
    QVERIFY(c);
    // Waits recorded while planning must not count in the checks below.
    m_manager->sleeps.clear();
    // The same station: the frame and the line stay as they are.
    m_device->changeStationNum(c->cmdAt(0), 1);
    QVERIFY(m_manager->sleeps.isEmpty());
    // Another station: the slaves get time to see the line change hands.
    m_device->changeStationNum(c->cmdAt(0), 17);
    QCOMPARE(m_manager->sleeps, QList<int>{ 10 });
    // Station 17 is 11 in hex. The LRC has to be renewed with it: the sum 11 + 03 + 6B + 02 is 81,
    // so it becomes 7F.
    QCOMPARE(frameBytes(c->cmdAt(0)), QByteArray(":1103006B00027F\r\n"));
}

QTEST_GUILESS_MAIN(tst_ProtocolModbusAscii)
#include "tst_ProtocolModbusAscii.moc"

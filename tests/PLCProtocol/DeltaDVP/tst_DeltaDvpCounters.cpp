// The 32-bit counters of the Delta DVP devices (area 42) through the real
// engine with a scripted serial line: RTU answers carry four bytes per
// counter for quantity c, ASCII reads ask for two registers per counter.
#include "ProtocolDeltaDVP.h"
#include "ProtocolDeltaDVPAscii.h"

#include "ProtocolTestFixture.h"

#include <QtTest>

#include <memory>


class tst_DeltaDvpCounters : public QObject, ProtocolTestFixture<UDRuntime::BlockFrameDevice>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void refusedAnswers_data();
    void refusedAnswers();
    void shortRtuAnswerIsNoCounterAnswer();
    void writes_data();
    void writes();

private:
    std::unique_ptr<UDRuntime::BlockFrameDevice> makeDevice(bool ascii);
};

void tst_DeltaDvpCounters::initTestCase()
{
    installManager();
}

void tst_DeltaDvpCounters::cleanupTestCase()
{
    removeManager();
}

void tst_DeltaDvpCounters::init()
{
    startTest();
}

void tst_DeltaDvpCounters::cleanup()
{
    endTest();
}

std::unique_ptr<UDRuntime::BlockFrameDevice> tst_DeltaDvpCounters::makeDevice(bool ascii)
{
    std::unique_ptr<UDRuntime::BlockFrameDevice> device;
    if (ascii)
        device = std::make_unique<ProtocolDeltaDVPAscii>(1);
    else
        device = std::make_unique<ProtocolDeltaDVP>(1);
    setUp(*device, { { "stationNum", 1 }, { "readCount", 60 }, { "writeCount", 60 }, { "resendCounts", 0 } });
    return device;
}

void tst_DeltaDvpCounters::reads_data()
{
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<int>("counters");   // tags of one counter each, from 200 on
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("values");   // host order, four bytes per counter

    QTest::newRow("rtu, counter 200") << false << 1 << withCrc("01 03 04 00012345") << hex("45230100");
    QTest::newRow("ascii, counter 200") << true << 1 << asText("01 03 04 00012345") << hex("45230100");
    // Grouped counters: each one at its own four bytes.
    QTest::newRow("rtu, counters 200..202") << false << 3 << withCrc("01 03 0c 00012345 89abcdef 00000007")
                                            << hex("45230100 efcdab89 07000000");
}

void tst_DeltaDvpCounters::reads()
{
    QFETCH(bool, ascii);
    QFETCH(int, counters);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, values);

    auto device = makeDevice(ascii);
    for (int i = 0; i < counters; ++i)
        m_stand.addTag(42, 200 + i, TagType_UInt32, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*device, CmdOP_OnceRead);
    QVERIFY(c);
    m_line->queueAnswer(answer);
    QVERIFY(device->handleCmd(*c));
    for (int i = 0; i < counters; ++i) {
        const UDRuntime::TagNode *tag = m_stand.tags.at(size_t(i)).get();
        QCOMPARE(tag->readError, UDRuntime::Error());
        QCOMPARE(tag->readDataCopy().toHex(' '), values.mid(4 * i, 4).toHex(' '));
    }
}

void tst_DeltaDvpCounters::refusedAnswers_data()
{
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<UDRuntime::Error>("error");

    QTest::newRow("rtu, exception") << false << withCrc("01 83 02") << UDRuntime::Error(2, 2);
    QTest::newRow("ascii, exception") << true << asText("01 83 02") << UDRuntime::Error(2, 2);
    // Two bytes for the one counter, as a plain Modbus slave would answer.
    QTest::newRow("ascii, 2c bytes") << true << asText("01 03 02 0001") << UDRuntime::Error(2, -15);
    QTest::newRow("ascii, bad LRC") << true << QByteArray(":010304000123458E\r\n") << UDRuntime::Error(2, 0);
}

void tst_DeltaDvpCounters::refusedAnswers()
{
    QFETCH(bool, ascii);
    QFETCH(QByteArray, answer);
    QFETCH(UDRuntime::Error, error);

    auto device = makeDevice(ascii);
    UDRuntime::TagNode *tag = m_stand.addTag(42, 200, TagType_UInt32, 1);
    const QByteArray before = hex("a1a2a3a4");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*device, CmdOP_OnceRead);
    QVERIFY(c);
    expectRefused(*device, *c, answer, error, *tag, before);
}

void tst_DeltaDvpCounters::shortRtuAnswerIsNoCounterAnswer()
{
    // 2c bytes where 4c are due: the frame search does not take it, and the
    // check refuses it when it is handed over as it is.
    auto device = makeDevice(false);
    UDRuntime::TagNode *tag = m_stand.addTag(42, 200, TagType_UInt32, 1);
    const QByteArray before = hex("a1a2a3a4");
    tag->setReadData(before.constData(), before.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*device, CmdOP_OnceRead);
    QVERIFY(c);
    QByteArray answer = withCrc("01 03 02 0001");
    m_line->queueAnswer(answer);
    QVERIFY(!device->handleCmd(*c));
    QCOMPARE(m_manager->deviceErrors().first(), UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
    int code = answer.size();
    QVERIFY(!device->checkAnswer(c->cmdAt(0), reinterpret_cast<unsigned char *>(answer.data()), answer.size(), &code));
    // A sound frame whose byte count is not four per counter.
    answer = withCrc("01 03 02 00012345");
    code = answer.size();
    QVERIFY(!device->checkAnswer(c->cmdAt(0), reinterpret_cast<unsigned char *>(answer.data()), answer.size(), &code));
    QCOMPARE(tag->readDataCopy().toHex(' '), before.toHex(' '));
}

void tst_DeltaDvpCounters::writes_data()
{
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("rtu") << false << withCrc("01 10 0ec9 0001");
    QTest::newRow("ascii") << true << asText("01 10 0ec9 0001");
}

void tst_DeltaDvpCounters::writes()
{
    QFETCH(bool, ascii);
    QFETCH(QByteArray, answer);

    auto device = makeDevice(ascii);
    UDRuntime::TagNode *tag = m_stand.addTag(42, 201, TagType_UInt32, 1);
    UDRuntime::CMDContainer *c = planWrite(*device, *tag, hex("45230100"));   // 74565
    QVERIFY(c);
    expectWritten(*device, *c, answer, *tag);
}

QTEST_GUILESS_MAIN(tst_DeltaDvpCounters)
#include "tst_DeltaDvpCounters.moc"

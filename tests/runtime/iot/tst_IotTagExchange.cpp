// The IoT tags against the module's double and a Modbus server: the tag
// list, reads and writes by the module, the subscription's immediate frames
// and the upload thread's change, period and silence rules.
#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "IOTProtocol.h"
#include "ModbusTestServer.h"
#include "ServiceOnDoubles.h"
#include "TagDataType.h"
#include "UdpServer.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

// Upper bound for anything awaited. The polling waits end as soon as the condition holds, so the
// full time is spent only when something fails to arrive.
constexpr int WaitMs = 5000;
constexpr int PlcId = 1;
// Internal words 1..250, a float, a type without value field; the PLC's word
// and float; a tag the module may not see.
constexpr int Words = 250;
constexpr int InternalFloat = 260;
constexpr int Kind12 = 261;
// Ids appear in the expected frames as four little-endian bytes, so 300 (0x012C) reads 2C010000
// there.
constexpr int PlcWord = 300;
constexpr int PlcFloat = 301;
// Defined in the service but left out of the IoT list, so requests naming it must be refused or
// skipped. In frames 400 (0x0190) reads 90010000.
constexpr int Hidden = 400;

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Copies the bit pattern instead of converting the number: 100.0f is 0x42C80000 and gives the
// bytes 00 00 C8 42.
QByteArray floatBytes(float number)
{
    quint32 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return le32(qint32(bits));
}

QString hexOf(const QByteArray &bytes)
{
    // The double's commands are words split by spaces, so an empty payload needs a visible
    // placeholder to keep its place.
    return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex().toUpper());
}

// One entry of a real-time frame.
struct RealTimeEntry
{
    qint32 id = 0;
    QString name;
    int type = 0;
    QByteArray value;   // length and bytes; empty for a type without value field
    QString text;
    qint64 stamp = 0;
};

// The entries of a real-time payload; empty when it does not parse whole.
QVector<RealTimeEntry> parseRealTime(const QByteArray &data)
{
    QVector<RealTimeEntry> entries;
    int at = 0;
    // The readers below do not check bounds themselves, so each fixed-size read has to be preceded
    // by this test for all the bytes it takes.
    const auto need = [&](int n) { return at + n <= data.size(); };
    const auto u16 = [&] { const quint16 v = qFromLittleEndian<quint16>(data.constData() + at); at += 2; return v; };
    if (!need(2))
        return {};
    const int count = u16();
    for (int i = 0; i < count; ++i) {
        RealTimeEntry entry;
        if (!need(6))
            return {};
        entry.id = qFromLittleEndian<qint32>(data.constData() + at);
        at += 4;
        const int nameLength = u16();
        // The extra byte is the type, which follows the name directly.
        if (!need(nameLength + 1))
            return {};
        entry.name = QString::fromLocal8Bit(data.mid(at, nameLength));
        at += nameLength;
        entry.type = quint8(data.at(at++));
        // Types 0, 12, 13 and those from 15 up carry no value field, so their text length follows
        // the type at once. Reading a length here for them would shift everything after it.
        if (entry.type != 0 && entry.type != 12 && entry.type != 13 && entry.type < 15) {
            if (!need(2))
                return {};
            const int length = qFromLittleEndian<quint16>(data.constData() + at);
            // The position has not moved past the length yet, so the stored value keeps its two
            // length bytes: a uint16 of 77 is 02 00 4D 00. A length beyond the data pushes the
            // position past the end, and the next bounds test then rejects the payload.
            entry.value = data.mid(at, 2 + length);
            at += 2 + length;
        }
        if (!need(2))
            return {};
        const int textLength = u16();
        if (!need(textLength + 8))
            return {};
        entry.text = QString::fromLocal8Bit(data.mid(at, textLength));
        at += textLength;
        entry.stamp = qFromLittleEndian<qint64>(data.constData() + at);
        at += 8;
        entries.append(entry);
    }
    // Bytes left over mean that the count and the content disagree, so the whole payload is
    // rejected rather than returned in part.
    return at == data.size() ? entries : QVector<RealTimeEntry>();
}

} // namespace

// All tests share one service, one Modbus server and one module double. Qt Test runs the slots in
// the order declared here, and some tests build on what earlier ones left: tags already sent by
// the upload thread, or a value still in the controller's register. Check those expectations
// before moving a test.
class tst_IotTagExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void tagList();
    void writeValues_data();
    void writeValues();
    void readValues();
    void connectionReport();
    void readWhileTheControllerIsAway();
    void readRightBehindAWrite();
    void subscriptionSendsAtOnceInFrames();
    void resubscriptionReplacesThePeriods();
    void floatChangesBeyondTheirPrecision();
    void silenceResendsUnchangedValues();
    void typeWithoutValueField();

private:
    QString next(int waitMs = WaitMs);
    // Real-time frames until `waitMs` passes without one.
    QVector<QVector<RealTimeEntry>> realTimeFrames(int waitMs);
    void drain();
    QString exchange(const QString &frame, int waitMs = WaitMs);
    void subscribe(qint32 longTimeNoValue, const QVector<QPair<qint32, qint32>> &periods);

    ServiceOnDoubles m_panel;
    ModbusTestServer m_plc;
    // Set in initTestCase once the service runs; next() and exchange() use it without a null
    // check.
    PeerProcess *m_module = nullptr;
};

void tst_IotTagExchange::initTestCase()
{
    // The server comes first because the connection below needs its port number.
    QVERIFY2(m_plc.startTcp(1), qPrintable(m_plc.errorString()));
    QVector<TagDefinition> tags;
    QByteArray iotList;
    QDataStream ids(&iotList, QIODevice::WriteOnly);
    // The list is a bare run of ids without a count. QDataStream writes them big-endian, unlike
    // the little-endian fields of the frames.
    ids.setVersion(QDataStream::Qt_4_8);
    for (int id = 1; id <= Words; ++id) {
        // Word 1 gets 1#101#-1 and word 250 gets 1#350#-1, which keeps the words clear of the
        // other internal tags from 400 on.
        tags.append(ServiceProject::tag(id, TagType_UInt16, 0, QStringLiteral("1#%1#-1").arg(100 + id),
                                        QStringLiteral("W%1").arg(id)));
        ids << qint32(id);
    }
    tags.append(ServiceProject::tag(InternalFloat, TagType_Float, 0, QStringLiteral("1#400#-1"), QStringLiteral("Flow")));
    tags.append(ServiceProject::tag(Kind12, TagType_UInt32Kind, 0, QStringLiteral("1#404#-1"), QStringLiteral("Kind")));
    tags.append(ServiceProject::tag(PlcWord, TagType_UInt16, PlcId, QStringLiteral("36#10#-1"), QStringLiteral("Speed")));
    tags.append(ServiceProject::tag(PlcFloat, TagType_Float, PlcId, QStringLiteral("36#12#-1"), QStringLiteral("Temp")));
    // Goes into the tags but not into the id list; that difference is what the refusal tests rely
    // on.
    tags.append(ServiceProject::tag(Hidden, TagType_UInt16, 0, QStringLiteral("1#410#-1"), QStringLiteral("Hidden")));
    ids << qint32(InternalFloat) << qint32(Kind12) << qint32(PlcWord) << qint32(PlcFloat);
    m_panel.addResource(QStringLiteral("IOTtag.dat"), iotList);
    const QJsonArray connections{ QJsonObject{
        { "id", PlcId }, { "name", "PLC1" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
        { "properties", QJsonArray{ ServiceOnDoubles::pair("stationNum", 1),
                                    ServiceOnDoubles::pair("IP_Address", QStringLiteral("127.0.0.1")),
                                    ServiceOnDoubles::pair("Port", m_plc.tcpPort()),
                                    ServiceOnDoubles::pair("timeout", 300),
                                    ServiceOnDoubles::pair("resendCounts", 0) } } } };
    QString error;
    QVERIFY2(m_panel.startService(connections, tags, &error), qPrintable(error));

    m_module = m_panel.startDouble({ QStringLiteral(PANEL_IOT_MODULE_DOUBLE) }, &error);
    QVERIFY2(m_module, qPrintable(error));
    // The double's ready line carries its port as the second word. Each side has to learn the
    // other's port: the server is started towards this one, then the double is told the port the
    // server got.
    const quint16 modulePort = quint16(m_module->readyLine().section(QLatin1Char(' '), 1).toUInt());
    QVERIFY(UdpServer::instance()->start(0, modulePort));
    QCOMPARE(m_module->request(QStringLiteral("panel %1").arg(UdpServer::instance()->localPort())),
             QStringLiteral("ok"));
    HMIMetaInfo::setDeviceType(122);
    // Commands from the protocol object reach their handler through this connection, so it is made
    // before the tests send any request.
    connect(IOTProtocol::instance(), &IOTProtocol::signal_filterCmd, IOTFunCode::instance(),
            &IOTFunCode::slot_HandlerCmd);
    // The module receives this frame without having asked for anything. Taking it here shows that
    // the link works and keeps it from being mistaken for a later answer.
    QCOMPARE(next(), QStringLiteral("frame 0 0xCAA0 1 00"));
    // The controller is polled in the background, so the tests start only after its word has shown
    // a real value.
    QTRY_COMPARE_WITH_TIMEOUT(HMICustomService::tagValue(PlcWord).toString(), QStringLiteral("0"), WaitMs);
}

void tst_IotTagExchange::cleanupTestCase()
{
    // The handler, the link and the protocol are cleared while the panel service behind them is
    // still running.
    IOTFunCode::SetClean();
    UdpServer::SetClear_s();
    IOTProtocol::SetClean_s();
    m_panel.stop();
    // A failed comparison leaves its test function at once, so a shifted clock could still be in
    // force here.
    UtilsHelper::setTestClockOffset(0);
}

void tst_IotTagExchange::init()
{
    // Runs before every test and every data row. It ends the silence that
    // readWhileTheControllerIsAway leaves behind, and drops frames that a subscription from an
    // earlier test may still have produced.
    m_plc.unmute();
    drain();
}

QString tst_IotTagExchange::next(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        // Work queued to this thread runs only while its event loop is served, so the wait
        // alternates between that and asking the double. Even with a wait of 0 both happen once.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString frame = m_module->request(QStringLiteral("next 20"));
        if (frame != QLatin1String("none") || deadline.hasExpired())
            return frame;
    }
}

void tst_IotTagExchange::drain()
{
    // One empty answer ends the loop, so a frame still on its way is not caught.
    while (next(0) != QLatin1String("none")) {
    }
}

QString tst_IotTagExchange::exchange(const QString &frame, int waitMs)
{
    if (m_module->request(QStringLiteral("send ") + frame) != QLatin1String("ok"))
        return QStringLiteral("not sent");
    // Returns the next frame to arrive, whatever its number. An older frame still queued would be
    // taken for the answer, which is why init() drains first.
    return next(waitMs);
}

QVector<QVector<RealTimeEntry>> tst_IotTagExchange::realTimeFrames(int waitMs)
{
    QVector<QVector<RealTimeEntry>> frames;
    // The wait starts anew after each frame, so waitMs is the silence that ends the collection,
    // not its total length. It has to be clearly longer than the subscribed period, or a late
    // frame is missed.
    for (QString frame = next(waitMs); frame != QLatin1String("none"); frame = next(waitMs)) {
        const QStringList words = frame.split(QLatin1Char(' '));
        // A frame reads "frame 0 0xCA13 2 <hex>": word 2 is the command, word 3 must be 2, and
        // word 4 is the payload.
        if (words.value(2) == QLatin1String("0xCA13") && words.value(3) == QLatin1String("2"))
            frames.append(parseRealTime(QByteArray::fromHex(words.value(4).toLatin1())));
        else
            frames.append({ RealTimeEntry{ -1, frame, 0, {}, {}, 0 } });   // not a real-time frame: shown on failure
    }
    return frames;
}

void tst_IotTagExchange::subscribe(qint32 longTimeNoValue, const QVector<QPair<qint32, qint32>> &periods)
{
    // The silence limit, a count, then an id and a period per tag. A limit of 60 with tag 5 at 100
    // gives 3C000000 0100 05000000 64000000.
    QByteArray data = le32(longTimeNoValue) + le16(quint16(periods.size()));
    for (const auto &period : periods)
        data += le32(period.first) + le32(period.second);
    QCOMPARE(m_module->request(QStringLiteral("send 40 0xCA12 0 ") + hexOf(data)), QStringLiteral("ok"));
    // The acknowledgement has to come before the first real-time frame. A failure here returns
    // from this helper alone: the test is marked failed, but its remaining lines still run.
    QCOMPARE(next(), QStringLiteral("frame 40 0xCB12 0 00"));
}

void tst_IotTagExchange::tagList()
{
    const QString answer = exchange(QStringLiteral("30 0xCAA2 0 -"));
    QVERIFY2(answer.startsWith(QStringLiteral("frame 30 0xCBA2 0 ")), qPrintable(answer));
    const QByteArray data = QByteArray::fromHex(answer.section(QLatin1Char(' '), 4).toLatin1());
    // The 250 words plus Flow, Kind, Speed and Temp make 254; Hidden must not be counted.
    QCOMPARE(qFromLittleEndian<quint16>(data.constData()), quint16(Words + 4));
    // id 1, "W1", uint16, two bytes
    QCOMPARE(hexOf(data.mid(2, 11)), QStringLiteral("01000000020057310402") + "00");
    // The explicit length of 9 is needed because the bytes contain zeros, at the first of which a
    // plain string would end. They are name length 4, "Temp", type 7 and size 4.
    QVERIFY(data.contains(QByteArray("\x04\x00" "Temp\x07\x04\x00", 9)));
}

void tst_IotTagExchange::writeValues_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<int>("plcWord");
    // The head of a well-formed uint16 entry: id, type 4, length 2. The rows append the two value
    // bytes.
    const QByteArray word = le32(PlcWord) + QByteArray::fromHex("04") + le16(2);
    // The bytes 34 12 are 0x1234, or 4660. A status is the id followed by 00 for accepted or 01
    // for refused.
    QTest::newRow("uint16 to the controller") << word + QByteArray::fromHex("3412") << "2C01000000" << 4660;
    // The first entry is refused, yet its three bytes must be skipped exactly, or the second one
    // would be read from the wrong place and not write 1.
    QTest::newRow("a length unlike its type's width")
        << le32(PlcWord) + QByteArray::fromHex("04") + le16(3) + QByteArray::fromHex("563412")
               + word + QByteArray::fromHex("0100")
        << "2C01000001" "2C01000000" << 1;
    QTest::newRow("not an IoT tag, then a tag")
        << le32(Hidden) + QByteArray::fromHex("04") + le16(2) + QByteArray::fromHex("0500") + word
               + QByteArray::fromHex("0700")
        << "9001000001" "2C01000000" << 7;
    QTest::newRow("type without value field, skipped by its length")
        << le32(PlcWord) + QByteArray::fromHex("0C") + le16(4) + QByteArray::fromHex("01020304") + word
               + QByteArray::fromHex("0900")
        << "2C01000001" "2C01000000" << 9;
    // The length promises two bytes and one follows, so nothing is written. The expected 9 is what
    // the previous row left in the register, which ties this row to its place.
    QTest::newRow("an entry cut short") << word + QByteArray::fromHex("0B") << "2C01000001" << 9;
}

void tst_IotTagExchange::writeValues()
{
    QFETCH(QByteArray, entries);
    QFETCH(QString, statuses);
    QFETCH(int, plcWord);
    // Each status is five bytes, ten hex digits, so two statuses make 20 / 10 = 2 entries.
    const int count = statuses.size() / 10;
    const QString answer = exchange(QStringLiteral("31 0xCA17 0 ") + hexOf(le16(quint16(count)) + entries));
    QCOMPARE(answer, QStringLiteral("frame 31 0xCB17 0 ") + hexOf(le16(quint16(count))) + statuses);
    // The answer to the module does not wait for this check's view of the server, so the register
    // is polled until the value shows.
    QTRY_COMPARE_WITH_TIMEOUT(m_plc.values(ModbusTestServer::HoldingRegisters, 10, 1).value(0), quint16(plcWord),
                              WaitMs);
    // One row sent 5 to this tag; it must still hold its initial 0.
    QCOMPARE(HMICustomService::tagValue(Hidden).toInt(), 0);
}

// Only the module's tags are answered, and the count says what the answer holds.
void tst_IotTagExchange::readValues()
{
    QVERIFY(m_plc.setValues(ModbusTestServer::HoldingRegisters, 10, { 4660 }));
    // The register was changed behind the service's back, so the read has to wait until polling
    // has picked the value up.
    QTRY_COMPARE_WITH_TIMEOUT(HMICustomService::tagValue(PlcWord).toInt(), 4660, WaitMs);
    // The request claims five ids but carries two, one of them hidden. The answer must count the
    // single entry it holds, hence 0100.
    const QString answer = exchange(QStringLiteral("32 0xCA16 0 ") + hexOf(le16(5) + le32(PlcWord) + le32(Hidden)));
    // id, name length 0, valid, uint16, 02 00 34 12, "4660"
    QCOMPARE(answer, QStringLiteral("frame 32 0xCB16 0 0100") + "2C010000" + "0000" + "01" + "04" + "02003412"
                         + "0400" + hexOf("4660"));
}

// The module hears of the controller connections: the PLC's link, name, ids,
// its address (last octet first) and port as numbers.
void tst_IotTagExchange::connectionReport()
{
    const QString answer = exchange(QStringLiteral("34 0xCA15 0 -"));
    QVERIFY2(answer.startsWith(QStringLiteral("frame 34 0xCB15 0 ")), qPrintable(answer));
    const QByteArray data = QByteArray::fromHex(answer.section(QLatin1Char(' '), 4).toLatin1());
    // count 1; up, "PLC1", id 1, network, TCP, no serial port
    QCOMPARE(hexOf(data.left(13)), QStringLiteral("01" "00" "0400504C4331" "01" "01" "02" "0000"));
    // protocol id, then no serial settings, 127.0.0.1, the port, station 1, interval
    QCOMPARE(data.size(), 13 + 1 + 7 + 8 + 2);
    // Starting at 14 steps over the protocol id, whose value is not checked.
    QCOMPARE(hexOf(data.mid(14)), QStringLiteral("00000000" "000000" "0100007F") + hexOf(le32(m_plc.tcpPort()))
                                      + "01" "00");
    QVERIFY(HMICustomService::iot_det_all_ip(0x7F000001));
    QVERIFY(!HMICustomService::iot_det_all_ip(0x7F000002));
}

void tst_IotTagExchange::readWhileTheControllerIsAway()
{
    QVERIFY(m_plc.mute());
    // The tag turns to "#####" only after the service has given up on the silent controller, so
    // this wait is longer than the usual one.
    QTRY_COMPARE_WITH_TIMEOUT(HMICustomService::tagValue(PlcWord).toString(), QStringLiteral("#####"), 10000);
    const QString answer = exchange(QStringLiteral("33 0xCA16 0 ") + hexOf(le16(1) + le32(PlcWord)));
    // The entry is still answered, but with the valid byte 00, a zero value of the usual two
    // bytes, and the five placeholder characters as text.
    QCOMPARE(answer, QStringLiteral("frame 33 0xCB16 0 0100") + "2C010000" + "0000" + "00" + "04" + "02000000"
                         + "0500" + hexOf("#####"));
}

// Reads are answered where they arrive, on the link's own thread: one sent
// right behind a write, before the write was answered, still waits for it
// and reads what it wrote.
void tst_IotTagExchange::readRightBehindAWrite()
{
    const QByteArray write = le16(1) + le32(9) + QByteArray::fromHex("04") + le16(2) + QByteArray::fromHex("3412");
    // Two plain sends instead of exchange(), which would wait for the write's answer and so remove
    // the overlap under test.
    QCOMPARE(m_module->request(QStringLiteral("send 35 0xCA17 0 ") + hexOf(write)), QStringLiteral("ok"));
    QCOMPARE(m_module->request(QStringLiteral("send 36 0xCA16 0 ") + hexOf(le16(1) + le32(9))), QStringLiteral("ok"));
    // The answers must come in the order of the requests: the write's first, then the read with
    // 0x1234, shown as "4660".
    QCOMPARE(next(), QStringLiteral("frame 35 0xCB17 0 0100") + "09000000" + "00");
    QCOMPARE(next(), QStringLiteral("frame 36 0xCB16 0 0100") + "09000000" + "0000" + "01" + "04" + "02003412"
                         + "0400" + hexOf("4660"));
}

// Every subscribed tag goes out at once, a hundred to a frame; then a change
// goes out alone.
void tst_IotTagExchange::subscriptionSendsAtOnceInFrames()
{
    QVector<QPair<qint32, qint32>> periods;
    for (int id = 1; id <= Words; ++id)
        periods.append({ id, 100 });
    periods.append({ 9999, 100 });   // not an IoT tag: skipped
    subscribe(60, periods);
    QVector<int> sizes;
    QSet<qint32> ids;
    // Exactly three frames are taken here; repeats from the upload thread may follow and are left
    // to the drain below.
    for (int i = 0; i < 3; ++i) {
        const QString frame = next();
        QVERIFY2(frame.startsWith(QStringLiteral("frame 0 0xCA13 2 ")), qPrintable(frame));
        const QVector<RealTimeEntry> entries = parseRealTime(QByteArray::fromHex(frame.section(' ', 4).toLatin1()));
        sizes.append(entries.size());
        for (const RealTimeEntry &entry : entries)
            ids.insert(entry.id);
    }
    QCOMPARE(sizes, (QVector<int>{ 100, 100, 50 }));
    // The frames hold 250 entries together, so 250 distinct ids prove that no tag was sent twice
    // in place of another.
    QCOMPARE(ids.size(), Words);
    drain();
    QVERIFY(HMICustomService::setTagValue(5, 77));
    const QVector<QVector<RealTimeEntry>> frames = realTimeFrames(1000);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().size(), 1);
    QCOMPARE(frames.first().first().id, 5);
    // Length 2, then 77 as 4D 00.
    QCOMPARE(hexOf(frames.first().first().value), QStringLiteral("02004D00"));
    QCOMPARE(frames.first().first().text, QStringLiteral("77"));
}

void tst_IotTagExchange::resubscriptionReplacesThePeriods()
{
    subscribe(60, { { 5, 100 } });
    const QVector<QVector<RealTimeEntry>> first = realTimeFrames(500);
    // One frame, not two: the upload thread already sent tag 5 in the previous test and its value
    // has not changed since.
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().size(), 1);
    // Tag 6 belonged to the 250-tag subscription before. If the new one merely added to the old
    // periods, this change would go out as well.
    QVERIFY(HMICustomService::setTagValue(6, 66));
    QVERIFY(HMICustomService::setTagValue(5, 55));
    const QVector<QVector<RealTimeEntry>> frames = realTimeFrames(1000);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().size(), 1);
    QCOMPARE(frames.first().first().id, 5);
    QCOMPARE(frames.first().first().text, QStringLiteral("55"));
    // Cancels tag 5 by a count and its id; the change to 56 that follows must then stay unsent.
    QCOMPARE(exchange(QStringLiteral("41 0xCA14 0 ") + hexOf(le16(1) + le32(5))), QStringLiteral("frame 41 0xCB14 0 00"));
    QVERIFY(HMICustomService::setTagValue(5, 56));
    QCOMPARE(realTimeFrames(600).size(), 0);
}

// A single float counts as changed beyond a relative 1e-5 alone.
void tst_IotTagExchange::floatChangesBeyondTheirPrecision()
{
    // Set before subscribing, so that the immediate frame already carries 100.
    QVERIFY(HMICustomService::setTagValue(InternalFloat, 100.0f));
    subscribe(60, { { InternalFloat, 100 } });
    // at once, and once more by the thread: it has not sent the tag yet
    const QVector<QVector<RealTimeEntry>> first = realTimeFrames(600);
    QCOMPARE(first.size(), 2);
    QCOMPARE(hexOf(first.first().first().value), QStringLiteral("0400") + hexOf(floatBytes(100.0f)));
    // The step is 0.0005 / 100 = 5e-6, below the limit, although the two floats do differ in their
    // bits.
    QVERIFY(HMICustomService::setTagValue(InternalFloat, 100.0005f));
    QCOMPARE(realTimeFrames(600).size(), 0);
    // Relative to 100 the step is 2e-5, and even relative to the unsent 100.0005 it is about
    // 1.5e-5, so it counts as a change either way.
    QVERIFY(HMICustomService::setTagValue(InternalFloat, 100.002f));
    const QVector<QVector<RealTimeEntry>> moved = realTimeFrames(600);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(hexOf(moved.first().first().value), QStringLiteral("0400") + hexOf(floatBytes(100.002f)));
}

// Unchanged values go out again only after LongTimeNoValue seconds without a frame.
void tst_IotTagExchange::silenceResendsUnchangedValues()
{
    subscribe(60, { { 7, 100 } });
    // As with tag 5, the upload thread has sent tag 7 before, so the immediate frame is the only
    // one.
    QCOMPARE(realTimeFrames(600).size(), 1);   // at once; unchanged since
    // The offset is in milliseconds and replaces the previous one. At 50 seconds the limit of 60
    // is not reached; at 65 it is.
    UtilsHelper::setTestClockOffset(50000);
    QCOMPARE(realTimeFrames(500).size(), 0);
    UtilsHelper::setTestClockOffset(65000);
    const QVector<QVector<RealTimeEntry>> resent = realTimeFrames(500);
    // Put back before the comparisons, since a failing one would leave the clock shifted for the
    // next test.
    UtilsHelper::setTestClockOffset(0);
    QCOMPARE(resent.size(), 1);
    QCOMPARE(resent.first().first().id, 7);
    // The resend happens once, and setting the clock back must not set off another.
    QCOMPARE(realTimeFrames(500).size(), 0);
}

void tst_IotTagExchange::typeWithoutValueField()
{
    subscribe(60, { { Kind12, 100 } });
    const QVector<QVector<RealTimeEntry>> frames = realTimeFrames(500);
    // The number of frames is left open here; what counts is the form of the first. An empty value
    // field sent by mistake would shift the parsing and spoil the entry.
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.first().size(), 1);
    QCOMPARE(frames.first().first().type, 12);
    QVERIFY(frames.first().first().value.isEmpty());
    QCOMPARE(frames.first().first().name, QStringLiteral("Kind"));
}

QTEST_MAIN(tst_IotTagExchange)
#include "tst_IotTagExchange.moc"

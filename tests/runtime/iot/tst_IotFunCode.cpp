// The runtime's side of the IoT module link against the module's double: the
// answers' bytes, the error reports as system alarms and supervisor messages,
// the heartbeat watch on the test clock, the alarm records and the start-up
// frames.
#include "CommandRunner.h"
#include "FreePort.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "IOTProtocol.h"
#include "IOTSysValueBlock.h"
#include "PanelChannel.h"
#include "RecordingCommandRunner.h"
#include "ServiceOnDoubles.h"
#include "TcpServer.h"
#include "UdpServer.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// The limit for things that should happen. Checks that expect nothing use shorter waits, because
// they always last their full time.
constexpr int WaitMs = 5000;

// Writes bytes as the double's text lines do: upper-case hex, and "-" for an empty payload, which
// would otherwise leave a field missing.
QString hexOf(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray littleEndian64(qint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Builds the record that slot_SendUpPLCErr() reads: a 32-bit id, four strings and a state byte, in
// this order and little-endian. The date and time are fixed, and alarmRecords_data() derives its
// expected stamp from the same moment, so change both together.
QByteArray alarmRecord(int id, const QString &connection, const QString &text, qint8 state)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << qint32(id) << connection << text << QStringLiteral("2024-07-02") << QStringLiteral("08:30:00") << state;
    return bytes;
}

} // namespace

// The tests share one service, module double and handler, and QtTest runs them in the order
// declared here, which matters. The start-up frames must be read first, panelFrames() expects
// values the module has not yet set, and the first row of networkCommands() needs a board without
// a resolver file. heartbeatWatch() drops the connected handler, so a test that sends module
// commands belongs before it.
class tst_IotFunCode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void startupFramesTellThePowerDrop();
    void commandsAreAnswered_data();
    void commandsAreAnswered();
    void panelFrames();
    void alarmRecords_data();
    void alarmRecords();
    void valueBlock_data();
    void valueBlock();
    void valuesFromTheModule();
    void wifiScanResult();
    void networkCommands_data();
    void networkCommands();
    void networkReport();
    void heartbeatWatch();
    void addressReportFollowsTheInterface();

private:
    QString next(int waitMs = WaitMs);
    // A null text counts every alarm of the id; an empty but non-null text counts only alarms
    // whose text is empty.
    int alarmsOf(int id, const QString &text = QString()) const;
    QList<QByteArray> messagesNamed(const QString &name) const;

    ServiceOnDoubles m_panel;
    RecordingCommandRunner m_runner;
    PeerProcess *m_module = nullptr;
    std::unique_ptr<TcpServer> m_supervisor;
    std::unique_ptr<QSignalSpy> m_alarms;
    QList<QPair<QString, QByteArray>> m_messages;
    QString m_powerDropNote;
};

// The handler's surroundings are built before the handler is first asked for here: runner,
// service, supervisor, UDP link, power drop note and device type. The start-up frames depend on
// them.
void tst_IotFunCode::initTestCase()
{
    CommandRunner::setInstance(&m_runner);
    QString error;
    QVERIFY2(m_panel.startService(QJsonArray(), {}, &error), qPrintable(error));
    m_alarms = std::make_unique<QSignalSpy>(m_panel.service(), &HMIService::systemAlarmActivated);
    m_supervisor = std::make_unique<TcpServer>();
    // Stands in for the supervisor at the panel's own socket path. Whatever arrives there is kept
    // in m_messages for messagesNamed().
    QVERIFY(m_supervisor->listen(PanelChannel::socketPath()));
    connect(m_supervisor.get(), &TcpServer::received, this,
            [this](const QString &name, const QByteArray &payload) { m_messages.append({ name, payload }); });

    m_module = m_panel.startDouble({ QStringLiteral(PANEL_IOT_MODULE_DOUBLE) }, &error);
    QVERIFY2(m_module, qPrintable(error));
    const quint16 modulePort = quint16(m_module->readyLine().section(QLatin1Char(' '), 1).toUInt());
    // The two ends learn each other's port in turn: the double prints its own in the ready line,
    // and the panel, started with local port 0, tells its real one with the "panel" request.
    QVERIFY(UdpServer::instance()->start(0, modulePort));
    QCOMPARE(m_module->request(QStringLiteral("panel %1").arg(UdpServer::instance()->localPort())),
             QStringLiteral("ok"));

    // The supervisor noted a power drop: the module hears of it at start.
    m_powerDropNote = UtilsHelper::boardPath(QStringLiteral("/bootlogo/end_time"));
    QVERIFY(QDir().mkpath(QFileInfo(m_powerDropNote).absolutePath()));
    QFile note(m_powerDropNote);
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("2024-07-02 08:30:00\n");
    // Closing writes the note to disk before the handler can look for it.
    note.close();
    HMIMetaInfo::setDeviceType(122);
    connect(IOTProtocol::instance(), &IOTProtocol::signal_filterCmd, IOTFunCode::instance(),
            &IOTFunCode::slot_HandlerCmd);
}

// The handler goes before the UDP link and the protocol it works with, and the spy before the
// service it watches. The runner is a member of this object, so the global pointer to it must be
// cleared before the object dies.
void tst_IotFunCode::cleanupTestCase()
{
    IOTFunCode::SetClean();
    UdpServer::SetClear_s();
    IOTProtocol::SetClean_s();
    m_alarms.reset();
    m_panel.stop();
    CommandRunner::setInstance(nullptr);
}

// Runs before each data row too, so the counts of one alarm or one message in a row are not raised
// by the rows before it.
void tst_IotFunCode::init()
{
    m_alarms->clear();
    m_messages.clear();
}

// The next frame the module got; the test's event loop runs meanwhile, as
// the panel's frames come out of it.
QString tst_IotFunCode::next(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        // Short turns of 20 ms alternate between the panel's events and the question to the
        // double. A long wait on either side would hold up the other.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString frame = m_module->request(QStringLiteral("next 20"));
        // The deadline is checked after the question, so the double is asked at least once. "none"
        // is the result when time runs out.
        if (frame != QLatin1String("none") || deadline.hasExpired())
            return frame;
    }
}

int tst_IotFunCode::alarmsOf(int id, const QString &text) const
{
    int n = 0;
    // Each comparison adds 0 or 1. Argument 0 of the signal is the alarm's id and argument 2 its
    // text.
    for (const QList<QVariant> &alarm : qAsConst(*m_alarms))
        n += alarm.at(0).toInt() == id && (text.isNull() || alarm.at(2).toString() == text);
    return n;
}

QList<QByteArray> tst_IotFunCode::messagesNamed(const QString &name) const
{
    QList<QByteArray> payloads;
    for (const auto &message : m_messages) {
        if (message.first == name)
            payloads.append(message.second);
    }
    return payloads;
}

// Frames the panel sends on its own carry number 0 and a 1 after the command, while answers repeat
// the request's number and carry 0 there. The time of the drop goes out as milliseconds since the
// epoch in eight little-endian bytes, read as local time on both sides.
void tst_IotFunCode::startupFramesTellThePowerDrop()
{
    QCOMPARE(next(), QStringLiteral("frame 0 0xCAA0 1 00"));
    const qint64 dropped =
        QDateTime::fromString(QStringLiteral("2024-07-02 08:30:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            .toMSecsSinceEpoch();
    QCOMPARE(next(), QStringLiteral("frame 0 0xCA0C 1 ") + hexOf(littleEndian64(dropped)));
    // The note must be gone once it is told, or the next start would report the same drop again.
    QVERIFY(!QFile::exists(m_powerDropNote));
}

// Error numbers are little-endian and the alarm id is 100000 plus the number: 411F is 0x1F41 =
// 8001, which gives 108001. An answer's command is the request's plus 0x100, as 0xCA0D becomes
// 0xCB0D. A null supervisorMessage means that no message may come; otherwise it is the first three
// request bytes followed by the alarm text.
void tst_IotFunCode::commandsAreAnswered_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<QString>("alarmText");
    QTest::addColumn<QString>("supervisorMessage");
    const QString text104 = QStringLiteral("Can not get ip:Occur.");
    QTest::newRow("error 104 occurs") << "7 0xCA0D 0 6800010000000000000000" << "frame 7 0xCB0D 0 01" << 100104
                                      << text104 << "680001" + QString::fromLatin1(text104.toLatin1().toHex().toUpper());
    QTest::newRow("error 8001: alarm only") << "8 0xCA0D 0 411F01" << "frame 8 0xCB0D 0 01" << 108001
                                            << "4G signal is weak :Occur." << QString();
    QTest::newRow("error 150: no text") << "9 0xCA0D 0 960000" << "frame 9 0xCB0D 0 01" << 100150 << ""
                                        << "960000";
    // The first payload byte decides: 00 raises alarm 108009 and 01 releases it. Both are the same
    // alarm id, so the text tells them apart.
    QTest::newRow("remote debugging starts") << "10 0xCA09 0 000002" << "frame 10 0xCB09 0 01" << 108009
                                             << "Remote Debug:Occur." << QString();
    QTest::newRow("remote debugging ends") << "11 0xCA09 0 010002" << "frame 11 0xCB09 0 01" << 108009
                                           << "Remote Debug:Release." << QString();
    QTest::newRow("heartbeat") << "12 0xCAA1 0 -" << "frame 12 0xCBA1 0 01" << 0 << QString() << QString();
    QTest::newRow("discarded bytes") << "13 0xCA10 0 0102FFFF" << "frame 13 0xCB10 0 01" << 0 << QString()
                                     << QString();
    QTest::newRow("logged only") << "14 0xCA06 0 -" << "none" << 0 << QString() << QString();
    QTest::newRow("unknown command") << "15 0xCA99 0 0102" << "none" << 0 << QString() << QString();
    QTest::newRow("module reboot, panel stays") << "16 0xCA05 0 00" << "none" << 0 << QString() << QString();
}

void tst_IotFunCode::commandsAreAnswered()
{
    QFETCH(QString, frame);
    QFETCH(QString, answer);
    QFETCH(int, alarm);
    QFETCH(QString, alarmText);
    QFETCH(QString, supervisorMessage);
    QCOMPARE(m_module->request(QStringLiteral("send ") + frame), QStringLiteral("ok"));
    // next() waits its whole time when nothing comes, so the rows without an answer use 500 ms and
    // not 5 s.
    QCOMPARE(next(answer == QLatin1String("none") ? 500 : WaitMs), answer);
    if (alarm)
        QTRY_COMPARE_WITH_TIMEOUT(alarmsOf(alarm, alarmText), 1, WaitMs);
    if (!supervisorMessage.isNull())
        QTRY_COMPARE_WITH_TIMEOUT(messagesNamed(QStringLiteral("IotSysErr")).size(), 1, WaitMs);
    // Gives an unwanted or doubled alarm or message time to arrive; the exact counts below would
    // otherwise pass too early.
    QTest::qWait(100);
    if (supervisorMessage.isNull())
        QVERIFY(messagesNamed(QStringLiteral("IotSysErr")).isEmpty());
    else
        QCOMPARE(hexOf(messagesNamed(QStringLiteral("IotSysErr")).first()), supervisorMessage);
    QCOMPARE(m_alarms->size(), alarm ? 1 : 0);
}

void tst_IotFunCode::panelFrames()
{
    IOTFunCode::instance()->RebootIot();
    QCOMPARE(next(), QStringLiteral("frame 0 0xCA05 1 02"));
    IOTFunCode::instance()->WaitIotArk();
    QCOMPARE(next(), QStringLiteral("frame 0 0xCA20 1 01"));
    QByteArray values;
    IOTFunCode::instance()->GetIotSysValue(values);
    // No test so far has made the module send values, so the whole block is still zero.
    QCOMPARE(values, QByteArray(IOTFunCode::kSysValueBytes, '\0'));
}

// A 0xCA0A frame holds the id, the connection with a two-byte length, the error number, an occur
// flag, the text with its length, and the time. Id 100004 is 0x186A4, sent as A4860100, and "PLC1"
// becomes 0400504C4331. The release text has 29 characters, hence 1D00; the helper line writes
// only the low length byte, so texts here must stay below 256 characters.
void tst_IotFunCode::alarmRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("frames");
    const qint64 stamp = QDateTime::fromString(QStringLiteral("2024-07-02 08:30:00"),
                                               QStringLiteral("yyyy-MM-dd hh:mm:ss")).toMSecsSinceEpoch();
    const QString tail = hexOf(littleEndian64(stamp));
    // State 9 yields the link frame alone, without an alarm frame. Its last byte is 01 for a lost
    // link and 00 in the next row, where the link is back.
    QTest::newRow("a link lost, disabled alarm")
        << alarmRecord(100003, QStringLiteral("PLC1"), QStringLiteral("PLC1 link lost:Occur. err:5"), 9)
        << QStringList{ QStringLiteral("frame 0 0xCA0B 1 0400504C433101") };
    const QString text = QStringLiteral("PLC1 link back:Release. err:5");
    QTest::newRow("a link back, its error number")
        << alarmRecord(100004, QStringLiteral("PLC1"), text, 1)
        << QStringList{ QStringLiteral("frame 0 0xCA0B 1 0400504C433100"),
                        QStringLiteral("frame 0 0xCA0A 1 A4860100") + QStringLiteral("0400504C4331") + "05000000"
                            + "00" + hexOf(QByteArray(1, char(text.size())) + '\0' + text.toLatin1()) + tail };
    // This id is no link alarm, so there is no 0xCA0B frame. With no connection and no "err:" in
    // the text, the name's length and the error number are zero.
    const QString occur = QStringLiteral("Low pressure:Occur.");
    QTest::newRow("another alarm")
        << alarmRecord(100010, QString(), occur, 0)
        << QStringList{ QStringLiteral("frame 0 0xCA0A 1 AA860100") + QStringLiteral("0000") + "00000000" + "01"
                        + hexOf(QByteArray(1, char(occur.size())) + '\0' + occur.toLatin1()) + tail };
}

void tst_IotFunCode::alarmRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, frames);
    IOTFunCode::instance()->slot_SendUpPLCErr(&record);
    for (const QString &frame : frames)
        QCOMPARE(next(), frame);
    // The listed frames must be all: a further frame within 300 ms fails the row.
    QCOMPARE(next(300), QStringLiteral("none"));
}

// The scan's networks land in the Wi-Fi item's file, the user's alone; a
// network without pass phrase gets "0".
void tst_IotFunCode::wifiScanResult()
{
    const QString path = IOTFunCode::wifiNamesPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The scan is a count of 2, then per network a name with its length, one byte, a pass phrase
    // with its length, and another byte. The length 00 in the second network is the missing pass
    // phrase.
    const QByteArray scan = QByteArray::fromHex("02") + "\x05Plant" + "\x01" + "\x08" "secret99" + "\x02"
                            + QByteArray::fromHex("04" "59617264" "03" "00" "04");   // "Yard", no pass phrase
    QCOMPARE(m_module->request(QStringLiteral("send 22 0xCB18 0 ") + scan.toHex()), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), WaitMs);
    // Qt reports the current user's rights beside the owner's, so both pairs are listed. Any right
    // for the group or others would make the values differ.
    QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is read in QDataStream's default big-endian order, unlike the little-endian alarm
    // records. Each record is name, pass phrase and the scan's two single bytes, moved behind the
    // strings.
    QDataStream in(&file);
    QStringList records;
    while (!in.atEnd()) {
        QString name, password;
        qint8 first = 0, second = 0;
        in >> name >> password >> first >> second;
        records << QStringLiteral("%1 %2 %3 %4").arg(name, password).arg(first).arg(second);
    }
    QCOMPARE(records, (QStringList{ "Plant secret99 1 2", "Yard 0 3 4" }));
    // 0xCB18 is itself an answer, so the panel must not reply to it.
    QCOMPARE(next(300), QStringLiteral("none"));
}

// Where the board does not watch the module itself, 90 s of silence raise
// the alarm once, every twentieth failed check restarts the module's
// service, and the first check after a heartbeat clears the alarm.
void tst_IotFunCode::heartbeatWatch()
{
    IOTFunCode::SetClean();
    // The type is set between dropping the old handler and asking for the new one, so the new
    // handler starts under it. Being new, it also has to be connected to the protocol again.
    HMIMetaInfo::setDeviceType(132);
    IOTFunCode *handler = IOTFunCode::instance();
    connect(IOTProtocol::instance(), &IOTProtocol::signal_filterCmd, handler, &IOTFunCode::slot_HandlerCmd);
    // Takes the start-up frame off the queue, so that the answer to the heartbeat is the next
    // frame later on.
    QCOMPARE(next(), QStringLiteral("frame 0 0xCAA0 1 00"));
    m_runner.clear();
    qint64 offset = 0;
    // Moves the test clock on by one check period and calls the check directly, so no real time
    // passes. The offset is a total, not a step, which is why it adds up.
    const auto check = [&] {
        offset += IOTFunCode::kHeartbeatCheckMs;
        UtilsHelper::setTestClockOffset(offset);
        handler->slot_checkHeartbeat();
    };
    const QString occur = QStringLiteral("Heartbeat timeout with IOT service:Occur.");
    // Two silent checks are still within the limit; the third raises the alarm.
    for (int i = 1; i <= 2; ++i)
        check();
    QCOMPARE(alarmsOf(108008), 0);
    check();
    QCOMPARE(alarmsOf(108008, occur), 1);
    QStringList restarts;
    for (int i = 4; i <= 40; ++i) {
        check();
        // No restart may have run by check 19 and only one by check 39, which catches a restart
        // that comes a check early. After check 40 the recorded list must hold two.
        if (i == 19 || i == 39)
            QCOMPARE(m_runner.calls().size(), restarts.size());
        if (i == 20 || i == 40)
            restarts.append(QStringLiteral("/usr/local/velantra_iot/scripts/iot_restart.sh"));
    }
    QCOMPARE(m_runner.commandLines(), restarts);
    // Detached means that the panel does not wait for the script to end.
    QVERIFY(m_runner.calls().first().detached);
    QCOMPARE(alarmsOf(108008, occur), 1);
    QCOMPARE(m_module->request(QStringLiteral("send 3 0xCAA1 0 -")), QStringLiteral("ok"));
    // Waiting for the answer makes sure that the heartbeat has been handled before the check that
    // should clear the alarm.
    QCOMPARE(next(), QStringLiteral("frame 3 0xCBA1 0 01"));
    handler->slot_checkHeartbeat();
    QCOMPARE(alarmsOf(108008, QStringLiteral("Heartbeat timeout with IOT service:Release.")), 1);
    // The clock offset and the device type are global, so they are put back for the test that
    // follows.
    UtilsHelper::setTestClockOffset(0);
    IOTFunCode::SetClean();
    HMIMetaInfo::setDeviceType(122);
}

// Each row sets name and value pairs and compares the bytes at one offset. The numbers are
// little-endian: 300 is 0x012C, so 2C01, and the year 2024 is 0x07E8, so E807.
void tst_IotFunCode::valueBlock_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");
    // No pair is set, so the result keeps the -1 it starts with in the test.
    QTest::newRow("fresh") << QStringList() << -1 << 0 << QByteArray(IOTSysValueBlock::kBytes, '\0');
    // The literal is split after \x05 because a hex escape swallows every hex digit that follows,
    // and a to e are such digits.
    QTest::newRow("APN name") << QStringList{ "$APNName", "abcde" } << 0 << 724
                              << QByteArray("\x05" "abcde") + QByteArray(60, '\0');
    // The shorter value must also wipe the rest of the longer one: the expected bytes cover the
    // length byte and the 65 bytes behind it.
    QTest::newRow("APN name, shorter") << QStringList{ "$APNName", "abcde", "$APNName", "ab" } << 0 << 724
                                       << QByteArray("\x02" "ab") + QByteArray(63, '\0');
    QTest::newRow("position, shorter") << QStringList{ "$GPS", "0123456789", "$GPS", "xyz" } << 0 << 13
                                       << QByteArray("\x03" "xyz") + QByteArray(62, '\0');
    QTest::newRow("Wi-Fi signal") << QStringList{ "$WiFiSignal", "300" } << 0 << 79 << QByteArray::fromHex("2C01");
    QTest::newRow("not a number") << QStringList{ "$SIMSignal", "strong" } << 0 << 12 << QByteArray(1, '\0');
    QTest::newRow("plan end") << QStringList{ "$FlowEndTime", "2024-07-02 08:30:00" } << 0 << 1576
                              << QByteArray::fromHex("E8070702081E00");
    QTest::newRow("Wi-Fi mode") << QStringList{ "$WiFiMode", "1" } << 0 << 81 << QByteArray(1, 1);
    QTest::newRow("Wi-Fi name") << QStringList{ "$WiFiName", "Plant" } << 0 << 212
                                << QByteArray("Plant") + QByteArray(123, '\0');
    // Setting a password succeeds with 0, yet its field stays zero.
    QTest::newRow("Wi-Fi password not kept") << QStringList{ "$WiFiPassword", "secret99" } << 0 << 84
                                             << QByteArray(128, '\0');
    QTest::newRow("APN password not kept") << QStringList{ "$APNPassword", "secret99" } << 0 << 854
                                           << QByteArray(65, '\0');
    // 40 characters are cut to 32, the length byte says 32, and the byte after the text stays
    // zero.
    QTest::newRow("longer than its field") << QStringList{ "$SimModeID", QString(40, QLatin1Char('m')) } << 0 << 1616
                                           << QByteArray(1, 32) + QByteArray(32, 'm') + QByteArray(1, '\0');
    // The unknown name returns -1 and leaves the value set before it in place.
    QTest::newRow("unknown name") << QStringList{ "$WiFiMode", "1", "$Nothing", "5" } << -1 << 81 << QByteArray(1, 1);
}

void tst_IotFunCode::valueBlock()
{
    QFETCH(QStringList, pairs);
    QFETCH(int, lastResult);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    IOTSysValueBlock block;
    int result = -1;
    // Only the result of the last pair is kept, so a row with several pairs checks the return
    // value of its final call.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        result = block.setValue(pairs.at(i), pairs.at(i + 1));
    QCOMPARE(result, lastResult);
    // The block keeps its size whatever is set, so the offsets of other fields do not move.
    QCOMPARE(block.bytes().size(), IOTSysValueBlock::kBytes);
    QCOMPARE(hexOf(block.bytes().mid(offset, expected.size())), hexOf(expected));
}

// The module's values reach the block, and the Wi-Fi ones the setting items.
void tst_IotFunCode::valuesFromTheModule()
{
    QStringList relayed;
    // The signal passes non-const references, so the lambda must take them that way. It writes to
    // a local list, which is why the connection is cut again within the test.
    const auto connection = connect(IOTProtocol::instance(), &IOTProtocol::signal_Wifi_info, this,
                                    [&relayed](QString &name, QString &value) { relayed << name << value; });
    // After two leading bytes, each name and value has a length byte in front: "$WiFiMode" has 9
    // characters and "$WiFiSignal" 11, which is 0x0B.
    const QByteArray data = QByteArray::fromHex("0000") + "\x09$WiFiMode\x01" "1" + "\x0b$WiFiSignal\x03" "300";
    QCOMPARE(m_module->request(QStringLiteral("send 21 0xCA0F 0 ") + data.toHex()), QStringLiteral("ok"));
    QCOMPARE(next(), QStringLiteral("frame 21 0xCB0F 0 01"));
    disconnect(connection);
    // The mode is relayed but the signal strength is not; that one shows up only in the block.
    QCOMPARE(relayed, (QStringList{ "$WiFiMode", "1" }));
    QByteArray values;
    IOTFunCode::instance()->GetIotSysValue(values);
    // The two fields are neighbours: 300 as 2C01 at offset 79 and the mode at 81, stored as the
    // number 1 and not as the character.
    QCOMPARE(hexOf(values.mid(79, 3)), QStringLiteral("2C0101"));
}

// The settings are address, mask, gateway and two name servers at four bytes each: C0A8010A is
// 192.168.1.10. The byte before them chooses automatic (00) or static (01), and the answer puts 00
// in front of the echoed request. The automatic row comes first because the other two leave a
// resolver file behind.
void tst_IotFunCode::networkCommands_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QByteArray>("resolver");   // null: no resolver file
    const QString settings = QStringLiteral("C0A8010AFFFFFF00C0A80101080808080101" "0101");
    QTest::newRow("automatic address") << "50 0xCA01 0 00" + settings << "frame 50 0xCB01 0 0000" + settings
                                       << QStringList{ "udhcpc -i eth0 -n -q" } << QByteArray();
    QTest::newRow("static address") << "51 0xCA01 0 01" + settings << "frame 51 0xCB01 0 0001" + settings
                                    << QStringList{ "ifconfig eth0 192.168.1.10 netmask 255.255.255.0 up",
                                                    "route del default eth0",
                                                    "route add default gw 192.168.1.1 eth0" }
                                    << QByteArray("nameserver 8.8.8.8\nnameserver 1.1.1.1\n");
    QTest::newRow("name servers") << QStringLiteral("52 0xCA03 0 01090909090A0A0A0A") << "frame 52 0xCB03 0 00"
                                  << QStringList() << QByteArray("nameserver 9.9.9.9\nnameserver 10.10.10.10\n");
}

// The module sets the panel's address and name servers through the shared
// network helpers; the answer echoes the request.
void tst_IotFunCode::networkCommands()
{
    QFETCH(QString, frame);
    QFETCH(QString, answer);
    QFETCH(QStringList, commands);
    QFETCH(QByteArray, resolver);
    m_runner.clear();
    QVERIFY(QDir().mkpath(UtilsHelper::boardPath(QStringLiteral("/etc"))));
    QCOMPARE(m_module->request(QStringLiteral("send ") + frame), QStringLiteral("ok"));
    QCOMPARE(next(), answer);
    // Commands and file are compared right after the answer without further waiting, so the panel
    // must have done the work by the time it answers.
    QCOMPARE(m_runner.commandLines(), commands);
    QFile file(UtilsHelper::boardPath(QStringLiteral("/etc/resolv.conf")));
    // A null resolver asks for the file to be absent, which is not the same as an empty file.
    QCOMPARE(file.exists(), !resolver.isNull());
    if (!resolver.isNull()) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), resolver);
    }
}

// The report: mode, "eth0"'s hardware address, address, mask, gateway, name
// servers (the interface's lease as the board's test root hands it out).
void tst_IotFunCode::networkReport()
{
    // The files are written and closed before the request goes out, because the report is made
    // from them.
    const QString lease = UtilsHelper::boardPath(QStringLiteral("/run/netif/eth0"));
    QVERIFY(QDir().mkpath(QFileInfo(lease).absolutePath()));
    QFile file(lease);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("MAC=02:00:5E:10:20:30\nIPADDR=192.168.1.10\nNETMASK=255.255.255.0\nGATEWAY=192.168.1.1\n");
    file.close();
    QFile net(UtilsHelper::boardPath(QStringLiteral("/etc/net.conf")));
    QVERIFY(net.open(QIODevice::WriteOnly));
    net.write("BOOTPROTO=static\nIPADDR=192.168.1.10\n");
    net.close();
    QFile resolver(UtilsHelper::boardPath(QStringLiteral("/etc/resolv.conf")));
    QVERIFY(resolver.open(QIODevice::WriteOnly));
    resolver.write("nameserver 8.8.4.4\n");
    resolver.close();
    QCOMPARE(m_module->request(QStringLiteral("send 54 0xCA19 0 -")), QStringLiteral("ok"));
    // The report opens with 01 for the static mode. Only one name server is configured, so the
    // second is sent as four zero bytes.
    QCOMPARE(next(), QStringLiteral("frame 54 0xCB19 0 01" "02005E102030" "C0A8010A" "FFFFFF00" "C0A80101" "08080404"
                                    "00000000"));
    QFile::remove(lease);
}

// The service's status thread on an IoT panel tells the module the panel's
// addresses, and again whenever the interface changes.
void tst_IotFunCode::addressReportFollowsTheInterface()
{
    // True only if the file opened and all bytes were written. An empty text also counts as
    // success, since 0 bytes written equals its size.
    const auto writeBoardFile = [](const QString &path, const QByteArray &text) {
        const QString file = UtilsHelper::boardPath(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    };
    const auto lease = [&writeBoardFile](const QByteArray &address) {
        return writeBoardFile(QStringLiteral("/run/netif/eth0"), "MAC=02:00:5E:10:20:30\nIPADDR=" + address
                                                                      + "\nNETMASK=255.255.255.0\nGATEWAY=192.168.1.1\n");
    };
    // Skips other frames the panel may send meanwhile and returns the payload, the fifth field.
    // After 15 s it gives up with "none", which no expected report equals.
    const auto nextReport = [this] {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            const QString frame = next(500);
            if (frame.startsWith(QLatin1String("frame 0 0xCAB1 ")))
                return frame.section(QLatin1Char(' '), 4);
        }
        return QStringLiteral("none");
    };
    QVERIFY(lease("192.168.1.10"));
    QVERIFY(writeBoardFile(QStringLiteral("/etc/resolv.conf"), "nameserver 8.8.4.4\n"));
    // An empty file is enough here: its presence is what counts, and it has to exist before the
    // server starts.
    QVERIFY(writeBoardFile(QStringLiteral("/etc/HMI_IOT"), ""));
    // The variable is set only around the start call. A free port keeps the test clear of a server
    // already running on the machine.
    qputenv("PANEL_RUNTIME_SERVER_PORT", QByteArray::number(freePort()));
    m_panel.service()->startRuntimeServer();
    qunsetenv("PANEL_RUNTIME_SERVER_PORT");
    QCOMPARE(nextReport(), QStringLiteral("02005E102030" "C0A8010A" "FFFFFF00" "C0A80101" "08080404" "00000000"));
    // Only the address differs from the first lease, 0A to 0B in its last byte. The next report
    // must show it, so a repeat of the old report in between would fail the comparison.
    QVERIFY(lease("192.168.1.11"));
    QCOMPARE(nextReport(), QStringLiteral("02005E102030" "C0A8010B" "FFFFFF00" "C0A80101" "08080404" "00000000"));
    QVERIFY(QFile::remove(UtilsHelper::boardPath(QStringLiteral("/etc/HMI_IOT"))));
    QFile::remove(UtilsHelper::boardPath(QStringLiteral("/run/netif/eth0")));
}

QTEST_MAIN(tst_IotFunCode)
#include "tst_IotFunCode.moc"

/*
 * Brings the service up on a freshly written project and checks it in both directions against two
 * libmodbus servers. A test sets registers on a server and waits for the value in the service or
 * the fake main window, or writes through the service and reads the server directly. All tests
 * share the one service, window and pair of servers made in initTestCase, so values carry over and
 * a test that needs a known start value sets it first. Device answers come asynchronously, hence
 * the polled checks; the results of write calls are compared at once.
 */
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "CommConnection.h"
#include "ModbusTestServer.h"
#include "PanelRuntimeService.h"
#include "RuntimeUDRegistry.h"
#include "PanelRootDir.h"
#include "PtyPair.h"
#include "ServiceProject.h"
#include "TagNode.h"

#include <QJsonArray>
#include <QtTest>

namespace {

constexpr int RtuId = 1;
constexpr int TcpId = 2;
// Disabled in the project; it exists for the system alarm that startUp expects.
constexpr int SpareId = 3;
constexpr int WaitMs = 8000;

// The ids run from 1 without gaps and match the order of m_project.tags, so tag id n is at index n
// - 1. addressOf also computes with them, so renumbering moves registers.
enum TagIds {
    RtuWord = 1,
    TcpScaled = 2,
    TcpLimited = 3,
    TcpAlarm = 4,
    TcpBits = 5,
    MemWord = 6,
    RtuGuarded = 7,  // writes refused while its connection is down
    TcpScaledUp = 8  // raw 0..100 shown as 0..250
};

// Event numbers as the window receives them: twice the alarm id for analog alarms and one more for
// discrete ones, so alarm 1 of each kind gives 2 and 3 and they cannot collide.
constexpr int AnalogEvent = 2 * 1;       // analog alarm 1
constexpr int DiscreteEvent = 2 * 1 + 1; // discrete alarm 1

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

// For failure messages only: the words 57600 and 0 become "57600 0".
QString toText(const QVector<quint16> &words)
{
    QStringList parts;
    for (quint16 word : words)
        parts << QString::number(word);
    return parts.join(QLatin1Char(' '));
}

// Address text of a holding register: 20 gives "36#20#-1".
QString holding(int address)
{
    return QStringLiteral("36#%1#-1").arg(address);
}

} // namespace

// The service brought up on a project with a Modbus RTU and a Modbus TCP
// connection to libmodbus servers, as the runtime program brings it up.
class tst_PanelRuntimeService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs the slots in the order of declaration. This one has to come before the tests
    // that write MemWord, because it expects the tag's start value 7.
    void startUp();
    void deviceValuesReachMainWindow_data();
    void deviceValuesReachMainWindow();
    void writesReachServer_data();
    void writesReachServer();
    void refusedWriteKeepsValue();
    void internalTagWrite();
    void analogAlarmRaisesAndReturns();
    void discreteAlarmAcknowledge();
    void stoppedServerShowsPlaceholder();
    void writeToDownConnectionIsRefused();
    void memoryWriteReachesInternalTag();
    void readTagSync_data();
    void readTagSync();
    void serialSettingsReachRegisters();

private:
    QJsonObject description() const;
    bool serverValue(ModbusTestServer &server, int address, quint16 value) const;
    ModbusTestServer &serverOf(int tagId);
    static int addressOf(int tagId);
    QString describe(int tagId) const;
    int connectionState(int connectionId) const;

    PanelRootDir m_root;
    PtyPair m_pty;
    ModbusTestServer m_rtu;
    ModbusTestServer m_tcp;
    ServiceProject m_project;
    // The service is given plain pointers to this window and to the alarm manager. Both outlive
    // it, because cleanupTestCase stops the service before the members are destroyed.
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
    // Not owned: it is the instance that HMIService keeps, and it is gone after cleanupTestCase.
    HMIService *m_service = nullptr;
};

// Call it after m_tcp has started, since the server's port goes into the records.
QJsonObject tst_PanelRuntimeService::description() const
{
    // Shared by the TCP and the spare connection; the spare one stays apart by being disabled.
    const QJsonArray tcpProperties{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                    pair("Port", m_tcp.tcpPort()), pair("timeout", 300), pair("resendCounts", 0) };
    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 300) } } },
        QJsonObject{ { "id", RtuId }, { "name", "RTU PLC" }, { "port", "COM1" }, { "driver", "MODBUS" },
                     { "properties", QJsonArray{ pair("stationNum", 1), pair("timeout", 300), pair("resendCounts", 0) } } },
        QJsonObject{ { "id", TcpId }, { "name", "TCP PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", tcpProperties } },
        QJsonObject{ { "id", SpareId }, { "name", "Spare" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", tcpProperties }, { "enabled", false } },
    };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
}

// Gathers what the service and the window know of a tag for a failure message. The node is used
// without a check, so the tag id must exist.
QString tst_PanelRuntimeService::describe(int tagId) const
{
    const UDRuntime::TagNode *node = m_service->tagNode(tagId);
    const FakeMainWindow::ValueReport report = m_window.last(tagId);
    return QStringLiteral("tag %1: value %2, connected %3, read error {%4, %5}, bytes %6; last report state %7 value %8")
        .arg(tagId)
        .arg(node->value().toString())
        .arg(bool(node->connected))
        .arg(node->readError.load().kind)
        .arg(node->readError.load().code)
        .arg(QString::fromLatin1(node->readDataCopy().toHex()))
        .arg(report.state)
        .arg(report.value.toString())
        + QStringLiteral(", connection state %1").arg(connectionState(node->connectionId));
}

// The cast is not checked at run time; it relies on createHMIService having made a
// PanelRuntimeService. An unknown connection gives -1.
int tst_PanelRuntimeService::connectionState(int connectionId) const
{
    const auto *service = static_cast<const PanelRuntimeService *>(m_service);
    const CommConnection *connection = service->registry()->connection(connectionId);
    return connection ? connection->connectionState() : -1;
}

// Holds for RtuWord and the TCP tags: TcpScaled, id 2, gives 18 + 2 = 20 and TcpScaledUp, id 8,
// gives 26. It does not fit MemWord, which is internal, or RtuGuarded, whose register 11 is named
// directly in its test.
int tst_PanelRuntimeService::addressOf(int tagId)
{
    return tagId == RtuWord ? 10 : 18 + tagId;   // TCP tags at 20..23 and 26
}

// Goes with addressOf and has the same range: any tag other than RtuWord is taken to be on the TCP
// server.
ModbusTestServer &tst_PanelRuntimeService::serverOf(int tagId)
{
    return tagId == RtuWord ? m_rtu : m_tcp;
}

// Asks the server itself, past the service, so a value the service merely keeps cannot pass. The
// reply must be exactly one word.
bool tst_PanelRuntimeService::serverValue(ModbusTestServer &server, int address, quint16 value) const
{
    return server.values(ModbusTestServer::HoldingRegisters, address, 1) == QVector<quint16>{ value };
}

// Built from the outside in: serial line, servers, project, service. The project contains the TCP
// port, and the service reads both the project and the servers.
void tst_PanelRuntimeService::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    // The project's COM1 is reached through this link under the test root, so the service opens
    // one end of the pseudo-terminal while the RTU server holds the other.
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    QVERIFY2(m_rtu.startRtu(m_pty.second(), 115200, 'N', 1,
                            { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, { 111 }) }),
             qPrintable(m_rtu.errorString()));
    // Registers 20 to 23 start at harmless values: 500 shows as 50, 20 lies within the limits of 0
    // to 50, and the two zeros raise neither alarm.
    QVERIFY2(m_tcp.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20, { 500, 20, 0, 0 }) }),
             qPrintable(m_tcp.errorString()));

    // Keep the order of the TagIds enum; the lines below index this list by id - 1.
    m_project.tags = {
        ServiceProject::tag(RtuWord, TagType_UInt16, RtuId, holding(10)),
        ServiceProject::tag(TcpScaled, TagType_UInt16, TcpId, holding(20)),
        ServiceProject::tag(TcpLimited, TagType_Int16, TcpId, holding(21)),
        ServiceProject::tag(TcpAlarm, TagType_UInt16, TcpId, holding(22)),
        ServiceProject::tag(TcpBits, TagType_UInt16, TcpId, holding(23)),
        ServiceProject::tag(MemWord, TagType_UInt16, 0, QStringLiteral("1#100#-1")),
        ServiceProject::tag(RtuGuarded, TagType_UInt16, RtuId, holding(11)),
        ServiceProject::tag(TcpScaledUp, TagType_Int16, TcpId, holding(addressOf(TcpScaledUp))),
    };
    m_project.tags[RtuGuarded - 1].writeGuarded = 1;
    m_project.tags[MemWord - 1].initialValue = QStringLiteral("7");
    // Raw 0..1000 is shown as 0..100, so raw 730 reads as 73 and a written 25 is sent as 250.
    m_project.scalings.insert(TcpScaled, TagScaling{ 1000, 0, 100, 0 });
    m_project.scalings.insert(TcpScaledUp, TagScaling{ 100, 0, 250, 0 });
    // Fixed limits of 0 and 50. They refuse writes outside the range, but a device value outside
    // it is still shown, with a state that tells which limit it passed.
    TagLimit limit;
    limit.upperKind = TagLimit::Constant;
    limit.upper = 50;
    limit.lowerKind = TagLimit::Constant;
    limit.lower = 0;
    m_project.limits.insert(TcpLimited, limit);

    AnalogAlarm analog;
    analog.id = 1;
    // The reference names tag4 with id 4, which is TcpAlarm itself, so the text shows the value
    // that raised the alarm.
    analog.text = QStringLiteral("Pressure <Tag:tag4@4> high");
    analog.tagId = TcpAlarm;
    analog.limitKind = AnalogAlarm::ConstantLimit;
    analog.limit = 100;
    analog.condition = AnalogAlarm::Greater;
    // The deadband works in both directions: with limit 100 and deadband 5, a value of 104 does
    // not raise the alarm and 106 does, then 96 keeps it and 95 ends it.
    analog.deadbandMode = AnalogAlarm::OnActivationAndReturn;
    analog.deadband = 5;
    m_project.analogAlarms = { analog };
    DiscreteAlarm discrete;
    discrete.id = 1;
    discrete.tagId = TcpBits;
    // Bit 0 of the word is the alarm and bit 1 its acknowledgement, so the word 3 means raised and
    // acknowledged.
    discrete.bit = 0;
    discrete.ackBit = 1;
    m_project.discreteAlarms = { discrete };

    QString error;
    QVERIFY2(m_project.write(description(), &error), qPrintable(error));
    // Undone by unregisterResources in cleanupTestCase.
    QVERIFY(m_project.registerResources());

    // All tags are listed both as always active and for screen 1, so none depends on a screen
    // change to be read.
    const QList<int> alwaysActive{ RtuWord, TcpScaled, TcpLimited, TcpAlarm, TcpBits, MemWord, RtuGuarded, TcpScaledUp };
    QHash<int, QList<int>> screens;
    screens.insert(1, alwaysActive);
    HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarmManager, alwaysActive, screens);
    m_service = HMIService::getHMIService();
    QVERIFY(m_service);
    m_service->startRuntimeServer();
    // The fake window does not open a screen by itself, so the change to screen 1 is signalled by
    // hand; startUp expects it as the current page.
    emit m_window.screenChanged(1, false);
}

// The service is stopped and cleared before the project's resources are unregistered, so they stay
// available for as long as it exists.
void tst_PanelRuntimeService::cleanupTestCase()
{
    HMIService::stop();
    HMIService::setClean();
    QVERIFY(!HMIService::getHMIService());
    m_project.unregisterResources();
}

void tst_PanelRuntimeService::startUp()
{
    QCOMPARE(m_service->getCurrentPageId(), 1);
    QCOMPARE(m_service->projectDataVersion(), 2);
    QCOMPARE(m_service->tagIdByName(QStringLiteral("tag3")), int(TcpLimited));
    QCOMPARE(m_service->connectionIdByName(QStringLiteral("TCP PLC")), TcpId);
    // COM numbers count from 0, so COM1 gives 0; a connection over Ethernet has none and gives -1.
    QCOMPARE(m_service->connectComNumber(RtuId), 0);
    QCOMPARE(m_service->connectComNumber(TcpId), -1);
    // The internal tag took its start value.
    QCOMPARE(m_service->tagValue(MemWord).toInt(), 7);
    // A disabled connection is reported once, as a system alarm.
    QTRY_COMPARE_WITH_TIMEOUT(m_window.systemAlarms.count(100022), 1, WaitMs);
    QVERIFY(m_window.systemAlarmTexts.contains(QStringLiteral("Spare|__#ARG#__Spare##1")));
}

// "raw" is put into the server's register, "shown" is the value after scaling and sign. "state" is
// 0 within the limits, 1 above the upper and 2 below the lower one.
void tst_PanelRuntimeService::deviceValuesReachMainWindow_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<int>("state");

    QTest::newRow("rtu word") << int(RtuWord) << 111 << QVariant(111) << 0;
    // 730 x 100 / 1000 = 73.
    QTest::newRow("scaled") << int(TcpScaled) << 730 << QVariant(73) << 0;
    // Factor 2.5: 3 x 2.5 = 7.5 reads as its integer part.
    QTest::newRow("scaled up") << int(TcpScaledUp) << 3 << QVariant(7) << 0;
    QTest::newRow("in limits") << int(TcpLimited) << 20 << QVariant(20) << 0;
    QTest::newRow("above upper") << int(TcpLimited) << 70 << QVariant(70) << 1;
    // TcpLimited is a signed 16-bit tag: 0xFFFB is 65531 as a word and 65531 - 65536 = -5 as a
    // value.
    QTest::newRow("below lower") << int(TcpLimited) << 0xFFFB << QVariant(-5) << 2;
}

void tst_PanelRuntimeService::deviceValuesReachMainWindow()
{
    QFETCH(int, tagId);
    QFETCH(int, raw);
    QFETCH(QVariant, shown);
    QFETCH(int, state);

    QVERIFY(serverOf(tagId).setValues(ModbusTestServer::HoldingRegisters, addressOf(tagId), { quint16(raw) }));
    // The message is put together after the wait, so it shows the state at the time of failure.
    QTRY_VERIFY2_WITH_TIMEOUT(m_window.hasReport(tagId, state, shown), qPrintable(describe(tagId)), WaitMs);
    // Compared as text because the two variants may hold different number types.
    QCOMPARE(m_service->tagValue(tagId).toString(), shown.toString());
}

void tst_PanelRuntimeService::writesReachServer_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("raw");

    QTest::newRow("rtu word") << int(RtuWord) << QVariant(589) << 589;
    // The scaling is applied backwards on the way out: 25 x 1000 / 100 = 250.
    QTest::newRow("scaled") << int(TcpScaled) << QVariant(25.0) << 250;
    QTest::newRow("limited") << int(TcpLimited) << QVariant(40) << 40;
}

void tst_PanelRuntimeService::writesReachServer()
{
    QFETCH(int, tagId);
    QFETCH(QVariant, value);
    QFETCH(int, raw);

    QCOMPARE(m_service->writeTagValue(tagId, value, WriteInfo()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(serverValue(serverOf(tagId), addressOf(tagId), quint16(raw)), WaitMs);
    // The tag must settle at the value as written, in the shown scale and not the raw one.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(tagId).toDouble(), value.toDouble(), WaitMs);
}

void tst_PanelRuntimeService::refusedWriteKeepsValue()
{
    // Starts from a known value inside the limits and waits for the service to have it, so that a
    // later change would be noticed.
    QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, addressOf(TcpLimited), { 30 }));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(TcpLimited).toInt(), 30, WaitMs);

    // 80 is above the upper limit of 50, and -1 in the next call is below the lower limit of 0.
    // Both calls must return 0.
    QCOMPARE(m_service->writeTagValue(TcpLimited, 80, WriteInfo()), 0);
    QCOMPARE(m_service->setTagValue(TcpLimited, -1, 0, 0, true, true, 0, false), 0);
    QCOMPARE(m_service->tagValue(TcpLimited).toInt(), 30);
    // That nothing is sent cannot be waited for, so a wrongly sent write is given 300 ms to arrive
    // before the register is read.
    QTest::qWait(300);
    QVERIFY(serverValue(m_tcp, addressOf(TcpLimited), 30));
}

// An internal tag has no device to wait for: the new value must be readable right after the write,
// both as a tag and in the register memory. Just the report to the window is polled.
void tst_PanelRuntimeService::internalTagWrite()
{
    m_window.clear();
    QCOMPARE(m_service->writeTagValue(MemWord, 1234, WriteInfo()), 1);
    QCOMPARE(m_service->tagValue(MemWord).toInt(), 1234);
    quint16 word = 0;
    RegAddr addr;
    addr.area = 1;
    addr.address = 100;
    // Lengths and results count bytes, so one 16-bit register is 2. Area 1, address 100 is the
    // address MemWord was given.
    QCOMPARE(m_service->readInternalRegisters(addr, &word, 2), 2);
    QCOMPARE(word, quint16(1234));
    QTRY_VERIFY_WITH_TIMEOUT(m_window.hasReport(MemWord, 0, 1234), WaitMs);
}

void tst_PanelRuntimeService::analogAlarmRaisesAndReturns()
{
    m_window.clear();
    // Greater than 100 with a deadband of 5 on both sides.
    QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, addressOf(TcpAlarm), { 104 }));
    // The tag must show 104 before the absence of an alarm means anything; otherwise the value
    // might not have been read yet.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(TcpAlarm).toInt(), 104, WaitMs);
    QVERIFY(m_window.alarms.isEmpty());

    QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, addressOf(TcpAlarm), { 106 }));
    // The second number of a pair is the kind of event: 0 is raised and 1 is returned. The inner
    // parentheses keep the macro from splitting the list at its commas.
    QTRY_COMPARE_WITH_TIMEOUT(m_window.alarms, (QList<QPair<int, int>>{ { AnalogEvent, 0 } }), WaitMs);
    QString values;
    // The tag reference in the text is replaced by the current value, 106, which is also handed
    // back through "values".
    QCOMPARE(m_service->fromTagValue(m_service->analogAlarmInfo(1)->text, false, &values, true).toString(),
             QStringLiteral("Pressure 106 high"));
    QCOMPARE(values, QStringLiteral("106"));

    QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, addressOf(TcpAlarm), { 96 }));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(TcpAlarm).toInt(), 96, WaitMs);
    // 96 is below the limit but still inside the deadband, so no second event may have come.
    QCOMPARE(m_window.alarms.size(), 1);
    QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, addressOf(TcpAlarm), { 95 }));
    QTRY_COMPARE_WITH_TIMEOUT(m_window.alarms.size(), 2, WaitMs);
    QCOMPARE(m_window.alarms.last(), qMakePair(int(AnalogEvent), 1));
}

void tst_PanelRuntimeService::discreteAlarmAcknowledge()
{
    m_window.clear();
    // Bit 0 raises, bit 1 is the controller's acknowledgement.
    const QList<quint16> words{ 0x1, 0x3, 0x2, 0x0 };
    // Each word is waited for before the next is set, since polling could otherwise skip one and
    // lose its event. 0x1 raises, 0x3 acknowledges while raised, 0x2 drops the alarm bit, and 0x0
    // clears the acknowledgement without an event.
    for (quint16 word : words) {
        QVERIFY(m_tcp.setValues(ModbusTestServer::HoldingRegisters, addressOf(TcpBits), { word }));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(TcpBits).toInt(), int(word), WaitMs);
    }
    // Exactly three events in this order: raised (0), acknowledged (2), returned (1).
    QTRY_COMPARE_WITH_TIMEOUT(m_window.alarms,
                              (QList<QPair<int, int>>{ { DiscreteEvent, 0 }, { DiscreteEvent, 2 }, { DiscreteEvent, 1 } }),
                              WaitMs);
}

void tst_PanelRuntimeService::stoppedServerShowsPlaceholder()
{
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 222 }));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(RtuWord).toInt(), 222, WaitMs);
    // The server stays up but no longer answers, so the service has to find out by time-out.
    QVERIFY(m_rtu.mute());
    QTRY_VERIFY_WITH_TIMEOUT(m_window.hasValue(RtuWord, QStringLiteral("#####")), WaitMs);
    QCOMPARE(m_service->tagValue(RtuWord).toString(), QStringLiteral("#####"));
    QVERIFY(!m_service->isTagConnected(RtuWord));

    // The register changes during the silence, so the 223 awaited below can come only from a fresh
    // read and not from the old 222.
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 223 }));
    QVERIFY(m_rtu.unmute());
    QTRY_VERIFY_WITH_TIMEOUT(m_window.hasValue(RtuWord, 223), WaitMs);
    QCOMPARE(m_service->tagValue(RtuWord).toInt(), 223);
}

void tst_PanelRuntimeService::writeToDownConnectionIsRefused()
{
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 11, { 300 }));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(RtuGuarded).toInt(), 300, WaitMs);
    QVERIFY(m_rtu.mute());
    // The placeholder shows that the service has noticed the silence; the write below must not be
    // tried before that.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(RtuGuarded).toString(), QStringLiteral("#####"), WaitMs);

    QCOMPARE(m_service->writeTagValue(RtuGuarded, 301, WriteInfo()), 0);
    // The node keeps its last value, 300, while tagValue shows the placeholder. The refused 301
    // must not have replaced it.
    QCOMPARE(m_service->tagNode(RtuGuarded)->value().toInt(), 300);
    QVERIFY(m_service->tagNode(RtuGuarded)->writeError.load().kind != 0);
    QVERIFY(m_rtu.unmute());
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(RtuGuarded).toInt(), 300, WaitMs);
    // Read from the server after the connection is back, so a write held back and sent late would
    // show here.
    QVERIFY(serverValue(m_rtu, 11, 300));
}

void tst_PanelRuntimeService::memoryWriteReachesInternalTag()
{
    // As a Modbus master's write would: straight into the register memory.
    m_window.clear();
    const quint16 word = 4321;
    RegAddr addr;
    addr.area = 1;
    addr.address = 100;
    // The length is in bytes, 2 for one word. Unlike writeTagValue, this call bypasses the tag, so
    // the tag's value is polled below and not compared at once.
    QCOMPARE(m_service->writeInternalRegisters(addr, &word, 2, false), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(MemWord).toInt(), 4321, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.hasValue(MemWord, 4321), WaitMs);
}

void tst_PanelRuntimeService::readTagSync_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("result");

    QTest::newRow("answering") << int(RtuWord) << false << 1;
    // No tag has this id; the read must return 0 instead of waiting for an answer.
    QTest::newRow("unknown tag") << 999 << false << 0;
    // An internal tag reads successfully without any connection.
    QTest::newRow("internal") << int(MemWord) << false << 1;
    QTest::newRow("no answer") << int(RtuWord) << true << 0;
}

void tst_PanelRuntimeService::readTagSync()
{
    QFETCH(int, tagId);
    QFETCH(bool, muted);
    QFETCH(int, result);

    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 777 }));
    // The wait below uses the tag's node, so a muted row needs an existing tag.
    if (muted) {
        QVERIFY(m_rtu.mute());
        // A cyclic answer sent before the mute may still be on its way: wait
        // until the polling has seen the silence.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->tagNode(tagId)->readError.isOk(), WaitMs);
    }
    // Bounded by the connection's time-out and resends; never hangs.
    QCOMPARE(m_service->readTagSync(tagId), result);
    // Both ways of reading must agree on success and on failure.
    QCOMPARE(m_service->readTagNow(tagId), result);
    // The silence is lifted again because the server is shared with the other tests.
    if (muted)
        QVERIFY(m_rtu.unmute());
    else if (tagId == RtuWord)
        QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValue(RtuWord).toInt(), 777, WaitMs);
}

void tst_PanelRuntimeService::serialSettingsReachRegisters()
{
    // First register of the block for COM1; the next port's block starts 12 registers further on,
    // at 9209.
    constexpr int Com1Block = 9197;
    // Reads six registers, which is 12 bytes. The words start at zero, so registers that are not
    // filled in show as 0.
    auto block = [this](int address) {
        QVector<quint16> words(6);
        RegAddr addr;
        addr.area = 1;
        addr.address = address;
        addr.count = 6;
        m_service->readInternalRegisters(addr, words.data(), 12);
        return words;
    };
    // Taken before the call on the Ethernet connection, to show that the neighbouring block is
    // left alone.
    const QVector<quint16> before = block(Com1Block + 12);
    m_service->setComParameters(TcpId, 9600, 7, 2, 1);   // Ethernet: no registers
    QCOMPARE(block(Com1Block + 12), before);

    // A pseudo-terminal carries any speed: the line keeps answering.
    m_service->setComParameters(RtuId, 57600, 8, 2, 2);
    const QVector<quint16> expected{ 57600, 0, 8, 2, 2 };
    // Word 0 of the block is left out of the comparison. Words 1 to 5 hold the speed, 57600, then
    // 0, and then the other three arguments 8, 2 and 2 in the order of the call.
    QTRY_VERIFY2_WITH_TIMEOUT(block(Com1Block).mid(1, 5) == expected, qPrintable(toText(block(Com1Block))), WaitMs);
}

QTEST_GUILESS_MAIN(tst_PanelRuntimeService)
#include "tst_PanelRuntimeService.moc"

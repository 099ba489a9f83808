/*
 * Runs the panel's connection functions against live peers and checks what reaches the tags, the
 * serial line and runtime.ini. One project, one window and one set of controllers are built in
 * initTestCase and shared by the tests, so each test leaves the connections working for the next.
 * A call on the window changes a connection, and the test then polls a tag whose value can only
 * come from the expected controller. Status words and text read-backs return through internal
 * tags. The order of the test slots matters, because the last one hides the window.
 */
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "PtyPair.h"
#include "RegAddr.h"
#include "RuntimeIni.h"
#include "RuntimeProject.h"
#include "VelApplication.h"

#include <QApplication>
#include <QJsonArray>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

namespace {

// Upper limit for a polled condition, in milliseconds. The waits end as soon as the condition
// holds, so a large value costs time only in a failing run.
constexpr int WaitMs = 8000;
// Fixed wait for cases where nothing may happen. There is no event to poll for then, so the whole
// time is spent before the unchanged state is checked.
constexpr int QuietMs = 400;
enum Connection { Rtu = 1, Tcp = 2, FreeA = 3, FreeB = 4, Plain = 5, PanelSlave = 6 };

// A Modbus RTU master of its own stack: which units of the panel's serial
// slave answer ("17:ok 1:none").
const char *const kMaster = R"PY(
import sys
from pymodbus.client import ModbusSerialClient
c = ModbusSerialClient(sys.argv[1], baudrate=115200, timeout=1, retries=0, strict=False)
if not c.connect():
    print("connect failed"); sys.exit(2)
out = []
for unit in sys.argv[2:]:
    r = c.read_holding_registers(0, 1, slave=int(unit))
    out.append("%s:%s" % (unit, "none" if r.isError() else "ok"))
print(" ".join(out))
)PY";

// Runs the script in its own Python process and returns the last line it printed, so warnings
// printed before the answer do no harm. The wait blocks this thread without running its event
// loop, so the panel's slave has to answer from elsewhere. A process that does not start ends in
// "timed out" as well.
QString askUnits(const QString &tty, const QStringList &units)
{
    QProcess master;
    master.setProcessChannelMode(QProcess::MergedChannels);
    master.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral("-c"), QString::fromLatin1(kMaster), tty } + units);
    if (!master.waitForFinished(60000)) {
        master.kill();
        master.waitForFinished(1000);
        return QStringLiteral("timed out");
    }
    const QStringList lines = QString::fromLocal8Bit(master.readAll()).trimmed().split(QLatin1Char('\n'));
    return lines.isEmpty() ? QString() : lines.last();
}
// Tag ids, used in arguments in two ways: a bare 100 as the last field names the status tag, while
// "103%1" is a reference to tag 103.
enum Tag { Status = 100, RtuWord = 101, TcpWord = 102, Address = 103, SlaveState = 104 };

// Builds one tag record. The extra fields go in first, so a named field wins over an extra one
// with the same key. Connection 0 makes an internal tag. In the address the middle number is the
// register: "36#10#-1" on Rtu reads the word preset at holding register 10.
QJsonObject tag(int id, const char *type, int connection, const QString &address, const QJsonObject &extra = {})
{
    QJsonObject record = extra;
    record.insert("id", id);
    record.insert("name", QStringLiteral("T%1").arg(id));
    record.insert("type", type);
    record.insert("connection", connection);
    record.insert("address", address);
    return record;
}

// The port record carries the line settings, the connection record only refers to the port by
// name. 115200 without parity is also what serialParameters returns to before each row.
QJsonObject serialPort(const char *port)
{
    return QJsonObject{ { "kind", "physical" }, { "port", port }, { "type", "SerialPort" },
                        { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                    pair("timeout", 300) } } };
}

QJsonObject connection(int id, const char *name, const char *port, const char *driver, const QJsonArray &properties)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "port", port }, { "driver", driver },
                        { "properties", properties } };
}

// Forwards each connection it takes to a server elsewhere: a controller at
// another address than the test servers' own.
class Forwarder : public QTcpServer
{
public:
    explicit Forwarder(quint16 target) : m_target(target) {}

protected:
    // Taking the descriptor here bypasses the server's queue of pending connections. The outgoing
    // socket may still be connecting when the first request arrives; QTcpSocket buffers what is
    // written until then. Both sockets are children of the server and are freed with it at the
    // latest.
    void incomingConnection(qintptr handle) override
    {
        auto *in = new QTcpSocket(this);
        in->setSocketDescriptor(handle);
        auto *out = new QTcpSocket(this);
        out->connectToHost(QHostAddress::LocalHost, m_target);
        connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
        ++accepted;
    }

public:
    // Lets a test tell that the panel really came through this server and did not reach the target
    // in another way.
    int accepted = 0;

private:
    quint16 m_target;
};

// Line settings of a tty as termios holds them. When the tty cannot be read the zero defaults
// stay, and speed 0 equals none of the speeds the tests poll for.
struct LineSettings
{
    speed_t speed = 0;
    tcflag_t size = 0;
    bool parity = false;
    bool odd = false;
    bool twoStops = false;
};

} // namespace

// The connection functions on the real tag service: a Modbus RTU controller
// on a pseudo-terminal (COM2), Modbus TCP controllers on loopback, and the
// enabled-connection flags in runtime.ini.
class tst_ConnectionFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of declaration. enablingAsksAndRestarts has to stay
    // last, since the tests before it need the running window.
    void initTestCase();
    void cleanupTestCase();
    void serialParameters_data();
    void serialParameters();
    void stationOfAConnection();
    void addressOfAConnection();
    void readBacks();
    void stationOfThePanel();
    void softKeyboardSwitch();
    void enabledConnections_data();
    void enabledConnections();
    void enablingAsksAndRestarts();

private:
    HMIService *service() const { return HMIService::getHMIService(); }
    // A tag without a number reads as 0, so the controllers' presets are all different from 0.
    int tagInt(int tagId) const { return service()->tagValue(tagId).toInt(); }
    LineSettings line() const;
    // Data bits, parity and stop bits of COM2's serial block (registers 9209 on).
    QList<int> serialBlock() const;
    QVariant iniValue(const QString &key) const;

    PanelRootDir m_root;
    // The panel opens the first end through a link under the root, and the test's server or master
    // uses the second.
    PtyPair m_pty;
    PtyPair m_slavePty;
    ModbusTestServer m_rtu;
    ModbusTestServer m_tcp;
    ModbusTestServer m_elsewhere;
    std::unique_ptr<Forwarder> m_forwarder;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

// Builds everything the tests share. The device links and the controllers have to exist before the
// window is made, because it opens its connections from the project.
void tst_ConnectionFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS2"), m_pty.first()));
    QVERIFY2(m_slavePty.start(), qPrintable(m_slavePty.errorString()));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS3"), m_slavePty.first()));
    QVERIFY2(m_rtu.startRtu(m_pty.second(), 115200, 'N', 1,
                            { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, { 111 }) }),
             qPrintable(m_rtu.errorString()));
    // Each controller holds a value of its own: 111 on the serial line, 333 on the first TCP
    // server, 777 on the other. The number in a tag thus tells which controller answered.
    QVERIFY2(m_tcp.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20, { 333 }) }),
             qPrintable(m_tcp.errorString()));
    QVERIFY2(m_elsewhere.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20, { 777 }) }),
             qPrintable(m_elsewhere.errorString()));
    m_forwarder.reset(new Forwarder(m_elsewhere.tcpPort()));
    // The address function changes only the host, not the port. The forwarder therefore listens on
    // the same port number as the first server, but at 127.0.0.2.
    QVERIFY2(m_forwarder->listen(QHostAddress(QStringLiteral("127.0.0.2")), m_tcp.tcpPort()),
             qPrintable(m_forwarder->errorString()));

    const QJsonArray serial{ pair("stationNum", 1), pair("timeout", 300), pair("resendCounts", 0) };
    // COM1 carries two connections of the free protocol and one Modbus connection, the mix that
    // enabledConnections needs. COM3 belongs to the panel's own slave, with station 1 to begin
    // with.
    const QJsonArray connections{
        serialPort("COM1"), serialPort("COM2"), serialPort("COM3"),
        connection(Rtu, "RTU PLC", "COM2", "MODBUS", serial),
        connection(Tcp, "TCP PLC", "Ethernet", "MODBUS TCP/IP",
                   QJsonArray{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                               pair("Port", m_tcp.tcpPort()), pair("timeout", 300), pair("resendCounts", 0) }),
        connection(FreeA, "Free A", "COM1", "Free UART protocol", QJsonArray{ QJsonValue(pair("timeout", 100)) }),
        connection(FreeB, "Free B", "COM1", "Free UART protocol", QJsonArray{ QJsonValue(pair("timeout", 100)) }),
        connection(Plain, "Plain", "COM1", "MODBUS", serial),
        connection(PanelSlave, "Panel slave", "COM3", "MODBUS", QJsonArray{ QJsonValue(pair("stationNum", 1)) }),
    };
    const QJsonArray tags{
        tag(Status, "uint16", 0, QStringLiteral("1#600#-1"), { { "initial", "0" } }),
        tag(RtuWord, "uint16", Rtu, QStringLiteral("36#10#-1")),
        tag(TcpWord, "uint16", Tcp, QStringLiteral("36#20#-1")),
        tag(Address, "string", 0, QStringLiteral("1#610#-1"), { { "byteLength", 20 } }),
        tag(SlaveState, "string", 0, QStringLiteral("1#630#-1"), { { "byteLength", 4 } }),
    };
    // The com3_slave key makes the panel serve COM3 as a slave rather than poll it as a master.
    // Screen 1 is empty, so the tags the tests read are listed as always active.
    const QJsonObject description{
        { "connections", QJsonObject{ { "version", 2 }, { "records", connections } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "runtimeIni", QJsonObject{ { "connect/com3_slave", true } } },
        { "project", QJsonObject{ { "settings", QJsonArray() }, { "screens", QJsonArray{ 1 } },
                                  { "alwaysActiveTags", QJsonArray{ Status, RtuWord, TcpWord, Address, SlaveState } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, WaitMs);
    // Waiting for both first values proves that the two connections exchange data before a test
    // starts to change them.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(RtuWord), 111, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(TcpWord), 333, WaitMs);
}

// The window goes first, as it was opened on the project's directory.
void tst_ConnectionFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
}

// Reads the settings the panel gave its end of the pseudo-terminal. They belong to the device and
// not to a descriptor, so a second, short opening sees them. O_NOCTTY keeps the tty from becoming
// the test's controlling terminal.
LineSettings tst_ConnectionFunctions::line() const
{
    LineSettings settings;
    const int fd = ::open(QFile::encodeName(m_pty.first()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
        if (fd >= 0)
            ::close(fd);
        return settings;
    }
    ::close(fd);
    // A speed_t holds a termios constant, so the data rows compare with B9600 and not with the
    // number 9600.
    settings.speed = cfgetospeed(&t);
    settings.size = t.c_cflag & CSIZE;
    settings.parity = t.c_cflag & PARENB;
    settings.odd = t.c_cflag & PARODD;
    settings.twoStops = t.c_cflag & CSTOPB;
    return settings;
}

// Six registers are read from 9209 on, and the last three, 9212 to 9214, are returned as data
// bits, parity and stop bits. The buffer size is given in bytes: 6 words are 12.
QList<int> tst_ConnectionFunctions::serialBlock() const
{
    RegAddr addr;
    addr.area = 1;
    addr.address = 9209;
    addr.count = 6;
    quint16 words[6] = {};
    service()->readInternalRegisters(addr, words, int(sizeof words));
    return { words[3], words[4], words[5] };
}

// Opens the ini anew for each question, so the answer does not come from a handle taken before the
// write. A key that was not written gives an invalid value.
QVariant tst_ConnectionFunctions::iniValue(const QString &key) const
{
    return RuntimeIni::open(m_project->path())->value(key);
}

// The argument is port index, baud rate, data bits, parity, stop bits and status tag. Parity is 0
// for none, 1 for odd and 2 for even. The status reads 4 when the settings were taken and 12 when
// they were refused. Port 255 is refused without a status, although tag 100 is named.
void tst_ConnectionFunctions::serialParameters_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("status");   // -1: none written
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QList<int>>("block");   // COM2's serial block: data bits, parity, stop bits

    // Parity and stop bits keep their places: even parity with one stop bit
    // is not odd parity with two.
    QTest::newRow("9600 8E1") << "1,9600,8,2,1,100" << 4 << true << int(B9600) << QList<int>{ 8, 2, 1 };
    QTest::newRow("19200 7O2") << "1,19200,7,1,2,100" << 4 << true << int(B19200) << QList<int>{ 7, 1, 2 };
    QTest::newRow("no such baud") << "1,9601,8,0,1,100" << 12 << false << 0 << QList<int>();
    QTest::newRow("parity 3") << "1,9600,8,3,1,100" << 12 << false << 0 << QList<int>();
    QTest::newRow("port beyond") << "255,9600,8,0,1,100" << -1 << false << 0 << QList<int>();
    QTest::newRow("port of no connection") << "3,9600,8,0,1,100" << 12 << false << 0 << QList<int>();
    QTest::newRow("no result tag") << "1,9600,8,0,1" << -1 << true << int(B9600) << QList<int>{ 8, 0, 1 };
}

void tst_ConnectionFunctions::serialParameters()
{
    QFETCH(QString, argument);
    QFETCH(int, status);
    QFETCH(bool, applied);
    QFETCH(int, speed);
    QFETCH(QList<int>, block);

    // Every row starts from 115200 8N1. This call reports to tag 100 too, so the tag is set back
    // to 0 afterwards; otherwise its 4 could pass for the answer to the row's own call.
    m_window->SetCOMParameters(QStringLiteral("1,115200,8,0,1,100"));
    QTRY_COMPARE_WITH_TIMEOUT(int(line().speed), int(B115200), WaitMs);
    service()->setTagValue(Status, 0, 0, 0, false, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 0, WaitMs);

    m_window->SetCOMParameters(argument);
    if (status >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), status, WaitMs);
    if (!applied) {
        QTest::qWait(QuietMs);
        QCOMPARE(int(line().speed), int(B115200));
        // With status -1 nothing may be written, so the tag still has the 0 from above; with 12 it
        // has to keep 12.
        QCOMPARE(tagInt(Status), qMax(status, 0));
        QCOMPARE(serialBlock(), (QList<int>{ 8, 0, 1 }));
        return;
    }
    // The port reopens at the new speed (a pseudo-terminal keeps 8N of its
    // own; the port's block shows the rest) and the exchanges go on.
    QTRY_COMPARE_WITH_TIMEOUT(int(line().speed), speed, WaitMs);
    QCOMPARE(serialBlock(), block);
    // A new value proves that polling resumed after the reopening, because the tag could still
    // show the old one. Where B9600 is the code 13, register 10 gets 14, and the 19200 row gets
    // 15. The controller stays at 115200, as a pseudo-terminal passes bytes at any speed.
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { quint16(speed + 1) }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(RtuWord), speed + 1, WaitMs);
    if (status < 0)
        QCOMPARE(tagInt(Status), 0);
}

// Moves the connection to station 7 and back to 1. The controller is restarted at each new unit
// with a fresh value, so a tag that merely kept its last value cannot satisfy the wait.
void tst_ConnectionFunctions::stationOfAConnection()
{
    m_window->ChangeConnection(QStringLiteral("1,7"));
    // The controller answers at unit 7 only: the values come from there.
    m_rtu.stop();
    QVERIFY2(m_rtu.startRtu(m_pty.second(), 115200, 'N', 7,
                            { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, { 707 }) }),
             qPrintable(m_rtu.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(RtuWord), 707, WaitMs);
    // 256 is no station: the requests stay at unit 7.
    m_window->ChangeConnection(QStringLiteral("1,256"));
    // The value changes after the refused call. Had the requests moved to another unit, 708 would
    // not arrive.
    QVERIFY(m_rtu.setValues(ModbusTestServer::HoldingRegisters, 10, { 708 }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(RtuWord), 708, WaitMs);
    // A script names the connection.
    m_window->JS_ChangeConnection(QScriptValue(QStringLiteral("RTU PLC")), QScriptValue(1));
    m_rtu.stop();
    QVERIFY2(m_rtu.startRtu(m_pty.second(), 115200, 'N', 1,
                            { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, { 101 }) }),
             qPrintable(m_rtu.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(RtuWord), 101, WaitMs);
}

void tst_ConnectionFunctions::addressOfAConnection()
{
    m_window->ChangeConnectionIpAddress(QStringLiteral("2,127.0.0.2"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(TcpWord), 777, WaitMs);
    QVERIFY(m_forwarder->accepted > 0);
    m_window->GetConnectionIpAddress(QStringLiteral("2,103%1"));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Address).toString(), QStringLiteral("127.0.0.2"), WaitMs);
    // Back by the script form.
    m_window->JS_ChangeConnectionIpAddress(QScriptValue(QStringLiteral("TCP PLC")),
                                           QScriptValue(QStringLiteral("127.0.0.1")));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(TcpWord), 333, WaitMs);
    // A literal in place of the tag reference writes nothing.
    m_window->GetConnectionIpAddress(QStringLiteral("2,103"));
    QTest::qWait(QuietMs);
    QCOMPARE(service()->tagValue(Address).toString(), QStringLiteral("127.0.0.2"));
}

// The state tag gets "x" before each question, since both answers are "1" and the first would
// otherwise pass for the second.
void tst_ConnectionFunctions::readBacks()
{
    // No slave runs on COM2, and the Ethernet connection has no serial port
    // to ask about: both read "1" (not running).
    service()->setTagValue(SlaveState, QStringLiteral("x"), 0, 0, false, true, 0, false);
    m_window->ModbusServerSlaveMonitor(QStringLiteral("1,104%1"));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(SlaveState).toString(), QStringLiteral("1"), WaitMs);
    service()->setTagValue(SlaveState, QStringLiteral("x"), 0, 0, false, true, 0, false);
    m_window->ModbusServerSlaveMonitor(QStringLiteral("2,104%1"));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(SlaveState).toString(), QStringLiteral("1"), WaitMs);

    // The script function looks for a name. The number 5 gives -1 although it is the id of Plain,
    // just as an unknown name does.
    QCOMPARE(m_window->JS_GetConnectionModeState(QScriptValue(5)), -1);
    QCOMPARE(m_window->JS_GetConnectionModeState(QScriptValue(QStringLiteral("nobody"))), -1);
    QVERIFY(m_window->JS_GetConnectionModeState(QScriptValue(QStringLiteral("TCP PLC"))) >= 0);
}

// Expects "0" for a running slave, then asks the slave from outside as a separate master. After
// the change to 17 the former station 1 has to be silent, which costs the master its one-second
// timeout.
void tst_ConnectionFunctions::stationOfThePanel()
{
    // The panel's own slave runs on COM3.
    service()->setTagValue(SlaveState, QStringLiteral("x"), 0, 0, false, true, 0, false);
    m_window->ModbusServerSlaveMonitor(QStringLiteral("6,104%1"));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(SlaveState).toString(), QStringLiteral("0"), WaitMs);

    m_window->SetHMIStationID(QStringLiteral("6,17"));
    QCOMPARE(askUnits(m_slavePty.second(), { "17", "1" }), QStringLiteral("17:ok 1:none"));
    // 0 and 248 are no slave stations: the panel stays at 17.
    m_window->SetHMIStationID(QStringLiteral("6,0"));
    m_window->SetHMIStationID(QStringLiteral("6,248"));
    QCOMPARE(askUnits(m_slavePty.second(), { "17" }), QStringLiteral("17:ok"));
}

// The switch is inverted: "1" turns the soft keyboard off and "0" turns it on. Two calls with "2"
// have to end in the state they began with, and "7" changes nothing.
void tst_ConnectionFunctions::softKeyboardSwitch()
{
    VelApplication::setSoftKeyboardEnabled(true);
    m_window->SetSoftwareInputEnabled(QStringLiteral("1"));
    QVERIFY(!VelApplication::softKeyboardEnabled());
    m_window->SetSoftwareInputEnabled(QStringLiteral("2"));
    m_window->SetSoftwareInputEnabled(QStringLiteral("2"));
    QVERIFY(!VelApplication::softKeyboardEnabled());
    m_window->SetSoftwareInputEnabled(QStringLiteral("7"));
    QVERIFY(!VelApplication::softKeyboardEnabled());
    m_window->SetSoftwareInputEnabled(QStringLiteral("0"));
    QVERIFY(VelApplication::softKeyboardEnabled());
}

// Only a two-field argument is taken, connection id and 0 or 1. For "3,1" the keys are 3=true and
// 4=false, as both free connections share COM1, while 5 on the same port gets no key.
void tst_ConnectionFunctions::enabledConnections_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("keys");   // "id=value" of the keys written, in id order

    // The free protocol keeps its port to itself: enabling one disables its
    // kind's others on the port; the Modbus connection there is left alone.
    QTest::newRow("exclusive on") << "3,1" << "3=true 4=false";
    QTest::newRow("exclusive off") << "3,0" << "3=false";
    QTest::newRow("shared off") << "5,0" << "5=false";
    QTest::newRow("shared on") << "5,1" << "5=true";
    QTest::newRow("one field") << "3" << "";
    QTest::newRow("three fields") << "3,1,1" << "";
}

// Removing the group clears the keys of earlier rows, so the keys found afterwards come from this
// call alone.
void tst_ConnectionFunctions::enabledConnections()
{
    QFETCH(QString, argument);
    QFETCH(QString, keys);
    {
        const auto ini = RuntimeIni::open(m_project->path());
        ini->remove(QStringLiteral("ConnectionsIdEnabled"));
    }
    // The question is modal, so the object that answers it has to be in place before the call, or
    // the test would stand still there.
    ModalAcceptor refuse(ModalAcceptor::Reject);
    m_window->SetConnectionEnabledMode(argument);
    QStringList written;
    for (int id : { FreeA, FreeB, Plain, Rtu, Tcp }) {
        const QVariant value = iniValue(QStringLiteral("ConnectionsIdEnabled/%1").arg(id));
        if (value.isValid())
            written << QStringLiteral("%1=%2").arg(id).arg(value.toString());
    }
    // The ids are looked up in another order than the rows list them. All have one digit, so
    // sorting the texts gives id order.
    written.sort();
    QCOMPARE(written.join(QLatin1Char(' ')), keys);
    // Asked once when a key was written; refused, the panel runs on.
    QCOMPARE(refuse.seen().size(), keys.isEmpty() ? 0 : 1);
    if (!keys.isEmpty())
        QVERIFY(refuse.seen().first().texts.contains(QStringLiteral("Restart takes effect.Do you want to restart now?")));
    QVERIFY(!qApp->property("reboot").toBool());
}

// Accepts the question on two kinds of device. On the IoT board the window is hidden and the
// reboot property stays unset; with device type 2 the property is set. The ini has to show the
// second call's value, 0 for Plain.
void tst_ConnectionFunctions::enablingAsksAndRestarts()
{
    // Last: an accepted question takes the program down.
    HMIMetaInfo::setDeviceType(120);   // an IoT board: the runtime restarts, no reboot
    {
        ModalAcceptor accept;
        m_window->SetConnectionEnabledMode(QStringLiteral("5,1"));
        QCOMPARE(accept.seen().size(), 1);
    }
    QVERIFY(!qApp->property("reboot").toBool());
    QVERIFY(!m_window->isVisible());
    // The quit it asked for marks every event loop to end at once: the
    // application's own loop, run and ended here, takes the mark back.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    HMIMetaInfo::setDeviceType(2);
    {
        ModalAcceptor accept;
        m_window->JS_SetConnectionEnabledMode(QScriptValue(QStringLiteral("Plain")), QScriptValue(0));
        // Queued to the GUI thread: nothing before the events run.
        QVERIFY(accept.seen().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(accept.seen().size(), 1, WaitMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(qApp->property("reboot").toBool(), WaitMs);
    QCOMPARE(iniValue(QStringLiteral("ConnectionsIdEnabled/5")).toBool(), false);
    // The property belongs to the application and not to the window, so it would outlive this
    // test.
    qApp->setProperty("reboot", false);
}

QTEST_MAIN(tst_ConnectionFunctions)
#include "tst_ConnectionFunctions.moc"

// The panel's Modbus slaves answering masters written elsewhere: mbpoll (TCP
// and RTU over a socat pseudo-terminal pair) and raw frames for the hostile
// cases.
#include "HMIMetaInfo.h"
#include "NetServerDriver.h"
#include "PRO_RuntimeServer.h"
#include "PanelRootDir.h"
#include "PtyPair.h"
#include "RequirePeer.h"
#include "ServerModBus.h"
#include "ServerModBusTcp.h"
#include "TagNode.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

// One report of the change sink: the range that was written, not the range of the tag that watches
// it.
struct Change
{
    int area;
    int address;
    int count;
};

// Stands in where the server wants a refresh callback; these tests watch writes through the change
// sink instead.
void noRefresh(const QList<UDRuntime::TagNode *> &, int, void *, int, bool) {}

// An exit code of -1 means that the client did not finish, so a check for 0 also catches a hang;
// the output then says why.
struct MasterResult
{
    int exitCode = -1;
    QString output;
};

// The count is in words. For area 0, where it counts bits, the tests fill in the address
// themselves.
RegAddr words(int area, int address, int count)
{
    RegAddr a;
    a.area = area;
    a.address = address;
    a.count = count;
    return a;
}

// Reads holding register 0 over `socket`: true when the slave answered.
bool answersRead(QTcpSocket &socket)
{
    // Transaction 7, protocol 0, six bytes to follow: unit 1, function 3, address 0, count 1.
    socket.write(QByteArray::fromHex("00070000000601030000" "0001"));
    QByteArray answer;
    QDeadlineTimer deadline(3000);
    // A full answer has 11 bytes: seven of header with the unit, the function, the byte count and
    // one word. An exception has nine, so it runs into the deadline and counts as not answered.
    while (answer.size() < 11 && !deadline.hasExpired()) {
        // A refused master is cut off by the slave; there is no point in waiting out the three
        // seconds then.
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // Waits in short slices so that the state and the deadline are looked at again between
        // them.
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer.size() == 11 && answer.startsWith(QByteArray::fromHex("0007000000050103"));
}

// The connections this process accepted on `port`, with their keep-alive setting.
QList<bool> acceptedKeepAlive(quint16 port)
{
    QList<bool> result;
    // Descriptors are listed by number. The System filter is needed because QDir otherwise leaves
    // out entries that are not regular files, sockets among them.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        const int fd = name.toInt();
        sockaddr_in local = {};
        socklen_t length = sizeof local;
        int listening = 0;
        socklen_t flagLength = sizeof listening;
        // Keeps connected IPv4 sockets whose own port is the slave's. The test's client sockets
        // live in the same process, but their local port is a different one, so they drop out;
        // files fail getsockname, and the listening socket is sorted out last.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != port
            || ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0 || listening)
            continue;
        int keepAlive = 0;
        // The length is both input and output of getsockopt, so it is set again before the second
        // call.
        flagLength = sizeof keepAlive;
        ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &flagLength);
        result.append(keepAlive != 0);
    }
    return result;
}

} // namespace

// The tests share one server and run in the order of the slots below, not in that of their
// definitions. The RTU tests need the serial slave that rtuSetupFromConnection starts, and
// stopsPromptly has to stay last because it destroys the server.
class ModbusSlaveTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tcpReadsWords();
    void tcpWriteNotifies();
    void tcpCoils();
    void tcpProtectedRangeRefused();
    void tcpInputRegistersAreRetained();
    void tcpWithPymodbus();
    void tcpHostileFrames_data();
    void tcpHostileFrames();
    void tcpStalledRequestDropped();
    void tcpIdleConnectionsMakeRoom();
    void tcpIdleSocketsGiveWayToAMaster();
    void rtuSetupFromConnection();
    void rtuReadWrite();
    void rtuProtectedRangeRefused();
    void rtuWithPymodbus();
    void rtuTruncatedFrameGetsException();
    void rtuBroadcastWritesSilently();
    void frameGap_data();
    void frameGap();
    void tcpBindAddressAndAllowedMasters();
    void stopsPromptly();

private:
    MasterResult mbpoll(const QStringList &args);
    MasterResult pymodbus(const QString &script, const QStringList &args);
    QStringList tcpArgs() const;
    QStringList rtuArgs() const;
    QList<int> values(const QString &output) const;
    QByteArray rawTcp(const QByteArray &frame);

    // The directory used as project path. It holds runtime.ini and the serial link, so it has to
    // outlive the server.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PRO_RuntimeServer> m_server;
    // Null until rtuSetupFromConnection has run; the RTU tests skip themselves while it is.
    std::unique_ptr<PtyPair> m_pty;
    // Registered with the server by address, hence a member and not a local of initTestCase.
    UDRuntime::TagNode m_watchedTag;
    // Guards m_changes between the sink, which appends, and the tests, which clear and read. It is
    // not recursive: a test that holds it must not call changeCount.
    std::mutex m_changeLock;
    QVector<Change> m_changes;

    // The slave reports a write after it has sent the answer: the master may
    // be done before the report arrives.
    int changeCount()
    {
        std::lock_guard<std::mutex> g(m_changeLock);
        return m_changes.size();
    }
};

void ModbusSlaveTest::initTestCase()
{
    PANEL_REQUIRE_PROGRAM("mbpoll", "mbpoll");
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
    HMIMetaInfo::setProjectPath(m_root->path());
    // Sixteen bytes are eight retained words. Word 2 is bytes 4 and 5, low byte first, and
    // tcpInputRegistersAreRetained reads it back.
    QByteArray retained(16, '\0');
    retained[4] = '\x39'; // retained word 2 = 0x3039 = 12345
    retained[5] = '\x30';
    m_server = std::make_unique<PRO_RuntimeServer>(retained, nullptr);
    QCOMPARE(PRO_RuntimeServer::instance(), m_server.get());

    // One watched internal tag over words 200..203 and a sink that records.
    m_watchedTag.area = 1;
    m_watchedTag.address = 200;
    m_watchedTag.dataType = TagDataType(4);
    m_watchedTag.count = 4;
    m_server->setRefreshCallback(&noRefresh, this);
    // The sink captures this and stays installed for the server's lifetime, so the server must be
    // gone before the test object is.
    m_server->setChangeSink([this](int area, int address, int count) {
        std::lock_guard<std::mutex> g(m_changeLock);
        m_changes.append({ area, address, count });
    });
    QCOMPARE(m_server->registerTag(true, &m_watchedTag), 1);

    // Started with 0 in place of a port number, the slave must report a real port, which the
    // clients then ask for through tcpSlavePort.
    QVERIFY(m_server->startTcpSlave(0, true));
    QVERIFY(m_server->isTcpSlaveRunning());
    QVERIFY(m_server->tcpSlavePort() != 0);
    // The number the READMEs give.
    QCOMPARE(m_server->tcpSlaveMasters(), 8);
}

void ModbusSlaveTest::cleanupTestCase()
{
    // The server goes first, since it has the serial pair open and works in the directory. After
    // stopsPromptly it is already null, which reset accepts.
    m_server.reset();
    m_pty.reset();
    m_root.reset();
}

// Runs the client to its end and returns exit code and text. The channels are merged because the
// tests look for error messages without caring which stream they came on.
MasterResult ModbusSlaveTest::mbpoll(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("mbpoll"), args);
    MasterResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Gives the killed process time to end, so that QProcess is not destroyed with a child
        // still running.
        p.waitForFinished(1000);
        r.output = QStringLiteral("mbpoll timed out");
        return r;
    }
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The pymodbus client: a Modbus stack that shares no code with the slave.
MasterResult ModbusSlaveTest::pymodbus(const QString &script, const QStringList &args)
{
    MasterResult r;
    const QString python = QStringLiteral("/usr/bin/python3");
    // A missing interpreter leaves the exit code at -1: the test fails with this text and is not
    // skipped.
    if (!QFileInfo::exists(python)) {
        r.output = QStringLiteral("no python3");
        return r;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Importing pymodbus alone takes seconds beside a full test run: the
    // limit only ends a client that hangs.
    p.start(python, QStringList{ QStringLiteral("-c"), script } + args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(1000);
        r.output = QStringLiteral("python timed out");
        return r;
    }
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The options ask for addresses counted from 0, so the numbers in the tests are the slave's own,
// for a single poll in place of an endless one, and for a two-second time-out. Callers append the
// type, the range and the host.
QStringList ModbusSlaveTest::tcpArgs() const
{
    return { QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
             QString::number(m_server->tcpSlavePort()), QStringLiteral("-0"), QStringLiteral("-1"),
             QStringLiteral("-o"), QStringLiteral("2") };
}

// Station 7, 19200 baud and even parity must match the record that rtuSetupFromConnection feeds to
// the slave. Callers append the device path last.
QStringList ModbusSlaveTest::rtuArgs() const
{
    return { QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"), QStringLiteral("7"),
             QStringLiteral("-b"), QStringLiteral("19200"), QStringLiteral("-P"), QStringLiteral("even"),
             QStringLiteral("-0"), QStringLiteral("-1"), QStringLiteral("-o"), QStringLiteral("2") };
}

QList<int> ModbusSlaveTest::values(const QString &output) const
{
    QList<int> result;
    // Matches lines such as "[100]: 1234" and takes the first number after the colon; the address
    // in brackets is not checked.
    static const QRegularExpression line(QStringLiteral("\\[(\\d+)\\]:\\s+(-?\\d+)"));
    auto it = line.globalMatch(output);
    while (it.hasNext())
        result.append(it.next().captured(2).toInt());
    return result;
}

void ModbusSlaveTest::tcpReadsWords()
{
    const quint16 data[2] = { 1234, 4321 };
    RegAddr a = words(1, 100, 2);
    // Lengths and results of register access are in bytes: two words are 4.
    QCOMPARE(m_server->writeRegisters(a, data, 4, false), 4);
    const MasterResult r = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "100" << "-c" << "2" << "127.0.0.1");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(values(r.output), (QList<int>{ 1234, 4321 }));
}

void ModbusSlaveTest::tcpWriteNotifies()
{
    {
        // Earlier writes may have been reported too, so the list is emptied before the write that
        // is to be counted.
        std::lock_guard<std::mutex> g(m_changeLock);
        m_changes.clear();
    }
    // Words 201 and 202 lie inside the watched 200..203 without covering it, so the report can be
    // told apart from the tag's own range.
    const MasterResult r = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "201" << "127.0.0.1" << "11" << "22");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    quint16 data[2] = { 0, 0 };
    RegAddr a = words(1, 201, 2);
    QCOMPARE(m_server->readRegisters(a, data, 4), 4);
    QCOMPARE(data[0], quint16(11));
    QCOMPARE(data[1], quint16(22));
    // The lock is taken after this wait, not before: changeCount locks the same mutex, and the
    // sink needs it to deliver the report.
    QTRY_COMPARE_WITH_TIMEOUT(changeCount(), 1, 5000);
    std::lock_guard<std::mutex> g(m_changeLock);
    // Two registers written by one request make one report, with address 201 and count 2.
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].area, 1);
    QCOMPARE(m_changes[0].address, 201);
    QCOMPARE(m_changes[0].count, 2);
}

void ModbusSlaveTest::tcpCoils()
{
    // Writes the last three coils, 11997 to 11999; coil 12000 is the one refused in the "coil past
    // bit memory" row.
    MasterResult r = mbpoll(tcpArgs() << "-t" << "0" << "-r" << "11997" << "127.0.0.1" << "1" << "0" << "1");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    RegAddr a;
    a.area = 0;
    a.address = 11997;
    a.count = 3;
    quint8 bits = 0;
    QCOMPARE(m_server->readRegisters(a, &bits, 1), 1);
    // The first coil is the lowest bit, so 1, 0, 1 reads back as binary 101 = 5.
    QCOMPARE(bits, quint8(0x5));
    RegAddr w;
    w.area = 0;
    w.address = 9;
    w.count = 1;
    const quint8 on = 1;
    QCOMPARE(m_server->writeRegisters(w, &on, 1, false), 1);
    r = mbpoll(tcpArgs() << "-t" << "1" << "-r" << "8" << "-c" << "3" << "127.0.0.1");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    // Bit 9 alone was set, so reading 8 to 10 as discrete inputs gives 0, 1, 0. An answer shifted
    // by one bit would show at once.
    QCOMPARE(values(r.output), (QList<int>{ 0, 1, 0 }));
}

void ModbusSlaveTest::tcpProtectedRangeRefused()
{
    const quint16 clock = 2026;
    RegAddr a = words(1, 9000, 1);
    // The last argument lets the panel itself write a range that masters may not; the value serves
    // as a mark to find unchanged later.
    QCOMPARE(m_server->writeRegisters(a, &clock, 2, true), 2);
    // The range 8999..9000 begins in free memory and ends in a protected word. The request has to
    // be refused, and 9000 must keep its value.
    MasterResult r = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "8999" << "127.0.0.1" << "1" << "2");
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.output.contains(QStringLiteral("Illegal data address"), Qt::CaseInsensitive), qPrintable(r.output));
    r = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "10059" << "127.0.0.1" << "5");
    QVERIFY2(r.output.contains(QStringLiteral("Illegal data address"), Qt::CaseInsensitive), qPrintable(r.output));
    quint16 now = 0;
    a = words(1, 9000, 1);
    QCOMPARE(m_server->readRegisters(a, &now, 2), 2);
    QCOMPARE(now, clock);
    // Reading the system registers is allowed.
    r = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "9000" << "127.0.0.1");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(values(r.output), QList<int>{ 2026 });
}

void ModbusSlaveTest::tcpInputRegistersAreRetained()
{
    const MasterResult r = mbpoll(tcpArgs() << "-t" << "3" << "-r" << "2" << "127.0.0.1");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    // Input registers are served from the retained area: register 2 gives the 12345 that the
    // server was created with.
    QCOMPARE(values(r.output), QList<int>{ 12345 });
}

namespace {

// Writes, reads back, and tries a protected write; prints one line per result.
const char *const PymodbusScript = R"PY(
import sys
from pymodbus.client import ModbusTcpClient, ModbusSerialClient
if sys.argv[1] == "tcp":
    c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[2]), timeout=2)
    unit = 1
else:
    c = ModbusSerialClient(sys.argv[2], baudrate=19200, parity="E", timeout=2, strict=False)
    unit = 7
if not c.connect():
    print("connect failed"); sys.exit(2)
w = c.write_registers(400, [5, 6, 65535], slave=unit)
print("write", "error" if w.isError() else "ok")
r = c.read_holding_registers(400, 3, slave=unit)
print("read", "error" if r.isError() else " ".join(str(v) for v in r.registers))
w = c.write_coils(40, [True, False, True, True], slave=unit)
print("coils", "error" if w.isError() else "ok")
r = c.read_coils(40, 4, slave=unit)
print("coilread", "error" if r.isError() else " ".join(str(int(b)) for b in r.bits[:4]))
w = c.write_register(10000, 1, slave=unit)
print("protected", getattr(w, "exception_code", "none"))
c.close()
)PY";

} // namespace

void ModbusSlaveTest::tcpWithPymodbus()
{
    const MasterResult r = pymodbus(QString::fromLatin1(PymodbusScript),
                                    { QStringLiteral("tcp"), QString::number(m_server->tcpSlavePort()) });
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    // Compared as a block, so the order of the steps counts too, while contains tolerates other
    // text in the merged output. The final 2 is the exception code for an illegal data address,
    // got by writing register 10000.
    QVERIFY2(r.output.contains(QStringLiteral("write ok\nread 5 6 65535\ncoils ok\ncoilread 1 0 1 1\nprotected 2")),
             qPrintable(r.output));
    quint16 data[3] = {};
    // Looks into the server's memory as well, since a client that reads back its own write cannot
    // show where the words ended up.
    RegAddr a = words(1, 400, 3);
    QCOMPARE(m_server->readRegisters(a, data, 6), 6);
    QCOMPARE(data[2], quint16(65535));
}

void ModbusSlaveTest::rtuWithPymodbus()
{
    if (!m_pty)
        QSKIP("no serial slave");
    // The TCP run of the same script left 5, 6 and 65535 in these words. Without clearing them, a
    // serial write that did nothing would still read back as right.
    RegAddr a = words(1, 400, 3);
    const quint16 zero[3] = {};
    QCOMPARE(m_server->writeRegisters(a, zero, 6, false), 6);
    const MasterResult r = pymodbus(QString::fromLatin1(PymodbusScript), { QStringLiteral("rtu"), m_pty->second() });
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QVERIFY2(r.output.contains(QStringLiteral("write ok\nread 5 6 65535\ncoils ok\ncoilread 1 0 1 1\nprotected 2")),
             qPrintable(r.output));
}

// Sends one frame over a connection of its own and returns what comes back, so bytes left over
// from one odd frame cannot disturb the next.
QByteArray ModbusSlaveTest::rawTcp(const QByteArray &frame)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_server->tcpSlavePort());
    if (!socket.waitForConnected(3000))
        return QByteArray("no connection");
    socket.write(frame);
    socket.waitForBytesWritten(1000);
    QByteArray answer;
    // Nine bytes are a complete exception answer: seven of header, the function and the code.
    // Silence for two seconds or a closed connection ends the wait early.
    while (answer.size() < 9 && socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer;
}

void ModbusSlaveTest::tcpHostileFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("answer");
    // MBAP: transaction 0x1234, protocol 0, length, unit 1; answer: function|0x80, code.
    QTest::newRow("truncated read") << QByteArray::fromHex("123400000002" "01" "03")
                                    << QByteArray::fromHex("123400000003" "01" "8303");
    // The length 9 covers the unit and eight more bytes, so two of the six data bytes announced
    // for three registers lie inside the frame. Code 3 is expected, not a partial write.
    QTest::newRow("truncated write multiple") << QByteArray::fromHex("123400000009" "01" "10006400030600010002")
                                              << QByteArray::fromHex("123400000003" "01" "9003");
    // 0x00C8 asks for 200 registers, above the 125 that Modbus allows in one read.
    QTest::newRow("oversized read count") << QByteArray::fromHex("123400000006" "01" "030000" "00c8")
                                          << QByteArray::fromHex("123400000003" "01" "8303");
    // 0x07D1 is 2001 coils, one more than the limit of 2000.
    QTest::newRow("oversized coil count") << QByteArray::fromHex("123400000006" "01" "010000" "07d1")
                                          << QByteArray::fromHex("123400000003" "01" "8103");
    // Two registers from 65535 would need address 65536. The count itself is fine, so the code is
    // 2, for the address, and not 3.
    QTest::newRow("register past 65535") << QByteArray::fromHex("123400000006" "01" "03ffff0002")
                                         << QByteArray::fromHex("123400000003" "01" "8302");
    // 0x2EE0 is coil 12000, the first one past the end of the bit memory.
    QTest::newRow("coil past bit memory") << QByteArray::fromHex("123400000006" "01" "012ee00001")
                                          << QByteArray::fromHex("123400000003" "01" "8102");
    // Two registers need four data bytes, but the byte count says 2 and three bytes follow. The
    // counts have to agree before anything is written.
    QTest::newRow("byte count lies") << QByteArray::fromHex("12340000000a" "01" "100064000202000100")
                                     << QByteArray::fromHex("123400000003" "01" "9003");
    // 0x2B with the top bit set gives 0xAB; code 1 stands for a function the slave does not offer.
    QTest::newRow("unknown function") << QByteArray::fromHex("123400000002" "01" "2b")
                                      << QByteArray::fromHex("123400000003" "01" "ab01");
    // A single coil is written with FF00 or 0000; 0x1234 is neither.
    QTest::newRow("single coil bad value") << QByteArray::fromHex("123400000006" "01" "0500011234")
                                           << QByteArray::fromHex("123400000003" "01" "8503");
    // 0x2328 is register 9000. A mask write changes a register as well, so the protected range has
    // to hold for function 0x16 too.
    QTest::newRow("mask write into system range") << QByteArray::fromHex("123400000008" "01" "16232800ff0000")
                                                   << QByteArray::fromHex("123400000003" "01" "9602");
}

void ModbusSlaveTest::tcpHostileFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, answer);
    // Compared as hex text so that a mismatch prints readable bytes.
    QCOMPARE(rawTcp(frame).toHex(), answer.toHex());
    // The slave keeps serving.
    const MasterResult r = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "100" << "127.0.0.1");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

// A client that starts a request and never finishes it loses its connection.
void ModbusSlaveTest::tcpStalledRequestDropped()
{
    QTcpSocket stalled;
    stalled.connectToHost(QStringLiteral("127.0.0.1"), m_server->tcpSlavePort());
    QVERIFY(stalled.waitForConnected(3000));
    // Nine of the twelve bytes of a read request: the header announces six bytes and three of them
    // arrive.
    stalled.write(QByteArray::fromHex("123400000006010300"));
    QVERIFY(stalled.waitForBytesWritten(1000));
    // The slave has to hang up by itself after PartialFrameMs; the three seconds on top are slack
    // for a busy machine.
    QVERIFY(stalled.waitForDisconnected(ServerModBusTcp::PartialFrameMs + 3000));
}

// Masters that rebooted or lost their cable leave connections that never
// speak again: they are probed, and with every slot taken they make room for
// a new master, while a master that keeps polling stays.
void ModbusSlaveTest::tcpIdleConnectionsMakeRoom()
{
    // A short limit keeps the test quick. It is set on a slave of the test's own, which leaves the
    // panel's slave and its clients alone.
    constexpr int IdleLimitMs = 400;
    constexpr int Slots = ServerModBusTcp::MaxClients;
    RegisterMemory memory;
    NetServerDriver driver;
    driver.config(0, Slots, -1, -1, NetGlobal::TCP, nullptr);
    // Memory and driver are declared before the slave that refers to them, so they are destroyed
    // after it.
    ServerModBusTcp slave(memory);
    slave.setDriver(&driver);
    slave.setIdleLimitMs(IdleLimitMs);
    QVERIFY(slave.start());
    const quint16 port = slave.localPort();

    // Every slot taken by a connection that never speaks.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < Slots; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(idle.back()->waitForConnected(3000));
    }
    // A client counts as connected before the slave has accepted it, so the test waits until all
    // slots are really taken.
    QTRY_COMPARE(acceptedKeepAlive(port).size(), Slots);
    QVERIFY(!acceptedKeepAlive(port).contains(false));
    // Puts all the silent connections past the idle limit, so any of them may be given up for a
    // newcomer.
    QTest::qWait(IdleLimitMs + 200);

    // A 17th master gets in, and keeps its slot while it polls, whoever comes next.
    QTcpSocket polling;
    polling.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(polling.waitForConnected(3000));
    QVERIFY(answersRead(polling));
    // Newcomers are kept open in the vector. If they closed, they would free their slots, and no
    // idle connection would have to give way.
    std::vector<std::unique_ptr<QTcpSocket>> newcomers;
    // The polling master took one idle slot and Slots - 1 are left, one for each newcomer. At the
    // end no silent connection remains.
    for (int master = 0; master < Slots - 1; ++master) {
        newcomers.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &next = *newcomers.back();
        next.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(next.waitForConnected(3000));
        QVERIFY2(answersRead(next), qPrintable(QStringLiteral("new master %1 refused").arg(master + 1)));
        // This read both checks that the polling master was not pushed out and renews its activity
        // before the next newcomer arrives.
        QVERIFY(answersRead(polling));
    }
    QVERIFY(slave.stop());
}

namespace {

// Nine sockets that never speak take the panel's slots; then a master
// (pymodbus) reads holding register 100 as a plant's master does, connecting
// again after each refusal, until `argv[2]` seconds have passed. Prints
// "read <v>" or "not served".
const char *const CrowdedReader = R"PY(
import socket, sys, time
from pymodbus.client import ModbusTcpClient
port, limit = int(sys.argv[1]), float(sys.argv[2])
idle = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(9)]
start = time.monotonic()
while time.monotonic() - start < limit:
    c = ModbusTcpClient("127.0.0.1", port=port, timeout=1, retries=0)
    try:
        if c.connect():
            r = c.read_holding_registers(100, 1, slave=1)
            if not r.isError():
                print("read %d" % r.registers[0]); sys.exit(0)
    except Exception:
        pass
    finally:
        c.close()
    time.sleep(0.2)
print("not served"); sys.exit(1)
)PY";

} // namespace

// The panel's own slave with its eight slots held by idle sockets (and a
// ninth refused): a plant's master is served once the longest-idle socket
// has made no request for the slave's bound, long before the idle sockets
// would go by themselves.
void ModbusSlaveTest::tcpIdleSocketsGiveWayToAMaster()
{
    const quint16 data[1] = { 4242 };
    RegAddr a = words(1, 100, 1);
    // The marker value ties the client's "read 4242" to this run, since other tests leave their
    // own numbers in word 100.
    QCOMPARE(m_server->writeRegisters(a, data, 2, false), 2);
    // The bound and a margin for a loaded machine: the master's own
    // time-outs and pauses between tries.
    const double limitS = ServerModBusTcp::DefaultIdleLimitMs / 1000.0 + 4.0;
    // The script keeps trying until limitS seconds have passed and then exits with 1, so being
    // refused at first is expected and no failure.
    const MasterResult r = pymodbus(QString::fromLatin1(CrowdedReader),
                                    { QString::number(m_server->tcpSlavePort()), QString::number(limitS) });
    QVERIFY2(r.exitCode == 0 && r.output.contains(QStringLiteral("read 4242")), qPrintable(r.output));
}

void ModbusSlaveTest::rtuSetupFromConnection()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->start(), qPrintable(m_pty->errorString()));
    QVERIFY(m_root->makeDir(QStringLiteral("/dev")));
    // The slave opens the serial port below the panel root, so the link leads it to one end of the
    // pair; the masters in the tests open the other end, second().
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS1"), m_pty->first()));

    QByteArray record;
    {
        // Writes the connection record as name and value pairs, a QByteArray followed by a
        // QVariant, in the form modbusSetup reads back from the stream.
        QDataStream out(&record, QIODevice::WriteOnly);
        out << QByteArray("baudRate") << QVariant(19200) << QByteArray("parity") << QVariant(QStringLiteral("Even"))
            << QByteArray("stationNum") << QVariant(7) << QByteArray("commDelay") << QVariant(5);
    }
    QDataStream in(record);
    int portIndex = -1;
    // Has to be set before the setup, because the checks below expect the slave to be running
    // without a separate start.
    m_server->setAutoStart(true);
    // The 4 is the number of pairs in the record, and the station 7 checked below comes out of it.
    QCOMPARE(m_server->modbusSetup("Velantra MODBUS Slave", "COM1", 4, in, &portIndex), 1);
    // The same port has two numbers: COM1 gives index 0 here, while isSlaveRunningOnPort is asked
    // for 1.
    QCOMPARE(portIndex, 0);
    QCOMPARE(m_server->stationOfSlave("Velantra MODBUS Slave", "COM1"), 7);
    QVERIFY(m_server->isSlaveRunningOnPort(1));
    QVERIFY(!m_server->isSlaveRunningOnPort(2));
}

void ModbusSlaveTest::rtuReadWrite()
{
    if (!m_pty)
        QSKIP("no serial slave");
    // 65535 has all bits set, so it would show a value cut short or a sign error on the way
    // through the serial frame.
    const quint16 data[2] = { 777, 65535 };
    RegAddr a = words(1, 300, 2);
    QCOMPARE(m_server->writeRegisters(a, data, 4, false), 4);
    MasterResult r = mbpoll(rtuArgs() << "-t" << "4" << "-r" << "300" << "-c" << "2" << m_pty->second());
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(values(r.output), (QList<int>{ 777, 65535 }));

    {
        std::lock_guard<std::mutex> g(m_changeLock);
        m_changes.clear();
    }
    // Word 203 is the last one the tag watches; a range check that ends one word early would miss
    // the report.
    r = mbpoll(rtuArgs() << "-t" << "4" << "-r" << "203" << m_pty->second() << "99");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    quint16 word = 0;
    a = words(1, 203, 1);
    QCOMPARE(m_server->readRegisters(a, &word, 2), 2);
    QCOMPARE(word, quint16(99));
    QTRY_COMPARE_WITH_TIMEOUT(changeCount(), 1, 5000);
    std::lock_guard<std::mutex> g(m_changeLock);
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].address, 203);
    QCOMPARE(m_changes[0].count, 1);
}

void ModbusSlaveTest::rtuProtectedRangeRefused()
{
    if (!m_pty)
        QSKIP("no serial slave");
    // Register 9400 is one more address inside the range that masters may not write, tried here
    // over the serial line.
    const MasterResult r = mbpoll(rtuArgs() << "-t" << "4" << "-r" << "9400" << m_pty->second() << "1");
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.output.contains(QStringLiteral("Illegal data address"), Qt::CaseInsensitive), qPrintable(r.output));
}

// A frame with a good checksum whose write data is shorter than its byte count.
void ModbusSlaveTest::rtuTruncatedFrameGetsException()
{
    if (!m_pty)
        QSKIP("no serial slave");
    // The frame has to be malformed, which a proper client would not send, so the line is opened
    // directly. O_NOCTTY keeps the terminal from becoming the test's controlling one.
    const int fd = ::open(m_pty->second().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    // Station 7, function 0x10, address 100, two registers, four data bytes announced and one
    // present.
    QByteArray frame = QByteArray::fromHex("0710006400020400");
    // The checksum is right for the short frame. With a wrong one the frame could be dropped as
    // noise, and the length check would not be reached.
    const quint16 crc = ServerModBus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
    // Modbus RTU sends the low byte of the checksum first, unlike addresses and values.
    frame.append(char(crc & 0xFF)).append(char(crc >> 8));
    QCOMPARE(int(::write(fd, frame.constData(), size_t(frame.size()))), frame.size());
    QByteArray answer;
    char buf[64];
    pollfd p{ fd, POLLIN, 0 };
    // Five bytes are a full exception: station, function with the top bit set, code and two of
    // checksum. Each wait lasts at most two seconds.
    while (answer.size() < 5 && ::poll(&p, 1, 2000) > 0) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n <= 0)
            break;
        answer.append(buf, int(n));
    }
    ::close(fd);
    // Function 0x10 becomes 0x90, with code 3 as in the matching TCP rows.
    QCOMPARE(answer.left(3).toHex(), QByteArray("079003"));
}

// Station 0 addresses every slave: the write applies and nobody answers.
void ModbusSlaveTest::rtuBroadcastWritesSilently()
{
    if (!m_pty)
        QSKIP("no serial slave");
    const int fd = ::open(m_pty->second().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QByteArray frame = QByteArray::fromHex("000601f40007"); // word 500 = 7
    const quint16 crc = ServerModBus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
    frame.append(char(crc & 0xFF)).append(char(crc >> 8));
    QCOMPARE(int(::write(fd, frame.constData(), size_t(frame.size()))), frame.size());
    quint16 word = 0;
    // With no answer to wait for, the effect in memory is the sign that the frame was handled; the
    // lambda reads the word anew on each try.
    QTRY_VERIFY_WITH_TIMEOUT((
        [&] {
            RegAddr a = words(1, 500, 1);
            m_server->readRegisters(a, &word, 2);
            return word == 7;
        }()),
        3000);
    pollfd p{ fd, POLLIN, 0 };
    // Waits 300 ms after the write has shown up, so an answer sent late would still be noticed. A
    // result of 0 means that nothing arrived.
    const int readable = ::poll(&p, 1, 300);
    ::close(fd);
    QCOMPARE(readable, 0);
}

void ModbusSlaveTest::frameGap_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("gap");
    // The result 20 is well above the minimum of 5 passed in, so that argument does not set the
    // gap alone.
    QTest::newRow("19200 even, commDelay 5") << 19200 << 2 << 0 << 5 << 20;
    // At 1200 baud the characters take long enough for the line speed to decide: 32, against a
    // minimum of 1.
    QTest::newRow("1200 even, two stop bits") << 1200 << 2 << 2 << 1 << 32;
    QTest::newRow("large minimum wins") << 115200 << 0 << 0 << 50 << 50;
}

void ModbusSlaveTest::frameGap()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, minimum);
    UartDriver::tagConfigInfo cfg;
    cfg.baudRate = baud;
    cfg.parity = parity;
    cfg.stopBits = stopBits;
    QTEST(PRO_RuntimeServer::frameGap(cfg, minimum), "gap");
}

void ModbusSlaveTest::stopsPromptly()
{
    // A client that stays connected, silent, must not hold the slave.
    QTcpSocket idle;
    idle.connectToHost(QStringLiteral("127.0.0.1"), m_server->tcpSlavePort());
    QVERIFY(idle.waitForConnected(3000));
    // Five bytes of a seven-byte header leave the slave in the middle of a request, the state in
    // which a stop could most easily be held up.
    idle.write(QByteArray::fromHex("1234000000"));
    idle.waitForBytesWritten(1000);
    QElapsedTimer t;
    t.start();
    m_server.reset();
    // Staying below StopWaitMs shows that the slave's thread ended by itself and the stop did not
    // use up its waiting time.
    QVERIFY(t.elapsed() < BaseServer::StopWaitMs);
    // Nothing may use m_server after this point; cleanupTestCase merely resets it again.
    QVERIFY(!PRO_RuntimeServer::instance());
}

namespace {

// A master at 127.0.0.2: reads one holding register; prints "read <v>" or
// why not.
const char *const SourcedReader = R"PY(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=2, retries=0, source_address=("127.0.0.2", 0))
if not c.connect():
    print("connect failed"); sys.exit(2)
r = c.read_holding_registers(100, 1, slave=1)
print("failed" if r.isError() else "read %d" % r.registers[0])
c.close()
)PY";

} // namespace

// runtime.ini names where the Modbus TCP slave listens and which masters it
// serves: another address of the machine finds nothing listening, a master
// off the list is closed at once and logged, one on it is served.
void ModbusSlaveTest::tcpBindAddressAndAllowedMasters()
{
    const QString iniPath = m_root->path() + QStringLiteral("/runtime.ini");
    // Writes the settings and starts the slave again, since they take effect at a start. False
    // means that the file could not be written or that the slave is not running.
    const auto restartWith = [&](const QByteArray &lines) {
        QFile ini(iniPath);
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        ini.write(lines);
        ini.close();
        return m_server->startTcpSlave(0, true) && m_server->isTcpSlaveRunning();
    };
    // Runs even when a QVERIFY leaves early: without it, later tests would meet a slave bound or
    // restricted by the last settings, or none at all.
    auto restore = qScopeGuard([&] {
        QFile::remove(iniPath);
        m_server->startTcpSlave(0, true);
    });
    const quint16 data[1] = { 4711 };
    RegAddr a = words(1, 100, 1);
    QCOMPARE(m_server->writeRegisters(a, data, 2, false), 2);

    QVERIFY(restartWith("[ModbusSlave]\nBindAddress=127.0.0.1\n"));
    {
        QTcpSocket elsewhere;
        elsewhere.connectToHost(QStringLiteral("127.0.0.2"), m_server->tcpSlavePort());
        QVERIFY(!elsewhere.waitForConnected(3000));
        QTcpSocket bound;
        bound.connectToHost(QStringLiteral("127.0.0.1"), m_server->tcpSlavePort());
        QVERIFY(bound.waitForConnected(3000));
        QVERIFY(answersRead(bound));
    }
    QVERIFY(!restartWith("[ModbusSlave]\nBindAddress=panel.local\n"));   // no address: not everywhere

    QVERIFY(restartWith("[ModbusSlave]\nAllowedMasters=127.0.0.1\n"));
    // The slave's thread logs the refusal: the lines are shared under a lock.
    static std::mutex warningsLock;
    // Static because a message handler is a plain function pointer: its lambda cannot capture
    // locals.
    static QStringList warnings;
    {
        std::lock_guard<std::mutex> guard(warningsLock);
        warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
        std::lock_guard<std::mutex> guard(warningsLock);
        warnings.append(line);
    });
    const MasterResult refused = pymodbus(QString::fromLatin1(SourcedReader),
                                          { QString::number(m_server->tcpSlavePort()) });
    // Put back before the checks, so that their messages and those of later tests take the normal
    // way again.
    qInstallMessageHandler(previous);
    QVERIFY2(!refused.output.contains(QStringLiteral("read 4711")), qPrintable(refused.output));
    QStringList seen;
    {
        // Copies the lines under the lock and searches the copy, so the lock is not held while a
        // failing check leaves the function.
        std::lock_guard<std::mutex> guard(warningsLock);
        seen = warnings;
    }
    QVERIFY2(!seen.filter(QStringLiteral("127.0.0.2 is not an allowed master")).isEmpty(), qPrintable(seen.join('|')));
    // The same slave must serve a listed master, which shows that the refusal came from the list
    // and not from a slave that had stopped.
    const MasterResult served = mbpoll(tcpArgs() << "-t" << "4" << "-r" << "100" << "-c" << "1" << "127.0.0.1");
    QVERIFY2(served.exitCode == 0, qPrintable(served.output));
    QCOMPARE(values(served.output), (QList<int>{ 4711 }));
}

QTEST_GUILESS_MAIN(ModbusSlaveTest)
#include "ModbusSlaveTest.moc"

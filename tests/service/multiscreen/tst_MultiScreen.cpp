/*
 * Exercises the exchange through which slave panels reach controllers by way of a master panel,
 * over real loopback sockets. initTestCase() builds the master's connections once for all tests;
 * most tests then start the master with startMaster() and talk to it through netSlave() devices or
 * bare NetClientDriver sockets. A slave first introduces the controller it wants, and after a
 * match its requests are forwarded and the answers come back. Replies and the log file serve as
 * evidence. cleanup() destroys the MultiScreenTools singleton after each test, while the
 * connections and their properties live on.
 */
#include "ComPhyDevice.h"
#include "CommConnection.h"
#include "HMIMetaInfo.h"
#include "ModbusTestServer.h"
#include "ExchangeClient.h"
#include "MultiScreenIntro.h"
#include "MultiScreenLog.h"
#include "MultiScreenTools.h"
#include "NetClientDriver.h"
#include "NetExchangeServerDriver.h"
#include "NetPhyDevice.h"
#include "PRO_RuntimeServer.h"
#include "PanelRootDir.h"
#include "SlaveAllowList.h"
#include "ProtocolModbusRtu.h"
#include "ProtocolModbusTcp.h"
#include "StreamVersion.h"
#include "TestDeviceManager.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTcpProtocol = 4;   // Modbus TCP
constexpr int kRtuProtocol = 1;   // Modbus RTU
constexpr int kMasterSerialPort = 2;

// Input registers 0 and 1 of the test server (0x1000 + i), read with function 4.
const QByteArray kReadInputs = QByteArray::fromHex("000100000006010400000002");
// The frame has 13 bytes: its length field 7 covers unit 1, function 4, byte count 4 and the two
// registers 0x1000 and 0x1001.
const QByteArray kInputsAnswer = QByteArray::fromHex("00010000000701040410001001");

// Collects pieces until the expected size is reached, the device reports an error or three seconds
// pass. A short result is returned as it is, so the caller's comparison shows what was missing.
QByteArray readAnswer(UDRuntime::PhysicalDevice &slave, int expected)
{
    QByteArray answer;
    char buffer[256];
    QDeadlineTimer deadline(3000);
    while (answer.size() < expected && !deadline.hasExpired()) {
        const int n = slave.selectRead(buffer, int(sizeof buffer));
        if (n < 0)
            break;
        answer.append(buffer, n);
    }
    return answer;
}

// Waits for whatever the peer sends next: the bytes, empty on silence, "closed" when it hung up.
QByteArray nextReply(NetClientDriver &client, int ms)
{
    // At most 16 bytes come back from one call; a test that expects more has to call again and
    // join the pieces.
    char buffer[16];
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // Short waits of 100 ms let the loop look at its own deadline; a result of 0 means silence
        // so far, a negative one a lost connection.
        const int n = client.selectRead(buffer, int(sizeof buffer), 100);
        if (n < 0)
            return QByteArrayLiteral("closed");
        if (n > 0)
            return QByteArray(buffer, n);
    }
    return QByteArray();
}

// Reads the file anew on each call, so it can be polled while the master is writing; a file that
// does not exist yet gives an empty text.
QByteArray logText()
{
    QFile file(MultiScreenLog::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bare name and value pairs. The number of pairs is not in the record, so the tests pass it
// to modbusSetup() separately.
QByteArray tcpSlaveRecord(const QVector<QPair<QByteArray, QVariant>> &properties)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const auto &p : properties)
        out << p.first << p.second;
    return bytes;
}

// Connects to the master from `source` (a loopback address of its own) and
// tells what the master did: "closed" when it hung up, "open" when it kept
// the connection for `ms`, "failed" when no connection came about.
QByteArray connectFrom(const char *source, quint16 port, int ms)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QByteArrayLiteral("failed");
    // The port stays 0, so bind() fixes only the source address and the system picks a free port.
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in master = {};
    master.sin_family = AF_INET;
    master.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &master.sin_addr);
    QByteArray outcome = QByteArrayLiteral("failed");
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0
        && ::connect(fd, reinterpret_cast<const sockaddr *>(&master), sizeof master) == 0) {
        pollfd wait = { fd, POLLIN, 0 };
        char byte = 0;
        // Readable with nothing to receive means the peer hung up: recv() gives 0 after an orderly
        // close and -1 after a reset. A timeout, or a byte that did arrive, counts as open.
        outcome = ::poll(&wait, 1, ms) > 0 && ::recv(fd, &byte, 1, 0) <= 0 ? QByteArrayLiteral("closed")
                                                                          : QByteArrayLiteral("open");
    }
    ::close(fd);
    return outcome;
}

} // namespace

// Needed to carry the introduction through a test data column, which stores its values as
// QVariant.
Q_DECLARE_METATYPE(MultiScreenIntro)

// The master panel of these tests: a Modbus TCP connection to a libmodbus
// server and a Modbus RTU connection on COM2 (never opened), published to the
// exchange through the test device manager.
class tst_MultiScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void introductionFrames_data();
    void introductionFrames();
    void parseRefusesOtherFrames_data();
    void parseRefusesOtherFrames();
    void slaveRequestsReachTheController();
    void introductionMatches_data();
    void introductionMatches();
    void unpublishedConnectionsMatchNothing();
    void matchingWhileThePollingThreadChangesTheAddress();
    void badFramesLeaveTheServerServing_data();
    void badFramesLeaveTheServerServing();
    void requestsAreFramedByTheirOwnHeader();
    void silentSlaveIsDroppedAtTheSecondCheck();
    void eighthSlaveAcceptedNinthClosed();
    void slowMasterLongAnswerIsReadWhole();
    void shutdownOfANeverStartedMaster();
    void stuckExchangeDoesNotHoldTheTeardown();
    void tcpSlaveRecordDecidesMastership_data();
    void tcpSlaveRecordDecidesMastership();
    void allowListReading_data();
    void allowListReading();
    void onlyAllowedSlavesAreServed();
    void masterListensWhereTheSettingSays();

private:
    MultiScreenTools *startMaster(bool publish);
    std::unique_ptr<NetPhyDevice> netSlave(const QString &ip, int port, int protocolId) const;

    std::unique_ptr<PanelRootDir> m_root;
    ModbusTestServer m_modbus;
    std::unique_ptr<TestDeviceManager> m_manager;
    NetPhyDevice m_masterLink;
    ComPhyDevice m_masterSerial{ kMasterSerialPort };
    std::unique_ptr<ProtocolModbusTcp> m_tcpDevice;
    std::unique_ptr<ProtocolModbusRtu> m_rtuDevice;
    CommConnection m_tcpConnection;
    CommConnection m_rtuConnection;
    // A controller that takes the connection and never answers.
    QTcpServer m_silent;
    NetPhyDevice m_silentLink;
    std::unique_ptr<ProtocolModbusTcp> m_silentDevice;
    CommConnection m_silentConnection;
    // Port of the running master, 0 when none listens; netSlave() copies it into each slave, so
    // the master has to be started first.
    quint16 m_masterPort = 0;
};

void tst_MultiScreen::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
    // The master's settings are read from runtime.ini in this folder, so the path is set before
    // anything else is built.
    HMIMetaInfo::setProjectPath(m_root->path());
    QVERIFY2(m_modbus.startTcp(), qPrintable(m_modbus.errorString()));

    m_manager = std::make_unique<TestDeviceManager>();
    m_tcpDevice = std::make_unique<ProtocolModbusTcp>(1);
    // The address is given twice: here on the protocol device, whose properties slaves are matched
    // against, and below on the link, which makes the connection.
    m_tcpDevice->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    m_tcpDevice->setProperty("Port", int(m_modbus.tcpPort()));
    m_tcpDevice->setPhysicalDevice(&m_masterLink);
    m_masterLink.setProperty("ip", QStringLiteral("127.0.0.1"));
    m_masterLink.setProperty("port", int(m_modbus.tcpPort()));
    m_masterLink.setProperty("timeout", 1000);
    // The link is opened by the test itself, so a forwarded request finds a connected controller.
    QVERIFY(m_masterLink.open());
    m_tcpConnection.attach(nullptr, m_tcpDevice.get(), "Controller", "Modbus TCP", QByteArray());

    m_rtuDevice = std::make_unique<ProtocolModbusRtu>(2);
    m_rtuDevice->setPhysicalDevice(&m_masterSerial);
    m_rtuConnection.attach(nullptr, m_rtuDevice.get(), "Line", "Modbus RTU", QByteArray());

    QVERIFY(m_silent.listen(QHostAddress::LocalHost));
    m_silentDevice = std::make_unique<ProtocolModbusTcp>(3);
    m_silentDevice->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    m_silentDevice->setProperty("Port", int(m_silent.serverPort()));
    m_silentDevice->setPhysicalDevice(&m_silentLink);
    m_silentLink.setProperty("ip", QStringLiteral("127.0.0.1"));
    m_silentLink.setProperty("port", int(m_silent.serverPort()));
    // Opening succeeds although no code has accepted yet, because the system completes connections
    // to a listening socket by itself. The connection stays pending until
    // stuckExchangeDoesNotHoldTheTeardown() takes it.
    QVERIFY(m_silentLink.open());
    m_silentLink.setTimeout(1, 20000);   // each of the three attempts waits 20 s
    m_silentConnection.attach(nullptr, m_silentDevice.get(), "Silent", "Modbus TCP", QByteArray());

    m_manager->addConnection(&m_tcpConnection);
    m_manager->addConnection(&m_rtuConnection);
    m_manager->addConnection(&m_silentConnection);
}

void tst_MultiScreen::init()
{
    // Log checks look for a line anywhere in the file, so lines of an earlier test would make them
    // pass wrongly.
    QFile::remove(MultiScreenLog::filePath());
}

void tst_MultiScreen::cleanup()
{
    // Runs after a failed test too, so a master left running cannot reach into the next one.
    MultiScreenTools::destroy();
    m_masterPort = 0;
}

void tst_MultiScreen::cleanupTestCase()
{
    // The master goes first, as its thread may still use the links and the manager taken down
    // after it.
    MultiScreenTools::destroy();
    m_masterLink.close();
    m_silentLink.close();
    m_manager.reset();
    m_modbus.stop();
}

MultiScreenTools *tst_MultiScreen::startMaster(bool publish)
{
    // Port 0 lets the system choose a free port, so the real number is known only from
    // listeningPort() once the thread listens. Role and port are set before the thread starts.
    MultiScreenTools *master = MultiScreenTools::instance();
    master->configure(MultiScreenTools::ExchangeServer, 0);
    master->setMaster(true);
    master->startThread();
    // Makes the connections available to slaves. Without it the master listens but matches
    // nothing, which unpublishedConnectionsMatchNothing() relies on.
    if (publish)
        master->pushMasterFlag(1);
    // callers check the port: a master that does not listen leaves it 0
    const bool listening = QTest::qWaitFor([master] { return master->listeningPort() != 0; }, 3000);
    m_masterPort = listening ? master->listeningPort() : 0;
    return master;
}

// Builds a slave that is not opened yet. ip, port and protocol_id describe the wanted controller
// as the master knows it, while remote_ip and remote_port lead to the master; the slave never
// connects to the controller itself.
std::unique_ptr<NetPhyDevice> tst_MultiScreen::netSlave(const QString &ip, int port, int protocolId) const
{
    auto slave = std::make_unique<NetPhyDevice>();
    slave->setProperty("ip", ip);
    slave->setProperty("port", port);
    slave->setProperty("protocol_id", protocolId);
    slave->setProperty("timeout", 1000);
    slave->setProperty("remote_ip", QStringLiteral("127.0.0.1"));
    slave->setProperty("remote_port", int(m_masterPort));
    slave->setProperty("multiscreenFlag", 1);
    return slave;
}

void tst_MultiScreen::introductionFrames_data()
{
    QTest::addColumn<MultiScreenIntro>("intro");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("network controller")
        << MultiScreenIntro::network(QStringLiteral("192.168.1.20"), 502, 24)
        << QByteArray::fromHex("01C0A8011401F618FFFFFF");
    // Kind 02 is followed by the COM number 02 and the protocol 50 for 80; the rest is zero up to
    // the trailer, so both kinds are 11 bytes long.
    QTest::newRow("serial port") << MultiScreenIntro::serial(2, 80) << QByteArray::fromHex("0202500000000000FFFFFF");
    // A host name has no four-byte form and goes out as zeros. The protocol has one byte, so of
    // 300 (0x12C) only 2C is sent.
    QTest::newRow("no dotted address") << MultiScreenIntro::network(QStringLiteral("plc.local"), 0x1234, 300)
                                       << QByteArray::fromHex("010000000012342CFFFFFF");
}

void tst_MultiScreen::introductionFrames()
{
    QFETCH(MultiScreenIntro, intro);
    QFETCH(QByteArray, frame);
    unsigned char bytes[MultiScreenIntro::Size];
    intro.write(bytes);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), MultiScreenIntro::Size).toHex(), frame.toHex());

    const MultiScreenIntro back = MultiScreenIntro::parse(bytes, MultiScreenIntro::Size);
    QVERIFY(back.isFrame());
    QCOMPARE(back.kind(), intro.kind());
    QCOMPARE(back.protocolId(), intro.protocolId());
    // The getters are compared by kind, because a serial frame carries no address and a network
    // frame no port name.
    if (intro.kind() == MultiScreenIntro::Network) {
        QCOMPARE(back.ip(), intro.ip());
        QCOMPARE(back.port(), intro.port());
    } else {
        QCOMPARE(back.portName(), QStringLiteral("COM2"));
    }
}

void tst_MultiScreen::parseRefusesOtherFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("isFrame");
    // Size and trailer alone decide whether the bytes are a frame; these three rows each break one
    // of the two.
    QTest::newRow("ten bytes") << QByteArray::fromHex("01C0A8011401F618FFFF") << false;
    QTest::newRow("twelve bytes") << QByteArray::fromHex("01C0A8011401F618FFFFFF00") << false;
    QTest::newRow("trailer broken") << QByteArray::fromHex("01C0A8011401F618FFFEFF") << false;
    // Well formed but of a kind nobody knows: still a frame, yet its kind reads as Invalid. The
    // server makes the same difference, staying silent on a fragment and answering an unknown kind
    // with a refusal.
    QTest::newRow("unknown kind") << QByteArray::fromHex("03C0A8011401F618FFFFFF") << true;
}

void tst_MultiScreen::parseRefusesOtherFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, isFrame);
    const MultiScreenIntro intro
        = MultiScreenIntro::parse(reinterpret_cast<const unsigned char *>(frame.constData()), frame.size());
    QCOMPARE(intro.isFrame(), isFrame);
    QCOMPARE(intro.kind(), MultiScreenIntro::Invalid);
}

void tst_MultiScreen::slaveRequestsReachTheController()
{
    startMaster(true);
    QVERIFY(m_masterPort != 0);
    // Publishing marks the links of the connections, the serial one too although it was never
    // opened.
    QCOMPARE(m_masterLink.propertyValue("multiscreen_master").toInt(), 1);
    QCOMPARE(m_masterSerial.propertyValue("multiscreen_master").toInt(), 1);

    auto slave = netSlave(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol);
    QVERIFY(slave->open());
    QCOMPARE(slave->lastError, UDRuntime::Error());
    QVERIFY(slave->isOpen());
    // The second round shows that the connection stays usable after an exchange and needs no new
    // introduction.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(slave->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size()),
                 kReadInputs.size());
        QCOMPARE(readAnswer(*slave, kInputsAnswer.size()).toHex(), kInputsAnswer.toHex());
    }
    // A changed value proves that the answer is fetched from the controller each time and not
    // repeated from the round before.
    QVERIFY(m_modbus.setValues(ModbusTestServer::InputRegisters, 0, { 0xBEEF }));
    slave->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size());
    QCOMPARE(readAnswer(*slave, kInputsAnswer.size()).toHex(), QByteArray("000100000007010404beef1001"));
    // The test server is shared, and later tests compare with kInputsAnswer, so the register gets
    // its old value back.
    QVERIFY(m_modbus.setValues(ModbusTestServer::InputRegisters, 0, { 0x1000 }));

    const QByteArray log = logText();
    QVERIFY2(log.contains("accept client: 127.0.0.1"), log.constData());
    QVERIFY2(log.contains("client: 127.0.0.1 setInfo success."), log.constData());
    QVERIFY2(log.contains("client: 127.0.0.1 exchange success. sendlen=13. receivelen=13"), log.constData());
    // the RTU connection does not reach that controller
    QVERIFY2(log.contains("client: 127.0.0.1 match failed."), log.constData());
}

void tst_MultiScreen::introductionMatches_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("ip");
    // Has two uses: for a network slave it is added to the controller's port, for a serial slave
    // it is the COM number itself.
    QTest::addColumn<int>("portOffset");
    QTest::addColumn<int>("protocolId");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("network controller") << false << "127.0.0.1" << 0 << kTcpProtocol << true;
    QTest::newRow("other protocol") << false << "127.0.0.1" << 0 << kRtuProtocol << false;
    QTest::newRow("other address") << false << "127.0.0.2" << 0 << kTcpProtocol << false;
    QTest::newRow("other port") << false << "127.0.0.1" << 1 << kTcpProtocol << false;
    QTest::newRow("serial port") << true << QString() << kMasterSerialPort << kRtuProtocol << true;
    QTest::newRow("serial, other port") << true << QString() << 1 << kRtuProtocol << false;
    // The COM number fits but the protocol does not; both have to agree, just as address, port and
    // protocol must for a network slave.
    QTest::newRow("serial, other protocol") << true << QString() << kMasterSerialPort << kTcpProtocol << false;
}

void tst_MultiScreen::introductionMatches()
{
    QFETCH(bool, serial);
    QFETCH(QString, ip);
    QFETCH(int, portOffset);
    QFETCH(int, protocolId);
    QFETCH(bool, accepted);
    startMaster(true);
    QVERIFY(m_masterPort != 0);

    std::unique_ptr<MultiScreenPhyDevice> slave;
    if (serial) {
        // No serial hardware is needed: with the multiscreen flag set, open() asks the master at
        // remote_ip, and the master's verdict decides the result.
        auto com = std::make_unique<ComPhyDevice>(portOffset);
        com->setProperty("protocol_id", protocolId);
        com->setProperty("remote_ip", QStringLiteral("127.0.0.1"));
        com->setProperty("remote_port", int(m_masterPort));
        com->setProperty("multiscreenFlag", 1);
        slave = std::move(com);
    } else {
        slave = netSlave(ip, m_modbus.tcpPort() + portOffset, protocolId);
    }
    QCOMPARE(slave->open(), accepted);
    QCOMPARE(slave->isOpen(), accepted);
    // A refused introduction looks to the slave like any failed opening, so the caller needs no
    // special case for the exchange.
    QCOMPARE(slave->lastError, accepted ? UDRuntime::Error() : UDRuntime::Error(1, UDRuntime::Error::OpenFailed));
    const QByteArray line = accepted ? "client: 127.0.0.1 setInfo success." : "client: 127.0.0.1 setInfo failed.";
    // The master writes its log from its own thread, possibly after open() has returned here, so
    // the line is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(line), 2000);
}

void tst_MultiScreen::unpublishedConnectionsMatchNothing()
{
    // Until the service has pushed the master flag the connections are still being made.
    startMaster(false);
    QVERIFY(m_masterPort != 0);
    QCOMPARE(m_masterLink.propertyValue("multiscreen_master").toInt(), 1);   // left by an earlier test: not the gate
    auto slave = netSlave(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol);
    QVERIFY(!slave->open());

    // A bare socket sends a request without any introduction; the master must neither answer it
    // nor hang up.
    NetClientDriver raw;
    raw.config(m_masterPort, "127.0.0.1", 1000, 1000, NetGlobal::TCP);
    QVERIFY(raw.open());
    QByteArray request = kReadInputs;
    request.append(char(kInputsAnswer.size()));
    QCOMPARE(raw.write(request.constData(), request.size()), request.size());
    // An empty result stands for silence on a connection that is still there, since a hang-up
    // would give "closed".
    QCOMPARE(nextReply(raw, 500), QByteArray());

    // The running master takes the flag without a restart, and the slave refused above gets in on
    // its next try.
    MultiScreenTools::existing()->pushMasterFlag(1);
    QVERIFY(slave->open());
}

// The polling thread changes a connection's address (a new IP set by the
// runtime) while the exchange matches slaves against it: every property
// access of the device is guarded, so neither side sees a half-changed value.
void tst_MultiScreen::matchingWhileThePollingThreadChangesTheAddress()
{
    // No socket stands behind -1; only the matching against the introduction is used.
    ExchangeClient client(-1, QStringLiteral("127.0.0.1"));
    client.introduce(MultiScreenIntro::network(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol));
    QVERIFY(client.matches(m_tcpConnection));

    std::atomic<bool> done{ false };
    std::thread polling([this, &done] {
        for (int i = 0; !done.load(); ++i)
            m_tcpDevice->setProperty("IP_Address", QStringLiteral("127.0.0.%1").arg(1 + i % 2));
    });
    int matched = 0;
    QDeadlineTimer busy(300);
    while (!busy.hasExpired()) {
        for (int i = 0; i < 100; ++i)
            matched += client.matches(m_tcpConnection) ? 1 : 0;
    }
    // Nothing between the thread's start and its join may leave the function: destroying a
    // joinable std::thread ends the process. The checks therefore come after the join.
    done.store(true);
    polling.join();
    m_tcpDevice->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    // How often it matched depends on timing, so only a count above zero is asked for.
    QVERIFY(matched > 0);
    QVERIFY(client.matches(m_tcpConnection));
}

void tst_MultiScreen::badFramesLeaveTheServerServing_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");
    QByteArray request = kReadInputs;
    request.append(char(kInputsAnswer.size()));
    // One byte may be the start of a longer frame, so no reply is due yet.
    QTest::newRow("one byte") << QByteArray(1, '\x07') << QByteArray();
    // Size and trailer are right, so the sender gets an answer: three 01 bytes for a refusal,
    // where three FF bytes mean accepted.
    QTest::newRow("unknown kind") << QByteArray::fromHex("07C0A8011401F618FFFFFF") << QByteArray::fromHex("010101");
    QTest::newRow("request before introduction") << request << QByteArray();
    // The empty reply shows that the flood neither draws an answer nor closes the connection
    // within the time waited.
    QTest::newRow("larger than the buffer") << QByteArray(5000, '\x55') << QByteArray();
}

void tst_MultiScreen::badFramesLeaveTheServerServing()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    startMaster(true);
    QVERIFY(m_masterPort != 0);

    NetClientDriver raw;
    raw.config(m_masterPort, "127.0.0.1", 1000, 1000, NetGlobal::TCP);
    QVERIFY(raw.open());
    QCOMPARE(raw.write(frame.constData(), frame.size()), frame.size());
    QCOMPARE(nextReply(raw, 500).toHex(), reply.toHex());

    // The bare socket is still connected at this point, so a normal slave is served beside the one
    // that misbehaved.
    auto slave = netSlave(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol);
    QVERIFY(slave->open());
    QCOMPARE(slave->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size()),
             kReadInputs.size());
    QCOMPARE(readAnswer(*slave, kInputsAnswer.size()).toHex(), kInputsAnswer.toHex());
}

// A request cut into two receives, and two requests in one: each goes to
// the controller whole and alone.
void tst_MultiScreen::requestsAreFramedByTheirOwnHeader()
{
    startMaster(true);
    QVERIFY(m_masterPort != 0);
    NetClientDriver raw;
    raw.config(m_masterPort, "127.0.0.1", 1000, 1000, NetGlobal::TCP);
    QVERIFY(raw.open());
    unsigned char intro[MultiScreenIntro::Size];
    MultiScreenIntro::network(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol).write(intro);
    QCOMPARE(raw.write(intro, int(sizeof intro)), int(sizeof intro));
    // The acceptance must have been read before requests are sent, or its three bytes would mix
    // with the answers collected below.
    QCOMPARE(nextReply(raw, 1000).toHex(), QByteArray("ffffff"));

    QByteArray request = kReadInputs;
    request.append(char(kInputsAnswer.size()));
    // Five bytes end in the middle of the Modbus TCP length field at bytes 4 and 5, so the master
    // cannot know the frame's size yet.
    QCOMPARE(raw.write(request.constData(), 5), 5);
    // The pause keeps the system from joining both writes into one receive.
    QTest::qWait(100);
    // The remaining 8 bytes and a whole second request of 13 go out in one write. A request is 6
    // header bytes, the 6 bytes its length field names and one byte with the expected answer
    // length.
    const QByteArray rest = request.mid(5) + request;
    QCOMPARE(raw.write(rest.constData(), rest.size()), rest.size());
    QByteArray answers;
    QDeadlineTimer deadline(3000);
    // Two answers make 26 bytes, more than one nextReply() can return, so they are gathered until
    // complete.
    while (answers.size() < 2 * kInputsAnswer.size() && !deadline.hasExpired())
        answers += nextReply(raw, 200);
    QCOMPARE(answers.toHex(), (kInputsAnswer + kInputsAnswer).toHex());
}

void tst_MultiScreen::silentSlaveIsDroppedAtTheSecondCheck()
{
    MultiScreenTools *master = startMaster(true);
    QVERIFY(m_masterPort != 0);
    auto silent = netSlave(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol);
    auto busy = netSlave(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol);
    QVERIFY(silent->open());
    QVERIFY(busy->open());
    // Shortened only after both slaves are in, so that neither can be dropped while it is still
    // connecting.
    master->setHeartbeatPeriod(300);

    char buffer[64];
    QDeadlineTimer deadline(8000);
    bool dropped = false;
    // One slave keeps exchanging and thereby counts as alive, while the other sends nothing after
    // its introduction. Eight seconds leave ample room for two checks of 300 ms on a slow machine.
    while (!dropped && !deadline.hasExpired()) {
        QCOMPARE(busy->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size()),
                 kReadInputs.size());
        QCOMPARE(readAnswer(*busy, kInputsAnswer.size()).toHex(), kInputsAnswer.toHex());
        // A negative result is how the slave learns that the master hung up; its device then
        // reports itself closed as well.
        dropped = silent->selectRead(buffer, int(sizeof buffer)) < 0;
        QTest::qWait(50);
    }
    QVERIFY(dropped);
    QVERIFY(!silent->isOpen());
    QVERIFY2(logText().contains("client: 127.0.0.1 heartbeat timeout."), logText().constData());
    QVERIFY(logText().contains("client 127.0.0.1: close."));

    // the slave that kept exchanging is still served
    QCOMPARE(busy->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size()),
             kReadInputs.size());
    QCOMPARE(readAnswer(*busy, kInputsAnswer.size()).toHex(), kInputsAnswer.toHex());
}

void tst_MultiScreen::eighthSlaveAcceptedNinthClosed()
{
    // The client limit is 8: the eighth slave is served, the ninth closed.
    startMaster(true);
    QVERIFY(m_masterPort != 0);
    unsigned char intro[MultiScreenIntro::Size];
    MultiScreenIntro::network(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol).write(intro);

    // Holds all connections open to the end of the test, since a client that went away would free
    // its place for the ninth.
    std::vector<std::unique_ptr<NetClientDriver>> clients;
    for (int i = 0; i < NetExchangeServerDriver::MaxClients + 1; ++i) {
        clients.push_back(std::make_unique<NetClientDriver>());
        NetClientDriver &c = *clients.back();
        c.config(m_masterPort, "127.0.0.1", 1000, 1000, NetGlobal::TCP);
        QVERIFY(c.open());
        QCOMPARE(c.write(intro, int(sizeof intro)), int(sizeof intro));
        // Clients 0 to 7 get the three FF bytes of an accepted introduction; client 8 is closed
        // without one.
        const QByteArray expected =
            i < NetExchangeServerDriver::MaxClients ? QByteArray(3, char(0xFF)) : QByteArrayLiteral("closed");
        QCOMPARE(nextReply(c, 2000), expected);
    }
}

// A master that forwards to a slow controller: the answer comes after
// 300 ms, 300 bytes long (its length byte on the wire says 44), in two pieces.
void tst_MultiScreen::slowMasterLongAnswerIsReadWhole()
{
    QTcpServer master;
    QVERIFY(master.listen(QHostAddress::LocalHost, 0));
    // The peer thread accepts on the bare descriptor, because the main thread is blocked in the
    // slave's calls and runs no event loop for QTcpServer.
    const int listener = int(master.socketDescriptor());
    QByteArray answer(300, '\0');
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a lost or swapped piece shows
    // in the comparison.
    for (int i = 0; i < answer.size(); ++i)
        answer[i] = char(i * 7);
    std::atomic<int> lengthByte{ -1 };
    // Plays the master by hand. It needs a thread of its own because open() and selectRead() block
    // until the other side has answered.
    std::thread peer([&] {
        // The listening socket is non-blocking: wait for the slave first.
        pollfd wait = { listener, POLLIN, 0 };
        // The wait is limited so that join() returns even when the slave never connects.
        if (::poll(&wait, 1, 5000) != 1)
            return;
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        // TCP may deliver a frame in pieces, so this reads on until n bytes are there and gives up
        // when the connection ends.
        auto readExactly = [fd](char *into, int n) {
            for (int got = 0; got < n;) {
                const ssize_t r = ::recv(fd, into + got, size_t(n - got), 0);
                if (r <= 0)
                    return false;
                got += int(r);
            }
            return true;
        };
        char intro[MultiScreenIntro::Size];
        // Twelve bytes of Modbus request and the length byte after them.
        char request[13];
        if (readExactly(intro, int(sizeof intro)) && ::send(fd, "\xFF\xFF\xFF", 3, MSG_NOSIGNAL) == 3
            && readExactly(request, int(sizeof request))) {
            // 300 does not fit into one byte: 300 & 0xFF is 44. The slave therefore has to keep
            // the full length on its own side.
            lengthByte = quint8(request[12]);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::send(fd, answer.constData(), 200, MSG_NOSIGNAL);
            // Separates the two pieces, so the slave sees 200 bytes first and must go on waiting
            // for the other 100.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ::send(fd, answer.constData() + 200, 100, MSG_NOSIGNAL);
        }
        // Keeps the connection open for a moment, so the hang-up does not meet the slave while it
        // is still reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(fd);
    });
    m_masterPort = master.serverPort();
    // Port 502 is never contacted; it only goes into the introduction, which the peer reads
    // without looking at it.
    auto slave = netSlave(QStringLiteral("127.0.0.1"), 502, kTcpProtocol);
    // Results are only stored until the peer is joined, because a failing check would return and
    // destroy a running thread.
    const bool opened = slave->open();
    int written = -1;
    int read = -1;
    char buffer[2048];
    if (opened) {
        written = slave->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), answer.size());
        // One call has to return the whole answer, although it arrives late and in two pieces.
        read = slave->selectRead(buffer, int(sizeof buffer));
    }
    peer.join();
    QVERIFY(opened);
    QCOMPARE(written, kReadInputs.size());
    QCOMPARE(lengthByte.load(), answer.size() & 0xFF);
    QCOMPARE(read, answer.size());
    QCOMPARE(QByteArray(buffer, read), answer);
}

void tst_MultiScreen::shutdownOfANeverStartedMaster()
{
    MultiScreenTools *tools = MultiScreenTools::instance();
    // instance() creates the object on first use and then returns the same one, while existing()
    // only looks and gives null after destroy().
    QCOMPARE(MultiScreenTools::instance(), tools);
    QVERIFY(!tools->isMaster());
    tools->slot_heartbeatHandle();   // no server: nothing to mark
    tools->shutdown();
    QVERIFY(!tools->isRunning());
    QVERIFY(!tools->exchangeServer());
    QCOMPARE(tools->listeningPort(), quint16(0));
    MultiScreenTools::destroy();
    QVERIFY(!MultiScreenTools::existing());
    // init() removed the file, so a log found here would have been written by a master that never
    // ran.
    QVERIFY(!QFile::exists(MultiScreenLog::filePath()));
}

// A forwarded exchange that does not end holds neither the teardown nor the
// process: the loop is kept with its server and goes once the exchange ends.
void tst_MultiScreen::stuckExchangeDoesNotHoldTheTeardown()
{
    // The pointer turns null by itself when the object is deleted, which tells whether the master
    // outlived destroy().
    QPointer<MultiScreenTools> master = startMaster(true);
    QVERIFY(m_masterPort != 0);
    // Names the silent controller's port, so the request is forwarded over m_silentLink, where
    // each attempt waits 20 s.
    auto slave = netSlave(QStringLiteral("127.0.0.1"), m_silent.serverPort(), kTcpProtocol);
    QVERIFY(slave->open());
    // Returns as soon as the request has been sent; the missing answer holds up the master's
    // thread and not this one.
    QCOMPARE(slave->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size()),
             kReadInputs.size());
    QTRY_VERIFY(m_silent.hasPendingConnections());
    QTcpSocket *controller = m_silent.nextPendingConnection();
    QTRY_VERIFY(controller->bytesAvailable() > 0);   // the request is on its way: the exchange waits

    QElapsedTimer teardown;
    teardown.start();
    // Both warnings are announced beforehand; a test also fails when an announced message does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not stop in time")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept until it ends")));
    // False means the thread was still running when the 300 ms were over. The elapsed time is
    // checked as well, as waiting out the exchange would take 20 s or more.
    QVERIFY(!MultiScreenTools::destroy(QDeadlineTimer(300)));
    QVERIFY2(teardown.elapsed() < 2000, qPrintable(QString::number(teardown.elapsed())));
    // The singleton is given up at once, so a new master could be created while the old object
    // still waits for its loop.
    QVERIFY(!MultiScreenTools::existing());
    QVERIFY(!master.isNull());

    // The exchange is cut at last: the loop ends and its object goes with it.
    m_silentLink.cutExchange();
    // QTRY keeps the event loop running while it waits, so a deletion posted to this thread can
    // take place.
    QTRY_VERIFY_WITH_TIMEOUT(master.isNull(), 5000);
}

void tst_MultiScreen::tcpSlaveRecordDecidesMastership_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("autoStart");
    // "master" is the role the record gives, "serving" whether the exchange was started as well;
    // the last row keeps the two apart.
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("serving");
    using P = QPair<QByteArray, QVariant>;
    QTest::newRow("plain TCP slave") << tcpSlaveRecord({ P("Port", 0) }) << 1 << true << false << false;
    // The flag decides by its value: with 0 the panel stays a plain slave although both
    // multiscreen properties are there.
    QTest::newRow("flag cleared") << tcpSlaveRecord({ P("Port", 0), P("MultiscreenFlag", 0), P("Remote_Port", 0) })
                                  << 3 << true << false << false;
    QTest::newRow("master") << tcpSlaveRecord({ P("Port", 0), P("MultiscreenFlag", 1), P("Remote_Port", 0) }) << 3
                            << true << true << true;
    QTest::newRow("master, no auto-start")
        << tcpSlaveRecord({ P("Port", 0), P("MultiscreenFlag", 1), P("Remote_Port", 0) }) << 3 << false << true
        << false;
}

void tst_MultiScreen::tcpSlaveRecordDecidesMastership()
{
    QFETCH(QByteArray, record);
    QFETCH(int, count);
    QFETCH(bool, autoStart);
    QFETCH(bool, master);
    QFETCH(bool, serving);
    MultiScreenTools *tools = MultiScreenTools::instance();
    PRO_RuntimeServer server(QByteArray(), nullptr);
    server.setAutoStart(autoStart);
    QDataStream in(record);
    setProjectStreamVersion(in);
    int portIndex = 0;
    // The record is accepted with 1 in every row, so the return value says nothing about the role.
    QCOMPARE(server.modbusSetup("Velantra MODBUS TCP Slave", "Ethernet", count, in, &portIndex), 1);
    QCOMPARE(tools->isMaster(), master);
    QCOMPARE(tools->isServing(), serving);
    if (serving) {
        QTRY_VERIFY_WITH_TIMEOUT(tools->listeningPort() != 0, 3000);
        // port() keeps the configured 0, while listeningPort() gives the number the system chose.
        QCOMPARE(tools->port(), 0);
    } else {
        QVERIFY(!tools->isRunning());
    }
    MultiScreenTools::destroy();
}

void tst_MultiScreen::allowListReading_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<bool>("everyone");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<int>("unreadable");

    QTest::newRow("missing") << QVariant() << true << QStringList() << 0;
    // An empty setting counts as no setting and serves everyone, like a missing one.
    QTest::newRow("empty") << QVariant(QString()) << true << QStringList() << 0;
    // A comma-separated value in an INI file arrives from QSettings as a string list; spaces
    // around an entry do not matter.
    QTest::newRow("list") << QVariant(QStringList{ "127.0.0.1", " 10.0.0.5" }) << false
                          << QStringList{ "127.0.0.1", "10.0.0.5" } << 0;
    QTest::newRow("one text, other separators") << QVariant("127.0.0.1; 10.0.0.5 192.168.1.20") << false
                                                << QStringList{ "127.0.0.1", "10.0.0.5", "192.168.1.20" } << 0;
    QTest::newRow("an unreadable entry is skipped") << QVariant(QStringList{ "127.0.0.1", "300.1.1.1" }) << false
                                                    << QStringList{ "127.0.0.1" } << 1;
    // A text without a readable address must not be taken for an empty setting: it gives an empty
    // list that serves nobody.
    QTest::newRow("nothing readable serves none") << QVariant("panel-2") << false << QStringList() << 1;
}

void tst_MultiScreen::allowListReading()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, everyone);
    QFETCH(QStringList, allowed);
    QFETCH(int, unreadable);
    const SlaveAllowList list = SlaveAllowList::fromSetting(setting);
    QCOMPARE(list.servesEveryone(), everyone);
    QCOMPARE(list.unreadable().size(), unreadable);
    QCOMPARE(list.addresses().size(), allowed.size());
    for (const QString &address : allowed)
        QVERIFY2(list.allows(QHostAddress(address).toIPv4Address()), qPrintable(address));
    QCOMPARE(list.allows(QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address()), everyone);
}

// runtime.ini names the slave panels: one from an address off the list is
// closed at accept and logged; a listed one is served.
void tst_MultiScreen::onlyAllowedSlavesAreServed()
{
    const QString ini = m_root->path() + QStringLiteral("/runtime.ini");
    {
        // The file object lives in its own block, so the text is flushed and closed before the
        // server reads it.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[MultiScreen]\nAllowedSlaves=127.0.0.1\n");
    }
    using P = QPair<QByteArray, QVariant>;
    const QByteArray record = tcpSlaveRecord({ P("Port", 0), P("MultiscreenFlag", 1), P("Remote_Port", 0) });
    MultiScreenTools *tools = MultiScreenTools::instance();
    PRO_RuntimeServer server(QByteArray(), nullptr);
    server.setAutoStart(true);
    QDataStream in(record);
    setProjectStreamVersion(in);
    int portIndex = 0;
    QCOMPARE(server.modbusSetup("Velantra MODBUS TCP Slave", "Ethernet", 3, in, &portIndex), 1);
    // The list was read during modbusSetup(), so the file can go now and does not limit the
    // masters of later tests.
    QFile::remove(ini);
    // Setting up from a record starts the master without publishing, so the connections are
    // released here as startMaster(true) would do.
    tools->pushMasterFlag(1);
    QTRY_VERIFY_WITH_TIMEOUT(tools->listeningPort() != 0, 3000);
    m_masterPort = tools->listeningPort();

    QCOMPARE(connectFrom("127.0.0.2", m_masterPort, 3000), QByteArrayLiteral("closed"));
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("client 127.0.0.2: not an allowed slave, closed."), 3000);
    // The address is checked before the client counts as accepted, so only the refusal is logged.
    QVERIFY(!logText().contains("accept client: 127.0.0.2"));

    auto slave = netSlave(QStringLiteral("127.0.0.1"), m_modbus.tcpPort(), kTcpProtocol);
    QVERIFY(slave->open());
    QCOMPARE(slave->multiScreenWrite(kReadInputs.constData(), kReadInputs.size(), kInputsAnswer.size()),
             kReadInputs.size());
    QCOMPARE(readAnswer(*slave, kInputsAnswer.size()).toHex(), kInputsAnswer.toHex());
    slave->close();
    QVERIFY(logText().contains("client: 127.0.0.1 setInfo success."));
}

// "MultiScreen/BindAddress" 127.0.0.1: nothing listens on another address
// of the machine; a setting that is no address starts no master at all.
void tst_MultiScreen::masterListensWhereTheSettingSays()
{
    const QString ini = m_root->path() + QStringLiteral("/runtime.ini");
    using P = QPair<QByteArray, QVariant>;
    const QByteArray record = tcpSlaveRecord({ P("Port", 0), P("MultiscreenFlag", 1), P("Remote_Port", 0) });
    // Writes the settings, sets up the slave and removes the file again; -1 means the file could
    // not be written. The server object ends with the call, but a started master runs on in the
    // singleton, which the checks below look at.
    const auto setUp = [&](const QByteArray &lines) {
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -1;
        file.write(lines);
        file.close();
        PRO_RuntimeServer server(QByteArray(), nullptr);
        server.setAutoStart(true);
        QDataStream in(record);
        setProjectStreamVersion(in);
        int portIndex = 0;
        const int taken = server.modbusSetup("Velantra MODBUS TCP Slave", "Ethernet", 3, in, &portIndex);
        QFile::remove(ini);
        return taken;
    };
    MultiScreenTools *tools = MultiScreenTools::instance();
    // A host name is no address. The record is still accepted with 1, but the master does not fall
    // back to listening everywhere: its thread never starts.
    QCOMPARE(setUp("[MultiScreen]\nBindAddress=master.local\n"), 1);
    QVERIFY(!tools->isRunning());
    QCOMPARE(tools->listeningPort(), quint16(0));

    QCOMPARE(setUp("[MultiScreen]\nBindAddress=127.0.0.1\n"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(tools->listeningPort() != 0, 3000);
    const quint16 port = tools->listeningPort();
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QStringLiteral("127.0.0.2"), port);
    QVERIFY(!elsewhere.waitForConnected(3000));
    // The counterpart on the same port shows that the failure above came from the address and not
    // from a dead master.
    QTcpSocket bound;
    bound.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(bound.waitForConnected(3000));
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("accept client: 127.0.0.1"), 3000);
}

// Gives the tests a QCoreApplication, whose event loop the QTRY checks and the QTcpServer depend
// on, without needing a display.
QTEST_GUILESS_MAIN(tst_MultiScreen)
#include "tst_MultiScreen.moc"

// A multi-screen master forwards a slave panel's request on its own link and
// hands the controller's answer back. The slave's length byte holds only the
// low 8 bits of the answer's length: answers of more than 255 bytes must still
// reach the slave whole, whether a serial line delivers them in bursts or the
// network cuts them. The controllers here are the doubles on a socat
// pseudo-terminal (Host Link, answering in bursts as a slow line does) and on
// loopback TCP (MC 3E, answering in pieces).
//
// The master also frames what a slave sends by each protocol's own layout:
// two requests in one TCP segment are both answered, whole and in order, and
// a request cut in three segments is answered once, through the master's
// exchange server to the doubles of every framed serial and network family.

#include "BlockFrameDevice.h"
#include "BlockFrameLinkStand.h"
#include "ComPhyDevice.h"
#include "ExchangeForwarder.h"
#include "MultiScreenIntro.h"
#include "MultiScreenTools.h"
#include "PanelRootDir.h"
#include "PhysicalDevice.h"
#include "ProtocolFX1N.h"
#include "ProtocolFX2N.h"
#include "ProtocolFX3U.h"
#include "ProtocolFX5U.h"
#include "ProtocolFX5UTcpASCII.h"
#include "ProtocolFX5UTcpBinary.h"
#include "ProtocolMelSecAscll.h"
#include "ProtocolMelSecTcp.h"
#include "ProtocolMonitorG1M.h"
#include "ProtocolMonitorG2M.h"
#include "ProtocolMonitorG3M.h"
#include "ProtocolOmronFINS.h"
#include "ProtocolOmronFINSUdp.h"
#include "ProtocolOmronHostlink.h"
#include "ProtocolOmronNtlink.h"
#include "TestTimeScale.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

constexpr int Words = 70;

// The words the double holds: distinct, so a shifted or cut answer shows.
QByteArray presetHex(int words)
{
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(0x1000 + i * 0x0101, 16).rightJustified(4, '0').toUpper();
    return text;
}

QByteArray withFcs(const QByteArray &frame)
{
    unsigned char fcs = 0;
    for (const char c : frame)
        fcs ^= static_cast<unsigned char>(c);
    return frame + QByteArray::number(fcs, 16).rightJustified(2, '0').toUpper() + "*\r";
}

// C-mode RD of `words` DM words from DM 0 at unit 1.
QByteArray hostLinkRead(int words)
{
    return withFcs("@01RD0000" + QByteArray::number(words).rightJustified(4, '0'));
}

// MC 3E binary batch read of `words` D words from D0.
QByteArray mcRead(int words)
{
    QByteArray request = QByteArray::fromHex("500000ffff03000c00100001040000000000a8");
    request += char(words & 0xFF);
    request += char(words >> 8);
    return request;
}

QByteArray mcWords(const QByteArray &hexText)
{
    QByteArray data;
    const QByteArray bigEndian = QByteArray::fromHex(hexText);
    for (int i = 0; i + 1 < bigEndian.size(); i += 2)
        data += bigEndian.at(i + 1) + QByteArray(1, bigEndian.at(i));
    return data;
}

// The sum of a Mitsubishi or monitor text: two hexadecimal digits.
QByteArray withSum(const QByteArray &text)
{
    int sum = 0;
    for (const char c : text)
        sum += static_cast<unsigned char>(c);
    return text + QByteArray::number(sum & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// STX, text, ETX and the sum over text and ETX.
QByteArray stxFrame(const QByteArray &text)
{
    return '\x02' + withSum(text + '\x03');
}

// ENQ, text and its sum (FX5U serial, MC 4C frames).
QByteArray enqFrame(const QByteArray &text)
{
    return '\x05' + withSum(text);
}

// An NT Link frame: code, 16-bit length of what follows it, data, 16-bit sum.
QByteArray ntlinkFrame(const QByteArray &codeAndData)
{
    QByteArray frame = codeAndData.left(1);
    const int length = codeAndData.size() + 1;
    frame += char(length >> 8);
    frame += char(length & 0xFF);
    frame += codeAndData.mid(1);
    int sum = 0;
    for (const char c : frame)
        sum += static_cast<unsigned char>(c);
    return frame + char((sum >> 8) & 0xFF) + char(sum & 0xFF);
}

// The controllers of the forwarded families: the doubles under tests/support.
enum class Double { OmronSerial, OmronNet, Ntlink, Mc, FxSerial };

// NT Link unit of the master panel on the line the double polls.
constexpr int NtlinkUnit = 2;

BlockFrameLinkSetup forwardedSetup(Double controller, const QString &model,
                                   UDRuntime::BlockFrameDevice *device)
{
    BlockFrameLinkSetup setup;
    setup.device.reset(device);
    setup.serial = controller != Double::OmronNet && controller != Double::Mc;
    switch (controller) {
    case Double::OmronSerial:
        setup.peerArguments = QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("serial"),
                                           QStringLiteral("%1"), QStringLiteral("1") };
        break;
    case Double::OmronNet:
        setup.peerArguments = QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("net"),
                                           QStringLiteral("%1") };
        setup.netDevType = 3;
        break;
    case Double::Ntlink:
        setup.peerArguments = QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("ntlink"),
                                           QStringLiteral("%1"), QStringLiteral("10"), QStringLiteral("D2") };
        setup.deviceProperties.insert(QStringLiteral("stationNum"), NtlinkUnit);
        break;
    case Double::Mc:
        setup.peerArguments = QStringList{ QStringLiteral(PANEL_MC_DOUBLE), QStringLiteral("%1") };
        break;
    case Double::FxSerial:
        setup.peerArguments = QStringList{ QStringLiteral(PANEL_FX_SERIAL_DOUBLE), QStringLiteral("%1"), model };
        break;
    }
    setup.deviceProperties.insert(QStringLiteral("IP_Address"), QStringLiteral("127.0.0.1"));
    setup.protocol = controller == Double::Mc || controller == Double::FxSerial ? "MC" : "Omron";
    return setup;
}

BlockFrameLinkSetup hostLinkSetup()
{
    return forwardedSetup(Double::OmronSerial, QString(), new ProtocolOmronHostlink(ConnectionId));
}

BlockFrameLinkSetup mcSetup()
{
    return forwardedSetup(Double::Mc, QString(), new ProtocolMelSecTcp(ConnectionId));
}

// The master panel's exchange server on loopback, forwarding on the
// connections of the stand's device manager.
class ForwardingMaster
{
public:
    ForwardingMaster()
    {
        MultiScreenTools *tools = MultiScreenTools::instance();
        tools->configure(MultiScreenTools::ExchangeServer, 0);
        tools->setBindAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
        tools->setMaster(true);
        tools->startThread();
        tools->pushMasterFlag(1);
        // a master that does not listen leaves the port 0: the test checks it
        if (QTest::qWaitFor([tools] { return tools->listeningPort() != 0; }, 3000))
            m_port = tools->listeningPort();
    }
    ~ForwardingMaster() { MultiScreenTools::destroy(); }
    quint16 port() const { return m_port; }

private:
    quint16 m_port = 0;
};

// A slave panel's side of the link, sending bytes as the test cuts them.
class SlaveSocket
{
public:
    bool introduce(quint16 masterPort, const MultiScreenIntro &intro)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, masterPort);
        if (!m_socket.waitForConnected(3000))
            return false;
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        unsigned char frame[MultiScreenIntro::Size];
        intro.write(frame);
        send(QByteArray(reinterpret_cast<const char *>(frame), MultiScreenIntro::Size));
        return receive(MultiScreenIntro::ReplySize) == QByteArray(MultiScreenIntro::ReplySize, char(0xFF));
    }
    // One write: one TCP segment on loopback, the delay off.
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(1000);
    }
    // The bytes in `pieces` segments, each sent once the one before is out.
    void sendCut(const QByteArray &bytes, int pieces)
    {
        const int step = (bytes.size() + pieces - 1) / pieces;
        for (int at = 0; at < bytes.size(); at += step) {
            send(bytes.mid(at, step));
            QTest::qWait(scaledMs(60));
        }
    }
    // Up to `size` bytes, as many as come before `ms` pass.
    QByteArray receive(int size, int ms = 5000)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(scaledMs(ms));
        while (bytes.size() < size && !deadline.hasExpired()) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
            bytes += m_socket.read(size - bytes.size());
        }
        return bytes;
    }

private:
    QTcpSocket m_socket;
};


} // namespace

class tst_ForwardedLongAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void longAnswersReachTheSlaveWhole_data();
    void longAnswersReachTheSlaveWhole();
    void requestsAreAnsweredWholeAndInOrder_data();
    void requestsAreAnsweredWholeAndInOrder();

private:
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_ForwardedLongAnswers::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
}

void tst_ForwardedLongAnswers::longAnswersReachTheSlaveWhole_data()
{
    QTest::addColumn<bool>("hostLink");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("fault");      // asked of the double before the request: its answer in pieces
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray hl = presetHex(Words);
    QTest::newRow("Host Link 70 words on a serial line")
        << true << QString("set 82 0 " + hl) << QStringLiteral("fault split 1") << hostLinkRead(Words)
        << withFcs("@01RD00" + hl);
    const QByteArray mc = presetHex(2 * Words);
    const int length = 2 + 2 * 2 * Words;
    QTest::newRow("MC 3E 140 words cut by the network")
        << false << QString("set D 0 " + mc) << QStringLiteral("fault split 1") << mcRead(2 * Words)
        << QByteArray::fromHex("d00000ffff0300") + char(length & 0xFF) + char(length >> 8) + QByteArray(2, '\0')
               + mcWords(mc);
}

void tst_ForwardedLongAnswers::longAnswersReachTheSlaveWhole()
{
    QFETCH(bool, hostLink);
    QFETCH(QString, preset);
    QFETCH(QString, fault);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QVERIFY(answer.size() > 256);

    std::unique_ptr<BlockFrameLinkStand> stand =
        BlockFrameLinkStand::open(*m_root, hostLink ? hostLinkSetup() : mcSetup());
    QVERIFY(stand);
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    if (!fault.isEmpty())
        QCOMPARE(stand->ask(fault), QStringLiteral("ok"));
    auto *device = dynamic_cast<UDRuntime::BlockFrameDevice *>(stand->connection().device());
    QVERIFY(device && device->physicalDevice());
    QVERIFY(device->physicalDevice()->open());

    // The slave's request carries the answer's length modulo 256.
    char buffer[2048];
    const int read = ExchangeForwarder::exchange(*device, request.constData(), request.size(), answer.size() & 0xFF,
                                                 buffer, int(sizeof buffer));
    device->physicalDevice()->close();
    QCOMPARE(QByteArray(buffer, qMax(read, 0)), answer);
}

void tst_ForwardedLongAnswers::requestsAreAnsweredWholeAndInOrder_data()
{
    QTest::addColumn<int>("controller");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("firstAnswer");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("secondAnswer");
    QTest::addColumn<int>("secondAsked");    // the answer length the slave expects

    // One row for each framing the master knows, named by its driver.
    const auto row = [](const char *name, Double controller, const char *model, int protocol, const char *preset,
                        const QByteArray &first, const QByteArray &firstAnswer, const QByteArray &second,
                        const QByteArray &secondAnswer, int secondAsked = -1) {
        QTest::newRow(name) << int(controller) << QString::fromLatin1(model) << protocol
                            << QString::fromLatin1(preset) << first << firstAnswer << second << secondAnswer
                            << (secondAsked < 0 ? secondAnswer.size() : secondAsked);
    };
    row("Velantra G1m", Double::FxSerial, "g1m", 2, "set 256 12345678", stxFrame("E00010004"),
        stxFrame("12345678"), QByteArray("\x05"), QByteArray("\x06"));
    row("Velantra G2m", Double::FxSerial, "g2m", 3, "set 256 12345678", stxFrame("E00010004"),
        stxFrame("12345678"), stxFrame("E10012002ABCD"), QByteArray("\x06"));
    row("Velantra G3m", Double::FxSerial, "g3m", 5, "set 256 12345678", stxFrame("E00010004"),
        stxFrame("12345678"), QByteArray("\x05"), QByteArray("\x06"));
    row("Omron FINS", Double::OmronSerial, "", 17, "set 82 0 12345678",
        withFcs("@01FA0" "80000200000000000001" "0101" "820000" "00" "0002"),
        withFcs("@01FA00" "C0000200000000000001" "0101" "0000" "12345678"),
        withFcs("@01FA0" "80000200000000000002" "0102" "820010" "00" "0001" "ABCD"),
        withFcs("@01FA00" "C0000200000000000002" "0102" "0000"));
    row("Omron Hostlink", Double::OmronSerial, "", 19, "set 82 0 12345678", withFcs("@01RD00000002"),
        withFcs("@01RD0012345678"), withFcs("@01WD0010ABCD"), withFcs("@01WD00"));
    row("Mitsubishi MelSec-Q\\L(Binary)", Double::Mc, "", 36, "set D 0 12345678", mcRead(2),
        QByteArray::fromHex("d00000ffff0300" "0600" "0000" "34127856"),
        QByteArray::fromHex("500000ffff0300" "0e00" "1000" "0114" "0000" "100000" "a8" "0100" "cdab"),
        QByteArray::fromHex("d00000ffff030002000000"));
    row("Mitsubishi MelSec-Q\\L(ASCII)", Double::Mc, "", 37, "set D 100 12345678",
        QByteArray("500000FF03FF000018001004010000D*0001000002"),
        QByteArray("D00000FF03FF00000C000012345678"),
        QByteArray("500000FF03FF00001C001014010000D*0002000001ABCD"), QByteArray("D00000FF03FF0000040000"));
    row("Mitsubishi FX1N", Double::FxSerial, "fx1n", 40, "set 256 12345678", stxFrame("0010004"),
        stxFrame("12345678"), stxFrame("1012002ABCD"), QByteArray("\x06"));
    row("Mitsubishi FX2N", Double::FxSerial, "fx2n", 41, "set 256 12345678", stxFrame("E00010004"),
        stxFrame("12345678"), stxFrame("E10012002ABCD"), QByteArray("\x06"));
    row("Mitsubishi FX3U", Double::FxSerial, "fx3u", 42, "set 256 12345678", stxFrame("E00010004"),
        stxFrame("12345678"), stxFrame("E10012002ABCD"), QByteArray("\x06"));
    row("Mitsubishi FX5U", Double::FxSerial, "fx5u", 43, "wset D* 100 12345678",
        enqFrame("F90000FF00" "0401" "0000" "D*" "000100" "0002"), '\x02' + withSum("F90000FF00" "12345678" "\x03"),
        enqFrame("F90000FF00" "1401" "0000" "D*" "000200" "0001" "ABCD"), QByteArray("\x06" "F90000FF00"));
    // 4E frames: the 3E body behind a serial number, which the answer repeats.
    row("Mitsubishi FX5U-ETHERNET(ASCII)", Double::Mc, "", 50, "set D 100 12345678",
        QByteArray("5400" "1234" "0000" "00FF03FF00" "0018" "0010" "0401" "0000" "D*000100" "0002"),
        QByteArray("D400" "1234" "0000" "00FF03FF00" "000C" "0000" "12345678"),
        QByteArray("5400" "1235" "0000" "00FF03FF00" "001C" "0010" "1401" "0000" "D*000110" "0001" "ABCD"),
        QByteArray("D400" "1235" "0000" "00FF03FF00" "0004" "0000"));
    row("Mitsubishi FX5U-ETHERNET(Binary)", Double::Mc, "", 51, "set D 100 12345678",
        QByteArray::fromHex("5400" "3412" "0000" "00ffff0300" "0c00" "1000" "0104" "0000" "640000" "a8" "0200"),
        QByteArray::fromHex("d400" "3412" "0000" "00ffff0300" "0600" "0000" "34127856"),
        QByteArray::fromHex("5400" "3512" "0000" "00ffff0300" "0e00" "1000" "0114" "0000" "6e0000" "a8" "0100" "cdab"),
        QByteArray::fromHex("d400" "3512" "0000" "00ffff0300" "0200" "0000"));
    // A refused read carries its end code only, shorter than the slave asked for.
    row("Omron FINS UDP", Double::OmronNet, "", 61, "set 82 100 12345678",
        QByteArray::fromHex("800002000100000a0001" "0101" "82006400" "0002"),
        QByteArray::fromHex("c00002000a0000010001" "0101" "0000" "12345678"),
        QByteArray::fromHex("800002000100000a0002" "0101" "01006400" "0002"),
        QByteArray::fromHex("c00002000a0000010002" "0101" "1101"), 18);
    row("Omron Ntlink", Double::Ntlink, "", 80, "set 0 65568 12345678",
        ntlinkFrame(QByteArray::fromHex("c3" "010020" "04")), ntlinkFrame(QByteArray::fromHex("43" "12345678")),
        ntlinkFrame(QByteArray::fromHex("c4" "010021" "80" "05")), ntlinkFrame(QByteArray::fromHex("44")));
}

namespace {

UDRuntime::BlockFrameDevice *forwardedDevice(int protocol)
{
    switch (protocol) {
    case 2: return new ProtocolMonitorG1M(ConnectionId);
    case 3: return new ProtocolMonitorG2M(ConnectionId);
    case 5: return new ProtocolMonitorG3M(ConnectionId);
    case 17: return new ProtocolOmronFINS(ConnectionId);
    case 19: return new ProtocolOmronHostlink(ConnectionId);
    case 36: return new ProtocolMelSecTcp(ConnectionId);
    case 37: return new ProtocolMelSecAscll(ConnectionId);
    case 40: return new ProtocolFX1N(ConnectionId);
    case 41: return new ProtocolFX2N(ConnectionId);
    case 42: return new ProtocolFX3U(ConnectionId);
    case 43: return new ProtocolFX5U(ConnectionId);
    case 50: return new ProtocolFX5UTcpASCII(ConnectionId);
    case 51: return new ProtocolFX5UTcpBinary(ConnectionId);
    case 61: return new ProtocolOmronFINSUdp(ConnectionId);
    default: return new ProtocolOmronNtlink(ConnectionId);
    }
}

} // namespace

// Each family's requests arrive on the master as the network merged or cut
// them: two in one segment are both forwarded and answered in order, one in
// three segments is forwarded once.
void tst_ForwardedLongAnswers::requestsAreAnsweredWholeAndInOrder()
{
    QFETCH(int, controller);
    QFETCH(QString, model);
    QFETCH(int, protocol);
    QFETCH(QString, preset);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, secondAnswer);
    QFETCH(int, secondAsked);

    const Double kind = Double(controller);
    std::unique_ptr<BlockFrameLinkStand> stand =
        BlockFrameLinkStand::open(*m_root, forwardedSetup(kind, model, forwardedDevice(protocol)));
    QVERIFY(stand);
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    auto *device = dynamic_cast<UDRuntime::BlockFrameDevice *>(stand->connection().device());
    QVERIFY(device && device->physicalDevice());
    QCOMPARE(device->protocolId(), protocol);
    device->setProperty("Port", stand->port());
    QVERIFY(device->physicalDevice()->open());
    if (kind == Double::Ntlink)
        QCOMPARE(static_cast<ComPhyDevice *>(device->physicalDevice())->startNtlinkProbe(NtlinkUnit), 1);

    ForwardingMaster master;
    QVERIFY(master.port() != 0);
    SlaveSocket slave;
    const bool serial = kind != Double::OmronNet && kind != Double::Mc;
    QVERIFY(slave.introduce(master.port(), serial ? MultiScreenIntro::serial(1, protocol)
                                                  : MultiScreenIntro::network(QStringLiteral("127.0.0.1"),
                                                                              stand->port(), protocol)));

    // Each request ends in the low byte of the answer's length.
    const QByteArray firstRequest = first + char(firstAnswer.size() & 0xFF);
    slave.send(firstRequest + second + char(secondAsked & 0xFF));
    QCOMPARE(slave.receive(firstAnswer.size() + secondAnswer.size()).toHex(), (firstAnswer + secondAnswer).toHex());

    slave.sendCut(firstRequest, 3);
    QCOMPARE(slave.receive(firstAnswer.size()).toHex(), firstAnswer.toHex());
    QCOMPARE(slave.receive(1, 500).toHex(), QByteArray());
    device->physicalDevice()->close();
}

QTEST_GUILESS_MAIN(tst_ForwardedLongAnswers)
#include "tst_ForwardedLongAnswers.moc"

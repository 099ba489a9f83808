// A multi-screen master forwards a slave panel's request on its own link and
// hands the controller's answer back. The slave's length byte holds only the
// low 8 bits of the answer's length: answers of more than 255 bytes must still
// reach the slave whole, whether a serial line delivers them in bursts or the
// network cuts them. The controllers here are the doubles on a socat
// pseudo-terminal (Host Link, answering in bursts as a slow line does) and on
// loopback TCP (MC 3E, answering in pieces).

#include "BlockFrameDevice.h"
#include "BlockFrameLinkStand.h"
#include "ExchangeForwarder.h"
#include "PanelRootDir.h"
#include "PhysicalDevice.h"
#include "ProtocolMelSecTcp.h"
#include "ProtocolOmronHostlink.h"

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

BlockFrameLinkSetup hostLinkSetup()
{
    BlockFrameLinkSetup setup;
    setup.serial = true;
    setup.peerArguments = QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("serial"),
                                       QStringLiteral("%1"), QStringLiteral("1") };
    setup.device.reset(new ProtocolOmronHostlink(ConnectionId));
    setup.protocol = "Omron";
    return setup;
}

BlockFrameLinkSetup mcSetup()
{
    BlockFrameLinkSetup setup;
    setup.peerArguments = QStringList{ QStringLiteral(PANEL_MC_DOUBLE), QStringLiteral("%1") };
    setup.device.reset(new ProtocolMelSecTcp(ConnectionId));
    setup.protocol = "MC";
    return setup;
}

} // namespace

class tst_ForwardedLongAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void longAnswersReachTheSlaveWhole_data();
    void longAnswersReachTheSlaveWhole();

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

QTEST_GUILESS_MAIN(tst_ForwardedLongAnswers)
#include "tst_ForwardedLongAnswers.moc"

// The service on a builder-made project of version 0.9.0.2 with a Bx300 on
// a serial port (the tests' libmodbus slave on a socat pseudo-terminal,
// framing the line itself for the Bx300's own codes) and a G5M over TCP
// (tests/support/g5m_brisk_double.py on 127.0.0.1): tags are read and
// written by name.
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ServiceOnDoubles.h"
#include "ShortVersionInfo.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

constexpr int Bx300Id = 1;
constexpr int G5mId = 2;
// Upper bound for each polled comparison; a check that holds earlier ends its wait at once.
constexpr int WaitMs = 8000;

const auto pair = &ServiceOnDoubles::pair;

} // namespace

// The rows share one running service and the peers' registers. Each row has a tag of its own and
// leaves 1000 in it, so the values preset in initTestCase serve one pass over the rows, in
// whatever order.
class tst_MakerService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tagsByName_data();
    void tagsByName();

private:
    // The prefix g5m, in lower case, leads to the G5M double and any other name to the slave. A
    // new G5M tag needs that prefix, or its check is sent to the wrong peer.
    PeerProcess *peerOf(const QString &name) { return name.startsWith(QLatin1String("g5m")) ? m_g5m : m_slave.get(); }

    ServiceOnDoubles m_panel;
    // Owned here, unlike the G5M double, whose pointer comes from m_panel.startDouble and is not
    // deleted by this class.
    std::unique_ptr<PeerProcess> m_slave;
    PeerProcess *m_g5m = nullptr;
    HMIService *m_service = nullptr;
};

// The order matters: the slave needs the far end of the serial line, the records need the G5M's
// port, and the registers are filled before the service starts, so that its first reads can find
// the expected values.
void tst_MakerService::initTestCase()
{
    QString error;
    QVERIFY2(m_panel.openSerialLine(&error), qPrintable(error));
    m_slave = std::make_unique<PeerProcess>(PeerProcess::testProgram(QStringLiteral("modbus_test_server")),
                                            QStringList{ QStringLiteral("--rtu"), m_panel.serialPeerEnd(),
                                                         QStringLiteral("--link-header"), QStringLiteral("0") });
    QVERIFY2(m_slave->start(), qPrintable(m_slave->errorString()));
    m_g5m = m_panel.startDouble({ QStringLiteral(PANEL_G5M_BRISK_DOUBLE), QStringLiteral("tcp"), QStringLiteral("0") },
                                &error);
    QVERIFY2(m_g5m, qPrintable(error));
    // The double is started with port 0 and names its port in the second space-separated field of
    // its ready line: a line of the form "word 40123" gives 40123.
    const int port = m_g5m->readyLine().section(QLatin1Char(' '), 1).toInt();
    QCOMPARE(m_slave->request(QStringLiteral("set hr 7 0x1234")), QStringLiteral("ok"));
    QCOMPARE(m_slave->request(QStringLiteral("set b3hr 4 0x1122")), QStringLiteral("ok"));
    // Sixteen coils from 48 (area 41, word 3, at 16 bits a word): 0x0F0F.
    QCOMPARE(m_slave->request(QStringLiteral("set co 48 1 1 1 1 0 0 0 0 1 1 1 1 0 0 0 0")), QStringLiteral("ok"));
    // G5M D10: bit address 4194304 + 16 x 10.
    QCOMPARE(m_g5m->request(QStringLiteral("set w 4194464 0x1234")), QStringLiteral("ok"));

    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 200) } } },
        QJsonObject{ { "id", Bx300Id }, { "name", "Bx300" }, { "port", "COM1" }, { "driver", "Velantra Bx300" },
                     { "properties", QJsonArray{ pair("stationNum", 1), pair("timeout", 200),
                                                 pair("resendCounts", 1) } } },
        QJsonObject{ { "id", G5mId }, { "name", "G5M" }, { "port", "Ethernet" }, { "driver", "Velantra G5mTcp" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", port),
                                                 pair("timeout", 300), pair("resendCounts", 1) } } },
    };
    // An address text begins with the area and the word address: 34#7 is the register preset by
    // "set hr 7", 35#4 the one preset by "set b3hr 4".
    const QVector<TagDefinition> tags{
        ServiceProject::tag(1, TagType_UInt16, Bx300Id, QStringLiteral("34#7#-1"), QStringLiteral("bxWord7")),
        ServiceProject::tag(2, TagType_UInt16, Bx300Id, QStringLiteral("35#4#-1"), QStringLiteral("bxOwn4")),
        ServiceProject::tag(3, TagType_UInt16, Bx300Id, QStringLiteral("41#3#-1"), QStringLiteral("bxBits3")),
        ServiceProject::tag(4, TagType_UInt16, G5mId, QStringLiteral("37#10#-1"), QStringLiteral("g5mD10")),
    };
    // The Bx300's address rule follows the project's version.
    const QJsonArray settings{ QJsonValue(pair("Version", QStringLiteral("0.9.0.2"))) };
    QVERIFY2(m_panel.startService(records, tags, &error, settings), qPrintable(error));
    // The version has to arrive from the settings before the Bx300 rows mean anything, so it is
    // checked here and not left to show up as a wrong address.
    QCOMPARE(HMIMetaInfo::projectVersion(), VERSION_0_9_0_2);
    m_service = m_panel.service();
}

// The service stops while the slave still runs. The project version is static state outside
// m_panel, so it is put back by hand.
void tst_MakerService::cleanupTestCase()
{
    m_panel.stop();
    m_slave.reset();
    HMIMetaInfo::setProjectVersion(ShortVersionInfo());
}

// "first" is the preset value the tag must show, "check" the request sent to the peer after the
// write, and "shown" its whole reply, which is decimal for these peers.
void tst_MakerService::tagsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Bx300 area 34") << "bxWord7" << 0x1234 << "get hr 7 1" << "ok 1000";
    QTest::newRow("Bx300 area 35, own codes") << "bxOwn4" << 0x1122 << "get b3hr 4 1" << "ok 1000";
    // 1000 = 0x03E8: bits 3, 5, 6, 7, 8 and 9.
    QTest::newRow("Bx300 area 41, coils") << "bxBits3" << 0x0F0F << "get co 48 16"
                                          << "ok 0 0 0 1 0 1 1 1 1 1 0 0 0 0 0 0";
    QTest::newRow("G5M D10") << "g5mD10" << 0x1234 << "get w 4194464" << "ok 1000";
}

void tst_MakerService::tagsByName()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(QString, check);
    QFETCH(QString, shown);

    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), first, WaitMs);
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    // A result of 1 does not show that the value has reached the peer, so the peer itself is asked
    // next.
    QCOMPARE(m_service->writeTagValue(id, 1000, WriteInfo()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(peerOf(name)->request(check), shown, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 1000, WaitMs);
}

QTEST_GUILESS_MAIN(tst_MakerService)
#include "tst_MakerService.moc"

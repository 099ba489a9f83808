// The service on a builder-made project with a Koyo SN on a serial port and
// a Yaskawa MP3000 over UDP (tests/support/thirdparty_double.py on a socat
// pseudo-terminal and on 127.0.0.1): tags are read and written by name.
#include "HMIService.h"
#include "ServiceOnDoubles.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// The ids tie each tag to its connection record; a tag with another id would not reach either
// double.
constexpr int KoyoId = 1;
constexpr int YaskawaId = 2;
// An upper limit for polling, not a fixed delay: each check goes on as soon as the value is there.
constexpr int WaitMs = 8000;

// A pointer to a static member function, so the nested property lists below can simply call
// pair().
const auto pair = &ServiceOnDoubles::pair;

} // namespace

// Both doubles and the service are started once and shared by the data rows. A row changes the
// value held by its double, which does not disturb the others because each row has its own tag.
class tst_KoyoYaskawaService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tagsByName_data();
    void tagsByName();

private:
    // Picks the double by the start of the tag name; a name that does not begin with "koyo" goes
    // to the MP3000.
    PeerProcess *peerOf(const QString &name) { return name.startsWith(QLatin1String("koyo")) ? m_koyo : m_mp3000; }

    ServiceOnDoubles m_panel;
    PeerProcess *m_koyo = nullptr;
    PeerProcess *m_mp3000 = nullptr;
    HMIService *m_service = nullptr;
};

void tst_KoyoYaskawaService::initTestCase()
{
    QString error;
    // The line has to exist first, since its far end is an argument of the Koyo double.
    QVERIFY2(m_panel.openSerialLine(&error), qPrintable(error));
    m_koyo = m_panel.startDouble({ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QStringLiteral("koyo"),
                                   m_panel.serialPeerEnd() },
                                 &error);
    QVERIFY2(m_koyo, qPrintable(error));
    m_mp3000 = m_panel.startDouble({ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QStringLiteral("mp3000"),
                                     QStringLiteral("--udp"), QStringLiteral("0") },
                                   &error);
    QVERIFY2(m_mp3000, qPrintable(error));
    // The double was started with port 0 and so takes a free one. Its ready line names that port
    // after the first space, and the connection record needs it.
    const int port = m_mp3000->readyLine().section(QLatin1Char(' '), 1).toInt();
    // The registers are filled before the service starts, so its first reading already finds them:
    // 4660 is 0x1234, 8 has only bit 3 set, and 4386 is 0x1122.
    QCOMPARE(m_koyo->request(QStringLiteral("set V 1000 4660")), QStringLiteral("ok"));
    QCOMPARE(m_koyo->request(QStringLiteral("set V 16641 8")), QStringLiteral("ok"));
    QCOMPARE(m_mp3000->request(QStringLiteral("set M 100 4386")), QStringLiteral("ok"));

    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 200) } } },
        QJsonObject{ { "id", KoyoId }, { "name", "Koyo" }, { "port", "COM1" }, { "driver", "koyo SN KProtocol" },
                     { "properties", QJsonArray{ pair("stationNum", 1), pair("timeout", 200),
                                                 pair("resendCounts", 1) } } },
        QJsonObject{ { "id", YaskawaId }, { "name", "MP3000" }, { "port", "Ethernet" },
                     { "driver", "Yaskawa MP3000-Extension" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", port),
                                                 pair("timeout", 300), pair("resendCounts", 1) } } },
    };
    const QVector<TagDefinition> tags{
        ServiceProject::tag(1, TagType_UInt16, KoyoId, QStringLiteral("41#1000#-1"), QStringLiteral("koyoV1000")),
        ServiceProject::tag(2, TagType_Bit, KoyoId, QStringLiteral("32#19#-1"), QStringLiteral("koyoX19")),
        ServiceProject::tag(3, TagType_UInt16, YaskawaId, QStringLiteral("35#100#-1"), QStringLiteral("mpM100")),
    };
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
}

void tst_KoyoYaskawaService::cleanupTestCase()
{
    m_panel.stop();
}

void tst_KoyoYaskawaService::tagsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("shown");

    // The columns are the tag, the value seeded in initTestCase(), the question put to the double
    // after writing, the number written and the double's answer.
    QTest::newRow("Koyo V1000") << "koyoV1000" << 0x1234 << "get V 1000 1" << 1000 << "ok 1000";
    // Input 19 of area 32: bit 3 of the area's second word.
    QTest::newRow("Koyo X19") << "koyoX19" << 1 << "get V 16641 1" << 0 << "ok 0";
    QTest::newRow("MP3000 M100") << "mpM100" << 0x1122 << "get M 100 1" << 1000 << "ok 1000";
}

void tst_KoyoYaskawaService::tagsByName()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(QString, check);
    QFETCH(int, written);
    QFETCH(QString, shown);

    // The value arrives with a later reading from the device, so it is polled.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), first, WaitMs);
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    QCOMPARE(m_service->writeTagValue(id, written, WriteInfo()), 1);
    // Asks the double itself, because the service's own value alone would not prove that the write
    // reached the device.
    QTRY_COMPARE_WITH_TIMEOUT(peerOf(name)->request(check), shown, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), written, WaitMs);
}

QTEST_GUILESS_MAIN(tst_KoyoYaskawaService)
#include "tst_KoyoYaskawaService.moc"

// The service on a builder-made project with a MELSEC-Q/L connection over
// TCP and an FX3U on a serial port, each to its double
// (tests/support/mc_test_double.py on 127.0.0.1, fx_serial_double.py on a
// socat pseudo-terminal): D100 of both is read and written by tag name.
#include "HMIService.h"
#include "ServiceOnDoubles.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

constexpr int MelsecId = 1;
constexpr int Fx3uId = 2;
// Longest time a polled check may take, not a fixed delay.
constexpr int WaitMs = 8000;

// A [name, value] pair of a property list.
const auto pair = &ServiceOnDoubles::pair;

} // namespace

// Both connections run in one service and use the same device number, D100, so a value that went
// to the wrong connection would show in the other row.
class tst_MitsubishiService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void d100ByTagName_data();
    void d100ByTagName();

private:
    // Names that begin with melsec belong to the TCP double, all others to the FX one; new tags
    // have to keep to this.
    PeerProcess *doubleOf(const QString &name) { return name.startsWith(QLatin1String("melsec")) ? m_mc : m_fx; }

    ServiceOnDoubles m_panel;
    // Both doubles come from m_panel.startDouble; this class holds plain pointers and deletes
    // neither.
    PeerProcess *m_mc = nullptr;
    PeerProcess *m_fx = nullptr;
    HMIService *m_service = nullptr;
};

// Doubles first, service last: the MELSEC port is known only once its double is ready, and D100 is
// preset on both sides before the service can read it.
void tst_MitsubishiService::initTestCase()
{
    QString error;
    QVERIFY2(m_panel.openSerialLine(&error), qPrintable(error));
    m_mc = m_panel.startDouble({ QStringLiteral(PANEL_MC_DOUBLE) }, &error);
    QVERIFY2(m_mc, qPrintable(error));
    // The port is the second space-separated field of the ready line and goes into the MELSEC
    // record below.
    const int port = m_mc->readyLine().section(QLatin1Char(' '), 1).toInt();
    m_fx = m_panel.startDouble({ QStringLiteral(PANEL_FX_SERIAL_DOUBLE), m_panel.serialPeerEnd(), QStringLiteral("fx3u") },
                               &error);
    QVERIFY2(m_fx, qPrintable(error));
    // This double takes its words in hexadecimal without a prefix: 1234 here is the 0x1234
    // expected by the row.
    QCOMPARE(m_mc->request(QStringLiteral("set D 100 1234")), QStringLiteral("ok"));
    // FX3U D100: byte address 16384 + 2 x 100, low byte first.
    QCOMPARE(m_fx->request(QStringLiteral("set 16584 2211")), QStringLiteral("ok"));

    // The FX3U shares the port name COM1 with the physical record, which sets the line's speed and
    // parity. The MELSEC driver name holds a single backslash; the second one is the C++ escape.
    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 200) } } },
        QJsonObject{ { "id", MelsecId }, { "name", "MELSEC" }, { "port", "Ethernet" },
                     { "driver", QStringLiteral("Mitsubishi MelSec-Q\\L(Binary)") },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", port),
                                                 pair("timeout", 300), pair("resendCounts", 1) } } },
        QJsonObject{ { "id", Fx3uId }, { "name", "FX3U" }, { "port", "COM1" }, { "driver", "Mitsubishi FX3U" },
                     { "properties", QJsonArray{ pair("stationNum", 0), pair("timeout", 200),
                                                 pair("resendCounts", 1) } } },
    };
    // Tags give the device number 100, not the double's address. The area number depends on the
    // driver: D is 47 for the MELSEC connection and 40 for the FX3U. The FX3U's 40#100 has to end
    // up at byte address 16584.
    const QVector<TagDefinition> tags{
        ServiceProject::tag(1, TagType_UInt16, MelsecId, QStringLiteral("47#100#-1"), QStringLiteral("melsecD100")),
        ServiceProject::tag(2, TagType_UInt16, Fx3uId, QStringLiteral("40#100#-1"), QStringLiteral("fx3uD100")),
    };
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
}

void tst_MitsubishiService::cleanupTestCase()
{
    m_panel.stop();
}

void tst_MitsubishiService::d100ByTagName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");

    // 1000 is 0x03E8. This double answers with the word's value, 03e8, while the FX double below
    // answers with two bytes in memory order, e8 then 03. The replies are compared as text, so the
    // lower-case digits count.
    QTest::newRow("MELSEC binary") << "melsecD100" << 0x1234 << "get D 100 1" << "ok 03e8";
    QTest::newRow("FX3U") << "fx3uD100" << 0x1122 << "get 16584 2" << "ok e803";
}

void tst_MitsubishiService::d100ByTagName()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(QString, check);
    QFETCH(QString, shown);

    // The tag has no device value until the first answer is in, so the preset is waited for and
    // not compared once.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), first, WaitMs);
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    QCOMPARE(m_service->writeTagValue(id, 1000, WriteInfo()), 1);
    // The request is sent again at each poll until D100 in the double holds 1000, which proves the
    // driver's address and byte order on the way out.
    QTRY_COMPARE_WITH_TIMEOUT(doubleOf(name)->request(check), shown, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 1000, WaitMs);
}

QTEST_GUILESS_MAIN(tst_MitsubishiService)
#include "tst_MitsubishiService.moc"

// The service on a builder-made project with "Keyence KV Tcp" (the
// controllers' double on 127.0.0.1) and "Panasonic Mewtocol" on COM1 (the
// double on a socat pseudo-terminal): tags are read and written by name.
#include "HMIService.h"
#include "ServiceOnDoubles.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QtTest>

namespace {

constexpr int MewtocolId = 1;
constexpr int KeyenceId = 2;
constexpr int WaitMs = 8000;

const auto pair = &ServiceOnDoubles::pair;

} // namespace

// Each row reads its preset value and then overwrites it with 1000. The two Keyence rows use
// separate devices, so they do not disturb each other.
class tst_OtherMakersService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_panel.stop(); }
    void tagsByName_data();
    void tagsByName();

private:
    // The prefix kv selects the Keyence double, any other name the Mewtocol one.
    PeerProcess *peerOf(const QString &name) { return name.startsWith(QLatin1String("kv")) ? m_keyence : m_mewtocol; }

    ServiceOnDoubles m_panel;
    // Both pointers come from m_panel, which is asked to stop in cleanupTestCase; nothing is
    // deleted here.
    PeerProcess *m_keyence = nullptr;
    PeerProcess *m_mewtocol = nullptr;
    HMIService *m_service = nullptr;
};

// The serial line is opened before the Mewtocol double, which is given its far end, and both
// doubles are filled before the service starts polling.
void tst_OtherMakersService::initTestCase()
{
    QString error;
    QVERIFY2(m_panel.openSerialLine(&error), qPrintable(error));
    m_mewtocol = m_panel.startDouble({ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QStringLiteral("mewtocol"),
                                       m_panel.serialPeerEnd() }, &error);
    QVERIFY2(m_mewtocol, qPrintable(error));
    m_keyence = m_panel.startDouble({ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QStringLiteral("keyence-tcp"),
                                      QStringLiteral("--tcp"), QStringLiteral("0") }, &error);
    QVERIFY2(m_keyence, qPrintable(error));
    // The Keyence double is started with port 0 and reports the port in the second field of its
    // ready line; the KV record needs that number.
    const int port = m_keyence->readyLine().section(QLatin1Char(' '), 1).toInt();
    QCOMPARE(m_mewtocol->request(QStringLiteral("set DT 100 0x1234")), QStringLiteral("ok"));
    QCOMPARE(m_keyence->request(QStringLiteral("set DM 10 0x2345")), QStringLiteral("ok"));
    // Two words from 14 on, the place of TS 7 at two words each: 2 x 7 = 14. The low word comes
    // first, so 7 and 1 make 1 x 65536 + 7 = 0x10007.
    QCOMPARE(m_keyence->request(QStringLiteral("set TS 14 7 1")), QStringLiteral("ok"));

    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 200) } } },
        QJsonObject{ { "id", MewtocolId }, { "name", "FP" }, { "port", "COM1" }, { "driver", "Panasonic Mewtocol" },
                     { "properties", QJsonArray{ pair("stationNum", 1), pair("timeout", 200),
                                                 pair("resendCounts", 1) } } },
        QJsonObject{ { "id", KeyenceId }, { "name", "KV" }, { "port", "Ethernet" }, { "driver", "Keyence KV Tcp" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", port),
                                                 pair("timeout", 300), pair("resendCounts", 1) } } },
    };
    // kvTS7 is the one 32-bit tag. Its address is the device number 7, while the double is asked
    // for word 14.
    const QVector<TagDefinition> tags{
        ServiceProject::tag(1, TagType_UInt16, MewtocolId, QStringLiteral("29#100#-1"), QStringLiteral("fpDT100")),
        ServiceProject::tag(2, TagType_UInt16, KeyenceId, QStringLiteral("37#10#-1"), QStringLiteral("kvDM10")),
        ServiceProject::tag(3, TagType_UInt32, KeyenceId, QStringLiteral("47#7#-1"), QStringLiteral("kvTS7")),
    };
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
}

// Values are set in hexadecimal with a 0x prefix, but the doubles answer in decimal, so "shown"
// holds 1000 and not 03e8.
void tst_OtherMakersService::tagsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Mewtocol DT 100") << "fpDT100" << 0x1234 << "get DT 100" << "ok 1000";
    QTest::newRow("Keyence DM 10") << "kvDM10" << 0x2345 << "get DM 10" << "ok 1000";
    // The start value needs both words, and the write must clear the upper one: with only the low
    // word written the reply would be "1000 1".
    QTest::newRow("Keyence TS 7") << "kvTS7" << 0x10007 << "get TS 14 2" << "ok 1000 0";
}

void tst_OtherMakersService::tagsByName()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(QString, check);
    QFETCH(QString, shown);

    // 0x10007 is 65543, which still fits the int used for all rows.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), first, WaitMs);
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    // The service reports 1 for the write before the double is asked; the arrival is waited for
    // separately.
    QCOMPARE(m_service->writeTagValue(id, 1000, WriteInfo()), 1);
    // The reply must match as a whole, which for TS 7 covers both of its words.
    QTRY_COMPARE_WITH_TIMEOUT(peerOf(name)->request(check), shown, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 1000, WaitMs);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_OtherMakersService)
#include "tst_OtherMakersService.moc"

// The service on a builder-made project with an Omron FINS/TCP connection
// and an Omron NT Link connection on a serial port, each to its double
// (tests/support/omron_test_double.py: FINS on 127.0.0.1, an NT Link master
// on a socat pseudo-terminal): the doubles' words reach tagValueChanged and
// writeTagValue reaches the doubles.
#include "HMIService.h"
#include "ServiceOnDoubles.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// These ids tie each tag to its connection record; the two lists have to agree.
constexpr int FinsId = 1;
constexpr int NtlinkId = 2;
constexpr int WaitMs = 8000;

// A [name, value] pair of a property list.
const auto pair = &ServiceOnDoubles::pair;

} // namespace

// Reads are judged by the tagValueChanged signals that a spy has recorded, writes by asking the
// double. The spy's record is kept across the rows and told apart by tag id.
class tst_OmronService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wordsByTagName_data();
    void wordsByTagName();

private:
    // The prefix fins selects the FINS double; any other tag name goes to the NT Link one.
    PeerProcess *doubleOf(const QString &name) { return name.startsWith(QLatin1String("fins")) ? m_fins : m_nt; }

    ServiceOnDoubles m_panel;
    PeerProcess *m_fins = nullptr;
    PeerProcess *m_nt = nullptr;
    HMIService *m_service = nullptr;
    // Held by pointer because a spy needs its sender at construction, and the service does not
    // exist before initTestCase.
    std::unique_ptr<QSignalSpy> m_changes;
};

// The words are set in the doubles before the service starts, and the spy is attached last, when
// there is a service to watch.
void tst_OmronService::initTestCase()
{
    QString error;
    QVERIFY2(m_panel.openSerialLine(&error), qPrintable(error));
    m_fins = m_panel.startDouble({ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("net") }, &error);
    QVERIFY2(m_fins, qPrintable(error));
    const int port = m_fins->readyLine().section(QLatin1Char(' '), 1).toInt();
    m_nt = m_panel.startDouble({ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("ntlink"), m_panel.serialPeerEnd(),
                                 QStringLiteral("10"), QStringLiteral("D2") },
                               &error);
    QVERIFY2(m_nt, qPrintable(error));
    // The double's 82 and the tag's area 35 name the same words; the value is hexadecimal without
    // a prefix.
    QCOMPARE(m_fins->request(QStringLiteral("set 82 100 1234")), QStringLiteral("ok"));
    // NT Link DM 0x20: the controller's address 0x010020.
    QCOMPARE(m_nt->request(QStringLiteral("set 0 65568 1122")), QStringLiteral("ok"));

    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 50) } } },
        QJsonObject{ { "id", FinsId }, { "name", "FINS" }, { "port", "Ethernet" },
                     { "driver", QStringLiteral("Omron FINS TCP") },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", port),
                                                 pair("timeout", 300), pair("resendCounts", 1) } } },
        QJsonObject{ { "id", NtlinkId }, { "name", "NTLINK" }, { "port", "COM1" }, { "driver", "Omron Ntlink" },
                     { "properties", QJsonArray{ pair("stationNum", 2), pair("timeout", 200),
                                                 pair("resendCounts", 1) } } },
    };
    // Tag addresses are decimal: 41#32 is DM 0x20, which the double keeps at 0x010020 = 65568.
    const QVector<TagDefinition> tags{
        ServiceProject::tag(1, TagType_UInt16, FinsId, QStringLiteral("35#100#-1"), QStringLiteral("finsD100")),
        ServiceProject::tag(2, TagType_UInt16, NtlinkId, QStringLiteral("41#32#-1"), QStringLiteral("ntlinkDM32")),
    };
    QVERIFY2(m_panel.startService(records, tags, &error), qPrintable(error));
    m_service = m_panel.service();
    // The spy records what is emitted from here on. Attached later, it could miss the first
    // values, which the rows wait for.
    m_changes = std::make_unique<QSignalSpy>(m_service, &HMIService::tagValueChanged);
}

void tst_OmronService::cleanupTestCase()
{
    // The spy watches the service, so it goes before the service is stopped.
    m_changes.reset();
    m_panel.stop();
}

void tst_OmronService::wordsByTagName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");

    // Both doubles reply with the word in hexadecimal, so the written 1000 comes back as 03e8.
    QTest::newRow("FINS TCP") << "finsD100" << 0x1234 << "get 82 100 1" << "ok 03e8";
    QTest::newRow("NT Link") << "ntlinkDM32" << 0x1122 << "get 0 65568 1" << "ok 03e8";
}

void tst_OmronService::wordsByTagName()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(QString, check);
    QFETCH(QString, shown);

    // The id is needed before the first check, because the recorded signals carry the tag's id and
    // not its name.
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    // Searches the whole record, so a value counts even if another has followed it. Argument 0 of
    // the signal is the tag id, argument 2 the value. The start values 0x1234 and 0x1122 differ
    // from 1000, so the second wait cannot be met by the first announcement.
    const auto announced = [&](int value) {
        // qAsConst keeps the loop from detaching the spy's list.
        for (const QList<QVariant> &change : qAsConst(*m_changes)) {
            if (change.at(0).toInt() == id && change.at(2).toInt() == value)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(announced(first), WaitMs);
    // Once a value has been announced the service must already return it, hence a plain comparison
    // without a wait.
    QCOMPARE(m_service->tagValueByName(name).toInt(), first);
    QCOMPARE(m_service->writeTagValue(id, 1000, WriteInfo()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(doubleOf(name)->request(check), shown, WaitMs);
    // The write has to be announced too, not just stored.
    QTRY_VERIFY_WITH_TIMEOUT(announced(1000), WaitMs);
}

QTEST_GUILESS_MAIN(tst_OmronService)
#include "tst_OmronService.moc"

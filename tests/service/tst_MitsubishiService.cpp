// The service on a builder-made project with a MELSEC-Q/L connection over
// TCP and an FX3U on a serial port, each to its double
// (tests/support/mc_test_double.py on 127.0.0.1, fx_serial_double.py on a
// socat pseudo-terminal): D100 of both is read and written by tag name.
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PtyPair.h"
#include "ServiceProject.h"
#include "WriteInfo.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

constexpr int MelsecId = 1;
constexpr int Fx3uId = 2;
constexpr int WaitMs = 8000;

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

} // namespace

class tst_MitsubishiService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void d100ByTagName_data();
    void d100ByTagName();

private:
    PeerProcess *doubleOf(const QString &name) { return name.startsWith(QLatin1String("melsec")) ? m_mc.get() : m_fx.get(); }

    PanelRootDir m_root;
    PtyPair m_pty;
    std::unique_ptr<PeerProcess> m_mc;
    std::unique_ptr<PeerProcess> m_fx;
    ServiceProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
    HMIService *m_service = nullptr;
};

void tst_MitsubishiService::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    m_mc = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_MC_DOUBLE) });
    QVERIFY2(m_mc->start(), qPrintable(m_mc->errorString()));
    const int port = m_mc->readyLine().section(QLatin1Char(' '), 1).toInt();
    m_fx = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                         QStringList{ QStringLiteral(PANEL_FX_SERIAL_DOUBLE), m_pty.second(), QStringLiteral("fx3u") });
    QVERIFY2(m_fx->start(), qPrintable(m_fx->errorString()));
    QCOMPARE(m_mc->request(QStringLiteral("set D 100 1234")), QStringLiteral("ok"));
    // FX3U D100: byte address 16384 + 2 x 100, low byte first.
    QCOMPARE(m_fx->request(QStringLiteral("set 16584 2211")), QStringLiteral("ok"));

    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 200) } } },
        QJsonObject{ { "id", MelsecId }, { "name", "MELSEC" }, { "port", "Ethernet" },
                     { "driver", QStringLiteral("Mitsubishi MelSec-Q\\L(Binary)") },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", port),
                                                 pair("timeout", 300), pair("resendCounts", 1) } } },
        QJsonObject{ { "id", Fx3uId }, { "name", "FX3U" }, { "port", "COM1" }, { "driver", "Mitsubishi FX3U" },
                     { "properties", QJsonArray{ pair("stationNum", 0), pair("timeout", 200), pair("resendCounts", 1) } } },
    };
    m_project.tags = {
        ServiceProject::tag(1, TagType_UInt16, MelsecId, QStringLiteral("47#100#-1"), QStringLiteral("melsecD100")),
        ServiceProject::tag(2, TagType_UInt16, Fx3uId, QStringLiteral("40#100#-1"), QStringLiteral("fx3uD100")),
    };
    QString error;
    QVERIFY2(m_project.write(QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } },
                             &error),
             qPrintable(error));
    QVERIFY(m_project.registerResources());
    const QList<int> alwaysActive{ 1, 2 };
    QHash<int, QList<int>> screens;
    screens.insert(1, alwaysActive);
    HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarmManager, alwaysActive, screens);
    m_service = HMIService::getHMIService();
    QVERIFY(m_service);
    emit m_window.screenChanged(1, false);
}

void tst_MitsubishiService::cleanupTestCase()
{
    HMIService::stop();
    HMIService::setClean();
    m_project.unregisterResources();
    m_mc.reset();
    m_fx.reset();
    m_pty.stop();
}

void tst_MitsubishiService::d100ByTagName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");

    QTest::newRow("MELSEC binary") << "melsecD100" << 0x1234 << "get D 100 1" << "ok 03e8";
    QTest::newRow("FX3U") << "fx3uD100" << 0x1122 << "get 16584 2" << "ok e803";
}

void tst_MitsubishiService::d100ByTagName()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(QString, check);
    QFETCH(QString, shown);

    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), first, WaitMs);
    const int id = m_service->tagIdByName(name);
    QVERIFY(id > 0);
    QCOMPARE(m_service->writeTagValue(id, 1000, WriteInfo()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(doubleOf(name)->request(check), shown, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->tagValueByName(name).toInt(), 1000, WaitMs);
}

QTEST_GUILESS_MAIN(tst_MitsubishiService)
#include "tst_MitsubishiService.moc"

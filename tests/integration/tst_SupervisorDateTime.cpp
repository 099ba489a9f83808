// The clock page through the supervisor on a display of its own, driven with
// xdotool: the year wheel moved and applied (the host build records the
// "date -s" instead of setting the clock), the time zone turned to China and
// applied, the runtime restarted on the page's question and logging in that
// zone, and the time-server client switched on against a loopback chronyd,
// whose time then comes back in the panel's zone.

#include "ClientRemoteCall.h"
#include "FreePort.h"
#include "PanelBoxFrame.h"
#include "PeerProcess.h"
#include "RequirePeer.h"
#include "SqliteShell.h"
#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "XdoDisplay.h"
#include "XvfbTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

const int WaitMs = SupervisedDemo::waitMs();
// The demo's start screen: "Settings"; the menu's "Time/TimeZone" (first row,
// first column on the 800 x 480 panel); the clock page's tabs, the year
// wheel's next year, the zone list and the time-server fields.
const QPoint kStartToSettings(755, 342);
const QPoint kMenuDateTime(85, 110);
const QPoint kZoneTab(267, 84);
const QPoint kNtpTab(441, 84);
const QPoint kNextYear(132, 330);
const QPoint kZoneList(400, 131);
const QPoint kNtpEnable(30, 128);
const QPoint kServerField(400, 196);
const QPoint kApply(400, 440);

// The clock set by the host build's recorded commands, in order.
QStringList recordedDates(const QString &text)
{
    QStringList dates;
    static const QRegularExpression line(QStringLiteral("command recorded, not run: date -s (\\S+ \\S+)"));
    auto it = line.globalMatch(text);
    while (it.hasNext())
        dates << it.next().captured(1);
    return dates;
}

// A chronyd of its own on loopback: its own time, no clock control, no
// command port, no pool.
class LoopbackChronyd
{
public:
    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("chronyd"),
                                              { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    }

    bool start()
    {
        const QString chronyd = program();
        if (chronyd.isEmpty() || !m_folder.isValid())
            return false;
        port = freePort();
        QFile file(m_folder.filePath(QStringLiteral("chrony.conf")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("port %1\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                                  "bindcmdaddress /\npidfile %2/chronyd.pid\n")
                       .arg(port)
                       .arg(m_folder.path())
                       .toLatin1());
        file.close();
        QStringList arguments{ QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("-f"), file.fileName() };
        if (::geteuid() == 0)
            arguments << QStringLiteral("-u") << QStringLiteral("root");
        m_server = std::make_unique<PeerProcess>(chronyd, arguments);
        return m_server->start(QString());
    }

    quint16 port = 0;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PeerProcess> m_server;
};

} // namespace

class tst_SupervisorDateTime : public QObject
{
    Q_OBJECT

private slots:
    void clockZoneAndServer();

private:
    static bool openPage(const SupervisedDemo &panel, const QString &grab);
};

bool tst_SupervisorDateTime::openPage(const SupervisedDemo &panel, const QString &grab)
{
    const qint64 from = panel.logSize();
    if (!clickAt(kMenuDateTime) || !panel.waitForLog(from, QStringLiteral("settings panel: page 2")))
        return false;
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), grab);
    return true;
}

void tst_SupervisorDateTime::clockZoneAndServer()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    LoopbackChronyd chronyd;
    const bool haveServer = chronyd.start();
    if (haveServer)
        qputenv("PANEL_NTP_PORT", QByteArray::number(chronyd.port));
    SupervisedDemo panel;
    QString error;
    QVERIFY2(panel.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error), qPrintable(error));
    const QString runtimeIni = panel.runtimeIni();
    {
        QSettings ini(runtimeIni, QSettings::IniFormat);
        ini.setValue(QStringLiteral("TimeZone"), QStringLiteral("UTC"));
        ini.setValue(QStringLiteral("NTP/Enable"), false);
    }
    const QString diagnostics = panel.root.filePath(QStringLiteral("/supervisor-diagnostics.txt"));
    // The panel's clock an hour off: the time server's answer then differs
    // from it and is set (a clock already right is left alone).
    qputenv("PANEL_TEST_CLOCK_OFFSET_MS", "3600000");
    const bool started = panel.start(diagnostics);
    qunsetenv("PANEL_TEST_CLOCK_OFFSET_MS");
    QVERIFY2(started, qPrintable(panel.log()));
    QVERIFY2(panel.waitForStartScreen(QStringLiteral(PANEL_DEMO_DESCRIPTION)), qPrintable(panel.log()));

    // "Settings", the password, the menu, "Time/TimeZone".
    const qint64 from = panel.logSize();
    QVERIFY2(panel.openSettings(kStartToSettings, 1), qPrintable(panel.logSince(from)));
    QTest::qWait(scaledMs(1000));
    QVERIFY2(openPage(panel, QStringLiteral("datetime_clock.png")), qPrintable(panel.logSince(from)));

    // The year wheel one on, Apply: the clock set to next year, the menu again.
    QVERIFY(clickAt(kNextYear));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("datetime_next_year.png"));
    qint64 applied = panel.logSize();
    QVERIFY(clickAt(kApply));
    QVERIFY2(panel.waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(panel.logSince(applied)));
    QTRY_VERIFY2_WITH_TIMEOUT(!recordedDates(readText(diagnostics)).isEmpty(), "no clock set", WaitMs);
    const QString set = recordedDates(readText(diagnostics)).first();
    // The page shows the panel's local clock: this year, a day either side.
    const int shownYear = set.left(4).toInt() - 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY2(shownYear == now.addDays(-1).date().year() || shownYear == now.addDays(1).date().year(), qPrintable(set));
    QVERIFY(readText(diagnostics).contains(QStringLiteral("command recorded, not run: hwclock -w")));

    // The zone list turned to China, Apply: the project's zone, the board's.
    QVERIFY(openPage(panel, QStringLiteral("datetime_again.png")));
    QVERIFY(clickAt(kZoneTab));
    QTest::qWait(scaledMs(800));
    // Down the list from "( UTC )" (entry 14) to "( UTC+08:00 )" (entry 27),
    // a notch of the wheel a step.
    QVERIFY(xdotool({ "mousemove", QString::number(kZoneList.x()), QString::number(kZoneList.y()) }));
    QVERIFY(xdotool({ "click", "--repeat", "13", "--delay", "150", "5" }));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("datetime_zone.png"));
    applied = panel.logSize();
    const qint64 oldRuntime = childPid(panel.supervisor->process.processId(), "PanelRuntime");
    QVERIFY(clickAt(kApply));
    // The running runtime takes the zone at its start: the page offers it.
    QVERIFY(answerPanelBox(QStringLiteral("yes"), QStringLiteral("datetime_zone_restart.png"), WaitMs));
    QVERIFY2(panel.waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(panel.logSince(applied)));
    QCOMPARE(QSettings(runtimeIni, QSettings::IniFormat).value(QStringLiteral("TimeZone")).toString(),
             QStringLiteral("UTC+08:00"));
    QCOMPARE(readText(panel.root.filePath(QStringLiteral("/etc/timezone"))), QStringLiteral("export TZ='UTC+08:00'\n"));
    const ClientRemoteCall client(panel.serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(panel.supervisor->process.processId(), "PanelRuntime") != 0
                                  && childPid(panel.supervisor->process.processId(), "PanelRuntime") != oldRuntime
                                  && client.checkRuntimeStatus(),
                              qPrintable(panel.logSince(applied)), SupervisedDemo::startWaitMs());
    // The new runtime logs in the panel's zone: its newest data-log row is
    // eight hours ahead of UTC (and the test's hour), as the supervisor's clock.
    const QString logs = panel.root.filePath(QStringLiteral("/home/velantra/log/LocalLog.db"));
    const auto newestRowAhead = [&logs] {
        const QDateTime newest = QDateTime::fromString(sqliteQuery(logs, QStringLiteral("select max(DateTime) from dataLog_1")).left(19),
                                                       QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!newest.isValid())
            return qint64(-1);
        return QDateTime::currentDateTimeUtc().secsTo(QDateTime(newest.date(), newest.time(), Qt::UTC));
    };
    const qint64 ahead = 9 * 3600;
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(newestRowAhead() - ahead) <= scaledMs(10000) / 1000,
                              qPrintable(QStringLiteral("newest row %1 s ahead of UTC").arg(newestRowAhead())), WaitMs);
    // Beside its text each row keeps its instant, rows of the zone before
    // the change as well: the newest by that key is the newest row, its text
    // that instant at UTC+08:00.
    const QStringList newest = sqliteQuery(logs, QStringLiteral("select UtcMs || '|' || DateTime from dataLog_1 "
                                                                "order by UtcMs desc limit 1"))
                                   .split(QLatin1Char('|'));
    QCOMPARE(newest.size(), 2);
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(newest.at(0).toLongLong(), Qt::UTC);
    QVERIFY2(qAbs(QDateTime::currentDateTimeUtc().secsTo(instant) - (ahead - 8 * 3600)) <= scaledMs(10000) / 1000,
             qPrintable(newest.join(QLatin1Char(' '))));
    QCOMPARE(newest.at(1).left(19), instant.toOffsetFromUtc(8 * 3600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QCOMPARE(sqliteQuery(logs, QStringLiteral("select count(*) from dataLog_1 where UtcMs is null")), QStringLiteral("0"));

    // Without chronyd the time-server step is left out.
    PANEL_REQUIRE_PEER(!LoopbackChronyd::program().isEmpty(), QStringLiteral("chronyd"),
                       debianPackage(QStringLiteral("chrony")));
    QVERIFY2(haveServer, "the loopback chronyd did not start");
    // The time-server client on, at the loopback chronyd, every 5 s: its
    // time comes back as the panel's clock in the panel's zone.
    QVERIFY(openPage(panel, QStringLiteral("datetime_again2.png")));
    QVERIFY(clickAt(kNtpTab));
    QTest::qWait(scaledMs(800));
    QVERIFY(clickAt(kNtpEnable));
    QTest::qWait(scaledMs(500));
    // A bare name is no time server: the page says so and keeps the old one.
    QVERIFY(SupervisedDemo::typeIntoField(kServerField, QStringLiteral("xyz"), 20));
    QVERIFY(answerPanelBox(QStringLiteral("ok"), QStringLiteral("datetime_server_refused.png"), WaitMs));
    QVERIFY(SupervisedDemo::typeIntoField(kServerField, QStringLiteral("127.0.0.1"), 20));
    saveGrab(grabDisplay(), QStringLiteral("datetime_server.png"));
    const int before = recordedDates(readText(diagnostics)).size();
    applied = panel.logSize();
    QVERIFY(clickAt(kApply));
    QVERIFY2(panel.waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(panel.logSince(applied)));
    const QSettings ini(runtimeIni, QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("NTP/Enable")).toBool(), true);
    QCOMPARE(ini.value(QStringLiteral("NTP/ServerAdress")).toString(), QStringLiteral("127.0.0.1"));
    QTRY_VERIFY2_WITH_TIMEOUT(recordedDates(readText(diagnostics)).size() > before,
                              qPrintable(readText(diagnostics).right(2000)), WaitMs);
    const QString fromServer = recordedDates(readText(diagnostics)).at(before);
    const QDateTime recorded = QDateTime::fromString(fromServer, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
    QVERIFY2(qAbs(QDateTime(recorded.date(), recorded.time(), Qt::UTC).secsTo(expected)) <= scaledMs(3000) / 1000,
             qPrintable(fromServer));
}

PANEL_XVFB_TEST_MAIN(tst_SupervisorDateTime)

#include "tst_SupervisorDateTime.moc"

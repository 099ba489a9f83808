// The panel clock's time-server client: checked answers, the zone and the
// era of the server's time, the settings it follows, its thread's life, and
// a real server (chronyd on loopback).

#include "HMIMetaInfo.h"
#include "NTPClient.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

#include "FreePort.h"
#include "RequirePeer.h"

// Drives the client one pass at a time, or lets its own thread run, against a time server on
// loopback, and judges it by the date commands it issues. Each test row gets a fresh board root,
// and the process-wide settings folder, project path and command runner point at it until
// cleanup() undoes that. A test starts the server first, then writes the NTP settings, then builds
// the client, which finds the port through PANEL_NTP_PORT. Commands are only recorded in m_runner,
// so the machine's clock stays untouched, while the server double counts the requests that reached
// it.
class tst_NTPClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answer_data();
    void answer();
    void sameSecondSetsNothing();
    void settings_data();
    void settings();
    void offLoopbackAsksNothing();
    void threadFollowsEnable();
    void chronydTime();

private:
    void useDouble();
    void setNtp(bool enable, const QString &server, int cycle, bool atStart = false);
    QStringList dateCommands() const;
    int requestsSeen();

    std::unique_ptr<PanelRootDir> m_root;
    // Built from *m_root, so it has to go first; both the member order and cleanup() see to that.
    std::unique_ptr<PanelInstall> m_install;
    // Null until a test calls useDouble(), so requestsSeen() needs that call before it.
    std::unique_ptr<PeerProcess> m_double;
    RecordingCommandRunner m_runner;
};

void tst_NTPClient::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    // The runner outlives the single test row, so commands recorded by the row before must be
    // dropped here.
    m_runner.clear();
    CommandRunner::setInstance(&m_runner);
}

void tst_NTPClient::cleanup()
{
    // The global hooks are undone before the folders they point into are destroyed; a clock offset
    // or port left behind would leak into the next row.
    m_double.reset();
    CommandRunner::setInstance(nullptr);
    UtilsHelper::setTestClockOffset(0);
    qunsetenv("PANEL_NTP_PORT");
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_install.reset();
    m_root.reset();
}

void tst_NTPClient::useDouble()
{
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_NTP_DOUBLE) });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    // The double's ready line carries its port after the first space: "x 40123" gives "40123". It
    // must be in the environment before the client sends its first request.
    qputenv("PANEL_NTP_PORT", m_double->readyLine().section(QLatin1Char(' '), 1).toLatin1());
}

// Writes the four settings the client follows. The cycle is in seconds, and atStart asks for a
// synchronisation soon after the thread starts, not only after a full cycle.
void tst_NTPClient::setNtp(bool enable, const QString &server, int cycle, bool atStart)
{
    RuntimeSettings::setValue("NTP/Enable", enable);
    RuntimeSettings::setValue("NTP/RunTimeEnable", atStart);
    RuntimeSettings::setValue("NTP/ServerAdress", server);
    RuntimeSettings::setValue("NTP/Cycle", cycle);
}

QStringList tst_NTPClient::dateCommands() const
{
    // Anchored at the start of the line, so other recorded commands do not disturb the
    // comparisons.
    return m_runner.commandLines().filter(QRegularExpression(QStringLiteral("^date ")));
}

int tst_NTPClient::requestsSeen()
{
    return m_double->request(QStringLiteral("count")).section(QLatin1Char(' '), 1).toInt();
}

void tst_NTPClient::answer_data()
{
    QTest::addColumn<QByteArray>("zoneFile");   // empty: no file
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("clockSet");      // empty: the clock is left alone

    const QByteArray utc("export TZ='UTC'\n");
    // The sign counts eastwards, the reverse of the POSIX TZ rule: E93C7F00 is 2024-01-01 00:00:00
    // UTC, and UTC+05:45 makes it 05:45 the same day.
    QTest::newRow("east, minutes") << QByteArray("export TZ='UTC+05:45'\n") << "E93C7F00" << QString()
                                   << "date -s 2024-01-01 05:45:00";
    QTest::newRow("west, day before") << QByteArray("export TZ='UTC-09:30'\n") << "E93C7F00" << QString()
                                      << "date -s 2023-12-31 14:30:00";
    QTest::newRow("no zone file") << QByteArray() << "E93C7F00" << QString() << "date -s 2024-01-01 00:00:00";
    // An offset without minutes is not taken as a zone, so the expected time stays UTC and not
    // 08:00.
    QTest::newRow("hours only") << QByteArray("export TZ='UTC+8'\n") << "E93C7F00" << QString()
                                << "date -s 2024-01-01 00:00:00";
    // The 32-bit NTP seconds wrap at 2036-02-07 06:28:16 UTC. FFFFFFFF is the second before the
    // wrap; 00000001 is the one after it and must not be read as 1900.
    QTest::newRow("last second of era 0") << utc << "FFFFFFFF" << QString() << "date -s 2036-02-07 06:28:15";
    QTest::newRow("era 1") << utc << "00000001" << QString() << "date -s 2036-02-07 06:28:17";
    // Each name is handed to the double as the fault to commit, and none of these answers may move
    // the clock.
    for (const char *fault : { "short", "client", "unsynchronised", "alarm", "originate", "zero", "stranger", "silent" })
        QTest::newRow(fault) << utc << "E93C7F00" << QString::fromLatin1(fault) << QString();
}

void tst_NTPClient::answer()
{
    QFETCH(QByteArray, zoneFile);
    QFETCH(QString, seconds);
    QFETCH(QString, fault);
    QFETCH(QString, clockSet);
    if (!zoneFile.isEmpty())
        QVERIFY(m_root->writeFile(QStringLiteral("/etc/timezone"), zoneFile));
    useDouble();
    QCOMPARE(m_double->request(QStringLiteral("seconds ") + seconds), QStringLiteral("ok"));
    if (!fault.isEmpty())
        QCOMPARE(m_double->request(QStringLiteral("fault %1 1").arg(fault)), QStringLiteral("ok"));
    // With Enable off no thread runs, so the only requests are those of the explicit passes below.
    setNtp(false, QStringLiteral("127.0.0.1"), 5);
    NTPClient client;

    QElapsedTimer elapsed;
    elapsed.start();
    // The pass reports whether it got a usable answer, which in these rows is the same as having
    // set the clock.
    QCOMPARE(client.runOnePass(), clockSet.size() > 0);
    QVERIFY(elapsed.elapsed() < NTPClient::kReadTimeoutMs + scaledMs(1500));   // a silent server, bounded
    QCOMPARE(dateCommands(), clockSet.isEmpty() ? QStringList() : QStringList{ clockSet });
    if (fault.isEmpty())
        return;
    // The bad answer is forgotten: the next pass asks again and sets the clock.
    QVERIFY(client.runOnePass());
    // One request per pass: the spoiled one and the good one. The trailing 1 in the fault command
    // limits the fault to a single answer.
    QCOMPARE(requestsSeen(), 2);
    QCOMPARE(dateCommands(), QStringList{ QStringLiteral("date -s 2024-01-01 00:00:00") });
}

void tst_NTPClient::sameSecondSetsNothing()
{
    useDouble();
    setNtp(false, QStringLiteral("127.0.0.1"), 5);
    NTPClient client;
    // The panel's clock at the server's second already (2024-01-01 00:00:00.3).
    const QDateTime target(QDate(2024, 1, 1), QTime(0, 0, 0, 300));
    // Shifts the clock the client compares with, not the machine's. Starting at .3 leaves 700 ms
    // for the pass before the second changes and a date command would be due.
    UtilsHelper::setTestClockOffset(QDateTime::currentDateTime().msecsTo(target));
    // True although nothing is set: the answer was good, there was just nothing to correct.
    QVERIFY(client.runOnePass());
    QCOMPARE(requestsSeen(), 1);
    QCOMPARE(dateCommands(), QStringList());
}

void tst_NTPClient::settings_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QString>("usedServer");
    QTest::addColumn<int>("cycleMs");

    // The cycle is held between 5 seconds and one day: 1 becomes 5000 ms, and 100000 becomes
    // 86400000 ms.
    QTest::newRow("shortest cycle") << "127.0.0.1" << 1 << "127.0.0.1" << 5000;
    QTest::newRow("longest cycle") << "127.0.0.1" << 100000 << "127.0.0.1" << 86400000;
    QTest::newRow("host name") << "time.example.org" << 60 << "time.example.org" << 60000;
    // A server entry without a dot, or with a line break in it, is replaced by the default
    // address.
    QTest::newRow("no dot") << "ntpserver" << 5 << "192.168.1.100" << 5000;
    QTest::newRow("a line break") << "127.0.0.1\nexample.org" << 5 << "192.168.1.100" << 5000;
}

void tst_NTPClient::settings()
{
    QFETCH(QString, server);
    QFETCH(int, cycle);
    QFETCH(QString, usedServer);
    QFETCH(int, cycleMs);
    setNtp(false, server, cycle);
    NTPClient client;
    QCOMPARE(client.server(), usedServer);
    QCOMPARE(client.cycleMs(), cycleMs);
    QVERIFY(!client.isRunning());
    // Edits are taken within a second, without a restart.
    setNtp(false, QStringLiteral("127.0.0.1"), 7);
    // The wait runs the event loop, and the client picks up the edit there even though its thread
    // is off.
    QTRY_COMPARE_WITH_TIMEOUT(client.cycleMs(), 7000, scaledMs(3000));
    QCOMPARE(client.server(), QStringLiteral("127.0.0.1"));
}

void tst_NTPClient::offLoopbackAsksNothing()
{
    useDouble();
    setNtp(false, QStringLiteral("ntpserver"), 5);
    NTPClient client;
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!client.runOnePass());
    // The count alone would not prove this, since a request sent elsewhere never reaches the
    // double; a quick return shows that no reply was awaited.
    QVERIFY(elapsed.elapsed() < 1000);   // nothing sent, so no answer waited for
    QCOMPARE(requestsSeen(), 0);
    QCOMPARE(dateCommands(), QStringList());
}

void tst_NTPClient::threadFollowsEnable()
{
    useDouble();
    // A cycle of one day keeps a second request out of the test, so the count must stay at exactly
    // 1.
    setNtp(true, QStringLiteral("127.0.0.1"), 86400, true);
    QElapsedTimer elapsed;
    // Started before the client is built, so the measured time cannot come out shorter than the
    // real delay.
    elapsed.start();
    NTPClient client;
    QVERIFY(client.isRunning());
    // Synchronising at start asks 2 s after the start, long before the cycle.
    QTRY_VERIFY_WITH_TIMEOUT(!dateCommands().isEmpty(), scaledMs(5000));
    QVERIFY2(elapsed.elapsed() >= NTPClient::kFirstReadDelayMs - 100, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(requestsSeen(), 1);

    // Off: the thread ends within its longest sleep.
    setNtp(false, QStringLiteral("127.0.0.1"), 86400);
    elapsed.restart();
    // Up to 1000 ms to notice the edit plus 2500 ms for the longest sleep, with scaling for slow
    // machines.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isRunning(), scaledMs(1000 + 2500));
    QVERIFY2(elapsed.elapsed() < 1000 + 2500 + scaledMs(500), qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(requestsSeen(), 1);
}

void tst_NTPClient::chronydTime()
{
    // The sbin folders are named because an ordinary user's PATH often lacks them.
    const QString chronyd = QStandardPaths::findExecutable(QStringLiteral("chronyd"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    PANEL_REQUIRE_PEER(!chronyd.isEmpty(), QStringLiteral("chronyd"), debianPackage(QStringLiteral("chrony")));
    QTemporaryDir folder;
    const quint16 port = freePort();
    const QString config = folder.filePath(QStringLiteral("chrony.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Its own time, on loopback only; no clock control, no command port, no pool.
    file.write(QStringLiteral("port %1\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                              "bindcmdaddress /\npidfile %2/chronyd.pid\n")
                   .arg(port)
                   .arg(folder.path())
                   .toLatin1());
    // Closing flushes the text to disk before chronyd reads it.
    file.close();
    // -d keeps chronyd in the foreground as a child of the test, and -x keeps it from adjusting
    // the system clock.
    QStringList arguments{ QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("-f"), config };
    // Started as root, chronyd would switch to its own user, who has no access to the private
    // temporary folder holding its files.
    if (::geteuid() == 0)
        arguments << QStringLiteral("-u") << QStringLiteral("root");
    PeerProcess server(chronyd, arguments);
    QVERIFY2(server.start(QString()), qPrintable(server.errorString()));
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/timezone"), "export TZ='UTC+08:00'\n"));
    qputenv("PANEL_NTP_PORT", QByteArray::number(port));
    setNtp(false, QStringLiteral("127.0.0.1"), 5);
    NTPClient client;
    // chronyd may take a moment before it answers.
    QDeadlineTimer deadline(scaledMs(10000));
    // The loop ends with the first good pass, so exactly one date command is expected after it.
    while (!client.runOnePass() && !deadline.hasExpired())
        QTest::qWait(200);
    const QStringList set = dateCommands();
    QCOMPARE(set.size(), 1);
    // "date -s " is 8 characters long; the rest is the time.
    const QDateTime recorded = QDateTime::fromString(set.first().mid(8), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
    // The recorded digits are relabelled as UTC, like the expected value, so the machine's own
    // zone does not enter the difference. One second is allowed for a tick between the two
    // readings.
    QVERIFY2(qAbs(QDateTime(recorded.date(), recorded.time(), Qt::UTC).secsTo(expected)) <= 1,
             qPrintable(set.first()));
}

// The class with Q_OBJECT lives in this .cpp file, so its generated moc code has to be included
// below.
QTEST_MAIN(tst_NTPClient)
#include "tst_NTPClient.moc"

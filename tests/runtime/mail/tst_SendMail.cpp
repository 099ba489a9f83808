/*
 * Sends mails end to end. A MainWindow on a freshly built project hands SendMail to its mail
 * thread, which talks to an SMTP server run as a separate Python process on 127.0.0.1. That server
 * reports what it sees as JSON lines, read through MailSink, while the error tag, the system
 * alarms and the length of the queue show the runtime's side. Most tests start the sink, open the
 * window and then send; serverAwayForAWhile starts the sink last on purpose. Window, project and
 * sink are made anew for each case.
 */
#include "AlarmManager.h"
#include "FreePort.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "PeerProcess.h"
#include "RequirePeer.h"
#include "RuntimeProject.h"
#include "SendEmailThread.h"
#include "TestTimeScale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Upper limit for things that must happen; a passing test goes on as soon as they do.
const int WaitMs = scaledMs(20000);
// Time given to things that must not happen. It is mostly waited out in full, so a larger value
// slows the passing tests.
const int QuietMs = scaledMs(1500);

// Tag ids in the project. Error starts at 99, a value none of the cases expects as a result, so a
// write to it can be seen.
enum Tag { Temperature = 5, Error = 9 };

// The same text stands in the "--auth" options of the rows below; both must change together, or
// the sink refuses the login.
const char *const kPassword = "Mail-pw7";

// Record of a tag without a controller: id 5 with address 100 gives the name "T5" and the address
// "1#100#-1". The initial value is passed as text, also for a number.
QJsonObject internalTag(int id, const char *type, int address, const QString &initial)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", type },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(address) },
                        { "initial", initial } };
}

// One server setting with its value written out: ("portValueMode", "portValue", "2525") gives
// {"portValueMode": 1, "portValue": "2525"}.
QJsonObject setting(const char *mode, const char *name, const QString &value)
{
    return QJsonObject{ { mode, 1 }, { name, value } };
}

// Whole project with one mail server and one mail. `type` is 0 for plain, 1 for TLS from the start
// and 2 for STARTTLS; `authentication` 1 asks for a login. Name and password are filled in either
// way, so a case without a login shows that they stay unused.
QJsonObject description(quint16 port, int type, int authentication)
{
    const QJsonObject server{
        { "Server", setting("serverValueMode", "serverValue", QStringLiteral("127.0.0.1")) },
        { "Port", setting("portValueMode", "portValue", QString::number(port)) },
        { "LoginName", setting("loginNameValueMode", "loginNameValue", QStringLiteral("panel")) },
        { "LoginPassword", setting("loginPasswordValueMode", "loginPasswordValue", QLatin1String(kPassword)) },
        { "SenderName", setting("senderNameValueMode", "senderNameValue", QStringLiteral("Panel 3")) },
        { "SenderEmail", setting("senderEmailValueMode", "senderEmailValue", QStringLiteral("panel@x.test")) },
        { "Other", QJsonObject{ { "connectMode", type }, { "authentication", authentication }, { "errorTagId", Error } } },
    };
    // The body mixes references that are replaced with brackets that stay: it must arrive as "T=21
    // again 21, [x] [-1]". A semicolon separates the recipients.
    const QJsonArray mails{ QJsonObject{ { "id", 1 }, { "subject", "Line 3" },
                                         { "recipients", "Ann <a@x.test>;b@x.test" },
                                         { "body", "T=[ 5 ] again [5], [x] [-1]" } } };
    QJsonObject d = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1 });
    d.insert("tags", QJsonObject{ { "records", QJsonArray{ internalTag(Temperature, "int32", 100, "21"),
                                                           internalTag(Error, "int32", 102, "99") } } });
    d.insert("mail", QJsonObject{ { "server", server }, { "mails", mails } });
    return d;
}

} // namespace

// A mail server of the test's own (aiosmtpd).
class MailSink
{
public:
    // `options`: the sink's options after the port.
    bool start(quint16 port, const QStringList &options)
    {
        m_peer = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                               QStringList{ QStringLiteral(PANEL_SMTP_SINK), QString::number(port) }
                                                   + options);
        // Returns once the sink has said "ready", so that a test does not send before the server
        // is up.
        return m_peer->start(QStringLiteral("ready"));
    }
    // Also fine when no sink was started: resetting an empty pointer does nothing.
    void stop() { m_peer.reset(); }
    // The next event, or an empty object when none came in time.
    QJsonObject next(int timeoutMs)
    {
        const QString line = m_peer ? m_peer->readLine(timeoutMs) : QString();
        return line.isNull() ? QJsonObject() : QJsonDocument::fromJson(line.toUtf8()).object();
    }
    // Skips events of other kinds until one named `event` comes. The skipped ones are gone, so a
    // test must ask for events in the order in which they happen.
    QJsonObject nextOf(const QString &event, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            // Each read gets only what is left of the time, so many skipped events cannot stretch
            // the wait past `timeoutMs`.
            const QJsonObject record = next(int(timeoutMs - waited.elapsed()));
            // An empty record means that no event came in time, and the caller gets it as the sign
            // of that.
            if (record.isEmpty() || record.value("event").toString() == event)
                return record;
        }
        return QJsonObject();
    }

private:
    std::unique_ptr<PeerProcess> m_peer;
};

// Mails of the runtime to an aiosmtpd sink: the message as sent (tag values,
// recipients, the sender as blind copy), the login only over TLS with the
// server's certificate checked, refusals, a server away for a while, and a
// stop while the server hangs.
class tst_SendMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sends_data();
    void sends();
    void refused_data();
    void refused();
    void firstCallStartsTheThread();
    void serverAwayForAWhile();
    void loginRefusedAskedAgainKindly();
    void stopDuringAHungSend();

private:
    MainWindow *open(quint16 port, int type, int authentication, const QString &caFile = QStringLiteral("ca.crt"));
    int tagInt(int tagId) const { return HMIService::getHMIService()->tagValue(tagId).toInt(); }
    QStringList tlsOptions() const;

    QTemporaryDir m_certificates;
    MailSink m_sink;
    // Declared before the window and so destroyed after it: the project folder must outlast the
    // window that reads it.
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_SendMail::initTestCase()
{
    // Python exits with 0 only if the import works, which tells whether the sink can run here.
    const QStringList probe{ QStringLiteral("-c"), QStringLiteral("import aiosmtpd") };
    PANEL_REQUIRE_PEER(QProcess::execute(QStringLiteral("/usr/bin/python3"), probe) == 0, QStringLiteral("aiosmtpd"),
                       debianPackage(QStringLiteral("python3-aiosmtpd")));
    // Made once for all cases, as the certificates do not change between them.
    QCOMPARE(QProcess::execute(QStringLiteral("bash"), { QStringLiteral(PANEL_TEST_CERTS), m_certificates.path() }), 0);
}

void tst_SendMail::cleanup()
{
    // The window goes first, while its project folder and the server still exist.
    m_window.reset();
    m_project.reset();
    m_sink.stop();
}

QStringList tst_SendMail::tlsOptions() const
{
    return { QStringLiteral("--cert"), m_certificates.filePath("server.crt"), QStringLiteral("--key"),
             m_certificates.filePath("server.key") };
}

MainWindow *tst_SendMail::open(quint16 port, int type, int authentication, const QString &caFile)
{
    // An old window must be gone before the next line replaces the project and removes its folder.
    m_window.reset();
    m_project = std::make_unique<RuntimeProject>();
    if (!m_project->write(description(port, type, authentication)))
        return nullptr;
    // Whichever CA the case names, it is stored as smtp_ca.crt; "other-ca.crt" thus makes the
    // project trust a CA that did not sign the sink's certificate. An empty name leaves the file
    // out.
    if (!caFile.isEmpty()) {
        QDir().mkpath(m_project->path() + QStringLiteral("/crt"));
        QFile::copy(m_certificates.filePath(caFile), m_project->path() + QStringLiteral("/crt/smtp_ca.crt"));
    }
    // Set before the window is made, so that its construction already finds this project's path.
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    return m_window.get();
}

void tst_SendMail::sends_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("authentication");
    QTest::addColumn<QStringList>("sinkOptions");   // "tls": with the certificate
    QTest::addColumn<bool>("tls");
    QTest::newRow("STARTTLS with a login") << 2 << 1 << QStringList{ "tls", "--starttls", "--auth", "panel:Mail-pw7" } << true;
    // With a login the type 0 does not stay plain: the client must change to TLS by itself before
    // it sends the password.
    QTest::newRow("plain asked, a login: STARTTLS all the same")
        << 0 << 1 << QStringList{ "tls", "--starttls", "--auth", "panel:Mail-pw7" } << true;
    QTest::newRow("TLS from the start") << 1 << 1 << QStringList{ "tls", "--smtps", "--auth", "panel:Mail-pw7" } << true;
    QTest::newRow("plain without a login") << 0 << 0 << QStringList{} << false;
}

void tst_SendMail::sends()
{
    QFETCH(int, type);
    QFETCH(int, authentication);
    QFETCH(QStringList, sinkOptions);
    QFETCH(bool, tls);
    const quint16 port = freePort();
    // "tls" is only a mark in the row and is not passed on. removeAll returns how many it took
    // out, so the certificate options are added just where the mark stood.
    if (sinkOptions.removeAll(QStringLiteral("tls")))
        sinkOptions = tlsOptions() + sinkOptions;
    QVERIFY(m_sink.start(port, sinkOptions));
    // Made before the window, so that the search for the password at the end also covers the
    // start.
    const MessageLog messages;
    QVERIFY(open(port, type, authentication));
    m_window->SendMail(QStringLiteral("1"));
    if (authentication) {
        // next() and not nextOf(): the login has to be the very first event.
        const QJsonObject auth = m_sink.next(WaitMs);
        QCOMPARE(auth.value("event").toString(), QStringLiteral("auth"));
        QVERIFY(auth.value("tls").toBool());
        QCOMPARE(auth.value("mechanism").toString(), QStringLiteral("LOGIN"));
        QVERIFY(auth.value("ok").toBool());
    }
    const QJsonObject mail = m_sink.nextOf(QStringLiteral("message"), WaitMs);
    QCOMPARE(mail.value("tls").toBool(), tls);
    QCOMPARE(mail.value("body").toString(), QStringLiteral("T=21 again 21, [x] [-1]"));
    QCOMPARE(mail.value("subject").toString(), QStringLiteral("Line 3"));
    // The blank before "<" separates the name from the address: no part of it.
    QCOMPARE(mail.value("to").toArray(), (QJsonArray{ QJsonArray{ "Ann", "a@x.test" }, QJsonArray{ "", "b@x.test" } }));
    QCOMPARE(mail.value("from").toArray(), (QJsonArray{ "Panel 3", "panel@x.test" }));
    QCOMPARE(mail.value("mail_from").toString(), QStringLiteral("panel@x.test"));
    // The envelope holds both recipients and then the sender, who gets the blind copy; the message
    // itself must not show it.
    QCOMPARE(mail.value("rcpt_tos").toArray(), (QJsonArray{ "a@x.test", "b@x.test", "panel@x.test" }));
    QVERIFY(!mail.value("headers").toArray().contains("Bcc"));
    QCOMPARE(tagInt(Error), 99);   // a mail sent writes nothing
    // The password must not turn up in a message of any of these kinds.
    for (QtMsgType kind : { QtDebugMsg, QtWarningMsg, QtCriticalMsg })
        QVERIFY(messages.messages(kind, QLatin1String(kPassword)).isEmpty());
}

void tst_SendMail::refused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("sinkOptions");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("rcptSeen");
    // 13 is expected where the client gives up before the login, so the sink has no event to
    // report.
    QTest::newRow("a login, the server has no STARTTLS")
        << 0 << QStringList{ "--auth", "panel:Mail-pw7" } << "ca.crt" << 13 << false;
    QTest::newRow("a certificate of another CA")
        << 2 << QStringList{ "tls", "--starttls", "--auth", "panel:Mail-pw7" } << "other-ca.crt" << 13 << false;
    // Here TLS and the login succeed and the server turns down the recipients with a permanent
    // error: the tag reads -1.
    QTest::newRow("550 to the recipients")
        << 2 << QStringList{ "tls", "--starttls", "--auth", "panel:Mail-pw7", "--reply", "550" } << "ca.crt" << -1 << true;
}

// Refusals of the mail: no login in the clear, nothing sent, the error tag
// set, and the mail not kept for another try.
void tst_SendMail::refused()
{
    QFETCH(int, type);
    QFETCH(QStringList, sinkOptions);
    QFETCH(QString, caFile);
    QFETCH(int, error);
    QFETCH(bool, rcptSeen);
    const quint16 port = freePort();
    if (sinkOptions.removeAll(QStringLiteral("tls")))
        sinkOptions = tlsOptions() + sinkOptions;
    QVERIFY(m_sink.start(port, sinkOptions));
    QVERIFY(open(port, type, 1, caFile));
    // Set up before the mail is sent, so that an early alarm is not missed.
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    m_window->SendMail(QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), error, WaitMs);
    // The mail is dropped after these refusals, whereas loginRefusedAskedAgainKindly expects it to
    // stay in the queue.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mailThread()->waitingCount(), 0, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, WaitMs);
    QCOMPARE(alarms.at(0).at(0).toInt(), 100024);
    QCOMPARE(alarms.at(0).at(1).toString(), QStringLiteral("mail 127.0.0.1"));
    // Refused at RCPT the login came before; refused earlier, nothing came.
    if (rcptSeen)
        QVERIFY(!m_sink.nextOf(QStringLiteral("refused"), QuietMs).isEmpty());
    else
        QCOMPARE(m_sink.next(QuietMs).value("event").toString(), QString());
    // Waits out the quiet time to show that no message follows.
    QVERIFY(m_sink.nextOf(QStringLiteral("message"), QuietMs).isEmpty());
}

// The first SendMail starts the thread, also with a text that is no number,
// which queues nothing.
void tst_SendMail::firstCallStartsTheThread()
{
    // No sink is started on this port; the test sends nothing.
    QVERIFY(open(freePort(), 0, 0));
    QVERIFY(!m_window->mailThread());
    m_window->SendMail(QStringLiteral("abc"));
    QVERIFY(m_window->mailThread());
    QVERIFY(m_window->mailThread()->isRunning());
    QCOMPARE(m_window->mailThread()->waitingCount(), 0);
    // Compared without waiting: the project's one mail must be loaded by the time SendMail
    // returns.
    QCOMPARE(m_window->mailThread()->mails().size(), 1);
}

// No server: "could not connect" on the error tag (not 0, which reads as no
// error); the mail stays first and goes once the server is there (the
// first retry after 10 s), once, and the error tag reads 0 again; the link
// alarm comes and goes.
void tst_SendMail::serverAwayForAWhile()
{
    // Only the number is taken now. Nothing listens on it until the sink starts below, so the
    // first attempt cannot connect.
    const quint16 port = freePort();
    QVERIFY(open(port, 0, 0));
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    m_window->SendMail(QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 23, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, WaitMs);
    QCOMPARE(m_window->mailThread()->waitingCount(), 1);
    QVERIFY(m_sink.start(port, {}));
    // The limit of 15 s leaves room for the first retry after 10 s.
    QVERIFY(!m_sink.nextOf(QStringLiteral("message"), scaledMs(15000)).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mailThread()->waitingCount(), 0, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 2, WaitMs);
    // 100025 reports the end of the trouble that 100024 announced.
    QCOMPARE(alarms.at(1).at(0).toInt(), 100025);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
    QVERIFY(m_sink.nextOf(QStringLiteral("message"), QuietMs).isEmpty());
}

// A server that refuses the panel's login is not asked again at once: the
// mail waits and is tried again after 10 s, then 20 s; one alarm.
void tst_SendMail::loginRefusedAskedAgainKindly()
{
    const quint16 port = freePort();
    // The sink expects another password than the project sends, so each login fails although TLS
    // works.
    QVERIFY(m_sink.start(port, tlsOptions() + QStringList{ "--starttls", "--auth", "panel:another-pw" }));
    QVERIFY(open(port, 2, 1));
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    m_window->SendMail(QStringLiteral("1"));
    const QJsonObject first = m_sink.nextOf(QStringLiteral("auth"), WaitMs);
    QVERIFY(!first.isEmpty());
    QVERIFY(!first.value("ok").toBool());
    QElapsedTimer since;
    // Started when the first refusal has been read, from which the pause is measured.
    since.start();
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), -1, WaitMs);
    QCOMPARE(m_window->mailThread()->waitingCount(), 1);
    const QJsonObject second = m_sink.nextOf(QStringLiteral("auth"), scaledMs(20000));
    QVERIFY(!second.isEmpty());
    // 1 s less than the pause of 10 s, because the clock starts a little after the refusal itself.
    QVERIFY2(since.elapsed() >= 9000, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(m_window->mailThread()->waitingCount(), 1);
    // The alarms come queued; the reads of the sink's lines above let no event in.
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, WaitMs);
    // Gives a second alarm, from the second refusal, time to arrive before the count is checked
    // again.
    QTest::qWait(QuietMs);
    QCOMPARE(alarms.size(), 1);
    QCOMPARE(alarms.at(0).at(0).toInt(), 100024);
}

// A server that never answers the end of the data: stop() ends the send
// within a second.
void tst_SendMail::stopDuringAHungSend()
{
    const quint16 port = freePort();
    QVERIFY(m_sink.start(port, { QStringLiteral("--hang") }));
    QVERIFY(open(port, 0, 0));
    m_window->SendMail(QStringLiteral("1"));
    // Waits until the server holds back its answer, so that stop() meets a send in progress.
    QCOMPARE(m_sink.nextOf(QStringLiteral("hanging"), WaitMs).value("event").toString(), QStringLiteral("hanging"));
    SendEmailThread *thread = m_window->mailThread();
    QElapsedTimer stopping;
    stopping.start();
    thread->stop();
    // The 5 s only keep a failing test from blocking; the limit that counts is checked in the next
    // line.
    QVERIFY(thread->wait(scaledMs(5000)));
    QVERIFY2(stopping.elapsed() <= scaledMs(1000) + 200, qPrintable(QString::number(stopping.elapsed())));
    m_window.reset();
}

// The window needs a full QApplication, not just a core one.
QTEST_MAIN(tst_SendMail)
#include "tst_SendMail.moc"

// The fingerprint reader in a main window on a builder-made project with
// users, against a reader double on a pty: enrolment numbers and answers,
// deletions, the log-on of a matched finger and the reader's alarms at a
// link change; the results reach the user editor.
#include "FingerprintDriverThread.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectJsonPair.h"
#include "PtyPair.h"
#include "QSSLabel.h"
#include "RuntimeProject.h"
#include "SqliteShell.h"
#include "UserDialog.h"
#include "UserModel.h"

#include <QJsonArray>
#include <QMutex>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Upper limit for the polling waits, in milliseconds. A QTRY check ends as soon as its condition
// holds, so the value costs time only when a test fails.
constexpr int WaitMs = 15000;

QJsonObject user(int id, const char *name, const char *password, int group)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "password", password }, { "group", group },
                        { "logoff", 0 }, { "grade", id }, { "changeable", true } };
}

// Users 1 to 4 and the fingers each holds ("" for none: no row).
QJsonObject project(const QStringList &fingers, const QJsonObject &ini)
{
    // The position in the list gives the user: entry i belongs to user i + 1. The check is for a
    // null string, so QString() adds no row while "" adds a row with an empty list. With { "1,2",
    // QString(), "4" } users 1 and 3 get rows and user 2 gets none.
    QJsonArray peripheral;
    for (int i = 0; i < fingers.size(); ++i) {
        if (!fingers.at(i).isNull())
            peripheral.append(QJsonObject{ { "id", i + 1 }, { "user", i + 1 }, { "fingerprints", fingers.at(i) } });
    }
    // The fixed keys go in after the caller's, so they replace entries of the same name in ini.
    QJsonObject runtimeIni = ini;
    runtimeIni.insert("PrintSettings/FingerprintConnectOpen", "true");
    runtimeIni.insert("PrintSettings/FingerprintUartBaudRate", "7");
    const QJsonObject users{
        { "authorizations", QJsonArray{ QJsonObject{ { "id", 1 }, { "number", 1 } } } },
        { "groups", QJsonArray{ QJsonObject{ { "id", 1 }, { "rights", 3 } }, QJsonObject{ { "id", 3 }, { "rights", 2 } } } },
        { "list", QJsonArray{ user(1, "admin", "1234", 1), user(2, "operator", "5678", 3), user(3, "op3", "x9", 3),
                              user(4, "op4", "y4", 3) } },
        { "peripheral", peripheral }
    };
    return QJsonObject{ { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
                        { "users", users },
                        { "runtimeIni", runtimeIni },
                        { "project", QJsonObject{ { "settings", (QJsonArray() << pair("NewVersion", "1.4.0.76")) },
                                                  { "screens", QJsonArray{ 1 } } } } };
}

// The result code is the first argument of the signal; the list keeps the order of the emissions,
// repeats included.
QList<int> codes(const QSignalSpy &spy)
{
    QList<int> list;
    for (const QList<QVariant> &arguments : spy)
        list << arguments.at(0).toInt();
    return list;
}

// The service's system alarms as they are raised, from whatever thread,
// collected in the test's thread (a queued connection through this object).
class AlarmWatch : public QObject
{
public:
    // With this object as context, an alarm raised in another thread is queued and runs the lambda
    // in the test's thread, so m_seen needs no lock. Such alarms arrive only while the test
    // processes events, as the QTRY macros and qWait do.
    explicit AlarmWatch(HMIService *service)
    {
        connect(service, &HMIService::systemAlarmActivated, this,
                [this](int id, const QString &source, const QString &text) { m_seen.append({ id, source, text }); });
    }
    int size() const { return m_seen.size(); }
    bool isEmpty() const { return m_seen.isEmpty(); }
    const QVariantList &at(int i) const { return m_seen.at(i); }
    const QVariantList &first() const { return m_seen.first(); }

private:
    // Each entry is { id, source, text } in order of arrival; the tests read the parts by these
    // positions.
    QList<QVariantList> m_seen;
};

} // namespace

// Each test builds its window with open(), and most then make the port appear with plugIn(). The
// double is steered and queried with ask(), while results come in through m_results and alarms
// through m_alarms. Since the link check itself sends frames, tests that look at later frames send
// "clear" first.
class tst_FingerprintReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linkChangeChecksTheReader_data();
    void linkChangeChecksTheReader();
    void enrolmentTakesTheFirstFreeNumber_data();
    void enrolmentTakesTheFirstFreeNumber();
    void enrolmentAnswers_data();
    void enrolmentAnswers();
    void deletion_data();
    void deletion();
    void matchLogsTheUserOnByItsId();
    void editorShowsTheEnrolment();
    void closedLinkAndOtherDevices();

private:
    // A window on the project; the reader's port appears only with plugIn().
    void open(const QStringList &fingers, const QJsonObject &ini = QJsonObject());
    // Links the port to the double and waits for the link's alarms.
    void plugIn(const QString &port = QStringLiteral("/dev/ttyS1"));
    QString ask(const QString &line) { return m_double->request(line); }
    // Gives one "user:fingers" item per row, such as "1:1,2 3:4"; a user without a row does not
    // appear. The inner select puts the rows in user order before they are joined, so the text can
    // be compared as a whole.
    QString table() const
    {
        return sqliteQuery(m_project->path() + "/runtime.db",
                           "select group_concat(UserId || ':' || FingerprintIdList, ' ') from "
                           "(select * from PeripheralUsers order by UserId)");
    }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<PeerProcess> m_double;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AlarmWatch> m_alarms;
    std::unique_ptr<QSignalSpy> m_results;
    // How many alarms plugIn() waits for; open() sets it from the fingers of the project.
    int m_linkCheckAlarms = 2;
};

// Runs before every data row, so each row gets its own pty and double. The pty has to start first
// because the double is given its second end as an argument.
void tst_FingerprintReader::init()
{
    UserModel::setDerivationCost(1000);
    // Shortens the driver's waits for all tests but enrolmentAnswers(), which sets 100 again to
    // measure a wait in real time. The setting is static and outlives the window, so cleanup()
    // restores it.
    FingerprintDriverThread::setWaitPercent(10);
    m_root = std::make_unique<PanelRootDir>();
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->start(), qPrintable(m_pty->errorString()));
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList { QStringLiteral(PANEL_FINGERPRINT_DOUBLE), m_pty->second() });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
}

void tst_FingerprintReader::cleanup()
{
    // Takes things down from the user to what it uses: the spy and the watch before the window,
    // the window before its project folder, and the double before its pty.
    m_results.reset();
    m_alarms.reset();
    m_window.reset();
    m_project.reset();
    // The double does not exist if init() stopped at the pty.
    if (m_double)
        m_double->writeLine(QStringLiteral("quit"));
    m_double.reset();
    m_pty.reset();
    m_root.reset();
    FingerprintDriverThread::setWaitPercent(100);
}

void tst_FingerprintReader::open(const QStringList &fingers, const QJsonObject &ini)
{
    // all_of is true for an empty list too, so both no entries and only null entries mean a table
    // without rows and three alarms. One non-null entry, as in { "1,2", QString(), "4" }, brings
    // it down to two.
    m_linkCheckAlarms = std::all_of(fingers.cbegin(), fingers.cend(), [](const QString &f) { return f.isNull(); }) ? 3 : 2;
    m_project = std::make_unique<RuntimeProject>();
    QVERIFY(m_project->write(project(fingers, ini)));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    QVERIFY(HMIService::getHMIService());
    // The service is fetched after the window is built. The port is not linked yet at this point,
    // so the watch and the spy are in place before the first alarm of a link change.
    m_alarms = std::make_unique<AlarmWatch>(HMIService::getHMIService());
    m_results = std::make_unique<QSignalSpy>(m_window.get(), &MainWindow::signal_FingerprintInfo);
}

// Nothing tells the window about the link; the driver has to notice the port itself. The wait
// accepts more alarms than expected, so a test that needs the exact number checks it afterwards.
void tst_FingerprintReader::plugIn(const QString &port)
{
    QVERIFY(m_root->link(port, m_pty->first()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_alarms->isEmpty(), WaitMs);
    // The data check's alarm closes the link's check, or, on a table without
    // rows, the alarm of the reader's clean-up that follows it.
    QTRY_VERIFY_WITH_TIMEOUT(m_alarms->size() >= m_linkCheckAlarms, WaitMs);
}

void tst_FingerprintReader::linkChangeChecksTheReader_data()
{
    QTest::addColumn<QStringList>("fingers");
    QTest::addColumn<int>("uart");
    QTest::addColumn<QString>("dataCheck");
    QTest::addColumn<QList<int>>("alarms");
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<QString>("frames");
    // Both rows expect these two frames, in this order. The empty table adds a third frame,
    // together with its third alarm 100216; the failed data check ends with 100215 in place of
    // 100214.
    const QString check = "0904000100016142 090600060001a943";
    QTest::newRow("empty table: reader cleaned") << QStringList() << 0 << "ok" << QList<int> { 100212, 100214, 100216 }
                                                 << "__#ARG#__1##COM1" << check + " 09060002ffff28f2";
    QTest::newRow("COM2, data check error") << QStringList { "1,2" } << 1 << "bad" << QList<int> { 100212, 100215 }
                                            << "__#ARG#__1##COM2" << check;
}

void tst_FingerprintReader::linkChangeChecksTheReader()
{
    QFETCH(QStringList, fingers);
    QFETCH(int, uart);
    QFETCH(QString, dataCheck);
    QFETCH(QList<int>, alarms);
    QFETCH(QString, firstArgument);
    QFETCH(QString, frames);
    // The answer is set before the port appears, because the check starts on its own once the link
    // is up.
    QCOMPARE(ask("datacheck " + dataCheck), QStringLiteral("ok"));
    open(fingers, QJsonObject { { "PrintSettings/FingerprintUart", QString::number(uart) } });
    // The setting counts from 0 and the device from 1: uart 0 is /dev/ttyS1 and shows as COM1 in
    // the alarm, uart 1 is /dev/ttyS2 and COM2.
    plugIn(QStringLiteral("/dev/ttyS%1").arg(uart + 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_alarms->size(), alarms.size(), WaitMs);
    // Reaching the count is not enough: the extra half second lets a surplus alarm arrive, which
    // the second comparison would then catch.
    QTest::qWait(500);
    QCOMPARE(m_alarms->size(), alarms.size());
    for (int i = 0; i < alarms.size(); ++i)
        QCOMPARE(m_alarms->at(i).at(0).toInt(), alarms.at(i));
    QCOMPARE(m_alarms->first().at(2).toString(), firstArgument);
    QCOMPARE(m_alarms->first().at(1).toString(), QStringLiteral("Fingerprint driver"));
    QCOMPARE(ask("frames"), "ok " + frames);
}

void tst_FingerprintReader::enrolmentTakesTheFirstFreeNumber_data()
{
    QTest::addColumn<QStringList>("fingers");
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("stored");
    // Numbers are unique across all users, not per user: 1, 2 and 4 are taken by users 1 and 3, so
    // user 2 gets 3 and a new row.
    QTest::newRow("1, 2, 4 in use") << QStringList { "1,2", QString(), "4" } << 2 << 3 << "1:1,2 2:3 3:4";
    QTest::newRow("none in use") << QStringList { QString(), QString(), QString(), QString() } << 4 << 1 << "4:1";
    // Taken are 1, 2, 3, 4 and 7, so 5 is the lowest free number. It is appended to the user's
    // list without sorting, hence "3,7,5".
    QTest::newRow("3 and 7 the user's") << QStringList { "1,2", QString(), "3,7", "4" } << 3 << 5
                                        << "1:1,2 3:3,7,5 4:4";
}

void tst_FingerprintReader::enrolmentTakesTheFirstFreeNumber()
{
    QFETCH(QStringList, fingers);
    QFETCH(int, userId);
    QFETCH(int, number);
    QFETCH(QString, stored);
    // An orphan-free table with rows: the link change deletes nothing.
    open(fingers);
    plugIn();
    // Drops the frames of the link check, so that the enrolment's frame is the first one reported
    // below.
    QCOMPARE(ask("clear"), QStringLiteral("ok"));
    m_window->slot_addFingerprint(userId);
    QTRY_VERIFY_WITH_TIMEOUT(codes(*m_results).contains(3), WaitMs);
    QCOMPARE(codes(*m_results), (QList<int> { 1, 2, 2, 3 }));
    // The number follows the header as two bytes, high byte first: 3 becomes 00 03. frame()
    // completes the message, and only the start is compared because further frames may follow.
    QVERIFY(ask("frames").startsWith("ok " + FingerprintDriverThread::frame(QByteArray::fromHex("09060003") + char(number >> 8)
                                                                            + char(number & 0xFF))
                                                .toHex()));
    QCOMPARE(table(), stored);
}

// The codes tell the endings apart: a refused finger gives 1 before the closing 4, an exception
// gives 4 alone, and silence gives 5 after at least 10000 ms.
void tst_FingerprintReader::enrolmentAnswers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<int>("atLeastMs");
    QTest::newRow("refused finger (99 99)") << "fail" << QList<int> { 1, 4 } << 0;
    QTest::newRow("exception answer") << "exception" << QList<int> { 4 } << 0;
    QTest::newRow("no answer: given up after 10 s") << "silent" << QList<int> { 5 } << 10000;
}

// Only a stored finger changes the table.
void tst_FingerprintReader::enrolmentAnswers()
{
    QFETCH(QString, mode);
    QFETCH(QList<int>, results);
    QFETCH(int, atLeastMs);
    // Undoes the shortening from init(); with it, the silent row could not reach its lower limit
    // of 10000 ms.
    FingerprintDriverThread::setWaitPercent(100);
    open({ "1" });
    plugIn();
    QCOMPARE(ask("enrol " + mode), QStringLiteral("ok"));
    QElapsedTimer clock;
    // Started before the request, so the measured time covers the whole wait. The time limit grows
    // by the same minimum: the silent row may take up to 25000 ms.
    clock.start();
    m_window->slot_addFingerprint(2);
    QTRY_COMPARE_WITH_TIMEOUT(codes(*m_results).size(), results.size(), WaitMs + atLeastMs);
    QVERIFY(clock.elapsed() >= atLeastMs);
    QCOMPARE(codes(*m_results), results);
    QCOMPARE(table(), QStringLiteral("1:1"));
}

void tst_FingerprintReader::deletion_data()
{
    QTest::addColumn<QStringList>("fingers");
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("stored");
    // One frame goes out per finger, so "1,3" makes two, yet success is reported once and the
    // user's row disappears.
    QTest::newRow("deleted") << QStringList { "1,3", "2" } << 1 << "ok" << QList<int> { 6 } << 2 << "2:2";
    // Two refused fingers give three results of 7, one more than the frames sent, and the row
    // stays as it was.
    QTest::newRow("refused") << QStringList { "1,3", "2" } << 1 << "bad" << QList<int> { 7, 7, 7 } << 2 << "1:1,3 2:2";
    // Nothing is sent to the reader, but the deletion still reports success.
    QTest::newRow("user without fingers") << QStringList { "1,3", "" } << 2 << "ok" << QList<int> { 6 } << 0 << "1:1,3";
}

void tst_FingerprintReader::deletion()
{
    QFETCH(QStringList, fingers);
    QFETCH(int, userId);
    QFETCH(QString, reader);
    QFETCH(QList<int>, results);
    QFETCH(int, frames);
    QFETCH(QString, stored);
    open(fingers);
    plugIn();
    QCOMPARE(ask("clear"), QStringLiteral("ok"));
    QCOMPARE(ask("delete " + reader), QStringLiteral("ok"));
    m_window->slot_deleteFingerprint(userId);
    QTRY_VERIFY_WITH_TIMEOUT(m_results->size() >= results.size(), WaitMs);
    // The wait above accepts more results than expected; this pause lets late ones arrive before
    // the exact comparison.
    QTest::qWait(300);
    QCOMPARE(codes(*m_results), results);
    // mid(3) cuts off "ok ", and skipping empty parts makes a reply without frames count as 0
    // instead of 1.
    QCOMPARE(ask("frames").mid(3).split(' ', Qt::SkipEmptyParts).size(), frames);
    QCOMPARE(table(), stored);
}

// A known finger logs its user on by id; the sentinels and unknown fingers
// do nothing, and no password shows in any line of the program.
void tst_FingerprintReader::matchLogsTheUserOnByItsId()
{
    // Lines come from the reader's thread too.
    static QMutex lock;
    // Static because a lambda converts to the plain function pointer of a message handler only
    // without captures, and so cannot reach locals.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
        const QMutexLocker guard(&lock);
        lines.append(line);
    });
    // Puts the old handler back on every way out, including the early return of a failed
    // comparison.
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // Finger 5 belongs to user 2, "operator"; 9 belongs to nobody and serves as the unknown finger
    // below.
    open({ "1", "5,6" });
    plugIn();
    UserModel *users = UserModel::instance();
    users->logoffCurrentUser();
    for (const char *sentinel : { "0x8888", "0x9999", "0", "9" }) {
        QCOMPARE(ask(QStringLiteral("match ") + sentinel), QStringLiteral("ok"));
        // There is no signal for "nothing happened", so the test leaves time for an unwanted
        // log-on before it checks that the name is still empty.
        QTest::qWait(1200);
        QCOMPARE(users->currentUserName(), QString());
    }
    QCOMPARE(ask("match 5"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(users->currentUserName(), QStringLiteral("operator"), WaitMs);
    // The window is still open and its threads may log, so the list is read under the lock.
    const QMutexLocker guard(&lock);
    // "5678" is the password project() gives to "operator", the user just logged on.
    for (const QString &line : qAsConst(lines))
        QVERIFY2(!line.contains(QLatin1String("5678")), qPrintable(line));
}

// What the reader answers shows in the user editor's tips.
void tst_FingerprintReader::editorShowsTheEnrolment()
{
    open({ "1" });
    plugIn();
    UserModel *users = UserModel::instance();
    QVERIFY(users->logonUser("admin", "1234"));
    UserDialog dialog(users);
    // The row is searched by id, so the test does not depend on the order of the model.
    int row = -1;
    for (int r = 0; r < users->rowCount(); ++r) {
        if (users->index(r, UserModel::IdColumn).data(Qt::EditRole).toInt() == 3)
            row = r;
    }
    QVERIFY(row >= 0);
    dialog.loadUser(row);
    QStringList shown;
    QTimer watch;
    // The label holds only its latest text, so it is polled every 20 ms and each change is
    // recorded; otherwise the tips in between would be gone by the time of the checks.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (shown.isEmpty() || shown.last() != dialog.tipsLabel()->text())
            shown << dialog.tipsLabel()->text();
    });
    watch.start(20);
    dialog.slot_addFingerprint();
    QTRY_VERIFY_WITH_TIMEOUT(codes(*m_results).contains(3), WaitMs);
    // Gives the poll a few more ticks to record the last tip after the result has arrived.
    QTest::qWait(100);
    QVERIFY2(shown.contains(QStringLiteral("Register Mode.")), qPrintable(shown.join('|')));
    QVERIFY2(shown.contains(QStringLiteral("Please repeatedly press finger 4-6 times.")), qPrintable(shown.join('|')));
    QVERIFY2(shown.join('|').contains(QStringLiteral("Entry Success.")), qPrintable(shown.join('|')));
    // Finger 1 is taken by user 1, so user 3 gets number 2.
    QCOMPARE(table(), QStringLiteral("1:1 3:2"));
}

// No link: enrolment and deletion answer "Connect Error"; a device kind
// other than the serial reader starts no thread and answers the same.
void tst_FingerprintReader::closedLinkAndOtherDevices()
{
    open({ "1" });
    m_window->slot_addFingerprint(2);
    m_window->slot_deleteFingerprint(1);
    QTRY_COMPARE_WITH_TIMEOUT(codes(*m_results), (QList<int> { 11, 11 }), WaitMs);
    QVERIFY(m_alarms->isEmpty());
    // The old window has to go before the second open(), which replaces the project folder and
    // builds the new window before the assignment would release the old one.
    m_results.reset();
    m_alarms.reset();
    m_window.reset();

    open({ "1" }, QJsonObject { { "PrintSettings/Fingerprintdevice", "1" } });
    // Links the port directly, since plugIn() would wait for alarms that must not come here.
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS1"), m_pty->first()));
    m_window->slot_addFingerprint(2);
    QTRY_COMPARE_WITH_TIMEOUT(codes(*m_results), QList<int> { 11 }, WaitMs);
    // Leaves time for a driver to notice the port; no alarm and no frame afterwards shows that
    // none is running.
    QTest::qWait(2500);
    QVERIFY(m_alarms->isEmpty());
    QCOMPARE(ask("frames").trimmed(), QStringLiteral("ok"));
}

QTEST_MAIN(tst_FingerprintReader)
#include "tst_FingerprintReader.moc"

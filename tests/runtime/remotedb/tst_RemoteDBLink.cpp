#include "AlarmManager.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "MariaDbServer.h"
#include "MessageLog.h"
#include "RemoteDBManager.h"
#include "RequirePeer.h"
#include "RuntimeProject.h"
#include "SystemAlarmText.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {

const int WaitMs = scaledMs(20000);
const int QuietMs = scaledMs(1500);

// Internal tags of the test project.
enum Tag { Counter = 1, Ramp = 2, Name = 3, Order = 10, Status = 11, Error = 12,
           In1 = 20, In2 = 21, In3 = 22, Array = 30, Plain = 31 };

QJsonObject internalTag(int id, const char *type, int address, const QString &initial = QStringLiteral("0"),
                        int arrayCount = 1)
{
    QJsonObject record{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", type },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(address) },
                        { "initial", initial } };
    if (QByteArray(type) == "string")
        record.insert("byteLength", 20);
    if (arrayCount > 1)
        record.insert("arrayCount", arrayCount);
    return record;
}

QJsonObject setting(const char *mode, const char *valueName, const QString &value)
{
    return QJsonObject{ { mode, 1 }, { valueName, value } };
}

// The settings: MySQL on `port` as the test user, the order, status and
// error tags; `changes` replaces or adds elements.
QJsonObject serverOn(int type, quint16 port, const QJsonObject &changes = {})
{
    QJsonObject server{
        { "DBType", QJsonObject{ { "DBTypeValue", type } } },
        { "IP", setting("ipValueMode", "ipValue", QStringLiteral("127.0.0.1")) },
        { "Port", setting("portValueMode", "portValue", QString::number(port)) },
        { "Username", setting("usernameValueMode", "usernameValue", QLatin1String(MariaDbServer::kUser)) },
        { "Password", setting("passwordValueMode", "passwordValue", QLatin1String(MariaDbServer::kPassword)) },
        { "DatabasedName", setting("dbNameValueMode", "dbNameValue", QLatin1String(MariaDbServer::kDatabase)) },
        { "Other", QJsonObject{ { "connectOrderTagId", Order }, { "statusTagId", Status }, { "errorTagId", Error } } },
    };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        server.insert(it.key(), it.value());
    return server;
}

QJsonObject entry(const char *column, int tag)
{
    return QJsonObject{ { "column", column }, { "tag", tag } };
}

QJsonObject readTask(int id, const QString &statement, const QJsonArray &tags)
{
    return QJsonObject{ { "id", id }, { "mode", 0 }, { "cycle", 0 }, { "statement", statement }, { "tags", tags } };
}

// With `cyclic`, task 7 writes a row into "t_cyclic" every 1.25 s.
QJsonObject remoteDB(const QJsonObject &server, bool cyclic = false)
{
    QJsonArray writes{
        QJsonObject{ { "id", 1 }, { "table", "t_rows" }, { "mode", 0 }, { "cycle", 0 },
                     { "entries", QJsonArray{ entry("Counter", Counter), entry(" Ramp value ", Ramp), entry("Name", Name) } } },
        QJsonObject{ { "id", 6 }, { "table", "t_strict" }, { "mode", 0 }, { "cycle", 0 },
                     { "entries", QJsonArray{ entry("Counter", Counter), entry("Name", Name) } } } };
    if (cyclic)
        writes.append(QJsonObject{ { "id", 7 }, { "table", "t_cyclic" }, { "mode", 1 }, { "cycle", 1 },
                                   { "entries", QJsonArray{ entry("Counter", Counter) } } });
    return QJsonObject{
        { "server", server },
        { "write", writes },
        { "read", QJsonArray{ readTask(2, "select a,b,c from r_rows order by id", { In1, In2, In3 }),
                              readTask(3, "select a,b,c,d from r_four", { In1, In2, In3 }),
                              readTask(4, "select v from r_five order by id", { Array, Plain }) } },
    };
}

// A DateTime as the server's client prints it, read as UTC.
QDateTime utcOf(const QString &text)
{
    QDateTime time = QDateTime::fromString(text.left(23), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (!time.isValid())
        time = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

QJsonObject description(const QJsonObject &remote, const QString &order = QStringLiteral("0"))
{
    const QJsonArray tags{
        internalTag(Counter, "int32", 100), internalTag(Ramp, "float", 102), internalTag(Name, "string", 110),
        internalTag(Order, "uint16", 130, order), internalTag(Status, "uint16", 131, "9"),
        internalTag(Error, "int32", 132, "9"), internalTag(In1, "int32", 140), internalTag(In2, "int32", 142),
        internalTag(In3, "int32", 144), internalTag(Array, "int32", 150, "0", 3), internalTag(Plain, "int32", 160),
    };
    QJsonObject d = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1 });
    d.insert("tags", QJsonObject{ { "records", tags } });
    d.insert("remoteDB", remote);
    return d;
}

} // namespace

// The remote-database link of the runtime against a MariaDB server of the
// test's own: rows written with bound values, values read and dealt out,
// the connect order, an outage without loss (rows in order, with their
// panel time), rows a table refuses kept until it takes them, a login
// refused, a hanging server, TLS with the server's name, a plain link
// elsewhere and an ODBC server that cannot be reached.
class tst_RemoteDBLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void writesARow();
    void burstWhileConnected();
    void readsAndDeals_data();
    void readsAndDeals();
    void connectOrder();
    void outageWithoutLoss();
    void refusedRowsKept_data();
    void refusedRowsKept();
    void refusedRowSetAside_data();
    void refusedRowSetAside();
    void orderTagAtStart();
    void loginRefusedAskedAgainKindly();
    void pausedServerLosesNoRow();
    void cutCommitNotWrittenTwice();
    void tls_data();
    void tls();
    void plainLinkElsewhereLogged();
    void odbcUnreachable();
    void serverDiesWithItsTest();

private:
    MainWindow *open(const QJsonObject &server, const QString &caFile = QString(), bool cyclic = false,
                     const QString &order = QStringLiteral("0"));
    HMIService *service() const { return HMIService::getHMIService(); }
    int tagInt(int tagId) const { return service()->tagValue(tagId).toInt(); }
    void setTag(int tagId, const QVariant &value);
    // Connects by the order tag and waits for status 1.
    bool connectLink();
    // The server's answer, this thread's events served while the client
    // runs: a timer of this thread must not stand still meanwhile.
    QString sqlServingEvents(const QString &statements);
    QTemporaryDir m_certificates;
    MariaDbServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_RemoteDBLink::initTestCase()
{
    PANEL_REQUIRE_PEER(MariaDbServer::available(), QStringLiteral("MariaDB"), debianPackage(MariaDbServer::packages()));
    QCOMPARE(QProcess::execute(QStringLiteral("bash"), { QStringLiteral(PANEL_TEST_CERTS), m_certificates.path() }), 0);
    // TLS is offered; clients without a CA file connect in plain.
    m_server.setTls({ m_certificates.filePath("ca.crt"), m_certificates.filePath("server.crt"),
                      m_certificates.filePath("server.key") });
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    QVERIFY(!m_server.sql("CREATE TABLE r_rows(id int, a int, b int, c int);"
                          "INSERT INTO r_rows VALUES (1,1,2,3),(2,4,5,6);"
                          "CREATE TABLE r_four(a int, b int, c int, d int); INSERT INTO r_four VALUES (1,2,3,4);"
                          "CREATE TABLE r_five(id int, v int); INSERT INTO r_five VALUES (1,1),(2,2),(3,3),(4,4),(5,5);")
                 .isNull());
}

void tst_RemoteDBLink::cleanup()
{
    m_window.reset();
    m_project.reset();
    m_server.resume();
    if (!m_server.isRunning())
        QVERIFY(m_server.start());
}

MainWindow *tst_RemoteDBLink::open(const QJsonObject &server, const QString &caFile, bool cyclic, const QString &order)
{
    m_window.reset();
    m_project = std::make_unique<RuntimeProject>();
    if (!m_project->write(description(remoteDB(server, cyclic), order)))
        return nullptr;
    if (!caFile.isEmpty()) {
        QDir().mkpath(m_project->path() + QStringLiteral("/crt"));
        QFile::copy(m_certificates.filePath(caFile), m_project->path() + QStringLiteral("/crt/db_ca.crt"));
    }
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    return m_window.get();
}

void tst_RemoteDBLink::setTag(int tagId, const QVariant &value)
{
    service()->setTagValue(tagId, value, 0, 0, false, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(tagId).toString(), value.toString(), WaitMs);
}

bool tst_RemoteDBLink::connectLink()
{
    setTag(Order, 1);
    QElapsedTimer waited;
    waited.start();
    while (tagInt(Status) != 1 && waited.elapsed() < WaitMs)
        QTest::qWait(20);
    return tagInt(Status) == 1;
}

QString tst_RemoteDBLink::sqlServingEvents(const QString &statements)
{
    QProcess cli;
    m_server.startSql(cli, statements);
    if (!QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, scaledMs(60000))
        || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
        return QString();
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

// One row: bound values (a quote stays a quote), the column named from the
// entry, the panel's time in UTC.
void tst_RemoteDBLink::writesARow()
{
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    // The link writes its status and then its error tag: the second may
    // land a moment after the first.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
    setTag(Counter, 7);
    setTag(Ramp, 21.5);
    setTag(Name, QStringLiteral("O'Brien"));
    // Stamped between the request and the row being found (whole seconds).
    const QDateTime before = UtilsHelper::getCurrentDateTime().toUTC().addSecs(-1);
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    const QString query = QStringLiteral("select Counter, Ramp_value, Name, DateTime from t_rows");
    QString found;
    QTRY_VERIFY_WITH_TIMEOUT(!(found = m_server.sql(query)).isEmpty(), WaitMs);
    const QDateTime after = UtilsHelper::getCurrentDateTime().toUTC().addSecs(1);
    const QStringList row = found.split(QLatin1Char('\t'));
    QCOMPARE(row.mid(0, 3), (QStringList{ "7", "21.5", "O'Brien" }));
    const QDateTime stamped = utcOf(row.value(3));
    QVERIFY2(stamped.isValid() && stamped >= before && stamped <= after,
             qPrintable(QStringLiteral("%1 written between %2 and %3")
                            .arg(found, before.toString(Qt::ISODate), after.toString(Qt::ISODate))));
    QCOMPARE(m_server.sql("select data_type from information_schema.columns where table_name='t_rows' "
                          "and column_name='Ramp_value'"),
             QStringLiteral("double"));
    // Texts that are no number do nothing.
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("x1"));
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("9"));
    QTest::qWait(QuietMs);
    QCOMPARE(m_server.sql("select count(*) from t_rows"), QStringLiteral("1"));
    QCOMPARE(tagInt(Error), 0);
}

// More requests at once than the outbox keeps for an outage: with the link
// up each one is a row, none dropped.
void tst_RemoteDBLink::burstWhileConnected()
{
    m_server.sql("DROP TABLE IF EXISTS t_rows");
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    const int burst = 12000;
    for (int i = 0; i < burst; ++i)
        m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select count(*) from t_rows").toInt(), burst, scaledMs(60000));
    QTest::qWait(QuietMs);
    QCOMPARE(m_server.sql("select count(*) from t_rows").toInt(), burst);
    m_server.sql("DROP TABLE t_rows");
}

void tst_RemoteDBLink::readsAndDeals_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("2 rows of 3 for 3 tags: the second row") << "2" << QList<int>{ In1, In2, In3 } << QList<int>{ 4, 5, 6 };
    QTest::newRow("4 values for 3 tags: one pass") << "3" << QList<int>{ In1, In2, In3 } << QList<int>{ 1, 2, 3 };
    QTest::newRow("an array of 3 and a tag, 5 values") << "4" << QList<int>{ Plain } << QList<int>{ 4 };
}

void tst_RemoteDBLink::readsAndDeals()
{
    QFETCH(QString, task);
    QFETCH(QList<int>, tags);
    QFETCH(QList<int>, values);
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    m_window->ReadTagValuefromRemoteDB(task);
    for (int i = 0; i < tags.size(); ++i)
        QTRY_COMPARE_WITH_TIMEOUT(tagInt(tags.at(i)), values.at(i), WaitMs);
    if (task == QLatin1String("4")) {
        // Pass 2 writes the array again with the fifth value alone; the
        // service fills the elements a write leaves out with 0.
        QList<QVariant> array;
        service()->arrayTagValue(Array, array);
        QCOMPARE(array, (QList<QVariant>{ 5, 0, 0 }));
    }
}

// Order 0 closes (status 0), 2 opens a new session.
void tst_RemoteDBLink::connectOrder()
{
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    const QString sessions = QStringLiteral("select id from information_schema.processlist where user='panel'");
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.sql(sessions).isEmpty(), WaitMs);
    const QString first = m_server.sql(sessions);
    setTag(Order, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 0, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql(sessions), QString(""), WaitMs);
    setTag(Order, 2);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.sql(sessions).isEmpty(), WaitMs);
    QVERIFY(m_server.sql(sessions) != first);
}

// The server stops: status 0 then 2, the native error, 100024. Rows made
// meanwhile wait; once the server is back (order still 1) they are written
// once, in order, with the panel's time when they were made.
void tst_RemoteDBLink::outageWithoutLoss()
{
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    // The link's thread sets the status tag: its changes are recorded in
    // this thread, queued (a spy would append to its list in the link's).
    QList<int> statuses;
    QObject recorder;
    connect(service(), &HMIService::tagValueChanged, &recorder, [&statuses](int tagId, int, const QVariant &value) {
        if (tagId == Status)
            statuses << value.toInt();
    }, Qt::QueuedConnection);
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    const QString link = QStringLiteral("remote database 127.0.0.1:%1").arg(m_server.port());

    QCOMPARE(tagInt(Status), 1);   // open
    m_server.stop();
    QElapsedTimer sinceStop;
    sinceStop.start();
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, WaitMs);
    QVERIFY2(sinceStop.elapsed() <= scaledMs(5500) + 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(alarms.at(0).at(0).toInt(), 100024);
    QCOMPARE(alarms.at(0).at(1).toString(), link);
    QVERIFY(composeSystemAlarmText(alarms.at(0).at(2).toString(), 100024)
                .startsWith(QStringLiteral("Remote link down: %1.").arg(link)));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    // Open until the stop, then lost (2): at most a close (0) comes between.
    QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(2), WaitMs);
    const QList<int> upToDown = statuses.mid(0, statuses.indexOf(2));
    QVERIFY2(std::all_of(upToDown.cbegin(), upToDown.cend(), [](int status) { return status == 0; }),
             qPrintable(QStringLiteral("statuses before the first 2: %1").arg(upToDown.size())));
    QVERIFY(tagInt(Error) > 2000);

    const QDateTime madeAt = UtilsHelper::getCurrentDateTime();
    for (int i = 0; i < 3; ++i) {
        setTag(Counter, 100 + i);
        m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
        QTest::qWait(100);
    }
    QTest::qWait(scaledMs(3000));
    QVERIFY(m_server.start());
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 2, WaitMs);
    QCOMPARE(alarms.at(1).at(0).toInt(), 100025);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select count(*) from t_rows where Counter >= 100"), QStringLiteral("3"),
                              WaitMs);
    QCOMPARE(m_server.sql("select group_concat(Counter order by Id) from t_rows where Counter >= 100"),
             QStringLiteral("100,101,102"));
    // The panel's time, not the server's at the late insert.
    const QString made = m_server.sql("select DateTime from t_rows where Counter = 100");
    const QDateTime stamped = utcOf(made);
    QVERIFY2(qAbs(stamped.secsTo(madeAt)) <= 1, qPrintable(made));
    QCOMPARE(tagInt(Error), 0);
    QCOMPARE(tagInt(Status), 1);
}

void tst_RemoteDBLink::refusedRowsKept_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("make");      // the table as the server has it
    QTest::addColumn<QString>("words");     // of the server, in the alarm
    QTest::addColumn<QString>("fix");
    QTest::addColumn<QString>("other");     // a task whose rows go on meanwhile
    QTest::newRow("a column missing")
        << "t_rows" << "1"
        << "CREATE TABLE t_rows(Id int unsigned primary key auto_increment, DateTime datetime, Counter int, "
           "Ramp_value double)"
        << "Unknown column 'Name'" << "ALTER TABLE t_rows ADD Name varchar(20)" << "6";
    QTest::newRow("no right to write")
        << "t_strict" << "6"
        << "CREATE TABLE t_strict(Id int unsigned primary key auto_increment, DateTime datetime, Counter int, "
           "Name varchar(20)); CREATE TRIGGER t_strict_shut BEFORE INSERT ON t_strict FOR EACH ROW "
           "SIGNAL SQLSTATE '42000' SET MESSAGE_TEXT = 'shut', MYSQL_ERRNO = 1142"
        << "shut" << "DROP TRIGGER t_strict_shut" << "1";
}

// A table that refuses a task's rows: the alarm with the server's words,
// the error tag, the rows kept in order while another task's go on; the
// table fixed, they arrive and the error tag reads 0.
void tst_RemoteDBLink::refusedRowsKept()
{
    QFETCH(QString, table);
    QFETCH(QString, task);
    QFETCH(QString, make);
    QFETCH(QString, words);
    QFETCH(QString, fix);
    QFETCH(QString, other);
    QVERIFY(!m_server.sql("DROP TABLE IF EXISTS t_rows; DROP TABLE IF EXISTS t_strict; " + make).isNull());
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    const QStringList names{ "ab", "abcdef", "cd" };
    for (int i = 0; i < 3; ++i) {
        setTag(Counter, 100 + i);
        setTag(Name, names.at(i));
        m_window->WriteTagValuetoRemoteDB(task);
        QTest::qWait(100);
    }
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, WaitMs);
    QCOMPARE(alarms.at(0).at(0).toInt(), 100024);
    const QString text = composeSystemAlarmText(alarms.at(0).at(2).toString(), 100024);
    QVERIFY2(text.contains(QStringLiteral("table ") + table) && text.contains(words), qPrintable(text));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 2, WaitMs);
    // The other task's table takes its row meanwhile.
    setTag(Counter, 7);
    m_window->WriteTagValuetoRemoteDB(other);
    const QString otherTable = table == QLatin1String("t_rows") ? QStringLiteral("t_strict") : QStringLiteral("t_rows");
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select count(*) from " + otherTable + " where Counter = 7"),
                              QStringLiteral("1"), WaitMs);
    QTest::qWait(QuietMs);
    const QString kept = m_server.sql("select count(*) from " + table + " where Counter >= 101");
    QCOMPARE(kept, QStringLiteral("0"));
    QCOMPARE(tagInt(Error), 2);
    QCOMPARE(tagInt(Status), 1);

    QVERIFY(!m_server.sql(fix).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select group_concat(Counter order by Id) from " + table
                                           + " where Counter >= 100"),
                              QStringLiteral("100,101,102"), WaitMs);
    QCOMPARE(m_server.sql("select group_concat(Name order by Id) from " + table + " where Counter >= 100"),
             QStringLiteral("ab,abcdef,cd"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 2, WaitMs);
    QCOMPARE(alarms.at(1).at(0).toInt(), 100025);
    m_window.reset();
    m_server.sql("DROP TABLE IF EXISTS t_rows; DROP TABLE IF EXISTS t_strict;");
}

void tst_RemoteDBLink::refusedRowSetAside_data()
{
    QTest::addColumn<QString>("make");      // t_strict as the server has it
    QTest::addColumn<QString>("words");     // of the server, in the log and the alarm
    QTest::addColumn<QString>("code");
    QTest::newRow("a duplicate key")
        << "CREATE TABLE t_strict(Id int unsigned primary key auto_increment, DateTime datetime, Counter int, "
           "Name varchar(20), UNIQUE (Name)); INSERT INTO t_strict(Counter, Name) VALUES (1, 'abcdef')"
        << "Duplicate entry" << "1062";
    QTest::newRow("a value too long")
        << "CREATE TABLE t_strict(Id int unsigned primary key auto_increment, DateTime datetime, Counter int, "
           "Name varchar(3))"
        << "Data too long" << "1406";
    QTest::newRow("a trigger refusing one row")
        << "CREATE TABLE t_strict(Id int unsigned primary key auto_increment, DateTime datetime, Counter int, "
           "Name varchar(20));\nDELIMITER //\nCREATE TRIGGER t_strict_one BEFORE INSERT ON t_strict FOR EACH ROW "
           "IF NEW.Counter = 101 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'not this one'; END IF//\n"
           "DELIMITER ;"
        << "not this one" << "1644";
}

// A row the table refuses for itself is set aside: the log keeps it with
// the server's words, 100029 says so, and the rows behind it go on at once.
void tst_RemoteDBLink::refusedRowSetAside()
{
    QFETCH(QString, make);
    QFETCH(QString, words);
    QFETCH(QString, code);
    QVERIFY(!m_server.sql("DROP TABLE IF EXISTS t_strict; " + make).isNull());
    const MessageLog messages;
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    const QStringList names{ "ab", "abcdef", "cd" };
    for (int i = 0; i < 3; ++i) {
        setTag(Counter, 100 + i);
        setTag(Name, names.at(i));
        m_window->WriteTagValuetoRemoteDB(QStringLiteral("6"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select group_concat(Counter order by Id) from t_strict where Counter >= 100"),
                              QStringLiteral("100,102"), WaitMs);
    const QStringList lines = messages.messages(QtWarningMsg, QStringLiteral("set aside"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(words) && lines.first().contains(QStringLiteral("101, abcdef"))
                 && lines.first().contains(code),
             qPrintable(lines.first()));
    QTRY_VERIFY_WITH_TIMEOUT(!alarms.isEmpty(), WaitMs);
    QCOMPARE(alarms.at(0).at(0).toInt(), 100029);
    const QString text = composeSystemAlarmText(alarms.at(0).at(2).toString(), 100029);
    QVERIFY2(text.contains(QStringLiteral("table t_strict")) && text.contains(words), qPrintable(text));
    // Nothing held: the next row goes at once, the error tag reads 0 again.
    setTag(Counter, 103);
    setTag(Name, QStringLiteral("ef"));
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("6"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select count(*) from t_strict where Counter = 103"), QStringLiteral("1"), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
    m_window.reset();
    m_server.sql("DROP TABLE IF EXISTS t_strict");
}

// An order tag that reads 1 as the runtime starts opens the link with
// nothing else done; the link's tags are read whatever screen shows.
void tst_RemoteDBLink::orderTagAtStart()
{
    QVERIFY(open(serverOn(1, m_server.port()), QString(), false, QStringLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    for (const int tag : { int(Order), int(Counter), int(Ramp), int(Name) })
        QVERIFY2(m_window->remoteDBManager()->readTagIds().contains(tag), qPrintable(QString::number(tag)));
}

// A wrong password: the server is asked again after growing pauses (at the
// link's checks every 5.25 s: at 0, 5, 10, 16 and 26 s, then 47 s), not at
// every check; one alarm.
void tst_RemoteDBLink::loginRefusedAskedAgainKindly()
{
    const QString deniedStatus = QStringLiteral("show global status like 'Access_denied_errors'");
    const auto denied = [&] { return m_server.sql(deniedStatus).section(QLatin1Char('\t'), 1).toInt(); };
    const int before = denied();
    QVERIFY(open(serverOn(1, m_server.port(),
                          { { "Password", setting("passwordValueMode", "passwordValue", QStringLiteral("not-it")) } })));
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    setTag(Order, 1);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY_WITH_TIMEOUT(denied() - before >= 3, WaitMs);
    while (since.elapsed() < 35000)
        QTest::qWait(250);
    // One check a 5.25 s would have asked 7 times.
    const int attempts = denied() - before;
    QVERIFY2(attempts <= 5, qPrintable(QStringLiteral("%1 attempts in %2 ms").arg(attempts).arg(since.elapsed())));
    QCOMPARE(alarms.size(), 1);
    QCOMPARE(alarms.at(0).at(0).toInt(), 100024);
}

// A server that stops answering (paused) holds the link's thread no longer
// than its read time-out, and costs no row: the cyclic task's rows come
// due on time meanwhile and all reach the server once it answers, each once
// (a commit cut off is not written twice), each stamped with the time it
// came due. The Counter tag follows the clock, so each row's value tells
// when it was made.
void tst_RemoteDBLink::pausedServerLosesNoRow()
{
    m_server.sql("DROP TABLE IF EXISTS t_cyclic; CREATE TABLE t_cyclic(Id int unsigned primary key auto_increment, "
                 "DateTime datetime(3), Counter int)");
    QVERIFY(open(serverOn(1, m_server.port()), QString(), true));
    const QDateTime epoch = UtilsHelper::getCurrentDateTime();
    const auto clockTag = [&] { service()->setTagValue(Counter, int(epoch.msecsTo(UtilsHelper::getCurrentDateTime())), 0, 0, false, true, 0, false); };
    QTimer follow;
    connect(&follow, &QTimer::timeout, this, clockTag);
    follow.start(50);
    QVERIFY(connectLink());
    QTRY_VERIFY_WITH_TIMEOUT(sqlServingEvents("select count(*) from t_cyclic").toInt() >= 2, WaitMs);
    m_server.pause();
    QElapsedTimer paused;
    paused.start();
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, scaledMs(40000));
    // Up to one probe interval, then at most the 10 s read time-out.
    QVERIFY2(paused.elapsed() <= scaledMs(5250 + 10000 + 3000), qPrintable(QString::number(paused.elapsed())));
    while (paused.elapsed() < 20000)
        QTest::qWait(100);
    m_server.resume();
    const qint64 resumedAt = epoch.msecsTo(UtilsHelper::getCurrentDateTime());
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, scaledMs(40000));
    QTRY_VERIFY_WITH_TIMEOUT(sqlServingEvents("select max(Counter) from t_cyclic").toLongLong() > resumedAt + 3000,
                             scaledMs(40000));
    follow.stop();
    m_window.reset();
    const QStringList rows = m_server.sql("select DateTime, Counter from t_cyclic order by Id").split(QLatin1Char('\n'));
    // The 20 s pause and more, one row every 1.25 s.
    QVERIFY2(rows.size() > 15, qPrintable(rows.join(QLatin1Char('|'))));
    QDateTime previous;
    for (const QString &line : rows) {
        const QDateTime stamped = utcOf(line.section(QLatin1Char('\t'), 0, 0));
        const qint64 counter = line.section(QLatin1Char('\t'), 1, 1).toLongLong();
        // Its own time: within 2 s of the value it holds. The tag follows
        // the clock from this thread, so no query here blocks it: a client
        // slow to answer a just resumed server would leave the tag behind.
        const qint64 lag = epoch.addMSecs(counter).msecsTo(stamped);
        QVERIFY2(qAbs(lag) <= 2000, qPrintable(QStringLiteral("%1: %2 ms past its value").arg(line).arg(lag)));
        // One row each 1.25 s: none missing, none twice.
        if (previous.isValid()) {
            const qint64 gap = previous.msecsTo(stamped);
            QVERIFY2(gap >= 900 && gap <= scaledMs(2400),
                     qPrintable(QStringLiteral("%1 after %2").arg(line, previous.toString(Qt::ISODateWithMs))));
        }
        previous = stamped;
    }
    m_server.sql("DROP TABLE t_cyclic");
}

// A commit cut off by the read time-out while the server holds it (another
// session blocks commits, as a backup does): the server commits once the lock
// goes, after the panel gave the session up; the panel waits for that
// session to end, finds its row and does not write it again.
void tst_RemoteDBLink::cutCommitNotWrittenTwice()
{
    QVERIFY(!m_server.sql("DROP TABLE IF EXISTS t_rows; CREATE TABLE t_rows(Id int unsigned primary key "
                          "auto_increment, DateTime datetime, Counter int, Ramp_value double, Name varchar(20));\n"
                          "DELIMITER //\nCREATE TRIGGER t_rows_slow BEFORE INSERT ON t_rows FOR EACH ROW "
                          "IF NEW.Counter = 300 THEN DO SLEEP(6); END IF//\nDELIMITER ;")
                 .isNull());
    const MessageLog messages;
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    setTag(Counter, 300);
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    // The trigger runs as its definer: the sleep is found by its state.
    const QString inserting = QStringLiteral("select count(*) from information_schema.processlist "
                                             "where state = 'User sleep' and info like 'DO SLEEP%'");
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql(inserting), QStringLiteral("1"), WaitMs);
    // Taken as the insert ends: the commit waits past the panel's 10 s.
    QProcess lock;
    m_server.startSql(lock, QStringLiteral("BACKUP STAGE START; BACKUP STAGE BLOCK_COMMIT; SELECT SLEEP(25); "
                                           "BACKUP STAGE END"));
    QVERIFY(lock.waitForStarted());
    // The link is lost and opened again at once: its log tells.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.messages(QtDebugMsg, QStringLiteral("link lost")).isEmpty(), scaledMs(40000));
    QVERIFY(lock.waitForFinished(scaledMs(60000)));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, scaledMs(40000));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.messages(QtDebugMsg, QStringLiteral("the cut commit")).isEmpty(), WaitMs);
    setTag(Counter, 301);
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select count(*) from t_rows where Counter = 301"), QStringLiteral("1"),
                              WaitMs);
    QCOMPARE(m_server.sql("select count(*) from t_rows where Counter = 300"), QStringLiteral("1"));
    m_window.reset();
    m_server.sql("DROP TABLE t_rows");
}

void tst_RemoteDBLink::tls_data()
{
    QTest::addColumn<QString>("serverCertificate");   // base name of the made files
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<bool>("connects");
    QTest::newRow("the server's CA, its address named") << "server" << "ca.crt" << true;
    QTest::newRow("another CA") << "server" << "other-ca.crt" << false;
    QTest::newRow("another name") << "wrong-name" << "ca.crt" << false;
}

// With "<project>/crt/db_ca.crt" the session is encrypted, the server's
// certificate must chain to that CA and name the host: another CA or
// another name gives status 2 and no row.
void tst_RemoteDBLink::tls()
{
    QFETCH(QString, serverCertificate);
    QFETCH(QString, caFile);
    QFETCH(bool, connects);
    const auto serveWith = [this](const QString &certificate) {
        m_server.setTls({ m_certificates.filePath("ca.crt"), m_certificates.filePath(certificate + ".crt"),
                          m_certificates.filePath(certificate + ".key") });
        m_server.stop();
        return m_server.start();
    };
    if (serverCertificate != QLatin1String("server"))
        QVERIFY(serveWith(serverCertificate));
    m_server.sql("DROP TABLE IF EXISTS t_rows");
    const QString handshakes = QStringLiteral("show global status like 'Ssl_accepts'");
    const int before = m_server.sql(handshakes).section(QLatin1Char('\t'), 1).toInt();
    const MessageLog messages;
    QVERIFY(open(serverOn(1, m_server.port()), caFile));
    setTag(Order, 1);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), connects ? 1 : 2, WaitMs);
    setTag(Counter, 5);
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    if (connects) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server.sql("select count(*) from t_rows"), QStringLiteral("1"), WaitMs);
        // The panel's session came through a TLS handshake (the CLI's own goes over the socket).
        QVERIFY(m_server.sql(handshakes).section(QLatin1Char('\t'), 1).toInt() > before);
    } else {
        QTest::qWait(QuietMs);
        QVERIFY(m_server.sql("select count(*) from t_rows").isNull());   // never made
        QVERIFY(!messages.messages(QtDebugMsg, QStringLiteral("the server's certificate is refused")).isEmpty());
    }
    m_window.reset();
    if (serverCertificate != QLatin1String("server"))
        QVERIFY(serveWith(QStringLiteral("server")));
}

// A plain link to a server that is not on this machine is logged once as
// unencrypted, however often it is opened; one on loopback is not.
void tst_RemoteDBLink::plainLinkElsewhereLogged()
{
    const MessageLog messages;
    QVERIFY(open(serverOn(1, m_server.port())));
    QVERIFY(connectLink());
    QVERIFY(messages.messages(QtWarningMsg, QStringLiteral("unencrypted")).isEmpty());
    // A documentation address: nobody answers there.
    QVERIFY(open(serverOn(1, 3306, { { "IP", setting("ipValueMode", "ipValue", QStringLiteral("192.0.2.1")) } })));
    setTag(Order, 1);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    setTag(Order, 2);
    QTRY_VERIFY_WITH_TIMEOUT(messages.messages(QtDebugMsg, QStringLiteral("createDBConnection")).size() >= 2, WaitMs);
    const QStringList warnings = messages.messages(QtWarningMsg, QStringLiteral("unencrypted"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QStringLiteral("192.0.2.1:3306")), qPrintable(warnings.first()));
}

// SQL Server through ODBC on a driver that is not there: status 2, no crash.
void tst_RemoteDBLink::odbcUnreachable()
{
    QVERIFY(open(serverOn(0, 1)));
    setTag(Order, 1);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    m_window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    m_window->ReadTagValuefromRemoteDB(QStringLiteral("2"));
    QTest::qWait(QuietMs);
    QCOMPARE(tagInt(Status), 2);
}

// A test killed at its time-out runs no destructor: its server must not
// stay behind, holding a port and a folder of its own.
void tst_RemoteDBLink::serverDiesWithItsTest()
{
    QProcess holder;
    holder.start(QStringLiteral(PANEL_HELD_SERVER), QStringList());
    QVERIFY(holder.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!holder.canReadLine() && holder.state() == QProcess::Running && waited.elapsed() < scaledMs(120000))
        holder.waitForReadyRead(1000);
    const QByteArray line = holder.readLine().trimmed();
    QVERIFY2(line.startsWith("pid "), line.constData());
    const QString stat = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(line.mid(4)));
    QVERIFY(QFile::exists(stat));
    holder.kill();
    QVERIFY(holder.waitForFinished());
    // Gone, or a zombie waiting for whoever took the orphan in.
    const auto ended = [&stat] {
        QFile file(stat);
        return !file.open(QIODevice::ReadOnly)
               || QString::fromLatin1(file.readAll()).section(QLatin1Char(')'), -1).trimmed().startsWith(QLatin1Char('Z'));
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), scaledMs(10000));
}

QTEST_MAIN(tst_RemoteDBLink)
#include "tst_RemoteDBLink.moc"

// The user functions of the main window on a builder-made project with
// users: arguments read from tags (by "%1" or, in old projects, always),
// the password tag emptied whatever the outcome, the messages, the tags that
// learn the current user, the clearing of the operation record and the
// factory restore that needs the operator's yes.

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "PanelChannel.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "ShortVersionInfo.h"
#include "SqliteShell.h"
#include "TcpServer.h"
#include "UserModel.h"

#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Ceiling for the polling waits. The QTRY macros go on as soon as their condition holds, so a
// passing check costs far less than 8 seconds and a larger value slows down failures alone.
constexpr int UserWaitMs = 8000;
// Tag ids, unscoped so that they convert to the ints that the JSON and the service take.
// logon_data spells 12 and 13 out inside its argument strings, so a change here has to be repeated
// there.
enum Tag { Name = 12, Password = 13, Number = 14, Text = 15 };

// Builds the record of one tag. The address is packed into a text: 300 becomes "1#300#-1".
QJsonObject internalTag(int id, const char *name, const char *type, int address, int bytes = 0)
{
    QJsonObject tag{ { "id", id }, { "name", name }, { "type", type }, { "connection", 0 },
                     { "address", QStringLiteral("1#%1#-1").arg(address) } };
    // The string tags pass a length; the int32 tag leaves it at 0 and its record then has no
    // byteLength key at all.
    if (bytes)
        tag.insert("byteLength", bytes);
    return tag;
}

// The grade repeats the id, which gives the users of this project distinct grades. The logoff time
// is 0, so no user brings an interval of its own.
QJsonObject user(int id, const char *name, const char *password, int group)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "password", password }, { "group", group },
                        { "logoff", 0 }, { "grade", id }, { "changeable", true } };
}

} // namespace

// One window, one project and one user model serve the whole class, so changes to the users
// outlast the test that makes them. Qt Test runs the slots in the order of their declaration:
// logon needs operator's password "abc1" and therefore stands before messages, whose last row
// changes it to "new1".
class tst_UserFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void logon_data();
    void logon();
    void messages_data();
    void messages();
    void removeUserByLiteralName();
    void currentUserIntoTags();
    void clearOperationRecord();
    void restoreFactorySettingsNeedsYes();
    void scriptGroupLogonIsRecorded();
    void defaultPasswordLogonRefused();

private:
    // Looked up afresh at each use. initTestCase checks it once the window is shown, and the tests
    // rely on that check when they use the pointer directly.
    HMIService *service() const { return HMIService::getHMIService(); }
    void setTag(int tagId, const QVariant &value);
    QString records() const;
    QString lastRecord() const;

    PanelRootDir m_root;
    std::unique_ptr<TcpServer> m_supervisor;
    // Names of the messages the supervisor received, without their payload. The list is not
    // cleared between tests, so a check that a name is absent holds only until the first test that
    // causes it.
    QList<QString> m_messages;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

// The order matters: the supervisor listens and the project lies on disk, with its path published,
// before the window is constructed from them.
void tst_UserFunctions::initTestCase()
{
    UserModel::setDerivationCost(1000); // the stored form and its checks, at a test's cost
    QVERIFY(m_root.isValid());
    m_supervisor = std::make_unique<TcpServer>();
    QVERIFY2(m_supervisor->listen(PanelChannel::socketPath()), qPrintable(m_supervisor->errorString()));
    connect(m_supervisor.get(), &TcpServer::received, this,
            [this](const QString &name, const QByteArray &) { m_messages.append(name); });
    const QJsonArray tags{ internalTag(Name, "Name", "string", 300, 40),
                           internalTag(Password, "Password", "string", 330, 60),
                           internalTag(Number, "Number", "int32", 402), internalTag(Text, "Text", "string", 360, 40) };
    // The rights of a group are a bit mask. Group 1 has 3, the value GetAuthorization later writes
    // for admin. "operator" and "Operator" differ in case alone, which lets the removal test show
    // that names are matched exactly. The password of "op" is the default one.
    const QJsonObject users{
        { "authorizations", QJsonArray{ QJsonObject{ { "id", 1 }, { "number", 1 } } } },
        { "groups", QJsonArray{ QJsonObject{ { "id", 1 }, { "rights", 3 } }, QJsonObject{ { "id", 3 }, { "rights", 2 } } } },
        { "list", QJsonArray{ user(1, "admin", "1234", 1), user(2, "operator", "abc1", 3), user(3, "Operator", "x9", 3),
                                   user(4, "op", "583920", 3) } }
    };
    // The record count of 10 is the size of the ring that scriptGroupLogonIsRecorded computes
    // with. Screen 1 has nothing but an id and so names no tags; the four are listed as always
    // active instead.
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
        { "users", users },
        { "runtimeIni", QJsonObject{ { "OperationRecordEnable", "true" }, { "OperationRecordCount", "10" } } },
        { "project", QJsonObject{ { "settings", (QJsonArray() << pair("NewVersion", "1.4.0.76")) },
                                  { "screens", QJsonArray{ 1 } },
                                  { "alwaysActiveTags", QJsonArray{ Name, Password, Number, Text } } } },
    };
    m_project = std::make_unique<RuntimeProject>();
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    m_window->show();
    QVERIFY(service());
}

// The window goes first, while its peer still exists. The server is reset here and not left to the
// destructor, because m_messages is declared after it and would be destroyed before it, although
// the server's lambda appends to that list.
void tst_UserFunctions::cleanupTestCase()
{
    m_window.reset();
    m_supervisor.reset();
}

void tst_UserFunctions::init()
{
    userModel()->logoffCurrentUser();
    HMIMetaInfo::setProjectVersion(ShortVersionInfo::make(1, 4, 0, 76));
}

// Writes a tag and returns once the service reads the value back. The comparison goes through
// text, so the number 77 matches "77". On a timeout the macro leaves this helper, not the calling
// test.
void tst_UserFunctions::setTag(int tagId, const QVariant &value)
{
    service()->setTagValue(tagId, value, 0, 0, true, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(tagId).toString(), value.toString(), UserWaitMs);
}

// The ring's position, then the component and the action of its newest record.
QString tst_UserFunctions::lastRecord() const
{
    // With the newest record at position 4 the answer reads like "4|Script|Logon group 3", so
    // callers cut the position off at the first bar. If no row stands at CurrPos, the inner select
    // is NULL, and so is the whole concatenation.
    return sqliteQuery(m_root.path() + "/home/velantra/log/OperationRecord.db",
                       "select CurrPos || '|' || (select ComponentName || '|' || ActionDescription from "
                       "OperationRecordTable where RowCount = CurrPos) from OperationRecordInfo");
}

// Despite the plural it gives the action of the newest record alone. An empty ring is recognised
// by LineCount and answered with an empty text, which clearOperationRecord compares against.
QString tst_UserFunctions::records() const
{
    return sqliteQuery(m_root.path() + "/home/velantra/log/OperationRecord.db",
                       "select case when LineCount = 0 then '' else (select ActionDescription from "
                       "OperationRecordTable where RowCount = CurrPos) end from OperationRecordInfo");
}

// The shared default password logs nobody on through the function: the
// refusal is told and recorded, and no line of the program holds it.
void tst_UserFunctions::defaultPasswordLogonRefused()
{
    // Static because a message handler is a plain function pointer: the lambda below can't
    // capture, yet it must reach the list. A static keeps its content between calls, hence the
    // clear.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &line) { lines.append(line); });
    // A failed QCOMPARE returns from the middle of the function; the guard puts the previous
    // handler back on that path too.
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    ModalAcceptor acceptor;
    m_window->Logon("op,583920");
    QCOMPARE(userModel()->currentUserId(), 0);
    QCOMPARE(acceptor.seen().size(), 1);
    QVERIFY(acceptor.seen().first().texts.contains("Replace the default password at the logon dialog first!"));
    // Waiting for the record first lets the search below also cover the lines written while the
    // refusal was being recorded.
    QTRY_COMPARE_WITH_TIMEOUT(records(), QStringLiteral("User 'op' must replace the default password before logging in"),
                              UserWaitMs);
    QVERIFY2(lines.filter("583920").isEmpty(), qPrintable(lines.filter("583920").join('|')));
}

// The password column fills the Password tag and is not part of the arguments; an empty box column
// means that no message box may appear.
void tst_UserFunctions::logon_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("userAfter");
    QTest::addColumn<QString>("box");

    QTest::newRow("tags by %1") << "1.4.0.76" << "12%1,13%1" << "abc1" << 2 << "";
    QTest::newRow("tags by %1, wrong password")
        << "1.4.0.76" << "12%1,13%1" << "zzz" << 0 << "Username and password do not match!";
    // Without "%1" the old version still takes the arguments as tags: user 2 can only come out if
    // "12ab" is read as tag 12 and "13cd" as tag 13.
    QTest::newRow("old project: always tags") << "0.8.8.11" << "12ab,13cd" << "abc1" << 2 << "";
    // The Name tag holds "operator" in this row as well, so user 1 as the result shows that the
    // arguments were taken as they stand.
    QTest::newRow("literal") << "1.4.0.76" << "admin,1234" << "" << 1 << "";
}

void tst_UserFunctions::logon()
{
    QFETCH(QString, version);
    QFETCH(QString, arguments);
    QFETCH(QString, password);
    QFETCH(int, userAfter);
    QFETCH(QString, box);

    const QStringList parts = version.split('.');
    HMIMetaInfo::setProjectVersion(
        ShortVersionInfo::make(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()));
    setTag(Name, "operator");
    setTag(Password, password);
    ModalAcceptor acceptor;
    m_window->Logon(arguments);
    QCOMPARE(userModel()->currentUserId(), userAfter);
    QCOMPARE(acceptor.seen().isEmpty(), box.isEmpty());
    if (!box.isEmpty())
        QVERIFY(acceptor.seen().first().texts.contains(box));
    // Holds after a refused logon too. In the literal row the tag was empty from the start, so the
    // check would prove nothing there.
    if (!password.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Password).toString(), QString(), UserWaitMs);
}

// The row that really changes a password comes last; the rows before it leave the users as they
// were.
void tst_UserFunctions::messages_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("box"); // empty: no box at all

    QTest::newRow("logged in already") << "Logon" << "admin,1234" << "Username has been logged in!";
    // One character over the limit of 40, so the change fails although the user exists and admin
    // is logged on.
    QTest::newRow("41 characters") << "ChangePassword" << QStringLiteral("operator,") + QString(41, 'a')
                                   << "Change operator's password failed!";
    QTest::newRow("unknown user") << "ChangePassword" << "nobody,abc" << "Please enter the right User!";
    QTest::newRow("empty password") << "ChangePassword" << "operator," << "User or password is empty!";
    QTest::newRow("changed") << "ChangePassword" << "operator,new1" << "Change operator's password success!";
}

void tst_UserFunctions::messages()
{
    QFETCH(QString, function);
    QFETCH(QString, arguments);
    QFETCH(QString, box);

    QVERIFY(userModel()->logonUser("admin", "1234"));
    ModalAcceptor acceptor;
    // The name comes from the data row, so the call goes through the meta-object and fails if the
    // window has no such invokable method. Within one thread it runs directly, and the box has
    // been answered by the time it returns.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), function.toLatin1().constData(), Q_ARG(QString, arguments)));
    QCOMPARE(acceptor.seen().size(), 1);
    QVERIFY2(acceptor.seen().first().texts.contains(box), qPrintable(acceptor.seen().first().texts.join('|')));
}

void tst_UserFunctions::removeUserByLiteralName()
{
    QVERIFY(userModel()->logonUser("admin", "1234"));
    // Without this check the 0 expected below could also mean that the user had not existed in the
    // first place.
    QVERIFY(userModel()->userIdOf("Operator") != 0);
    m_window->RemoveUser("Operator");
    QCOMPARE(userModel()->userIdOf("Operator"), 0);
    QVERIFY(userModel()->userIdOf("operator") != 0);
}

void tst_UserFunctions::currentUserIntoTags()
{
    QVERIFY(userModel()->logonUser("admin", "1234"));
    // 77 is neither admin's rights (3) nor the group number (1), so a stray write shows. The later
    // steps also expect a value different from the one before, so a poll can't succeed on a
    // leftover.
    setTag(Number, 77);
    m_window->GetAuthorization("abc"); // tag 0, which this project lacks: nothing else changes
    // That nothing happens can't be polled for; the fixed wait gives a wrong write time to arrive.
    QTest::qWait(300);
    QCOMPARE(service()->tagValue(Number).toInt(), 77);
    m_window->GetAuthorization(QString::number(Number));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Number).toInt(), 3, UserWaitMs);
    m_window->GetGroupNumber(QString::number(Number));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Number).toInt(), 1, UserWaitMs);
    m_window->GetUserName(QString::number(Text));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Text).toString(), QStringLiteral("admin"), UserWaitMs);
    m_window->GetPassword(QString::number(Text));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Text).toString(), QStringLiteral("********"), UserWaitMs);
    userModel()->logoffCurrentUser();
    m_window->GetPassword(QString::number(Text));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Text).toString(), QString(), UserWaitMs);
}

void tst_UserFunctions::clearOperationRecord()
{
    QVERIFY(userModel()->logonUser("admin", "1234"));
    // The logon has to be in the record before it is cleared; a late entry would otherwise land in
    // the emptied ring and break the next comparison.
    QTRY_COMPARE_WITH_TIMEOUT(records(), QStringLiteral("User 'admin' in '' has logged in"), UserWaitMs);
    m_window->ClearOperationRecord();
    QCOMPARE(records(), QString());
    userModel()->logoffCurrentUser();
    QTRY_COMPARE_WITH_TIMEOUT(records(), QStringLiteral("User 'admin' in '' has logged off"), UserWaitMs);
}

void tst_UserFunctions::restoreFactorySettingsNeedsYes()
{
    {
        // The block ends this acceptor before the accepting one is made. The refusal has to be
        // tested first, since m_messages keeps the name once it has arrived.
        ModalAcceptor no(ModalAcceptor::Reject);
        m_window->RestoreFactorySettings();
        QCOMPARE(no.seen().size(), 1);
    }
    QTest::qWait(300);
    QVERIFY(!m_messages.contains("restoreFactorySettings"));
    ModalAcceptor yes;
    m_window->RestoreFactorySettings();
    QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains("restoreFactorySettings"), UserWaitMs);
}

// A script's group logon (from a thread of its own, as script engines run)
// happens in the GUI thread, which owns the user model, and is recorded once:
// repeated, it changes nothing and records nothing.
void tst_UserFunctions::scriptGroupLogonIsRecorded()
{
    QVERIFY(userModel()->logonUser("admin", "1234"));
    QTRY_VERIFY_WITH_TIMEOUT(lastRecord().endsWith("|User 'admin' in '' has logged in"), UserWaitMs);
    QThread *logonThread = nullptr;
    // The direct connection runs the lambda in the thread that emits the signal. An automatic one
    // would move it to the thread of this object, and the check would succeed wherever the logon
    // took place.
    const QMetaObject::Connection probe = connect(
        userModel(), &UserModel::logon, this, [&logonThread] { logonThread = QThread::currentThread(); },
        Qt::DirectConnection);
    // Starts a thread for one JS_Logon call and waits for it. The result begins at -1, so a call
    // that did not finish can be told from a refusal (0) and a success (1).
    auto logonFromScript = [this](int group) {
        std::atomic<int> result { -1 };
        std::unique_ptr<QThread> script(QThread::create([&] { result = m_window->JS_Logon(group) ? 1 : 0; }));
        script->start();
        // The polling keeps the event loop of the GUI thread running, which the logon needs as it
        // is carried out there. A blocking wait on the thread would hold up that very work.
        QTRY_VERIFY_WITH_TIMEOUT(script->isFinished(), UserWaitMs);
        QCOMPARE(int(result), 1);
    };
    logonFromScript(3);
    // The lambda writes to a local variable by reference, so the connection must not outlive this
    // function.
    disconnect(probe);
    QCOMPARE(logonThread, qApp->thread());
    QCOMPARE(userModel()->currentGroupNumber(), 3);
    // Five minutes in milliseconds, 300000. The script passes nothing but the group, so the
    // interval is not its choice.
    QCOMPARE(qApp->property("logoutInterval").toInt(), 5 * 60000);
    QTRY_VERIFY_WITH_TIMEOUT(lastRecord().endsWith("|Script|Logon group 3"), UserWaitMs);
    const int position = lastRecord().section('|', 0, 0).toInt();

    logonFromScript(3);
    QCOMPARE(userModel()->currentGroupNumber(), 3);
    // The next record is the logoff's: nothing came between.
    userModel()->logoffCurrentUser();
    QTRY_VERIFY_WITH_TIMEOUT(lastRecord().contains("has logged off"), UserWaitMs);
    // Positions run from 1 to 10 and wrap: after 4 comes 4 % 10 + 1 = 5, after 10 comes 10 % 10 +
    // 1 = 1. Had the repeated logon been recorded, the logoff would stand one further on.
    QCOMPARE(lastRecord().section('|', 0, 0).toInt(), position % 10 + 1);
}

QTEST_MAIN(tst_UserFunctions)
#include "tst_UserFunctions.moc"

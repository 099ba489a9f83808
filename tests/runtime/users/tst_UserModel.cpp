// The user model over a builder-made runtime.db (both layouts of the users
// table), on the real tag service: logons, rights, the automatic logoff
// interval, user management and its refusals, the stored password form, the
// internal registers of the current user, and the logon dialogs.

#include "FakeMainWindow.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogonDialog.h"
#include "LogerFactory.h"
#include "LogonPwdLineEdit.h"
#include "MessageLog.h"
#include "ModalAcceptor.h"
#include "NewPasswordDialog.h"
#include "PanelRootDir.h"
#include "PasswordDigest.h"
#include "PRO_RuntimeServer.h"
#include "QSSComboBox.h"
#include "QSSPushButton.h"
#include "RegAddr.h"
#include "ResourceBundle.h"
#include "ServiceProject.h"
#include "ShortVersionInfo.h"
#include "SqliteShell.h"
#include "SuperPwdDialog.h"
#include "UserModel.h"
#include "UserTableWriter.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

namespace {

// The logoff time is in minutes, as logoffInterval shows: 10 for operator ends up as 600000 ms.
QJsonObject user(int id, const QString &name, const QString &password, int group, int logoff, int grade)
{
    return QJsonObject{ { "id", id },       { "name", name },   { "password", password }, { "group", group },
                        { "logoff", logoff }, { "grade", grade }, { "changeable", true } };
}

// Wraps a user list in the tables that rights are looked up in. An authorization id leads to a
// number, and number n stands for bit n-1 of the group's mask: 3 grants numbers 1 and 2, 4 grants
// number 3, and 2 grants number 2. Ids 4 and 33 carry the numbers 0 and 33, which lie just outside
// the 1 to 32 that a 32-bit mask can hold.
QJsonObject users(bool shortLayout, const QJsonArray &list)
{
    const QJsonArray rights{ QJsonObject{ { "id", 1 }, { "number", 1 } }, QJsonObject{ { "id", 2 }, { "number", 2 } },
                             QJsonObject{ { "id", 3 }, { "number", 3 } }, QJsonObject{ { "id", 4 }, { "number", 0 } },
                             QJsonObject{ { "id", 33 }, { "number", 33 } } };
    const QJsonArray groups{ QJsonObject{ { "id", 1 }, { "rights", 3 } }, QJsonObject{ { "id", 2 }, { "rights", 4 } },
                             QJsonObject{ { "id", 3 }, { "rights", 2 } } };
    return QJsonObject{ { "shortLayout", shortLayout }, { "authorizations", rights }, { "groups", groups },
                        { "list", list } };
}

// The passwords all differ, because a logon by password alone has to find a single user. Many
// checks use these ids, groups and logoff times directly; tests that need other users change a
// copy.
const QJsonArray kUsers{ user(1, "admin", "1234", 1, 0, 0), user(2, "operator", "abc1", 3, 10, 5),
                         user(3, QStringLiteral("班长A1"), "777", 2, 0, 8), user(4, "guest", "pass4", 3, 0, 9),
                         user(5, "fifth", "5555", 3, 0, 10) };

// An outside master: reads holding registers of the panel's Modbus TCP slave
// and prints them, space separated.
const char *const kSlaveReader = R"PY(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=3)
if not c.connect():
    sys.exit(2)
r = c.read_holding_registers(int(sys.argv[2]), int(sys.argv[3]), slave=1)
if r.isError():
    sys.exit(3)
print(" ".join(str(w) for w in r.registers))
c.close()
)PY";

// Registers of the panel's slave as a master reads them; empty on failure.
QList<int> slaveRegisters(int address, int count)
{
    // Runs the reader script as a separate process, so the registers make the whole way over the
    // network protocol. A failed connection (exit code 2) and an error reply (3) both give an
    // empty list, which then fails the caller's comparison by its length.
    QProcess reader;
    // The port is asked for at run time: the project configures 0 and the slave takes a free one.
    reader.start("/usr/bin/python3", { "-c", kSlaveReader, QString::number(PRO_RuntimeServer::instance()->tcpSlavePort()),
                                       QString::number(address), QString::number(count) });
    QList<int> words;
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return words;
    // simplified() removes the newline that print adds; without that the last piece would still
    // carry it.
    for (const QByteArray &word : reader.readAllStandardOutput().simplified().split(' '))
        words.append(word.toInt());
    return words;
}

// The words a master reads for `bytes` in the internal memory: the first byte
// of each pair is the low one, as for every text the panel publishes.
QList<int> wordsOf(const QByteArray &bytes)
{
    // Example: the bytes of "A1" are 0x41 and 0x31 and give the word 0x3141. The casts to quint8
    // matter for GBK text, whose bytes from 0x80 up could be negative as char and would fill the
    // upper half of the word with ones. A single byte left at the end is dropped.
    QList<int> words;
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        words.append(quint8(bytes.at(i)) | quint8(bytes.at(i + 1)) << 8);
    return words;
}

// Group display names as a project's translation gives them: "Group <n>".
class GroupNames : public QTranslator
{
public:
    // The base class calls itself empty as long as no translation file is loaded, and Qt reports
    // the installation of an empty translator as failed.
    bool isEmpty() const override { return false; }
    // Takes the part before the first underscore, so "3_DisplayName" becomes "Group 3". The null
    // string returned for other texts tells Qt that there is no translation, and the source text
    // is used.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        const QString key = QString::fromUtf8(source);
        if (qstrcmp(context, "UserModel") == 0 && key.endsWith(QLatin1String("_DisplayName")))
            return QStringLiteral("Group ") + key.section('_', 0, 0);
        return QString();
    }
};

// Searches by id because row numbers are positions in the model, not ids. Gives -1 for an unknown
// user, and an index made from that is invalid.
int rowOf(UserModel *model, int userId)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, UserModel::IdColumn).data().toInt() == userId)
            return row;
    }
    return -1;
}

} // namespace

// The service and the project directory last for the whole class, while the database and the user
// model are made anew by open() and taken down by cleanup() for each test and data row. A test
// that needs settings calls writeIni before open(), so that they are in place when the model is
// created.
class tst_UserModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void logon_data();
    void logon();
    void rights_data();
    void rights();
    void refusedRightOffersLogonOrSaysSo();
    void logoffInterval();
    void managementLimits();
    void groupChangeNeedsTheRight();
    void namesReachTheTableLiterally();
    void plcUserShowsTheFirstUserReadOnly();
    void passwordsStoredHashed();
    void noPasswordInMessagesOrLogs();
    void currentUserRegisters_data();
    void currentUserRegisters();
    void logonDialog_data();
    void logonDialog();
    void logonDialogFieldRefusesCharacters();
    void superPasswordDialog();
    void defaultPasswordReplacedAtTheDialog();

private:
    // The pointer belongs to the UserModel singleton and is good until releaseInstance, which
    // cleanup() calls after each test.
    UserModel *open(bool shortLayout = false, const QJsonArray &list = kUsers);
    QString sql(const QString &statement) const;
    void writeIni(const QString &lines);
    QByteArray registers(int address, int bytes) const;

    PanelRootDir m_root;
    ServiceProject m_project;
    // The service is handed the address of this window and of the alarm manager below, so both
    // must live until cleanupTestCase has stopped it.
    FakeMainWindow m_window;
    FakeAlarmManager m_alarms;
};

void tst_UserModel::initTestCase()
{
    UserModel::setDerivationCost(1000); // the stored form and its checks, at a test's cost
    QString error;
    // The panel's Modbus TCP slave on a free port: outside masters read the current user there.
    QJsonArray properties;
    properties.append(QJsonArray{ "Port", 0 }); // appended: a braced list of one array copies it under clang
    const QJsonArray records{ QJsonObject{ { "kind", "connection" }, { "id", 1 }, { "name", "Panel slave" },
                                           { "port", "Ethernet" }, { "driver", "Velantra MODBUS TCP Slave" },
                                           { "properties", properties } } };
    QVERIFY2(m_project.write(QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } },
                             &error),
             qPrintable(error));
    // The resources are registered before the service starts from the project and are taken back
    // after it has stopped.
    QVERIFY(m_project.registerResources());
    HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarms, {}, {});
    QVERIFY(HMIService::getHMIService());
    // Checked here because slaveRegisters turns a slave that isn't running into an empty list,
    // which would be harder to trace back to its cause.
    QVERIFY(PRO_RuntimeServer::instance() && PRO_RuntimeServer::instance()->isTcpSlaveRunning());
    HMIMetaInfo::setProjectPath(m_project.path());
}

// Takes things down in reverse: the model before its connection, then the service, and last the
// resources that the service was started with.
void tst_UserModel::cleanupTestCase()
{
    UserModel::releaseInstance();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    HMIService::stop();
    HMIService::setClean();
    m_project.unregisterResources();
}

// The model is a table model on the default connection, so it has to go before the connection is
// removed; Qt warns about a connection that is still in use and its queries stop working.
void tst_UserModel::cleanup()
{
    UserModel::releaseInstance();
    {
        // The handle counts as a use of the connection as well. The inner block destroys it before
        // removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    // Otherwise a default user or default password set by one test would reach the next one.
    QFile::remove(m_project.path() + "/runtime.ini");
    // The interval is a property of the application and outlives the model. Setting an invalid
    // QVariant removes it.
    qApp->setProperty("logoutInterval", QVariant());
}

// Writes the users table, announces the project version, opens the database and creates the model
// last. The model is not told where its data is: it finds the default connection and the version
// through global state, which therefore has to be ready first.
UserModel *tst_UserModel::open(bool shortLayout, const QJsonArray &list)
{
    ResourceBundle bundle;
    QString error;
    if (!UserTableWriter().write(QJsonObject{ { "users", users(shortLayout, list) } }, m_project.path(), bundle, &error))
        qWarning() << error;
    HMIMetaInfo::setProjectVersion(shortLayout ? ShortVersionInfo::make(1, 0, 0, 0) : VERSION_1_2_0_1);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(m_project.path() + "/runtime.db");
    db.open();
    return UserModel::instance();
}

// Asks the file by its path and not through the model's connection, so the answer shows what was
// really stored and not an edit still pending in the model.
QString tst_UserModel::sql(const QString &statement) const
{
    return sqliteQuery(m_project.path() + "/runtime.db", statement);
}

void tst_UserModel::writeIni(const QString &lines)
{
    QFile file(m_project.path() + "/runtime.ini");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.toUtf8());
}

// Reads internal memory directly in the process, while slaveRegisters takes the way over Modbus.
// The count is in 16-bit registers, so 40 bytes are 20 registers and an odd byte count would lose
// its last byte.
QByteArray tst_UserModel::registers(int address, int bytes) const
{
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.count = bytes / 2;
    // Filled with 0x55 and not with zeros: bytes that the read leaves untouched then can't pass
    // for cleared registers.
    QByteArray data(bytes, '\x55');
    HMIService::getHMIService()->readInternalRegisters(addr, data.data(), data.size());
    return data;
}

// ---- logon ------------------------------------------------------------------------------------

void tst_UserModel::logon_data()
{
    QTest::addColumn<bool>("shortLayout");
    QTest::addColumn<QString>("before"); // logged on first (by name and its password)
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("userAfter");

    // Runs the same nine cases over both table layouts, which makes 18 rows; the layout in the row
    // name keeps the names distinct.
    for (bool shortLayout : { false, true }) {
        const char *layout = shortLayout ? "five columns" : "eight columns";
        QTest::addRow("%s: right password", layout) << shortLayout << "" << "operator" << "abc1" << true << 2;
        // "1234" is admin's password, so this row also shows that a password is compared with the
        // named user's own and not with those of others.
        QTest::addRow("%s: wrong password", layout) << shortLayout << "" << "operator" << "1234" << false << 0;
        QTest::addRow("%s: unknown name", layout) << shortLayout << "" << "nobody" << "1234" << false << 0;
        QTest::addRow("%s: empty password, nobody on", layout) << shortLayout << "" << "operator" << "" << false << 0;
        // An empty password is accepted for the user who is already logged on and for nobody else.
        // The next row refuses it for admin and leaves operator logged on.
        QTest::addRow("%s: empty password confirms the current", layout)
            << shortLayout << "operator" << "operator" << "" << true << 2;
        QTest::addRow("%s: empty password, another user", layout)
            << shortLayout << "operator" << "admin" << "" << false << 2;
        // With an empty name the password alone picks the user: "777" belongs to user 3.
        QTest::addRow("%s: password alone", layout) << shortLayout << "" << "" << "777" << true << 3;
        QTest::addRow("%s: password alone, no match", layout) << shortLayout << "" << "" << "778" << false << 0;
        QTest::addRow("%s: switch user", layout) << shortLayout << "admin" << "guest" << "pass4" << true << 4;
    }
}

void tst_UserModel::logon()
{
    QFETCH(bool, shortLayout);
    QFETCH(QString, before);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, result);
    QFETCH(int, userAfter);

    UserModel *model = open(shortLayout);
    // Holds just the users that appear in the "before" column; another name there would get an
    // empty password and fail at the first logon.
    const QHash<QString, QString> passwords{ { "admin", "1234" }, { "operator", "abc1" } };
    if (!before.isEmpty())
        QVERIFY(model->logonUser(before, passwords.value(before)));
    // Created after the preparatory logon, so that its signal is not counted.
    QSignalSpy changed(model, &UserModel::userChanged);
    QCOMPARE(model->logonUser(name, password), result);
    QCOMPARE(model->currentUserId(), userAfter);
    // A refusal and a confirmation by empty password succeed or fail without a signal. From admin
    // to guest with "pass4" gives 1, operator confirming with an empty password gives 0.
    const bool switched = result && !password.isEmpty() && (before.isEmpty() || name != before);
    QCOMPARE(changed.count(), switched ? 1 : 0);
    if (userAfter != 0)
        QCOMPARE(model->currentGroupNumber(), model->currentUserGroup());
}

void tst_UserModel::rights_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("authorization");
    QTest::addColumn<bool>("granted");

    QTest::newRow("manager: right 1") << "1234" << 1 << true;
    QTest::newRow("manager: right 2") << "1234" << 2 << true;
    // Number 3 is bit 2, worth 4, and the manager's mask of 3 doesn't contain it.
    QTest::newRow("manager: right 3 missing") << "1234" << 3 << false;
    QTest::newRow("number 0 never") << "1234" << 4 << false;
    // Number 33 would be bit 32, which a 32-bit mask doesn't have. It must not wrap round to bit
    // 0, which the manager's mask has set.
    QTest::newRow("number 33 never") << "1234" << 33 << false;
    QTest::newRow("unknown id never") << "1234" << 99 << false;
    QTest::newRow("id 0 never") << "1234" << 0 << false;
    QTest::newRow("group 2: bit 2 is right 3") << "777" << 3 << true;
    QTest::newRow("group 2: right 1 missing") << "777" << 1 << false;
    QTest::newRow("nobody: never") << "" << 2 << false;
}

// Logs on by password alone, which is enough to select the group. The second argument of
// checkAuthority is false, so a refusal is returned without a dialog that would stop the test.
void tst_UserModel::rights()
{
    QFETCH(QString, password);
    QFETCH(int, authorization);
    QFETCH(bool, granted);

    UserModel *model = open();
    if (!password.isEmpty())
        QVERIFY(model->logonUser(QString(), password));
    QCOMPARE(model->checkAuthority(authorization, false), granted);
}

void tst_UserModel::refusedRightOffersLogonOrSaysSo()
{
    UserModel *model = open();
    {
        // Nobody is logged on, so the refusal offers the logon dialog. Rejecting it leaves nobody
        // logged on, and the answer stays no.
        ModalAcceptor acceptor(ModalAcceptor::Reject);
        QVERIFY(!model->checkAuthority(2, true));
        QCOMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("User logon"));
    }
    // Logs on a group without naming a user. Group 2 has the mask 4, which grants number 3 but not
    // the number 2 asked for below.
    model->logonGroup(2, 0);
    QCOMPARE(model->currentGroupNumber(), 2);
    {
        ModalAcceptor acceptor;
        QVERIFY(!model->checkAuthority(2, false)); // a silent question opens nothing
        QTest::qWait(200);
        QVERIFY(acceptor.seen().isEmpty());
    }
    {
        // During a group logon a refusal gives a message where the logon dialog would otherwise be
        // offered.
        ModalAcceptor acceptor;
        QVERIFY(!model->checkAuthority(2, true));
        QCOMPARE(acceptor.seen().size(), 1);
        QVERIFY(acceptor.seen().first().texts.contains(QStringLiteral("User insufficient authority!")));
    }
    // A logon by name ends the group logon: the dialog is offered again.
    QVERIFY(model->logonUser("fifth", "5555"));
    {
        // "fifth" belongs to group 3 with the mask 2, so number 1 is missing and the refusal is
        // certain.
        ModalAcceptor acceptor(ModalAcceptor::Reject);
        QVERIFY(!model->checkAuthority(1, true));
        QCOMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("User logon"));
    }
}

// Follows the application property through logons: minutes times 60000, or -1 where there is no
// automatic logoff. Operator's 10 give 600000, admin's 0 gives -1, and the 2 passed with the group
// logon give 120000.
void tst_UserModel::logoffInterval()
{
    UserModel *model = open();
    QSignalSpy logoff(model, &UserModel::logoff);
    QVERIFY(model->logonUser("operator", "abc1"));
    QCOMPARE(qApp->property("logoutInterval").toInt(), 600000);
    QVERIFY(model->logonUser("admin", "1234"));
    QCOMPARE(qApp->property("logoutInterval").toInt(), -1);
    model->logonGroup(3, 2);
    QCOMPARE(qApp->property("logoutInterval").toInt(), 120000);
    QVERIFY(model->logonUser("operator", "abc1"));
    model->logoffCurrentUser();
    // The spy has watched since before the first logon, so a count of 1 also shows that changing
    // from one user to another is not reported as a logoff.
    QCOMPARE(logoff.count(), 1);
    QCOMPARE(qApp->property("logoutInterval").toInt(), -1);
    QCOMPARE(model->currentUserId(), 0);
    QCOMPARE(model->currentGroupNumber(), 0);
    QVERIFY(model->currentUserName().isEmpty());
}

void tst_UserModel::managementLimits()
{
    UserModel *model = open();
    QVERIFY(model->logonUser("admin", "1234"));
    QVERIFY(!model->removeUser("admin"));
    // Fills the table from five users up to the limit. A refused addUser ends the test through the
    // macro, so the loop can't run on forever.
    while (model->rowCount() < UserModel::kMaxUsers)
        QVERIFY(model->addUser());
    QVERIFY(!model->addUser());
    QCOMPARE(sql("select count(*) from Users"), QString::number(UserModel::kMaxUsers));
    // The whole new row reaches the file, its name carrying its id.
    QCOMPARE(sql("select name||','||groupnumber||','||logofftime||','||UserGrade from Users where id=6"),
             QStringLiteral("user_6,1,5,20"));
    // Compared through verify because the stored form is derived with a salt and can't be compared
    // as text.
    QVERIFY(PasswordDigest::verify(UserModel::defaultPassword(), sql("select password from Users where id=6")));
    int defaultUser = 0;
    // The refusal reports through the out parameter which user still has to choose a password;
    // this is how a caller can tell it from a wrong password.
    QVERIFY(!model->logonUser("user_6", "583920", &defaultUser)); // a new password first
    QCOMPARE(defaultUser, 6);
    QVERIFY(model->logonUser("admin", "1234"));
    QVERIFY(model->removeUser("user_6"));
    QCOMPARE(sql("select count(*) from Users where id=6"), QStringLiteral("0"));
    QCOMPARE(model->userIdOf("user_6"), 0);

    // Tells the two kinds of refusal apart: true means that the user exists but the change was
    // refused, false that there is no such user. It is reset before the next call so that an old
    // true can't be mistaken for a new one.
    bool found = false;
    QVERIFY(!model->changePassword("guest", QString(41, 'a'), &found));
    QVERIFY(found);
    found = false;
    QVERIFY(!model->changePassword("nobody", "abc", &found));
    QVERIFY(!found);
    // Exactly 40 characters, the longest password accepted; the 41 above were refused.
    QVERIFY(model->changePassword("guest", QString(40, 'a'), &found));
    QVERIFY(model->logonUser("guest", QString(40, 'a')));
    // Without the right only one's own password changes.
    QVERIFY(!model->changePassword("operator", "zz", &found));
    QVERIFY(model->changePassword("guest", "mine", &found));
    QVERIFY(model->logonUser("guest", "mine"));
}

void tst_UserModel::groupChangeNeedsTheRight()
{
    UserModel *model = open();
    QVERIFY(model->logonUser("operator", "abc1"));
    const QModelIndex group = model->index(rowOf(model, 4), UserModel::GroupColumn);
    QVERIFY(!(model->flags(group) & Qt::ItemIsEditable));
    // Called directly, since the item flags keep a view from editing but don't stop code that
    // calls setData. The refusal has to be made in both places.
    QVERIFY(!model->setData(group, 1));
    QCOMPARE(model->data(group, Qt::EditRole).toInt(), 3);
    // A refused value must not stay behind as a pending edit, or a later submit would still write
    // it to the table.
    QVERIFY(!model->isDirty(group));
    QCOMPARE(sql("select groupnumber from Users where id=4"), QStringLiteral("3"));
    QVERIFY(!model->hasUserManagementRight(4));

    QVERIFY(model->logonUser("admin", "1234"));
    // The same call on the same cell succeeds now: the logged-on user made the difference, not the
    // value.
    QVERIFY(model->setData(group, 1));
    QCOMPARE(sql("select groupnumber from Users where id=4"), QStringLiteral("1"));
    QVERIFY(model->hasUserManagementRight(4));
}

// Uses a name that would change another row if it were pasted into a statement: its quote would
// end the text, and the rest would set the group of user 5 to 2. The name has to come back
// unchanged, with user 5 still in group 3.
void tst_UserModel::namesReachTheTableLiterally()
{
    UserModel *model = open();
    QVERIFY(model->logonUser("admin", "1234"));
    const QString name = QStringLiteral("a', GroupNumber=2 where Id=5 --");
    QVERIFY(model->setData(model->index(rowOf(model, 4), UserModel::NameColumn), name));
    QCOMPARE(sql("select name from Users where id=4"), name);
    QCOMPARE(sql("select groupnumber from Users where id=5"), QStringLiteral("3"));
    QCOMPARE(model->userIdOf(name), 4);
    // 41 characters are refused, as for a password.
    QVERIFY(!model->setData(model->index(rowOf(model, 4), UserModel::NameColumn), QString(41, 'n')));
}

// While the controller's user (id 10000) is logged on, the first user's row
// stands for it: its name, the current group and a 5-minute logoff, read-only.
void tst_UserModel::plcUserShowsTheFirstUserReadOnly()
{
    GroupNames names;
    // Installed before the model is opened and removed at the end, since the translator is a local
    // object and would otherwise change group names for as long as it lives.
    QCoreApplication::installTranslator(&names);
    QJsonArray list = kUsers;
    // The controller's user has a logoff time of 0, like admin. The 5 expected below can therefore
    // come from neither row and must be supplied for the display.
    list.append(user(UserModel::kPlcUserId, "plc", "9999", 3, 0, 7));
    UserModel *model = open(false, list);
    const int first = rowOf(model, 1);
    const int other = rowOf(model, 2);
    QVERIFY(first >= 0 && other >= 0);
    auto cell = [model](int row, int column, int role = Qt::DisplayRole) { return model->index(row, column).data(role); };
    QVERIFY(model->logonUser("plc", "9999"));
    QCOMPARE(cell(first, UserModel::NameColumn).toString(), QStringLiteral("PLC user"));
    QCOMPARE(cell(first, UserModel::GroupColumn).toString(), QStringLiteral("Group 3"));
    QCOMPARE(cell(first, UserModel::LogoffColumn).toInt(), 5);
    // Walks through the column numbers from the id to the changeable flag, so it depends on these
    // two being the ends of an unbroken range.
    for (int column = UserModel::IdColumn; column <= UserModel::ChangeableColumn; ++column) {
        QVERIFY2(!(model->flags(model->index(first, column)) & Qt::ItemIsEditable), qPrintable(QString::number(column)));
        QCOMPARE(cell(first, column, Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    }
    QVERIFY(!model->setData(model->index(first, UserModel::NameColumn), QStringLiteral("renamed")));
    QVERIFY(!model->setData(model->index(first, UserModel::PasswordColumn), QStringLiteral("4321")));
    // The borrowed name is a matter of display; the table row of user 1 keeps its own values
    // throughout.
    QCOMPARE(sql("select name from Users where id=1"), QStringLiteral("admin"));
    // The other rows and, after the logoff, the first one show themselves.
    QCOMPARE(cell(other, UserModel::NameColumn).toString(), QStringLiteral("operator"));
    QVERIFY(model->flags(model->index(other, UserModel::NameColumn)) & Qt::ItemIsEditable);
    model->logoffCurrentUser();
    QCOMPARE(cell(first, UserModel::NameColumn).toString(), QStringLiteral("admin"));
    QCOMPARE(cell(first, UserModel::GroupColumn).toString(), QStringLiteral("Group 1"));
    QCOMPARE(cell(first, UserModel::LogoffColumn).toInt(), 0);
    QVERIFY(model->flags(model->index(first, UserModel::NameColumn)) & Qt::ItemIsEditable);
    QCoreApplication::removeTranslator(&names);
}

// ---- passwords --------------------------------------------------------------------------------

void tst_UserModel::passwordsStoredHashed()
{
    // One value already stored (as another run left it), the others clear.
    QJsonArray list = kUsers;
    // Reading an array element gives a copy, so the changed object has to be put back with
    // replace().
    QJsonObject fifth = list.at(4).toObject();
    fifth.insert("password", PasswordDigest::hash("5555"));
    list.replace(4, fifth);
    UserModel *model = open(false, list);
    // An editor gets a placeholder and the display gets asterisks; neither role hands out what is
    // stored.
    QCOMPARE(model->index(0, UserModel::PasswordColumn).data(Qt::EditRole).toString(), UserModel::passwordPlaceholder());
    QCOMPARE(model->index(0, UserModel::PasswordColumn).data().toString(), QStringLiteral("********"));
    // This user's password was stored in derived form beforehand. A logon with the clear one shows
    // that the form was recognised and not derived a second time.
    QVERIFY(model->logonUser("fifth", "5555"));
    // Counts the rows that lack the prefix of the stored form, so 0 means that all passwords have
    // been converted.
    QCOMPARE(sql("select count(*) from Users where password not like 'pbkdf2-sha256$%'"), QStringLiteral("0"));
    // The model's own rows hold the stored forms: a later submit writes no clear text.
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY(PasswordDigest::isStoredForm(model->QSqlTableModel::data(model->index(row, UserModel::PasswordColumn)).toString()));
    QVERIFY(model->submitAll());
    QCOMPARE(sql("select count(*) from Users where password not like 'pbkdf2-sha256$%'"), QStringLiteral("0"));

    // An independent derivation agrees with a stored form.
    const QStringList parts = sql("select password from Users where id=2").split('$');
    // The stored form has five fields separated by '$': the scheme, the iteration count, the salt
    // and the key, both in base64, and a flag.
    QCOMPARE(parts.size(), 5);
    // The flag is "a" for "abc1", which contains letters, and "n" for the digits of "777" further
    // down. It lets isDigitsOnlyPassword answer although the clear password is gone.
    QCOMPARE(parts.at(4), QStringLiteral("a"));
    QProcess python;
    // Python gets the iteration count and the salt from the stored form and derives 32 bytes from
    // the known password. Both programs must arrive at the same base64 text.
    python.start("/usr/bin/python3",
                 { "-c", "import hashlib,base64,sys;"
                         "k=hashlib.pbkdf2_hmac('sha256',b'abc1',base64.b64decode(sys.argv[2]),int(sys.argv[1]),32);"
                         "print(base64.b64encode(k).decode())",
                   parts.at(1), parts.at(2) });
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(QString::fromLatin1(python.readAllStandardOutput()).trimmed(), parts.at(3));
    QCOMPARE(sql("select password from Users where id=3").section('$', 4), QStringLiteral("n"));
    QVERIFY(model->isDigitsOnlyPassword(QStringLiteral("班长A1")));
    QVERIFY(!model->isDigitsOnlyPassword("operator"));

    // A restart logs on from the stored forms, by name and by password alone.
    UserModel::releaseInstance();
    // The connection is still open and the table is not written again, so the new model finds what
    // the first one stored, with no clear text to fall back on.
    model = UserModel::instance();
    QVERIFY(model->logonUser("operator", "abc1"));
    QVERIFY(!model->logonUser("operator", "abc2"));
    QVERIFY(model->logonUser(QString(), "777"));
    QCOMPARE(model->currentUserId(), 3);
}

// Goes through a logon, a refusal, a change of password and a logoff, then searches the log file
// and Qt's messages for the passwords used.
void tst_UserModel::noPasswordInMessagesOrLogs()
{
    const QString logFile = m_root.path() + "/users.log";
    QVERIFY(LogerFactory::setLogerPath(1, logFile));
    LogerFactory::setLogerLevel(1, 3);
    // Created before the model is opened, so that messages from loading and converting the users
    // are collected as well.
    MessageLog log;
    UserModel *model = open();
    QVERIFY(model->logonUser("operator", "abc1"));
    // A mistyped password is often close to the real one, so it must not be written down either.
    QVERIFY(!model->logonUser("admin", "wrongpw9"));
    QVERIFY(model->logonUser("admin", "1234"));
    QVERIFY(model->changePassword("guest", "secret77", nullptr));
    model->logoffCurrentUser();
    LogerFactory::clear();
    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // Makes sure that logging really took place; the search below would succeed on an empty file
    // too.
    QVERIFY2(written.contains("'admin' has log on"), qPrintable(written));
    QStringList messages;
    for (QtMsgType type : { QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg })
        messages += log.messages(type);
    for (const char *secret : { "abc1", "wrongpw9", "1234", "secret77" }) {
        QVERIFY2(!written.contains(secret), secret);
        QVERIFY2(!messages.join('\n').contains(secret), secret);
    }
}

// ---- registers --------------------------------------------------------------------------------

void tst_UserModel::currentUserRegisters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bytes"); // of the name in GBK as the registers hold it

    // In GBK the two Chinese characters take two bytes each and "A1" takes two more, which gives
    // 6.
    QTest::newRow("mixed") << QStringLiteral("班长A1") << 6;
    // One byte for the letter and 20 times two make 41, one more than the field of 40 holds. A cut
    // at 40 would split the last character, so 39 bytes are kept and the fortieth is zero.
    QTest::newRow("cut at a whole character") << QStringLiteral("A") + QString(20, QChar(0x73ED)) << 39;
}

// Compares the published name, group number and rights mask with the logged-on user, once in
// memory and once as a Modbus master sees them, and then again after the logoff.
void tst_UserModel::currentUserRegisters()
{
    QFETCH(QString, name);
    QFETCH(int, bytes);

    QJsonArray list = kUsers;
    QJsonObject third = list.at(2).toObject();
    third.insert("name", name);
    list.replace(2, third);
    UserModel *model = open(false, list);
    QVERIFY(model->logonUser(name, "777"));
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(name).left(bytes);
    // The remainder of the 40 bytes must be zero, so that a short name leaves nothing of a longer
    // one before it.
    QCOMPARE(registers(UserModel::kNameRegister, 40), gbk.leftJustified(40, '\0'));
    qint32 group = 0;
    quint32 mask = 0;
    // Copied with memcpy because the bytes of an array need not be aligned for a 32-bit number.
    // The temporary array lives until the end of the statement, which is long enough for the copy.
    memcpy(&group, registers(UserModel::kGroupRegister, 4).constData(), 4);
    memcpy(&mask, registers(UserModel::kRightsRegister, 4).constData(), 4);
    QCOMPARE(group, 2);
    QCOMPARE(mask, 4u);
    // A master at the panel's slave reads the same: 20 name words, then group and mask low word first.
    const QList<int> published = wordsOf(gbk.leftJustified(40, '\0')) + QList<int>{ 2, 0, 4, 0 };
    // One read covers all three values, which requires them to lie next to each other: 40 + 4 + 4
    // bytes are 48, or 24 registers.
    QCOMPARE(slaveRegisters(UserModel::kNameRegister, 24), published);
    model->logoffCurrentUser();
    // The buffer starts out as 0x55, so zeros here mean that the logoff really cleared the name,
    // the group and the mask.
    QCOMPARE(registers(UserModel::kNameRegister, 48), QByteArray(48, '\0'));
    QCOMPARE(slaveRegisters(UserModel::kNameRegister, 24), wordsOf(QByteArray(48, '\0')));
}

// ---- dialogs ----------------------------------------------------------------------------------

void tst_UserModel::logonDialog_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("selected"); // empty: the list is hidden
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("userAfter");

    // The field's hints, whatever the user's password: the full keyboard for every user.
    const int hidden = int(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QTest::newRow("default user with a digits-only password")
        << "DefaultUser=admin\n" << "admin" << "1234" << hidden << 1;
    // A default user that is not in the list falls back to the first entry, here admin.
    QTest::newRow("unknown default user: the first")
        << "DefaultUser=nobody\n" << "admin" << "1234" << hidden << 1;
    QTest::newRow("letters") << "DefaultUser=operator\n" << "operator" << "abc1" << hidden << 2;
    // With the list hidden there is no name to go with the password, and "pass4" alone has to lead
    // to user 4.
    QTest::newRow("list hidden: the password alone")
        << "isLoginUserComboBoxEnabled=false\n" << "" << "pass4" << hidden << 4;
}

// Makes two attempts in the same dialog: a wrong password, which must leave it open with nobody
// logged on, then the right one, which must accept it.
void tst_UserModel::logonDialog()
{
    QFETCH(QString, ini);
    QFETCH(QString, selected);
    QFETCH(QString, password);
    QFETCH(int, hint);
    QFETCH(int, userAfter);

    // Written before open() and before the dialog is made, so that both find the settings of this
    // row.
    writeIni(ini);
    UserModel *model = open();
    LogonDialog dialog;
    dialog.setUsers(model->userNames());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.userCombo()->isVisible(), !selected.isEmpty());
    if (!selected.isEmpty()) {
        QCOMPARE(dialog.userCombo()->currentData().toString(), selected);
        QTest::mouseClick(dialog.passwordEdit(), Qt::LeftButton);
        QCOMPARE(int(dialog.passwordEdit()->inputMethodHints()), hint);
    }
    QTest::keyClicks(dialog.passwordEdit(), "x");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible()); // refused: the dialog stays
    QCOMPARE(model->currentUserId(), 0);
    // The refused "x" may still be in the field, and the keys typed next would be added to it.
    dialog.passwordEdit()->clear();
    QTest::keyClicks(dialog.passwordEdit(), password);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(model->currentUserId(), userAfter);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The hyphen is dropped while the letters around it arrive, and the 41st character no longer fits.
// The field keeps to the limit of 40 that changePassword enforces.
void tst_UserModel::logonDialogFieldRefusesCharacters()
{
    open();
    LogonDialog dialog;
    QTest::keyClicks(dialog.passwordEdit(), "ab-c");
    QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("abc"));
    dialog.passwordEdit()->clear();
    QTest::keyClicks(dialog.passwordEdit(), QString(41, 'z'));
    QCOMPARE(dialog.passwordEdit()->text().size(), 40);
}

// Restores the default password for the users through the dialog that asks for the super password,
// here "9999". The ini replaces the built-in default with 424242, so the later checks also show
// that the configured value is the one in force.
void tst_UserModel::superPasswordDialog()
{
    writeIni("DefaultUserPassword=424242\n");
    UserModel *model = open();
    QVERIFY(model->logonUser("operator", "abc1")); // the passwords are stored forms from here on
    // Taken after the logon has converted the passwords. The stored text is then stable, and any
    // difference later would come from the dialog.
    const QString before = sql("select group_concat(password) from Users");
    {
        ModalAcceptor acceptor;
        model->restoreDefaultPassword(QString()); // no super password: nothing opens
        QTest::qWait(300);
        QVERIFY(acceptor.seen().isEmpty());
    }
    SuperPwdDialog dialog;
    dialog.setUsers(model->userNames());
    dialog.setSuperPassword("9999");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.passwordEdit(), "9998");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(sql("select group_concat(password) from Users"), before);

    dialog.passwordEdit()->clear();
    QTest::keyClicks(dialog.passwordEdit(), "9999");
    // Made only now, for the box that reports the restoration; without it the click would wait for
    // someone to close that box.
    ModalAcceptor acceptor;
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(acceptor.seen().size(), 1);
    QVERIFY(!acceptor.seen().first().texts.join(' ').contains("424242"));
    // Every user is on the default password again: none logs on with it
    // before giving a new one.
    for (const int id : { 1, 4 }) {
        // Set to 0 again for each user, so that the comparison can't succeed on the id left by the
        // one before.
        int defaultUser = 0;
        QVERIFY(!model->logonUser(id == 1 ? "admin" : "guest", "424242", &defaultUser));
        QCOMPARE(defaultUser, id);
        QVERIFY(model->hasDefaultPassword(id));
    }
    // Allowed because guest is still on the default password, with no knowledge of an old one
    // needed. Once it has been replaced, the ordinary rights decide again.
    QVERIFY(model->replaceDefaultPassword(4, "guest4"));
    QVERIFY(model->logonUser("guest", "guest4"));
}

// A user on the default password (an added or restored one) logs on at the
// dialog only after typing a new password twice; empty, the default again
// and two different ones are refused there.
void tst_UserModel::defaultPasswordReplacedAtTheDialog()
{
    QJsonArray list = kUsers;
    list.append(user(6, "op", "583920", 3, 0, 4));
    UserModel *model = open(false, list);
    LogonDialog dialog;
    dialog.setUsers(model->userNames());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.userCombo()->setCurrentIndex(dialog.userCombo()->findData("op"));
    QTest::keyClicks(dialog.passwordEdit(), "583920");

    QStringList refusals;
    bool asked = false;
    // Queued before the click, because the click opens a modal dialog and doesn't return until
    // that is closed. The timer fires inside the dialog's own event loop and operates it from
    // there.
    QTimer::singleShot(0, this, [&] {
        auto *ask = qobject_cast<NewPasswordDialog *>(QApplication::activeModalWidget());
        // If some other window or none is active, "asked" stays false and the check after the
        // click fails.
        if (!ask)
            return;
        asked = true;
        // Types both fields and presses OK. A dialog that is still visible has refused, and its
        // reason is in the tool tip; an accepted attempt closes it and adds nothing, so four
        // attempts leave three entries.
        const auto attempt = [&](const QString &first, const QString &second) {
            ask->passwordEdit()->setText(first);
            ask->repeatEdit()->setText(second);
            QTest::mouseClick(ask->okButton(), Qt::LeftButton);
            if (ask->isVisible())
                refusals.append(QToolTip::text());
        };
        attempt(QString(), QString());
        attempt("583920", "583920");
        attempt("abc12", "abc13");
        // Three refusals must not have logged the user on by a side door.
        QCOMPARE(model->currentUserId(), 0);
        attempt("abc12", "abc12");
    });
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(refusals, QStringList({ "The password cannot be empty!", "The default password cannot be kept!",
                                     "The two passwords differ!" }));
    // The nested dialog has ended by the time the click returns, so the logon is complete and
    // needs no polling.
    QCOMPARE(model->currentUserId(), 6);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!model->hasDefaultPassword(6));
    QVERIFY(PasswordDigest::verify("abc12", sql("select password from Users where id=6")));
    // The new password has to work without the dialog as well, through a plain logon from the
    // stored form.
    model->logoffCurrentUser();
    QVERIFY(model->logonUser("op", "abc12"));
    QVERIFY(!model->replaceDefaultPassword(6, "zz99")); // no longer on the default: rights apply
}

QTEST_MAIN(tst_UserModel)
#include "tst_UserModel.moc"

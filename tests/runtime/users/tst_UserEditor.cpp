// The user editor over the real user model and a builder-made runtime.db:
// which rows each logged-on user sees, the corner button's add and delete,
// the edit dialog's rights, grades, refusals and removal, and its
// fingerprint box.

#include "HMIMetaInfo.h"
#include "ModalAcceptor.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "ResourceBundle.h"
#include "ShortVersionInfo.h"
#include "SqliteShell.h"
#include "UserDialog.h"
#include "UserModel.h"
#include "UserTableWriter.h"
#include "UserView.h"

#include <QAbstractButton>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QProcess>
#include <QRegExpValidator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// Builds one entry of the user list that init() hands to the table writer. A smaller grade ranks
// higher; the passwords differ from user to user because some tests log on by password alone.
QJsonObject user(int id, const char *name, const char *password, int group, int grade, bool changeable = true)
{
    return QJsonObject{ { "id", id },       { "name", name },   { "password", password },     { "group", group },
                        { "logoff", 0 }, { "grade", grade }, { "changeable", changeable } };
}

// Users 1-3 manage users (group 1), 4-6 do not (group 3).
const QJsonArray kUsers{ user(1, "admin", "a1", 1, 0), user(2, "boss", "b2", 1, 3), user(3, "chief", "c3", 1, 10),
                         user(4, "op5", "d4", 3, 5), user(5, "op8", "e5", 3, 8), user(6, "op2", "f6", 3, 2, false) };

// Dark pixels of the corner button's picture on its vertical and horizontal
// centre lines, a fifth of the icon away from the centre: a plus has both, a
// minus only the horizontal ones.
QPair<int, int> cornerArms(QAbstractButton *button)
{
    const QImage image = button->grab().toImage();
    const QPoint centre(image.width() / 2, image.height() / 2);
    // The icon is taken to be at most 32 pixels and no larger than the button: a 40 by 32 picture
    // gives 32 / 5 = 6 pixels from the centre, a 20 by 20 one gives 4.
    const int reach = qMin(32, qMin(image.width(), image.height())) / 5;
    auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 100 ? 1 : 0; };
    return { dark(centre.x(), centre.y() - reach) + dark(centre.x(), centre.y() + reach),
             dark(centre.x() - reach, centre.y()) + dark(centre.x() + reach, centre.y()) };
}

} // namespace

// Every test starts from a fresh project folder and database made by init(), logs a user on
// through the shared model and then works the view or the dialog as a user would. Results are
// checked twice where it matters: in the model, and by sql() in the database file, so a change
// that stayed in memory would be noticed. Rows are looked up by user id through rowOf(), since
// adding and deleting shift them.
class tst_UserEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void visibleRows_data();
    void visibleRows();
    void cornerAddsAndDeletes();
    void gradeRange();
    void mismatchWritesNothing();
    void emptyNameRemovesOnly();
    void fingerprints_data();
    void fingerprints();
    void fullFingerprintList();

private:
    UserModel *model() const { return UserModel::instance(); }
    int rowOf(int userId) const;
    QString sql(const QString &statement) const;
    QList<int> shownIds(UserView &view) const;

    // Holds runtime.db and, for the fingerprint tests, runtime.ini. The folder is deleted with
    // this object, so it has to live as long as the test uses the project path; the next init()
    // replaces it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function and data row. The cost is set before the passwords are stored,
// and the database is written before it is opened; the tests first ask for the model after that.
void tst_UserEditor::init()
{
    UserModel::setDerivationCost(1000); // the stored form and its checks, at a test's cost
    m_dir = std::make_unique<QTemporaryDir>();
    HMIMetaInfo::setProjectPath(m_dir->path());
    HMIMetaInfo::setProjectVersion(VERSION_1_2_0_1);
    ResourceBundle bundle;
    QString error;
    const QJsonArray rights{ QJsonObject{ { "id", 1 }, { "number", 1 } } };
    const QJsonArray groups{ QJsonObject{ { "id", 1 }, { "rights", 3 } }, QJsonObject{ { "id", 2 }, { "rights", 4 } },
                             QJsonObject{ { "id", 3 }, { "rights", 2 } } };
    // Five fingerprints are the limit, so these rows give a full list (user 4), an empty one (user
    // 5) and one with three places left (user 6).
    const QJsonArray peripheral{ QJsonObject{ { "id", 1 }, { "user", 4 }, { "fingerprints", "1,2,3,4,5" } },
                                 QJsonObject{ { "id", 2 }, { "user", 5 }, { "fingerprints", "" } },
                                 QJsonObject{ { "id", 3 }, { "user", 6 }, { "fingerprints", "7,8" } } };
    QVERIFY2(UserTableWriter().write(QJsonObject{ { "users", QJsonObject{ { "authorizations", rights }, { "groups", groups },
                                                                          { "list", kUsers },
                                                                          { "peripheral", peripheral } } } },
                                     m_dir->path(), bundle, &error),
             qPrintable(error));
    // No connection name is given, so this becomes the default connection, the one cleanup() has
    // to remove again.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(m_dir->path() + "/runtime.db");
    QVERIFY(db.open());
}

void tst_UserEditor::cleanup()
{
    // The model goes first, so that it does not outlive the connection, and the next test gets a
    // new one that reads the new database.
    UserModel::releaseInstance();
    {
        // The handle lives in a block of its own: Qt warns that a connection is still in use if a
        // QSqlDatabase copy exists when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Returns -1 for an id that is not in the model, which the tests also use as proof that a user was
// deleted. Hidden rows are found too, because the search runs over the model and not the view.
int tst_UserEditor::rowOf(int userId) const
{
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (model()->index(row, UserModel::IdColumn).data(Qt::EditRole).toInt() == userId)
            return row;
    }
    return -1;
}

// Returns the result as text, so numbers are compared as strings, and whole rows can be compared
// before and after an action.
QString tst_UserEditor::sql(const QString &statement) const
{
    return sqliteQuery(m_dir->path() + "/runtime.db", statement);
}

// The view hides rows and the model keeps them all, so the ids come in model order and need no
// sorting.
QList<int> tst_UserEditor::shownIds(UserView &view) const
{
    QList<int> ids;
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (!view.isRowHidden(row))
            ids.append(model()->index(row, UserModel::IdColumn).data(Qt::EditRole).toInt());
    }
    return ids;
}

// User 2 (grade 3) sees all but user 1, including user 6 whose grade 2 ranks higher, since that
// one is no manager. User 4 (grade 5) sees itself and user 5 (grade 8) but not user 6 (grade 2);
// user 3 stays hidden despite grade 10 because it is a manager.
void tst_UserEditor::visibleRows_data()
{
    QTest::addColumn<QString>("password"); // of the user logged on; empty: nobody
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<bool>("rowHeaders");

    QTest::newRow("nobody") << "" << QList<int>{} << false;
    QTest::newRow("user 1 with the right: all, with row headers") << "a1" << QList<int>{ 1, 2, 3, 4, 5, 6 } << true;
    QTest::newRow("another manager: not lower managers") << "b2" << QList<int>{ 2, 3, 4, 5, 6 } << false;
    QTest::newRow("without the right: own row and higher grades") << "d4" << QList<int>{ 4, 5 } << false;
}

void tst_UserEditor::visibleRows()
{
    QFETCH(QString, password);
    QFETCH(QList<int>, shown);
    QFETCH(bool, rowHeaders);

    UserView view;
    view.show();
    if (!password.isEmpty())
        QVERIFY(model()->logonUser(QString(), password));
    QCOMPARE(shownIds(view), shown);
    QCOMPARE(view.verticalHeader()->isVisible(), rowHeaders);
    if (password.isEmpty()) {
        // Must be in place before the click: the logon dialog is modal and would hold the test up
        // until something closes it.
        ModalAcceptor acceptor(ModalAcceptor::Reject);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, view.viewport()->height() - 5));
        QCOMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("User logon"));
    }
}

// The corner button adds while no row header has been pressed and deletes afterwards. Both take
// effect in the database at once, without a separate save.
void tst_UserEditor::cornerAddsAndDeletes()
{
    UserView view;
    view.show();
    QVERIFY(model()->logonUser("admin", "a1"));
    QVERIFY(view.cornerButton());
    QCOMPARE(cornerArms(view.cornerButton()), qMakePair(2, 2)); // adding: a plus
    view.cornerButton()->click();
    QCOMPARE(model()->rowCount(), 7);
    // The new user is the last row, and its name cell becomes the current one.
    QCOMPARE(view.currentIndex().row(), 6);
    QCOMPARE(view.currentIndex().column(), int(UserModel::NameColumn));
    QCOMPARE(sql("select count(*) from Users"), QStringLiteral("7"));

    const int row = rowOf(6);
    view.setCurrentIndex(model()->index(row, UserModel::NameColumn));
    // Pressing the row header is what turns on delete mode; selecting the cell alone is not
    // enough. The slot is called directly in place of a mouse press.
    view.slot_sectionPressed(row);
    QVERIFY(view.deleteMode());
    QCOMPARE(cornerArms(view.cornerButton()), qMakePair(0, 2)); // deleting: a minus
    view.cornerButton()->click();
    QCOMPARE(rowOf(6), -1);
    QCOMPARE(sql("select count(*) from Users where id=6"), QStringLiteral("0"));
    QVERIFY(view.deleteMode()); // the row before is selected, still deleting

    view.setCurrentIndex(model()->index(rowOf(1), UserModel::NameColumn));
    view.slot_sectionPressed(rowOf(1));
    view.cornerButton()->click();
    QVERIFY(rowOf(1) >= 0); // user 1 stays
    // The refused deletion also ends delete mode, unlike the successful one above.
    QVERIFY(!view.deleteMode());
}

// User 4 with grade 5 edits user 5, so 6 to 20 are allowed: its own grade 5 is refused as well as
// anything ranking higher. Without the right to manage users the group cannot be changed.
void tst_UserEditor::gradeRange()
{
    QVERIFY(model()->logonUser("op5", "d4"));
    UserDialog dialog(model());
    dialog.loadUser(rowOf(5));
    QVERIFY(dialog.gradeEdit()->isEnabled());
    QVERIFY(!dialog.groupComboBox()->isEnabled());
    int pos = 0;
    for (const char *grade : { "5", "21", "0" }) {
        QString text = grade;
        // Invalid, not Intermediate, means the character cannot even be typed: nothing added after
        // "5" gives a number from 6 to 20. "1" has to pass, as it may become "12".
        QCOMPARE(dialog.gradeValidator()->validate(text, pos), QValidator::Invalid);
    }
    for (const char *grade : { "6", "20" }) {
        QString text = grade;
        QCOMPARE(dialog.gradeValidator()->validate(text, pos), QValidator::Acceptable);
    }
    QCOMPARE(dialog.passwordEdit()->text(), UserModel::passwordPlaceholder());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A refused grade stores nothing of the row, neither the other fields
    // typed with it: Cancel then leaves the user as it was.
    const QString row = sql("select * from Users where id=5");
    // Password, confirmation and logout time are all acceptable here, so the grade is the only
    // reason for the refusal.
    dialog.passwordEdit()->setText("e5");
    dialog.confirmEdit()->setText("e5");
    dialog.logoutEdit()->setText("42");
    dialog.gradeEdit()->setText("1"); // what the validator lets through while typing "12"
    dialog.okButton()->click();
    QVERIFY(dialog.isVisible());
    QTRY_COMPARE(QToolTip::text(),
                 QStringLiteral("Only numbers greater than the current user grade can be entered, Please try again!"));
    QCOMPARE(sql("select * from Users where id=5"), row);
    dialog.reject();
    QCOMPARE(sql("select * from Users where id=5"), row);

    // Loading the user again replaces the refused entries still standing in the fields.
    dialog.loadUser(rowOf(5));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    dialog.gradeEdit()->setText("12");
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(sql("select UserGrade from Users where id=5"), QStringLiteral("12"));
    QCOMPARE(model()->userGrade(5), 12);
}

// Passwords that differ hold back the whole form: the new name, valid by itself, must not be
// stored either, and the dialog stays open for correction.
void tst_UserEditor::mismatchWritesNothing()
{
    QVERIFY(model()->logonUser("admin", "a1"));
    const QString before = sql("select * from Users where id=6");
    UserDialog dialog(model());
    dialog.loadUser(rowOf(6));
    dialog.show();
    dialog.nameEdit()->setText("renamed");
    dialog.passwordEdit()->setText("abc");
    dialog.confirmEdit()->setText("abd");
    // Created before the click, because the message box is modal and okButton's click() does not
    // return until it is closed.
    ModalAcceptor acceptor;
    dialog.okButton()->click();
    QCOMPARE(acceptor.seen().size(), 1);
    QVERIFY(acceptor.seen().first().texts.contains("confirm password is not equal with password!"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(sql("select * from Users where id=6"), before);
}

// A name of nothing but spaces counts as empty and deletes the user. The grade typed along with it
// must not reach anybody else: once user 5 is gone, its row number can belong to the next user,
// and a later write by row would change that one.
void tst_UserEditor::emptyNameRemovesOnly()
{
    QVERIFY(model()->logonUser("admin", "a1"));
    const QString others = sql("select * from Users where id<>5 order by id");
    UserDialog dialog(model());
    dialog.loadUser(rowOf(5));
    dialog.show();
    dialog.nameEdit()->setText("  ");
    dialog.gradeEdit()->setText("19");
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(rowOf(5), -1);
    QCOMPARE(sql("select * from Users where id<>5 order by id"), others);
}

// Reports that end an entry (3, 4, 5 and 11) enable the dialog again. Progress reports (1 and 2)
// and the delete reports (6 to 8) leave it as it was, here disabled by the add. Where the number
// of free places is shown it is 5 - 2 = 3 for user 6, after "Entry Success." too: the report alone
// does not count a fingerprint.
void tst_UserEditor::fingerprints_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tips");
    QTest::addColumn<bool>("enabled"); // the dialog after the report (disabled by the add before)

    const QString count = QStringLiteral("\nYou Can Also Add 3 Fingerprint.");
    QTest::newRow("1") << 1 << "Register Mode." << false;
    QTest::newRow("2") << 2 << "Please repeatedly press finger 4-6 times." << false;
    QTest::newRow("3") << 3 << QStringLiteral("Entry Success.") + count << true;
    QTest::newRow("4") << 4 << QStringLiteral("Entry Fail.") + count << true;
    QTest::newRow("5") << 5 << "Entry TimeOut." << true;
    QTest::newRow("6") << 6 << QStringLiteral("Delete Success.") + count << false;
    QTest::newRow("7") << 7 << QStringLiteral("Delete Fail.") + count << false;
    QTest::newRow("8") << 8 << "No DataTo Delete" << false;
    QTest::newRow("11") << 11 << "Connect Error" << true;
    QTest::newRow("unknown") << 9 << "Please repeatedly press finger 4-6 times." << false;
}

void tst_UserEditor::fingerprints()
{
    QFETCH(int, type);
    QFETCH(QString, tips);
    QFETCH(bool, enabled);

    // Written before the dialog is created, since this setting decides whether there is a
    // fingerprint box to test.
    QFile ini(m_dir->path() + "/runtime.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[PrintSettings]\nFingerprintConnectOpen=true\n");
    ini.close();
    QVERIFY(model()->logonUser("admin", "a1"));
    UserDialog dialog(model());
    dialog.loadUser(rowOf(6));
    QVERIFY(dialog.tipsLabel());
    QCOMPARE(dialog.tipsLabel()->text(), QStringLiteral("You Can Also Add 3 Fingerprint."));
    dialog.slot_addFingerprint();
    // The dialog is locked from the request until a closing report arrives, which the expected
    // states after slot_FingerprintInfo() build on.
    QVERIFY(!dialog.isEnabled());
    dialog.slot_FingerprintInfo(type);
    QCOMPARE(dialog.tipsLabel()->text(), tips);
    QCOMPARE(dialog.isEnabled(), enabled);
}

// User 4 has all five fingerprints, so adding is off and only deleting is possible. The same
// dialog is then loaded with user 5, which shows that the count is worked out anew for each user:
// 5 - 1 = 4.
void tst_UserEditor::fullFingerprintList()
{
    QFile ini(m_dir->path() + "/runtime.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[PrintSettings]\nFingerprintConnectOpen=true\n");
    ini.close();
    QVERIFY(model()->logonUser("admin", "a1"));
    UserDialog dialog(model());
    dialog.loadUser(rowOf(4));
    QVERIFY(!dialog.addFingerprintButton()->isEnabled());
    QVERIFY(dialog.deleteFingerprintButton()->isEnabled());
    QCOMPARE(dialog.tipsLabel()->text(), QStringLiteral("You Can Also Add 0 Fingerprint."));
    dialog.loadUser(rowOf(5)); // an empty stored list counts as one entry
    QCOMPARE(dialog.tipsLabel()->text(), QStringLiteral("You Can Also Add 4 Fingerprint."));
}

// Creates a full QApplication, which the views, dialogs and tooltips need.
QTEST_MAIN(tst_UserEditor)
#include "tst_UserEditor.moc"

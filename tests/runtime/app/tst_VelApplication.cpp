/*
 * Drives a real VelApplication through two of its duties: holding back requests for the soft
 * keyboard and logging off an idle user. The log-off count is moved on by calling the 30-second
 * timer slot by hand, so nothing waits in real time. The last test builds a small user database
 * first, because the interval comes from the user who logs on.
 */
#include "HMIMetaInfo.h"
#include "ShortVersionInfo.h"
#include "UserModel.h"
#include "VelApplication.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// An input panel request the application refuses while the soft keyboard
// is off; input restarting the log-off count.
class tst_VelApplication : public QObject
{
    Q_OBJECT

private slots:
    void keyboardRequestRefusedWhileOff();
    void inputRestartsLogoffCount();
    void idleUserLoggedOff();
};

namespace {

class RequestProbe : public QObject
{
public:
    int requests = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::RequestSoftwareInputPanel)
            ++requests;
        return QObject::event(event);
    }
};

} // namespace

void tst_VelApplication::keyboardRequestRefusedWhileOff()
{
    RequestProbe edit;
    QEvent request(QEvent::RequestSoftwareInputPanel);
    VelApplication::setSoftKeyboardEnabled(false);
    // sendEvent() returns true although the probe saw nothing: the application takes the event
    // itself and reports it handled.
    QVERIFY(QCoreApplication::sendEvent(&edit, &request));
    QCOMPARE(edit.requests, 0);
    VelApplication::setSoftKeyboardEnabled(true);
    QCoreApplication::sendEvent(&edit, &request);
    QCOMPARE(edit.requests, 1);
}

void tst_VelApplication::inputRestartsLogoffCount()
{
    auto *app = qobject_cast<VelApplication *>(qApp);
    QVERIFY(app);
    app->setLogoutInterval(60000);
    app->slot_logoutUnitTimeOut();   // 30 s gone
    QCOMPARE(app->remainingLogoutTime(), 30000);
    QLineEdit edit;
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &key);
    QCOMPARE(app->remainingLogoutTime(), 60000);
    // -1 switches the count off, so it can't run on into the next test.
    app->setLogoutInterval(-1);
}

void tst_VelApplication::idleUserLoggedOff()
{
    QTemporaryDir dir;
    HMIMetaInfo::setProjectPath(dir.path());
    HMIMetaInfo::setProjectVersion(VERSION_1_2_0_1);
    {
        // The block ends the life of db and query; removeDatabase() at the end needs the
        // connection free of them.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(dir.path() + "/runtime.db");
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE authorizations (id INTEGER, number INTEGER)"));
        QVERIFY(query.exec("CREATE TABLE groups (id INTEGER, authorizationsvalue INTEGER, displayname TEXT)"));
        QVERIFY(query.exec("CREATE TABLE Users (id INTEGER PRIMARY KEY, name TEXT, password TEXT, groupnumber INTEGER, "
                           "logofftime INTEGER, Comment TEXT, UserGrade INTEGER, PasswdChangeable INTEGER)"));
        QVERIFY(query.exec("INSERT INTO groups VALUES (1, 1, '')"));
        // The logofftime of 10 is in minutes: the interval becomes 10 x 60000 = 600000 ms.
        QVERIFY(query.exec("INSERT INTO Users VALUES (1, 'admin', '12', 1, 10, '', 0, 1)"));
    }
    auto *app = qobject_cast<VelApplication *>(qApp);
    UserModel *users = UserModel::instance();
    QSignalSpy logoff(users, &UserModel::logoff);
    QVERIFY(users->logonUser("admin", "12"));
    QCOMPARE(app->logoutInterval(), 600000);
    // 19 ticks of 30 s are 570 s, one tick short of the 600 s limit; the 20th logs the user off.
    for (int tick = 1; tick < 20; ++tick)
        app->slot_logoutUnitTimeOut();
    QCOMPARE(users->currentUserId(), 1);
    app->slot_logoutUnitTimeOut();
    QTRY_COMPARE(logoff.count(), 1);
    QCOMPARE(users->currentUserId(), 0);
    QCOMPARE(app->logoutInterval(), -1);
    UserModel::releaseInstance();
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// A main of its own, since QTEST_MAIN would create a plain QApplication and the casts of qApp
// would give null.
int main(int argc, char **argv)
{
    VelApplication app(argc, argv);
    tst_VelApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VelApplication.moc"

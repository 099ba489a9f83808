/*
 * Builds a small alarm database with the project builder and drives the alarm lookup widget
 * against it, by typed code and by tag value. The setup opens the database under the connection
 * name the view uses, so view and tests share one connection. The language is global state, set
 * back before each test, and decides which of three tables a new view reads. The last test closes
 * the connection and renames the database file, so tests that need alarm data have to be declared
 * before it.
 */
#include "AlarmQueryView.h"
#include "HMIMetaInfo.h"
#include "ProjectBuilder.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTableView.h"
#include "QSSTextBrowser.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

// The servo alarm lookup on an "alarmtable.db" with its three language tables.
class tst_AlarmQueryView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void typedCodes_data();
    void typedCodes();
    void tagCodeIsBoundNotSpliced();
    void tableFollowsTheLanguage();
    void tableByLanguageCode_data();
    void tableByLanguageCode();
    void solutionBoxOnlyWithASolution();
    void displayModeShowsOnlyTheName();
    void withoutDatabaseNothingShows();

private:
    QTemporaryDir m_dir;
};

void tst_AlarmQueryView::initTestCase()
{
    // The database as the project builder writes it, beside a named text list.
    QJsonArray cn;
    QJsonArray en;
    QJsonArray tw;
    // The suffix goes onto the alarm names so that a name found tells which table it came from:
    // E101 is "Overcurrent" in cn, "Overcurrent_en" in en and "Overcurrent_tw" in tw.
    const QStringList suffixes{ "", "_en", "_tw" };
    QJsonArray *lists[3] = { &cn, &en, &tw };
    for (int i = 0; i < 3; ++i) {
        lists[i]->append(QJsonObject{ { "code", "E101" }, { "name", "Overcurrent" + suffixes[i] }, { "type", "A" },
                                      { "reset", "Power" }, { "range", "All" }, { "errorCode", "101" },
                                      { "auxCode", "0" }, { "solution", "Check the wiring" } });
        // Has no solution, unlike E101; solutionBoxOnlyWithASolution relies on the difference.
        lists[i]->append(QJsonObject{ { "code", "E102" }, { "name", "Overvoltage" + suffixes[i] }, { "type", "A" } });
    }
    const QJsonObject description{
        { "servoAlarms", QJsonObject{ { "cn", cn }, { "en", en }, { "tw", tw } } },
        { "project", QJsonObject{ { "textLists", QJsonArray{ QJsonObject{ { "id", 4 }, { "kind", 2 }, { "name", "Steps" },
                                                                           { "entries", QJsonArray() } } } } } },
    };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, m_dir.path(), &error), qPrintable(error));
    {
        // The block ends the life of this handle and of the query before removeDatabase() runs; Qt
        // warns that the connection is still in use if copies of it remain.
        QSqlDatabase project = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("builtProject"));
        project.setDatabaseName(m_dir.filePath(QStringLiteral("runtime.db")));
        QVERIFY(project.open());
        QSqlQuery names(QStringLiteral("select Id, Name from TextList"), project);
        QVERIFY(names.next());
        QCOMPARE(names.value(0).toInt(), 4);
        QCOMPARE(names.value(1).toString(), QStringLiteral("Steps"));
        project.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("builtProject"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(AlarmQueryView::kConnectionName));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("alarmtable.db")));
    QVERIFY(db.open());
}

void tst_AlarmQueryView::cleanupTestCase()
{
    // Passing false fetches the connection without opening it, as the last test has moved the file
    // away by now.
    QSqlDatabase::database(QLatin1String(AlarmQueryView::kConnectionName), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(AlarmQueryView::kConnectionName));
}

void tst_AlarmQueryView::init()
{
    // Runs before each test function and each data row, so a language set by one test does not
    // carry over to the next. i18n_1 selects the English table, hence the _en names expected
    // below.
    HMIMetaInfo::setCurrentI18n(QStringLiteral("i18n_1"));
}

void tst_AlarmQueryView::typedCodes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::newRow("lower case e") << "e101" << "Overcurrent_en" << 1;
    QTest::newRow("without E: no search") << "101" << "" << 0;
    QTest::newRow("unknown code") << "E999" << "" << 0;
    // Spliced into the SQL, the quote would close the literal and the rest would make the
    // condition true for every alarm; bound, it is just a code that no alarm has.
    QTest::newRow("quote in the code") << "E101' or '1'='1" << "" << 0;
}

void tst_AlarmQueryView::typedCodes()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(int, rows);
    AlarmQueryView view;
    view.resize(600, 400);
    view.show();
    view.codeEdit()->setText(typed);
    view.searchButton()->click();
    QCOMPARE(view.nameEdit()->text(), name);
    QCOMPARE(view.resultModel()->rowCount(), rows);
    if (rows) {
        QCOMPARE(view.code(), typed.toUpper());
        QVERIFY(view.table()->isColumnHidden(8));
        QCOMPARE(view.resultModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Display Code"));
    }
}

// The code comes from a tag here: the raw value lands in the code field and is looked up at once,
// without the search button, filling the name but not the result table.
void tst_AlarmQueryView::tagCodeIsBoundNotSpliced()
{
    AlarmQueryView view;
    view.slot_tagIdChanged(QStringLiteral("E101' or '1'='1"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QString());
    QCOMPARE(view.codeEdit()->text(), QStringLiteral("E101' or '1'='1"));
    // Taken as it comes: no upper case, no "E" needed.
    view.slot_tagIdChanged(QStringLiteral("e101"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QString());
    view.slot_tagIdChanged(QStringLiteral("E102"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QStringLiteral("Overvoltage_en"));
    QCOMPARE(view.resultModel()->rowCount(), 0);   // the table is left out
}

void tst_AlarmQueryView::tableFollowsTheLanguage()
{
    HMIMetaInfo::setCurrentI18n(QStringLiteral("i18n_3"));
    AlarmQueryView view;
    QCOMPARE(view.tableName(), QStringLiteral("servoalarmtable_tw"));
    view.slot_tagIdChanged(QStringLiteral("E101"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QStringLiteral("Overcurrent_tw"));
    // The view learns of the change through the event; sendEvent() delivers it before returning,
    // so the table name can be checked right away.
    HMIMetaInfo::setCurrentI18n(QStringLiteral("i18n_2"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&view, &change);
    QCOMPARE(view.tableName(), QStringLiteral("servoalarmtable"));
    // An unknown language keeps the table.
    HMIMetaInfo::setCurrentI18n(QStringLiteral("i18n_9"));
    QCoreApplication::sendEvent(&view, &change);
    QCOMPARE(view.tableName(), QStringLiteral("servoalarmtable"));
}

void tst_AlarmQueryView::tableByLanguageCode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("i18n_1") << "i18n_1" << "Overcurrent_en";
    QTest::newRow("en_US") << "en_US" << "Overcurrent_en";
    QTest::newRow("i18n_2") << "i18n_2" << "Overcurrent";
    QTest::newRow("zh_CN") << "zh_CN" << "Overcurrent";
    QTest::newRow("zh_TW") << "zh_TW" << "Overcurrent_tw";
    // A new view has no earlier table to keep, so an unknown language finds no alarm; a view that
    // already had a table stays with it, as tableFollowsTheLanguage checks.
    QTest::newRow("unknown: no table") << "de_DE" << "";
}

void tst_AlarmQueryView::tableByLanguageCode()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    HMIMetaInfo::setCurrentI18n(language);
    AlarmQueryView view;
    view.codeEdit()->setText(QStringLiteral("E101"));
    view.searchButton()->click();
    QCOMPARE(view.nameEdit()->text(), name);
}

void tst_AlarmQueryView::solutionBoxOnlyWithASolution()
{
    AlarmQueryView view;
    view.resize(600, 400);
    view.show();
    view.codeEdit()->setText(QStringLiteral("E101"));
    view.searchButton()->click();
    QVERIFY(view.solutionBox());
    QCOMPARE(view.solutionBox()->toPlainText(), QStringLiteral("Check the wiring"));
    // The box starts 65 pixels down and ends 20 above the table's bottom: in a table 300 high it
    // is 215 high and ends at 280.
    QCOMPARE(view.solutionBox()->geometry(), QRect(0, 65, view.table()->width(), view.table()->height() - 85));
    view.codeEdit()->setText(QStringLiteral("E102"));
    view.searchButton()->click();
    QVERIFY(!view.solutionBox());
    // The old box has to be gone at once: findChildren() would still return one that is hidden or
    // waiting for deleteLater().
    QCOMPARE(view.table()->findChildren<QSSTextBrowser *>().size(), 0);
}

void tst_AlarmQueryView::displayModeShowsOnlyTheName()
{
    AlarmQueryView view;
    // isVisible() is true only if the parents are shown too, so the view comes first.
    view.show();
    view.setDisplayMode(1);
    QVERIFY(view.nameBox()->isVisible());
    QVERIFY(!view.codeBox()->isVisible());
    QVERIFY(!view.searchButton()->isVisible());
    QVERIFY(!view.table()->isVisible());
    view.slot_tagIdChanged(QStringLiteral("E101"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QStringLiteral("Overcurrent_en"));
    view.setDisplayMode(0);
    QVERIFY(!view.nameBox()->isVisible());
    QVERIFY(view.table()->isVisible());
}

void tst_AlarmQueryView::withoutDatabaseNothingShows()
{
    QSqlDatabase::database(QLatin1String(AlarmQueryView::kConnectionName), false).close();
    QFile::rename(m_dir.filePath(QStringLiteral("alarmtable.db")), m_dir.filePath(QStringLiteral("moved.db")));
    // Read-only keeps SQLite from creating an empty alarmtable.db on the next open, so that
    // opening fails. Options take effect when a connection is opened, which is why it was closed
    // first.
    QSqlDatabase::database(QLatin1String(AlarmQueryView::kConnectionName), false)
        .setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    AlarmQueryView view;
    // Has to be announced before the call; the test fails if the message does not come.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Alarmtable database is invalid!")));
    view.slot_tagIdChanged(QStringLiteral("E101"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QString());
    QCOMPARE(view.resultModel()->rowCount(), 0);
}

QTEST_MAIN(tst_AlarmQueryView)
#include "tst_AlarmQueryView.moc"

#include "AlarmQueryView.h"
#include "HMIMetaInfo.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTableView.h"
#include "QSSTextBrowser.h"

#include <QGroupBox>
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
    void solutionBoxOnlyWithASolution();
    void displayModeShowsOnlyTheName();
    void withoutDatabaseNothingShows();

private:
    QTemporaryDir m_dir;
};

void tst_AlarmQueryView::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(AlarmQueryView::kConnectionName));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("alarmtable.db")));
    QVERIFY(db.open());
    QSqlQuery query(db);
    for (const char *table : { "servoalarmtable", "servoalarmtable_en", "servoalarmtable_tw" }) {
        QVERIFY(query.exec(QStringLiteral("create table %1 (Id INTEGER, Display TEXT, Name TEXT, Type TEXT, Reset TEXT, "
                                          "Range TEXT, ErrorCode TEXT, AuxCode TEXT, Solution TEXT)")
                               .arg(QLatin1String(table))));
        const QString suffix = QLatin1String(table).mid(15);
        QVERIFY(query.exec(QStringLiteral("insert into %1 values (1, 'E101', 'Overcurrent%2', 'A', 'Power', 'All', '101', '0', "
                                          "'Check the wiring')")
                               .arg(QLatin1String(table), suffix)));
        QVERIFY(query.exec(QStringLiteral("insert into %1 values (2, 'E102', 'Overvoltage%2', 'A', 'Power', 'All', '102', '0', '')")
                               .arg(QLatin1String(table), suffix)));
    }
}

void tst_AlarmQueryView::cleanupTestCase()
{
    QSqlDatabase::database(QLatin1String(AlarmQueryView::kConnectionName), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(AlarmQueryView::kConnectionName));
}

void tst_AlarmQueryView::init()
{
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
    HMIMetaInfo::setCurrentI18n(QStringLiteral("i18n_2"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&view, &change);
    QCOMPARE(view.tableName(), QStringLiteral("servoalarmtable"));
    // An unknown language keeps the table.
    HMIMetaInfo::setCurrentI18n(QStringLiteral("i18n_9"));
    QCoreApplication::sendEvent(&view, &change);
    QCOMPARE(view.tableName(), QStringLiteral("servoalarmtable"));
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
    QCOMPARE(view.solutionBox()->geometry(), QRect(0, 65, view.table()->width(), view.table()->height() - 85));
    view.codeEdit()->setText(QStringLiteral("E102"));
    view.searchButton()->click();
    QVERIFY(!view.solutionBox());
    QCOMPARE(view.table()->findChildren<QSSTextBrowser *>().size(), 0);
}

void tst_AlarmQueryView::displayModeShowsOnlyTheName()
{
    AlarmQueryView view;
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
    QSqlDatabase::database(QLatin1String(AlarmQueryView::kConnectionName), false)
        .setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    AlarmQueryView view;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Alarmtable database is invalid!")));
    view.slot_tagIdChanged(QStringLiteral("E101"), 0, 5);
    QCOMPARE(view.nameEdit()->text(), QString());
    QCOMPARE(view.resultModel()->rowCount(), 0);
}

QTEST_MAIN(tst_AlarmQueryView)
#include "tst_AlarmQueryView.moc"

// The data-log view over log databases made by the sqlite3 program: the range
// proposed for a wrapped ring and for logged milliseconds, the operator's
// range parsed and rewritten or refused, paging and its end, the hidden
// Print button, a cleared log searched again, the print request that
// outlives its view, and the widths kept when paging back to the first page.

#include "CalendarLineEdit.h"
#include "DataView.h"
#include "LogFixture.h"
#include "PanelRootDir.h"
#include "PrinterBed.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "RecordComboBox.h"
#include "RecordTableView.h"
#include "ScopedTimeZone.h"

#include <QAbstractItemModel>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace LogFixture;

namespace {

const char *const kConnection = "tst_DataView";
const char *const kFormat = "yyyy-MM-dd hh:mm:ss";
// Time of the oldest row of log 1. at(n) gives the text n seconds later: at(0) is 10:00:00 and
// at(999), the newest row, is 10:16:39.
const QDateTime kBase(QDate(2024, 5, 1), QTime(10, 0, 0));

// A view reading the test's log file in place of the log thread's.
class TestDataView : public DataView
{
public:
    using DataView::DataView;

protected:
    QSqlDatabase logDatabase() const override { return QSqlDatabase::database(QLatin1String(kConnection)); }
};

// Log 1 "Tank": a ring of 1000 that has wrapped at slot 250, so slot 251 is
// the oldest row. Log 2 "Short": two rows logged with milliseconds.
QString fixtureScript()
{
    QString script = logSchema() + dataTable(1) + dataTable(2) + QStringLiteral("BEGIN;\n");
    // In the three rows of this table the third value equals the number of rows inserted for the
    // log and the fifth the slot of its newest row: 1000 and 250 here, 2 and 2 for log 2, 5 and 5
    // for log 3.
    script += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',1000,1000,250,0,0);\n");
    script += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(2,'Short',2,1000,2,0,0);\n");
    for (int slot = 1; slot <= 1000; ++slot) {
        // Seconds since the oldest row, counted round the ring: slot 251 gives 0, slot 1000 gives
        // 749, slot 1 gives 750 and slot 250 gives 999. Adding 1000 keeps the left side of % from
        // going negative below slot 251. The age is stored as the value and sets the time, so time
        // order differs from slot order.
        const int age = (slot - 251 + 1000) % 1000;
        script += QStringLiteral("INSERT INTO dataLog_1 VALUES(%1,'hr0','%2',1,'%3',%4);\n")
                      .arg(slot).arg(age).arg(kBase.addSecs(age).toString(QLatin1String(kFormat))).arg(slot);
    }
    script += QStringLiteral("INSERT INTO dataLog_2 VALUES(1,'hr1','7',1,'2024-03-01 11:59:59.500',1);\n"
                             "INSERT INTO dataLog_2 VALUES(2,'hr1','8',1,'2024-03-01 12:00:00.250',2);\n"
                             "COMMIT;\n");
    // Log 3 "Zoned": two rows written at UTC+8 and two at UTC+1, ten minutes
    // apart from 10:00 UTC, after one ten minutes before.
    script += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(3,'Zoned',5,1000,5,0,0);\n"
                             "CREATE TABLE 'dataLog_3' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                             "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER,UtcMs INTEGER);\n"
                             "CREATE INDEX dataLog_3_key ON dataLog_3 (UtcMs);\n");
    // Row 1 is t0 less ten minutes, 09:50 UTC, written as 10:50 at UTC+1; row 2 is t0 itself,
    // written as 18:00 at UTC+8; row 4 is 10:20 UTC, written as 11:20. Sorted by text the rows
    // would come as 1 4 5 2 3, sorted by UtcMs as 1 2 3 4 5. Logs 1 and 2 take six values a row
    // and have no UtcMs column.
    const qint64 t0 = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    const char *const texts[] = { "10:50:00", "18:00:00", "18:10:00", "11:20:00", "11:30:00" };
    for (int i = 0; i < 5; ++i)
        script += QStringLiteral("INSERT INTO dataLog_3 VALUES(%1,'hr2','%1',1,'2026-01-01 %2.000',1,%3);\n")
                      .arg(i + 1)
                      .arg(QLatin1String(texts[i]))
                      .arg(t0 + (i - 1) * 600000);
    return script;
}

QString at(int seconds)
{
    return kBase.addSecs(seconds).toString(QLatin1String(kFormat));
}

} // namespace

// A test makes its own view, as a rule picks a log with pick(), and then works the buttons as an
// operator would. The open connection to the log file and the panel's root directory are set up
// once and shared. The expected texts are computed with at(), so the tests count on the rows
// staying as the script wrote them.
class tst_DataView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void proposedRange_data();
    void proposedRange();
    void operatorRange_data();
    void operatorRange();
    void paging();
    void shorterLastPage();
    void printButtonHidden();
    void clearedLogSearchedAgain();
    void createdDatabaseSelectsTheConfiguredLog();
    void printRequestOutlivesView();
    void pagingBackKeepsFirstPageWidths();
    void zoneChangeKeepsTrueOrder_data();
    void zoneChangeKeepsTrueOrder();

private:
    void pick(DataView &view, int logId);

    PanelRootDir m_root;
    QTemporaryDir m_dir;
};

void tst_DataView::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("datalog.db"));
    QCOMPARE(sqlite(path, fixtureScript()), QString());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setDatabaseName(path);
    QVERIFY(db.open());
}

void tst_DataView::cleanupTestCase()
{
    QSqlDatabase::database(QLatin1String(kConnection)).close();
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    // The print test gets the server through instance(), and it lives on after that test; it is
    // released here, when the views are gone.
    PrinterServer::releaseInstance();
}

// Loads the list and selects a log. A blank entry comes before the three logs, so index and log id
// agree: 1 is Tank, 2 is Short, 3 is Zoned. A failed check in here returns from pick() alone; the
// calling test is marked as failed but goes on.
void tst_DataView::pick(DataView &view, int logId)
{
    view.loadLogList(true);
    QCOMPARE(view.selector()->count(), 4);
    QCOMPARE(view.selector()->itemText(0), QStringLiteral(" "));
    view.selector()->setCurrentIndex(logId);
}

void tst_DataView::proposedRange_data()
{
    QTest::addColumn<int>("logId");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("wrapped ring: slot 251 to slot 250 + 1 s") << 1 << at(0) << at(1000);
    // 11:59:59.500 is cut to 11:59:59, and 12:00:00.250 to 12:00:00 plus one second. Without that
    // second the proposed range would end a quarter of a second before the newest row.
    QTest::newRow("milliseconds cut, newest + 1 s") << 2 << QStringLiteral("2024-03-01 11:59:59")
                                                    << QStringLiteral("2024-03-01 12:00:01");
}

void tst_DataView::proposedRange()
{
    QFETCH(int, logId);
    QFETCH(QString, start);
    QFETCH(QString, end);
    TestDataView view;
    pick(view, logId);
    QCOMPARE(view.rangeStart(), start);
    QCOMPARE(view.rangeEnd(), end);
    QCOMPARE(view.startEdit()->text(), start);
    QCOMPARE(view.endEdit()->text(), end);
    // Picking a log proposes a range but runs no search, so the table has no model yet.
    QVERIFY(!view.table()->model());
}

void tst_DataView::operatorRange_data()
{
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<QString>("shownStart");
    QTest::addColumn<QString>("shownEnd");
    QTest::addColumn<QString>("status");
    QTest::newRow("short parts rewritten") << QStringLiteral("2024-5-1 10:0:5") << QStringLiteral("2024-5-1 10:0:9")
                                           << at(5) << at(9) << QStringLiteral("Operation succeed!Current Page is 1!");
    // Padding matters for more than looks: as plain text "2024-3-1" sorts after "2024-05-01",
    // since 3 is greater than 0, and the range would seem reversed.
    QTest::newRow("unpadded start") << QStringLiteral("2024-3-1 8:5:0") << at(3) << QStringLiteral("2024-03-01 08:05:00")
                                    << at(3) << QStringLiteral("Operation succeed!Current Page is 1!");
    // Month 13 and a plain word both fail to parse. Each field goes back to its proposed value,
    // and the status line joins the two messages.
    QTest::newRow("both invalid") << QStringLiteral("2024-13-1 8:5:0") << QStringLiteral("yesterday") << at(0)
                                  << at(1000) << QStringLiteral("Invalid start datetime!Invalid end datetime!");
    QTest::newRow("end invalid") << at(0) << QStringLiteral("2024-5-1") << at(0) << at(1000)
                                 << QStringLiteral("Invalid end datetime!");
    // Both texts are valid, so the fields keep them, unlike the invalid ones above; it is the
    // search that is refused.
    QTest::newRow("reversed") << at(9) << at(5) << at(9) << at(5) << QStringLiteral("Operation failed!");
}

void tst_DataView::operatorRange()
{
    QFETCH(QString, startText);
    QFETCH(QString, endText);
    QFETCH(QString, shownStart);
    QFETCH(QString, shownEnd);
    QFETCH(QString, status);
    TestDataView view;
    pick(view, 1);
    view.startEdit()->setText(startText);
    view.endEdit()->setText(endText);
    view.button(DataView::Go)->click();
    QCOMPARE(view.startEdit()->text(), shownStart);
    QCOMPARE(view.endEdit()->text(), shownEnd);
    QCOMPARE(view.statusLine()->text(), status);
}

void tst_DataView::paging()
{
    TestDataView view;
    // Ten pages of 100 cover the 1000 rows. currentPage() counts from 0 and the status line from
    // 1, so after Go and two clicks on Next the index is 2, the line says 3 and the rows run from
    // at(200) to at(299).
    view.setRowsPerPage(100);
    pick(view, 1);
    view.button(DataView::Go)->click();
    view.button(DataView::Next)->click();
    view.button(DataView::Next)->click();
    QCOMPARE(view.statusLine()->text(), QStringLiteral("Operation succeed!Current Page is 3!"));
    QAbstractItemModel *model = view.table()->model();
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 100);
    QCOMPARE(model->index(0, RecordTableView::kDateTimeColumn).data().toString(), at(200));
    QCOMPARE(model->index(99, RecordTableView::kDateTimeColumn).data().toString(), at(299));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("TagName"));
    QVERIFY(view.table()->isColumnHidden(0));
    QVERIFY(view.table()->isColumnHidden(5));

    for (int page = 3; page < 10; ++page)
        view.button(DataView::Next)->click();
    QCOMPARE(view.currentPage(), 9);
    model = view.table()->model();
    QCOMPARE(model->index(99, RecordTableView::kDateTimeColumn).data().toString(), at(999));
    // The last page is full, so its row count does not show that it is the last; Next comes back
    // empty instead. The index, the model object and its rows stay as they were.
    view.button(DataView::Next)->click();
    QCOMPARE(view.statusLine()->text(), QStringLiteral("No more data to be viewed."));
    QCOMPARE(view.currentPage(), 9);
    QCOMPARE(view.table()->model(), model);
    QCOMPARE(model->rowCount(), 100);

    // From index 9 this goes to index 8, shown as 9; had the empty Next been counted, the line
    // would say 10.
    view.button(DataView::Prev)->click();
    QCOMPARE(view.statusLine()->text(), QStringLiteral("Operation succeed!Current Page is 9!"));

    // A first page that finds nothing empties the table.
    view.startEdit()->setText(QStringLiteral("2030-01-01 00:00:00"));
    view.endEdit()->setText(QStringLiteral("2030-01-02 00:00:00"));
    view.button(DataView::Go)->click();
    QVERIFY(!view.table()->model());
    QCOMPARE(view.statusLine()->text(), QStringLiteral("No more data to be viewed."));
}

// A last page with fewer rows resets the table's model: the hidden columns
// stay hidden, and paging back from it finds the page before again.
void tst_DataView::shorterLastPage()
{
    TestDataView view;
    // 1000 rows at 300 a page make three full pages and a fourth of 100, from at(900) to at(999).
    view.setRowsPerPage(300);
    pick(view, 1);
    view.button(DataView::Go)->click();
    for (int page = 1; page < 4; ++page)
        view.button(DataView::Next)->click();
    QCOMPARE(view.currentPage(), 3);
    QAbstractItemModel *model = view.table()->model();
    QCOMPARE(model->rowCount(), 100);
    QCOMPARE(model->index(0, RecordTableView::kDateTimeColumn).data().toString(), at(900));
    QVERIFY(view.table()->isColumnHidden(0));
    QVERIFY(view.table()->isColumnHidden(5));
    QVERIFY(!view.table()->isColumnHidden(1));

    // The model pointer fetched on the last page is used again after this click, so the test also
    // depends on the view keeping one model object while it pages.
    view.button(DataView::Prev)->click();
    QCOMPARE(model->rowCount(), 300);
    QCOMPARE(model->index(0, RecordTableView::kDateTimeColumn).data().toString(), at(600));
    QCOMPARE(model->index(299, RecordTableView::kDateTimeColumn).data().toString(), at(899));
    QVERIFY(view.table()->isColumnHidden(5));
}

void tst_DataView::printButtonHidden()
{
    TestDataView view;
    QBitArray bits(5, true);
    // The view is not shown in this test, so isVisible() would be false for any button; isHidden()
    // tells whether the button itself was hidden.
    QVERIFY(!view.button(DataView::Print)->isHidden());
    QVERIFY(view.button(DataView::Update)->isHidden());
    // Clearing bit 4 hides Print and leaves Go alone. Setting the property also brings out Update,
    // which was hidden until then.
    bits.clearBit(4);
    view.setProperty("buttonStatus", bits);
    QVERIFY(view.button(DataView::Print)->isHidden());
    QVERIFY(!view.button(DataView::Update)->isHidden());
    QVERIFY(!view.button(DataView::Go)->isHidden());
}

void tst_DataView::clearedLogSearchedAgain()
{
    TestDataView view;
    pick(view, 1);
    // Selected and configured log are both 1 here. Word that log 2 was cleared leaves the view on
    // its second page; word about log 1 starts the search again from the first. The rows are still
    // in the file, so that search succeeds.
    view.setDatalogId(1);
    view.button(DataView::Go)->click();
    view.button(DataView::Next)->click();
    QCOMPARE(view.currentPage(), 1);
    view.dataLogCleared(2);
    QCOMPARE(view.currentPage(), 1);
    view.dataLogCleared(1);
    QCOMPARE(view.currentPage(), 0);
    QCOMPARE(view.statusLine()->text(), QStringLiteral("Operation succeed!Current Page is 1!"));
}

void tst_DataView::createdDatabaseSelectsTheConfiguredLog()
{
    TestDataView view;
    pick(view, 1);
    // The configured log now differs from the selected one. Showing the view keeps the selection,
    // while word of a new database switches to the configured log. The count of 4 at the end makes
    // sure the list is not doubled by loading it again.
    view.setDatalogId(2);
    view.setDisplay(true);   // the operator's choice stays
    QCOMPARE(view.selector()->currentText(), QStringLiteral("Tank"));
    view.dataLogDBCreated();
    QCOMPARE(view.selector()->currentText(), QStringLiteral("Short"));
    QCOMPARE(view.selector()->count(), 4);
}

void tst_DataView::printRequestOutlivesView()
{
    PrinterBed bed("MFG:Hewlett-Packard;MDL:HP LaserJet 1020;", &m_root);
    PrinterServer *printer = PrinterServer::instance();
    // The order is the point of the test: the converter is held before Print is clicked and
    // released after the view is deleted, so that the job is still under way when the second
    // request comes and when its view goes.
    bed.converter().hold();
    auto *view = new TestDataView;
    pick(*view, 1);
    view->setDatalogId(1);
    view->button(DataView::Print)->click();
    QVERIFY(printer->isRunning());

    // A second request while the first prints is dropped.
    TestDataView other;
    pick(other, 2);
    other.setDatalogId(2);
    other.slot_print();
    delete view;

    bed.converter().release();
    // some twenty pages drawn and decoded: near ten seconds in a sanitized build alone
    QVERIFY(printer->wait(60000));
    // What the server holds is the first request: log 1, not the 2 asked for by the other view,
    // with the full proposed range, although the view that made it is gone.
    QCOMPARE(printer->printKind(), int(PrinterServer::DataLog));
    const DataLogPrintRecord record = printer->dataLogRecord();
    QCOMPARE(record.dataLogId, 1);
    QCOMPARE(record.recordName, QStringLiteral("Tank"));
    QCOMPARE(record.startTime, at(0));
    QCOMPARE(record.endTime, at(1000));
    QVERIFY(record.dpi > 0);
    QVERIFY(QFileInfo(m_root.filePath(QStringLiteral("/home/temp"))).isDir());

    // The server read the range's 1000 rows on its own connection, a
    // page's worth at a time: every page but the last is full.
    const QList<QImage> pages = bed.converter().pages();
    QVERIFY(pages.size() > 1);
    // A page has three full-width rules besides one for each row, so the rows are the rules less
    // 3. With 48 rows a page, for example, 1000 rows would fill 20 pages and put 40 on a 21st: 48
    // * 20 + 40 = 1000. The check for more than one page ensures that the first is not also the
    // last, which may be short.
    const int perPage = fullWidthRules(pages.first()).size() - 3;
    QCOMPARE(perPage * (pages.size() - 1) + fullWidthRules(pages.last()).size() - 3, 1000);
}

// Paging back to the first page stays in the search: the widths stay as they
// are (an operator's widened column too) and "Next" goes on from the kept
// page keys; "Go" is a new search and fits the widths again.
void tst_DataView::pagingBackKeepsFirstPageWidths()
{
    TestDataView view;
    view.setRowsPerPage(100);
    pick(view, 1);
    view.button(DataView::Go)->click();
    RecordTableView *table = view.table();
    const int fitted = table->columnWidth(RecordTableView::kDateTimeColumn);
    view.button(DataView::Next)->click();
    // Widened on the second page, so that a refit on the way back would show as a lost 50 pixels.
    table->setColumnWidth(RecordTableView::kDateTimeColumn, fitted + 50);

    view.button(DataView::Prev)->click();
    QCOMPARE(view.statusLine()->text(), QStringLiteral("Operation succeed!Current Page is 1!"));
    QCOMPARE(table->model()->index(0, RecordTableView::kDateTimeColumn).data().toString(), at(0));
    QCOMPARE(table->columnWidth(RecordTableView::kDateTimeColumn), fitted + 50);
    view.button(DataView::Next)->click();
    QCOMPARE(table->model()->index(0, RecordTableView::kDateTimeColumn).data().toString(), at(100));
    QCOMPARE(table->model()->index(99, RecordTableView::kDateTimeColumn).data().toString(), at(199));

    // The new search shows the same first page from which the fitted width was taken, so the two
    // widths can be compared exactly.
    view.button(DataView::Go)->click();
    QCOMPARE(view.currentPage(), 0);
    QCOMPARE(table->columnWidth(RecordTableView::kDateTimeColumn), fitted);
}

void tst_DataView::zoneChangeKeepsTrueOrder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("pages");   // the values of each page, two rows a page
    // At UTC+1 this is 09:00 to 11:00 UTC and holds all five rows. Going by their texts, rows 2
    // and 3, at 18:00 and 18:10, would fall outside.
    QTest::newRow("all, across the change") << "2026-01-01 10:00:00" << "2026-01-01 12:00:00"
                                           << QStringList { "1 2", "3 4", "5" };
    // This is 10:05 to 10:25 UTC, which holds rows 3 (10:10) and 4 (10:20), though the text of row
    // 3 says 18:10.
    QTest::newRow("11:05 to 11:25 at UTC+1") << "2026-01-01 11:05:00" << "2026-01-01 11:25:00"
                                             << QStringList { "3 4" };
}

void tst_DataView::zoneChangeKeepsTrueOrder()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, pages);
    // POSIX zone strings count hours west of UTC, so -1 means one hour ahead, UTC+1, under the
    // name +01. It is set before the view is made and stays for the whole test.
    const ScopedTimeZone zone("<+01>-1");
    TestDataView view;
    view.setRowsPerPage(2);
    pick(view, 3);
    view.startEdit()->setText(start);
    view.endEdit()->setText(end);
    view.button(DataView::Go)->click();
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0)
            view.button(DataView::Next)->click();
        QAbstractItemModel *model = view.table()->model();
        QVERIFY(model);
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row) {
            // The script sets the value to the row's number, so it gives both the order and the
            // time expected below: value 1 makes 10:50, value 2 makes (20 + 40) % 60 = 0 and so
            // 11:00, value 5 makes 11:30.
            const QString value = model->index(row, 2).data().toString();
            values << value;
            // Shown at the zone now, ten minutes a row from 10:50.
            QCOMPARE(model->index(row, RecordTableView::kDateTimeColumn).data().toString(),
                     QStringLiteral("2026-01-01 1%1:%2:00.000").arg(value.toInt() > 1 ? 1 : 0).arg((value.toInt() * 10 + 40) % 60, 2, 10, QLatin1Char('0')));
        }
        QCOMPARE(values.join(QLatin1Char(' ')), pages.at(page));
    }
    view.button(DataView::Next)->click();
    QCOMPARE(view.statusLine()->text(), QStringLiteral("No more data to be viewed."));
}

QTEST_MAIN(tst_DataView)
#include "tst_DataView.moc"

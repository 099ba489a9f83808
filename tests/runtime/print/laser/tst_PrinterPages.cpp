/*
 * Prints data logs, alarms and recipes through the server and measures the page images that the
 * converter was handed. Each test sets up a PrinterBed, fills a print record from a model or a
 * database, prints it and checks the reported statuses. Positions are then checked through the
 * full-width rules and through ink in chosen rectangles. The expected row pitch is worked out here
 * from font metrics, so the row counts and positions don't rely on the pitch the page code
 * reports. The records point to models owned by the test, which must live until the print has
 * ended.
 */
#include "AlarmPrintRecord.h"
#include "DataLogPrintRecord.h"
#include "PageCanvas.h"
#include "PrinterBed.h"
#include "RecipePrintRecord.h"
#include "RecipeDbFixture.h"
#include "SqliteShell.h"

#include <QFontMetrics>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kTop = PageCanvas::kTop;
// An eighth of the table width: (4724 - 236) / 8 = 561. Alarm columns are placed in these units;
// two of them make the 1122 of a data log column.
constexpr int kUnit = 561;

// The row pitch the pages must use for a view's resolution: the body font
// (10 points times 600 div dpi) on a 96-dpi canvas, plus 2.
int expectedPitch(int points)
{
    // Only the resolution of this canvas matters, not its size: 3780 dots a metre is 96 dpi (96 /
    // 0.0254 = 3779.5). Without it the metrics would follow the screen, and the pitch would change
    // from one machine to another.
    QImage canvas(8, 8, QImage::Format_Mono);
    canvas.setDotsPerMeterX(3780);
    canvas.setDotsPerMeterY(3780);
    QFont font(PageCanvas::fontFamily());
    font.setPointSize(points);
    return QFontMetrics(font, &canvas).height() + 2;
}

// Every cell gets a text that names its place, such as "r1c0". The model owns its items and the
// caller owns the model, so the pointer put in a record is good only while the caller keeps the
// result.
std::unique_ptr<QStandardItemModel> table(int rows, int columns)
{
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int column = 0; column < columns; ++column)
        model->setHeaderData(column, Qt::Horizontal, QStringLiteral("H%1").arg(column));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            model->setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
    }
    return model;
}

// The gaps between the row rules of a page (from the header rule on).
QList<int> rowHeights(const QList<int> &rules)
{
    // A page with n rows has n + 3 rules: the top one, the header rule, one under each row and the
    // bottom rule. Starting at index 2 and leaving out the last keeps just the rows: five rules
    // give two heights. The gap above the bottom rule isn't a row and is left out.
    QList<int> heights;
    for (int i = 2; i < rules.size() - 1; ++i)
        heights << rules.at(i) - rules.at(i - 1);
    return heights;
}

} // namespace

// The printed table pages, decoded from the page files the converter got.
class tst_PrinterPages : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void bodyFontFollowsTheViewResolution_data();
    void bodyFontFollowsTheViewResolution();
    void dataLogPagesHoldTheirRows_data();
    void dataLogPagesHoldTheirRows();
    void alarmRowsWrapAndSkipColumnSix_data();
    void alarmRowsWrapAndSkipColumnSix();
    void alarmPagesBreakBeforeTheBottomRule();
    void recipeFirstPageCarriesTheBlock_data();
    void recipeFirstPageCarriesTheBlock();
    void noRowsNothingDrawn_data();
    void noRowsNothingDrawn();

private:
    // A data log database of `rows` rows of the record `name` (id 1).
    QString makeDataLog(const QString &name, int rows, bool keyed = false);

    // Holds the data log databases of all the tests and is removed with the test object.
    QTemporaryDir m_dir;
};

void tst_PrinterPages::cleanupTestCase()
{
    // Each bed's destructor still waits on the server instance, so it is released only here, after
    // the last bed is gone.
    PrinterServer::releaseInstance();
}

QString tst_PrinterPages::makeDataLog(const QString &name, int rows, bool keyed)
{
    // Counts on over all calls, so each call gets a new file and CREATE TABLE never meets the
    // tables of an earlier data row.
    static int serial = 0;
    const QString path = m_dir.filePath(QStringLiteral("log%1.db").arg(++serial));
    QString sql = QStringLiteral(
        "CREATE TABLE DataLogFileInfo(Id INTEGER, RecordName TEXT, LineCount INTEGER, MaxCount INTEGER, CurrPos "
        "INTEGER, SeqNum INTEGER, OldPos INTEGER);"
        "CREATE TABLE datalog_1(RowCount INTEGER PRIMARY KEY, TagName TEXT, Value TEXT, Validity INTEGER, DateTime "
        "TEXT, ValId INTEGER%1);").arg(keyed ? QStringLiteral(", UtcMs INTEGER") : QString());
    // The quote is doubled for SQL, so a'b is stored from 'a''b'. The row count goes into both
    // LineCount and CurrPos.
    sql += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1, '%1', %2, 10000, %2, 0, 0);")
               .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")))
               .arg(rows);
    // Keyed rows written in another zone: their texts a day before the
    // range, their instants (read in the zone now) inside it.
    const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    // The recursive query counts i from 1 to `rows` and places row i i seconds after the start, so
    // the first row is at 00:00:01. It begins with a row of its own, so even 0 would give one row;
    // `rows` must be at least 1.
    sql += keyed ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO datalog_1 SELECT i, 'Level', i, 1, datetime('2023-12-31 00:00:00', '+' || i "
                                  "|| ' seconds'), 1, %2 + i * 1000 FROM n;")
                       .arg(rows)
                       .arg(start)
                 : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO datalog_1 SELECT i, 'Level', i, 1, datetime('2024-01-01 00:00:00', '+' || i "
                                  "|| ' seconds'), 1 FROM n;")
                       .arg(rows);
    sqliteQuery(path, sql);
    return path;
}

void tst_PrinterPages::bodyFontFollowsTheViewResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("points");
    // The division comes first and drops its remainder: 600 div 96 and 600 div 100 are both 6,
    // giving 60 points, while 600 div 120 is 5, giving 50.
    QTest::newRow("96 dpi") << 96 << 60;
    QTest::newRow("100 dpi") << 100 << 60;
    QTest::newRow("120 dpi") << 120 << 50;
}

// Row rules lie one pitch apart, the pitch of the body font the view's
// resolution gives; the bottom rule at 6543 and every rule from 236 to 4724.
void tst_PrinterPages::bodyFontFollowsTheViewResolution()
{
    QFETCH(int, dpi);
    QFETCH(int, points);
    PrinterBed bed;
    auto model = table(2, 2);
    RecipePrintRecord record;
    record.dpi = dpi;
    record.model = model.get();
    QCOMPARE(bed.print(&record, PrinterServer::Recipe), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));
    // With no page, value(0) gives a null image, which has no rules, so the count below fails
    // before last() is called on an empty list.
    const QImage page = bed.converter().pages().value(0);
    const QList<int> rules = fullWidthRules(page);
    QCOMPARE(rules.size(), 2 + 3);
    QCOMPARE(rowHeights(rules), (QList<int> { expectedPitch(points), expectedPitch(points) }));
    QCOMPARE(rules.last(), 6543);
    const PageInk ink(page);
    // fullWidthRules only shows that 236 to 4724 is black; the white pixels on both sides show
    // that the rule goes no further.
    QVERIFY(!ink.black(235, 6543));
    QVERIFY(!ink.black(4725, 6543));
}

void tst_PrinterPages::dataLogPagesHoldTheirRows_data()
{
    // The rows that fill one page exactly. The cases below print one row, this many and one more,
    // and the extra row must land alone on a second page.
    const int perPage = (PageCanvas::kHeight - 945) / expectedPitch(60) - 2;
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("one row") << "Tank" << 1 << QList<int> { 1 } << false;
    QTest::newRow("a full page") << "Tank" << perPage << QList<int> { perPage } << false;
    QTest::newRow("one more") << "Tank" << perPage + 1 << QList<int> { perPage, 1 } << false;
    QTest::newRow("quote in the name") << "a'b" << 3 << QList<int> { 3 } << false;
    QTest::newRow("bounded by the rows' instants") << "Tank" << 3 << QList<int> { 3 } << true;
}

void tst_PrinterPages::dataLogPagesHoldTheirRows()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(bool, keyed);
    PrinterBed bed;
    DataLogPrintRecord record;
    record.dataLogId = 1;
    record.dpi = 96;
    record.recordName = name;
    record.startTime = QStringLiteral("2024-01-01 00:00:00");
    record.endTime = QStringLiteral("2024-12-31 00:00:00");
    record.databasePath = makeDataLog(name, rows, keyed);
    QCOMPARE(bed.print(&record, PrinterServer::DataLog), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));
    const QList<QImage> pages = bed.converter().pages();
    QCOMPARE(pages.size(), rowsPerPage.size());
    // Each page has its own top, header and bottom rule, so its rows are the rules less three, on
    // the last page too.
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(fullWidthRules(pages.at(i)).size(), rowsPerPage.at(i) + 3);
    // The first row in its four columns of 1122.
    for (int column = 0; column < 4; ++column)
        QVERIFY(hasInk(pages.first(), QRect(236 + column * 1122, kTop + expectedPitch(60), 400, expectedPitch(60) - 2)));
}

void tst_PrinterPages::alarmRowsWrapAndSkipColumnSix_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("firstUnit");   // -1: not printed
    // The first model column is two units wide, so columns 1 to 5 land one unit further right than
    // their number. Leaving out column 6 takes that shift back, and column 7 lands in unit 7.
    QTest::newRow("column 1") << 1 << 2;
    QTest::newRow("column 5") << 5 << 6;
    QTest::newRow("column 6") << 6 << -1;
    QTest::newRow("column 7") << 7 << 7;
}

// Only one model column carries a text: it lands in its unit, column 6 nowhere.
void tst_PrinterPages::alarmRowsWrapAndSkipColumnSix()
{
    QFETCH(int, column);
    QFETCH(int, firstUnit);
    PrinterBed bed;
    QStandardItemModel model(1, 8);
    model.setItem(0, column, new QStandardItem(QStringLiteral("MMMM")));
    AlarmPrintRecord record { 96, &model };
    QCOMPARE(bed.print(&record, PrinterServer::CurrentAlarms), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));
    const QImage page = bed.converter().pages().value(0);
    const int p = expectedPitch(60);
    // Starts one pixel under the header rule at kTop + p and ends above the row's own rule, so
    // neither counts as ink.
    const QRect row(236, kTop + p + 1, 4724 - 236, p - 2);
    if (firstUnit < 0) {
        QVERIFY(!hasInk(page, row));
        return;
    }
    // For column 5 this is 236 + 6 * 561 = 3602.
    const int x = 236 + firstUnit * kUnit;
    QVERIFY(hasInk(page, QRect(x, row.top(), kUnit - 1, row.height())));
    // Nothing may stand to the left of the unit, which catches a text placed too early.
    QVERIFY(!hasInk(page, QRect(236, row.top(), x - 236, row.height())));
}

// A first column needing three lines makes a row three pitches high; a page
// ends after the first row whose rule lies lower than the bottom rule less
// that row's height.
void tst_PrinterPages::alarmPagesBreakBeforeTheBottomRule()
{
    PrinterBed bed;
    const int p = expectedPitch(60);
    // The pitch taken off first is the header's. The model gets two rows more than this and its
    // first row is three pitches high, so the rows can't all go on one page.
    const int perPage = (PageCanvas::kBottom - kTop - p) / p;   // one-pitch rows that fit
    QStandardItemModel model(perPage + 2, 8);
    QFont font(PageCanvas::fontFamily());
    font.setPointSize(60);
    QString text = QStringLiteral("word");
    QImage canvas(8, 8, QImage::Format_Mono);
    canvas.setDotsPerMeterY(3780);
    canvas.setDotsPerMeterX(3780);
    // Two lines of the two-unit first column hold at most 4 * 561 = 2244 pixels, so a text wider
    // than that needs a third. The spaces give the wrapping places to break. The font and canvas
    // match those of expectedPitch(60), so the width is measured at the printed size.
    while (QFontMetrics(font, &canvas).horizontalAdvance(text) <= 4 * kUnit)
        text += QStringLiteral(" word");
    model.setItem(0, 0, new QStandardItem(text));
    for (int row = 1; row < model.rowCount(); ++row)
        model.setItem(row, 0, new QStandardItem(QStringLiteral("a%1").arg(row)));
    AlarmPrintRecord record { 96, &model };
    QCOMPARE(bed.print(&record, PrinterServer::AlarmLog), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));
    const QList<QImage> pages = bed.converter().pages();
    QCOMPARE(pages.size(), 2);
    const QList<int> heights = rowHeights(fullWidthRules(pages.at(0)));
    QCOMPARE(heights.first(), 3 * p);
    for (int i = 1; i < heights.size(); ++i)
        QCOMPARE(heights.at(i), p);
    // the page's last rule lies past B - p, the one before it does not
    const QList<int> rules = fullWidthRules(pages.at(0));
    // The last rule is the bottom rule, so the last row's rule is at size - 2 and the one before
    // it at size - 3. Together the two checks show that the page ended neither a row late nor a
    // row early.
    QVERIFY(rules.at(rules.size() - 2) > PageCanvas::kBottom - p);
    QVERIFY(rules.at(rules.size() - 3) <= PageCanvas::kBottom - p);
    // The rows of page 1 plus those of page 2, its rules less three, make up the model: no row is
    // lost or printed twice at the break.
    QCOMPARE(heights.size() + fullWidthRules(pages.at(1)).size() - 3, model.rowCount());
}

void tst_PrinterPages::recipeFirstPageCarriesTheBlock_data()
{
    // The four block lines leave room for q - 5 rows on the first page, so q - 4 is the smallest
    // count that needs a second one.
    const int q = (PageCanvas::kHeight - 945) / expectedPitch(60);
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::addColumn<bool>("listRow");
    QTest::newRow("q - 5") << q - 5 << QList<int> { q - 5 } << true;
    QTest::newRow("q - 4") << q - 4 << QList<int> { q - 5, 1 } << true;
    QTest::newRow("recipe not listed") << 2 << QList<int> { 2 } << false;
}

void tst_PrinterPages::recipeFirstPageCarriesTheBlock()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(bool, listRow);
    PrinterBed bed;
    // The recipe's list row, read at hand-over on the project's connection.
    RecipeDbFixture db;
    // The row's id 7 is the recipe id in the record below. Without the row the list stays empty,
    // yet the recipe must still print.
    QVERIFY(db.create(listRow ? QStringLiteral("INSERT INTO RecipeList VALUES(7,'Mix',5,0,'Mix',2,'/Mix','1.0');")
                              : QString()));
    auto model = table(rows, 2);
    RecipePrintRecord record { 7, 96, QStringLiteral("Mix"), QStringLiteral("Batch"), model.get() };
    QCOMPARE(bed.print(&record, PrinterServer::Recipe), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));
    const QList<QImage> pages = bed.converter().pages();
    QCOMPARE(pages.size(), rowsPerPage.size());
    const int p = expectedPitch(60);
    for (int i = 0; i < pages.size(); ++i) {
        const QList<int> rules = fullWidthRules(pages.at(i));
        QCOMPARE(rules.size(), rowsPerPage.at(i) + 3);
        // the header rule: under the four block lines on page 1 only
        QCOMPARE(rules.at(1), kTop + (i == 0 ? 5 : 1) * p);
    }
    // The block's number (the recipe id) in its cell of line 2; the storage
    // location and the path from the list row, empty without one.
    QVERIFY(hasInk(pages.first(), QRect(3602, kTop + p, 1122, p - 2)));
    // Compared with listRow rather than just verified: the cell must have ink when the recipe is
    // listed and be blank when it isn't.
    QCOMPARE(hasInk(pages.first(), QRect(3602, kTop + 1, 1122, p - 2)), listRow);
    QCOMPARE(hasInk(pages.first(), QRect(1358, kTop + p + 1, 1122, p - 2)), listRow);
    // On page 2 the header rule is at kTop + p, so this area lies in the first table row, where
    // the short cell texts don't reach.
    if (pages.size() > 1)
        QVERIFY(!hasInk(pages.at(1), QRect(3602, kTop + p + 1, 1122, p - 2)));
}

void tst_PrinterPages::noRowsNothingDrawn_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("data log") << int(PrinterServer::DataLog);
    QTest::newRow("alarm log") << int(PrinterServer::AlarmLog);
    QTest::newRow("current alarms") << int(PrinterServer::CurrentAlarms);
    QTest::newRow("recipe") << int(PrinterServer::Recipe);
}

void tst_PrinterPages::noRowsNothingDrawn()
{
    QFETCH(int, kind);
    PrinterBed bed;
    QStandardItemModel empty(0, 8);
    // The database does have five rows, but all from 2024, while the range asked for is in 2030.
    // It is the range that comes out empty here, not the table.
    DataLogPrintRecord log { 1, 96, QStringLiteral("Tank"), QStringLiteral("2030-01-01 00:00:00"),
                             QStringLiteral("2030-12-31 00:00:00"), makeDataLog(QStringLiteral("Tank"), 5) };
    AlarmPrintRecord alarms { 96, &empty };
    RecipePrintRecord recipe { 1, 96, QStringLiteral("Mix"), QStringLiteral("Batch"), &empty };
    // The server gets a bare pointer and learns its type from `kind` alone, so the two must agree.
    // Both alarm kinds take the same record type and share the last branch.
    void *job = kind == PrinterServer::DataLog ? static_cast<void *>(&log)
                : kind == PrinterServer::Recipe ? static_cast<void *>(&recipe)
                                                : static_cast<void *>(&alarms);
    // The server reports that it is printing before it reports that there is no data, and the
    // converter must not have been called at all.
    QCOMPARE(bed.print(job, kind), (QList<int> { PRINTER_PRINTING, PRINTER_NO_DATA }));
    QVERIFY(bed.converter().calls().isEmpty());
}

QTEST_MAIN(tst_PrinterPages)
#include "tst_PrinterPages.moc"

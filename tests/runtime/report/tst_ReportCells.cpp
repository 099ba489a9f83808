/*
 * Builds report cells, singly through the factory or as whole grids from a template, feeds them
 * texts, numbers and tag values, and compares what they then show. Most calculations are run by
 * calling compute() on the test's own thread with its own script engine; a few tests start an
 * update thread and poll for the result. Stored expressions come from an in-memory database on the
 * default connection, so a test inserts its rows before ReportManage::init reads them. The fake
 * tags are one member shared by all tests and keep their values, so a test sets the tags it
 * depends on. The last tests check how start and end values become query times.
 */
#include "ExpressionCellItem.h"
#include "FixedCalculateCellItem.h"
#include "ReportCellFactory.h"
#include "ReportDataUpdateThread.h"
#include "ReportManage.h"
#include "ReportQueryTimes.h"
#include "ReportTestSupport.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QProcess>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// Builds the blob for the NodeData column: a count, then a kind and a text per node. A single node
// { 2, "5" } becomes the count 1, the kind 2 and the string "5". The stream version is set before
// the first write so that writer and reader agree on the layout.
QByteArray nodeData(const QList<QPair<int, QString>> &nodes)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(nodes.size());
    // The kind is held as an int but stored in one byte. Without the cast it would take four
    // bytes, and whatever follows it would be read from the wrong place.
    for (const auto &node : nodes)
        out << qint8(node.first) << node.second;
    return data;
}

// A cell that counts its computations (from the update thread).
class CountingCell : public ReportCellItemBasic
{
public:
    using ReportCellItemBasic::ReportCellItemBasic;
    // Returns false, the answer of a cell whose text did not change, so running it has no effect
    // but the count.
    bool compute(QScriptEngine &) override
    {
        ++computed;
        return false;
    }
    // Atomic because the update thread raises it while the test thread polls it.
    std::atomic<int> computed { 0 };
};

} // namespace

// The cells of a report grid: formatting of tag values, the calculations
// over cells and tags, the dependency maps, and the update thread's queue.
class tst_ReportCells : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object. Values set and writes recorded in one test are still there
    // in the next, which is why editorWritesTagOnly clears the writes before it counts them.
    FakeReportTags m_tags;
    ReportCellItemBasic *makeCell(ReportManage &manager, const ReportCellDefinition &definition);

private slots:
    void initTestCase();
    void cleanup();
    void tagValueFormats_data();
    void tagValueFormats();
    void staticTexts_data();
    void staticTexts();
    void sameTextEmitsOnce();
    void editorWritesTagOnly();
    void fixedCalculations_data();
    void fixedCalculations();
    void expressionKeepsSign();
    void tagCellNumberReadByOthers();
    void dependentsQueuedOnce();
    void spanRemovesInnerCells();
    void hiddenRowsBounded_data();
    void hiddenRowsBounded();
    void translatedKey();
    void threadComputesQueuedCellOnce();
    void threadTakesTwoPassesForMoreThanBudget();
    void reloadAndDestroyLeaveNoQueuedCell();
    void queryTimes_data();
    void queryTimes();
    void queryTimesByField_data();
    void queryTimesByField();
};

// Adding the database without a connection name makes it the default one, which the tests fetch
// again with QSqlDatabase::database(). A :memory: database lasts only while its connection is
// open, so the table is created here and the connection stays open.
void tst_ReportCells::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("create table ReportCell (ReportId INTEGER, Label TEXT, NodeData BLOB)")));
}

// Runs after each test function and each data row, also when a failed check has left the test
// early, so neither a running thread nor stored nodes reach the next test. Many tests never create
// the update thread, so deleting it has to work when there is none.
void tst_ReportCells::cleanup()
{
    ReportManage::deleteUpdateThread();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("delete from ReportCell"));
}

// The caller owns the returned cell. The tests hold it in a unique_ptr declared after the manager,
// so the cell is destroyed while its manager still exists. Tag access is set first, because a cell
// made here has no other way to reach the fake tags.
ReportCellItemBasic *tst_ReportCells::makeCell(ReportManage &manager, const ReportCellDefinition &definition)
{
    manager.setTagAccess(&m_tags);
    return createReportCell(&manager, definition, QStringLiteral("English"), 1, false);
}

void tst_ReportCells::tagValueFormats_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("onOff");
    QTest::addColumn<int>("decimals"); // -1 off
    QTest::addColumn<QString>("shown");
    QTest::newRow("on text") << 7 << "12.5" << true << -1 << "Run";
    // 5e-7 is not exactly zero but still counts as off, so noise around zero does not switch the
    // text to "Run".
    QTest::newRow("off text below the dead band") << 7 << "0.0000005" << true << -1 << "Stop";
    QTest::newRow("negative is on") << 7 << "-0.5" << true << -1 << "Run";
    // For an integer type the decimals move the point: 1234 with 2 decimals is 1234 / 100 = 12.34.
    // In the next row the same setting only rounds a floating-point value, and 12.3456 gives
    // 12.35.
    QTest::newRow("integer scaled by decimals") << 3 << "1234" << false << 2 << "12.34";
    QTest::newRow("float rounded to decimals") << 7 << "12.3456" << false << 2 << "12.35";
    // 0.1 has no exact binary form: with 17 significant digits it would read 0.10000000000000001,
    // with 16 it reads 0.1.
    QTest::newRow("plain number, 16 digits") << 7 << "0.1" << false << -1 << "0.1";
    QTest::newRow("text type kept") << 10 << "12.50" << false << -1 << "12.50";
    QTest::newRow("date-time type") << 11 << "2024-05-01 08:30:00" << false << -1 << "2024-05-01";
    // The type alone does not trigger the date format. A text that is no date-time, here "5", is
    // shown unchanged.
    QTest::newRow("number of a date-time type kept") << 11 << "5" << false << -1 << "5";
    // Rounding must not leave a minus sign in front of a zero.
    QTest::newRow("negative zero") << 7 << "-0" << false << 2 << "0.00";
}

// Checks each row by two routes, first as text with a tag id, then as a bare number where the
// value has one. Both must give the same shown text.
void tst_ReportCells::tagValueFormats()
{
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(bool, onOff);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    ReportManage manager;
    // The type reaches the cell through tag 5 alone: neither the definition nor setCellText
    // carries it. The tag is therefore set before the cell is given its value.
    m_tags.set(5, value, type);
    ReportCellDefinition definition;
    definition.cellType = 2;
    definition.onOffEnabled = onOff;
    definition.onText = QStringLiteral("Run");
    definition.offText = QStringLiteral("Stop");
    definition.decimalsEnabled = decimals >= 0;
    // The rows use -1 for "decimals off". qMax turns it into 0, since the cast to quint8 would
    // wrap -1 to 255.
    definition.decimals = quint8(qMax(0, decimals));
    // Set for every row, although only a date-time may change by it; the numeric rows show that it
    // leaves other types alone.
    definition.dateTimeFormat = 3;
    std::unique_ptr<ReportCellItemBasic> cell(makeCell(manager, definition));
    cell->setCellText(value, 5, false);
    QCOMPARE(cell->text(), shown);
    // A value held as a number (a text tag holds none) shows the same
    // without its text.
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (isNumber && type != 10) {
        // A second, fresh cell, so the text left by the first route cannot make the comparison
        // pass.
        std::unique_ptr<ReportCellItemBasic> numeric(makeCell(manager, definition));
        numeric->setCellNumber(number, 5);
        QCOMPARE(numeric->text(), shown);
    }
}

void tst_ReportCells::staticTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date-time reformatted") << "2024-05-01 08:30:00" << "2024-05-01";
    QTest::newRow("milliseconds") << "2024-05-01 08:30:00.250" << "2024-05-01";
    // A date format is set for this row too, but a time without a date gives it nothing to format.
    QTest::newRow("no date kept") << "10:15" << "10:15";
    QTest::newRow("plain") << "Shift A" << "Shift A";
}

// Tag id -1 means the text belongs to no tag, so there is no type to go by and the cell has to
// recognise a date-time from the text itself.
void tst_ReportCells::staticTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ReportManage manager;
    ReportCellDefinition definition;
    definition.dateTimeFormat = 3;
    std::unique_ptr<ReportCellItemBasic> cell(makeCell(manager, definition));
    cell->setCellText(text, -1, false);
    QCOMPARE(cell->text(), shown);
}

void tst_ReportCells::sameTextEmitsOnce()
{
    // (0, 1) sums (0, 0): only the cell it reads tells of its changes.
    ReportTemplate report = gridTemplate(1, 2);
    report.cells[1].calculationKind = 2;
    ReportManage manager;
    manager.setDisplay(true);
    manager.init(1, report);
    ReportCellItemBasic *read = manager.cellAt(0, 0);
    ReportCellItemBasic *sum = manager.cellAt(0, 1);
    // Created after init, so signals sent while the grid is loaded are not counted.
    QSignalSpy changed(&manager, &ReportManage::cellTextsChanged_S);
    // The return value and the signal are separate answers: setCellText returns whether the shown
    // text changed, while the signal tells readers that something is waiting to be taken.
    QVERIFY(read->setCellText(QStringLiteral("7"), -1, false));
    QVERIFY(!read->setCellText(QStringLiteral("7"), -1, false));
    QVERIFY(sum->setCellText(QStringLiteral("7"), -1, false)); // still repaints
    QCOMPARE(changed.count(), 1);
    // Changes not yet taken share the one notice; once taken, the next
    // change tells again.
    QVERIFY(read->setCellText(QStringLiteral("8"), -1, false));
    QCOMPARE(changed.count(), 1);
    // Running the event loop is what takes the pending changes here. Without it "9" would fall
    // under the same notice as "7" and "8", and the count would stay at 1.
    QCoreApplication::processEvents();
    QVERIFY(read->setCellText(QStringLiteral("9"), -1, false));
    QCOMPARE(changed.count(), 2);
}

void tst_ReportCells::editorWritesTagOnly()
{
    ReportManage manager;
    m_tags.writes.clear();
    ReportCellDefinition definition;
    definition.cellType = 2;
    definition.writeEnabled = 1;
    definition.tagId = 144;
    std::unique_ptr<ReportCellItemBasic> cell(makeCell(manager, definition));
    // The last argument marks the text as typed by a user. Such a text is sent to tag 144 and the
    // cell does not show it by itself, so a refused or altered write would not leave a wrong text
    // behind.
    cell->setCellText(QStringLiteral("55"), -1, true);
    QCOMPARE(m_tags.writes.size(), 1);
    QCOMPARE(m_tags.writes.at(0).first, 144);
    QCOMPARE(m_tags.writes.at(0).second.toString(), QStringLiteral("55"));
    QCOMPARE(cell->text(), QString()); // the value comes back through the tag
    definition.writeEnabled = 0;
    std::unique_ptr<ReportCellItemBasic> readOnly(makeCell(manager, definition));
    readOnly->setCellText(QStringLiteral("56"), -1, true);
    // Still the one write of the first cell: with writeEnabled at 0 the typed "56" reaches no tag.
    QCOMPARE(m_tags.writes.size(), 1);
}

// The three cells read hold "1", "abc" and "2", so the rows also fix how a text that is no number
// counts.
void tst_ReportCells::fixedCalculations_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("result");
    QTest::newRow("sum") << 0 << "3";
    // "abc" adds nothing to the sum but counts as a cell: (1 + 2) / 3 = 1. Leaving it out would
    // give 3 / 2 = 1.5.
    QTest::newRow("average over every cell") << 1 << "1";
    QTest::newRow("maximum") << 2 << "2";
    // Here "abc" is skipped rather than taken as 0, which would otherwise be the minimum.
    QTest::newRow("minimum") << 3 << "1";
}

void tst_ReportCells::fixedCalculations()
{
    QFETCH(int, function);
    QFETCH(QString, result);
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.setDisplay(true); // a change is told only while the report is shown
    ReportTemplate t = gridTemplate(4, 2);
    // The range is given backwards: the cell orders it.
    ReportCellDefinition &sum = t.cells[3 * 2 + 1];
    // Cells are stored row by row, so in a grid of two columns index 3 * 2 + 1 = 7 is the cell in
    // row 3, column 1.
    sum.calculationKind = 2;
    sum.fixedFunction = quint8(function);
    // The range counts from one while cellAt and setCellText count from zero. Rows 3 to 1 of
    // column 1 are therefore the cells (0, 0) to (2, 0), and the calculating cell itself lies
    // outside its range.
    sum.startRow = 3;
    sum.endRow = 1;
    sum.startColumn = 1;
    sum.endColumn = 1;
    manager.init(1, t);
    manager.setCellText(0, 0, QStringLiteral("1"), -1);
    manager.setCellText(1, 0, QStringLiteral("abc"), -1);
    manager.setCellText(2, 0, QStringLiteral("2"), -1);
    // No update thread exists in this test, so compute runs right here and its result can be
    // compared at once.
    QScriptEngine engine;
    QVERIFY(manager.cellAt(3, 1)->compute(engine));
    QCOMPARE(manager.cellText(3, 1), result);
    // A maximum over texts that are no numbers leaves the cell as it is.
    if (function >= 2) {
        for (int r = 0; r < 3; ++r)
            manager.setCellText(r, 0, QStringLiteral("x"), -1);
        // False means that nothing changed: the earlier result, for example "2" for the maximum,
        // stays on show.
        QVERIFY(!manager.cellAt(3, 1)->compute(engine));
        QCOMPARE(manager.cellText(3, 1), result);
    }
}

void tst_ReportCells::expressionKeepsSign()
{
    ReportManage manager;
    manager.setDisplay(true);
    m_tags.set(5, -3, 5);
    m_tags.set(6, 0, 5);
    ReportCellDefinition definition;
    // A non-empty expression makes the factory choose an ExpressionCellItem. What is calculated
    // comes from the nodes set below, not from this text.
    definition.expression = QStringLiteral("t5/t6");
    std::unique_ptr<ReportCellItemBasic> cell(makeCell(manager, definition));
    QVERIFY(dynamic_cast<ExpressionCellItem *>(cell.get()));
    cell->setNodes({ { ReportNode::Tag, QStringLiteral("5") }, { ReportNode::Literal, QStringLiteral("/") },
                     { ReportNode::Tag, QStringLiteral("6") } });
    // The same engine serves all evaluations in this test. The check for leftover variables
    // further down depends on that.
    QScriptEngine engine;
    // -3 / 0 is -Infinity in script arithmetic; losing the sign of the tag value would give
    // "Infinity".
    QVERIFY(cell->compute(engine));
    QCOMPARE(cell->text(), QStringLiteral("-Infinity"));
    // A tag that reads as no number blanks the cell.
    m_tags.set(6, QStringLiteral("n/a"), 10);
    // True although the result is empty: going from "-Infinity" to no text is a change.
    QVERIFY(cell->compute(engine));
    QCOMPARE(cell->text(), QString());
    // One context per evaluation: a variable of one expression is gone in the next.
    cell->setNodes({ { ReportNode::Literal, QStringLiteral("var kept = 4; kept") } });
    QVERIFY(cell->compute(engine));
    QCOMPARE(cell->text(), QStringLiteral("4"));
    // typeof on an undeclared name gives "undefined" instead of raising an error. Had the variable
    // survived from the evaluation before, the text would be "number".
    cell->setNodes({ { ReportNode::Literal, QStringLiteral("typeof kept") } });
    QVERIFY(cell->compute(engine));
    QCOMPARE(cell->text(), QStringLiteral("undefined"));
}

// A tag cell keeps the number it shows: a sum and an expression over it read
// the shown (rounded) value, and an unchanged tag changes nothing.
void tst_ReportCells::tagCellNumberReadByOthers()
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("insert into ReportCell (ReportId, Label, NodeData) values (?, ?, ?)"));
    // Labels and cell references are "row x column" counted from zero. Kind 2 names a tag, kind 3
    // another cell and kind 1 is script text, so (0, 0) shows tag 5 and (0, 2) is (0, 0) times 2.
    const QList<QPair<QString, QByteArray>> nodes {
        { QStringLiteral("0 x 0"), nodeData({ { 2, QStringLiteral("5") } }) },
        { QStringLiteral("0 x 2"), nodeData({ { 3, QStringLiteral("0 x 0") }, { 1, QStringLiteral("*2") } }) },
    };
    for (const auto &node : nodes) {
        q.addBindValue(1);
        q.addBindValue(node.first);
        q.addBindValue(node.second);
        QVERIFY(q.exec());
    }
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    manager.setDisplay(true);
    ReportTemplate t = gridTemplate(1, 3);
    // Any non-empty text will do to make this an expression cell; the calculation is in the stored
    // nodes.
    t.cells[0].expression = QStringLiteral("e");
    t.cells[0].decimalsEnabled = 1;
    t.cells[0].decimals = 1;
    t.cells[1].calculationKind = 2;
    // Counted from one, so this range is the single cell (0, 0).
    t.cells[1].startRow = t.cells[1].endRow = 1;
    t.cells[1].startColumn = t.cells[1].endColumn = 1;
    t.cells[2].expression = QStringLiteral("e");
    // The report id has to match the ReportId of the rows inserted above, or the expression cells
    // get no nodes.
    manager.init(1, t);
    m_tags.set(5, 2.26, 8);
    QScriptEngine engine;
    // The order matters: the readers take the number that (0, 0) keeps, so it is computed before
    // them.
    QVERIFY(manager.cellAt(0, 0)->compute(engine));
    QVERIFY(!manager.cellAt(0, 0)->compute(engine));
    QCOMPARE(manager.cellText(0, 0), QStringLiteral("2.3"));
    QVERIFY(manager.cellAt(0, 1)->compute(engine));
    QCOMPARE(manager.cellText(0, 1), QStringLiteral("2.3"));
    QVERIFY(manager.cellAt(0, 2)->compute(engine));
    // 2.3 * 2 = 4.6. Reading the tag directly would give 2.26 * 2 = 4.52.
    QCOMPARE(manager.cellText(0, 2), QStringLiteral("4.6"));
    // A text value goes as the text: no number for the readers.
    m_tags.set(5, QStringLiteral("idle"), 10);
    QVERIFY(manager.cellAt(0, 0)->compute(engine));
    QCOMPARE(manager.cellText(0, 0), QStringLiteral("idle"));
    QVERIFY(manager.cellAt(0, 2)->compute(engine));
    // Without a number in (0, 0) the expression counts with 0, and 0 * 2 is 0.
    QCOMPARE(manager.cellText(0, 2), QStringLiteral("0"));
}

void tst_ReportCells::dependentsQueuedOnce()
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("insert into ReportCell (ReportId, Label, NodeData) values (?, ?, ?)"));
    // Both cells name (2, 3) twice and in two spellings. With "4" in that cell the expression is 4
    // + 1 + 4 = 9, so the result also shows that both spellings are understood.
    const QByteArray refersTo23 = nodeData({ { 3, QStringLiteral("2 x 3") }, { 1, QStringLiteral("+1+") },
                                             { 3, QStringLiteral("2x3") } });
    // The second label has blanks around it and must still find cell (1, 1), which is index 1 * 4
    // + 1 = 5 in the template below.
    for (const QString &label : { QStringLiteral("0 x 0"), QStringLiteral(" 1 x 1 ") }) {
        q.addBindValue(9);
        q.addBindValue(label);
        q.addBindValue(refersTo23);
        QVERIFY(q.exec());
    }
    ReportManage manager;
    manager.setTagAccess(&m_tags);
    ReportTemplate t = gridTemplate(4, 4);
    t.cells[0].expression = QStringLiteral("e");
    t.cells[5].expression = QStringLiteral("e");
    manager.init(9, t);
    const QList<ReportCellItemBasic *> dependents = manager.cellDependents(ReportCellItemBasic::keyOf(2, 3));
    // Two dependents, not four: a cell that refers to the same source twice is listed once, and so
    // is queued once per change.
    QCOMPARE(dependents.size(), 2);
    QVERIFY(dependents.contains(manager.cellAt(0, 0)));
    QVERIFY(dependents.contains(manager.cellAt(1, 1)));
    // Through the thread: the cell's change recomputes both.
    ReportManage::createUpdateThread(nullptr);
    manager.setCellText(2, 3, QStringLiteral("4"), -1);
    // The update thread does the work at a time of its own, so the test polls. The manager is
    // destroyed on return, before cleanup deletes the thread.
    QTRY_COMPARE(manager.cellText(0, 0), QStringLiteral("9"));
    QTRY_COMPARE(manager.cellText(1, 1), QStringLiteral("9"));
}

void tst_ReportCells::spanRemovesInnerCells()
{
    ReportManage manager;
    ReportTemplate t = gridTemplate(4, 5);
    // Row, column, number of rows, number of columns. The span covers 2 * 3 = 6 cells and its
    // first cell remains, so 5 of the 20 disappear.
    t.spans.append({ 1, 1, 2, 3 });
    manager.init(1, t);
    QCOMPARE(manager.cells().size(), 20 - 5);
    // The points are used as (row, column): x is the row here.
    for (const QPoint &gone : { QPoint(1, 2), QPoint(1, 3), QPoint(2, 1), QPoint(2, 2), QPoint(2, 3) })
        QVERIFY2(!manager.cellAt(gone.x(), gone.y()), qPrintable(QStringLiteral("%1,%2").arg(gone.x()).arg(gone.y())));
    // Cells are 50 wide and 20 high: the corner is at 1 * 50 and 1 * 20, the size is 3 * 50 by 2 *
    // 20.
    QCOMPARE(manager.cellAt(1, 1)->rect(), QRectF(50, 20, 150, 40));
    // x 190 is column 3 and y 55 is row 2, the place of a removed cell. A point there has to lead
    // to the spanning cell.
    QCOMPARE(manager.cellAtPoint(QPointF(190, 55)), manager.cellAt(1, 1));
}

void tst_ReportCells::hiddenRowsBounded_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("kept");
    QTest::newRow("-1") << -1 << 0;
    // A count out of range is not cut down to the nearest bound: 5 for a grid of 4 rows hides
    // none, not 4.
    QTest::newRow("count + 1") << 5 << 0;
    QTest::newRow("count") << 4 << 4;
    QTest::newRow("2") << 2 << 2;
}

void tst_ReportCells::hiddenRowsBounded()
{
    QFETCH(int, rows);
    QFETCH(int, kept);
    ReportManage manager;
    manager.init(1, gridTemplate(4, 2));
    manager.setHiddenRows(rows);
    QCOMPARE(manager.hiddenRows(), kept);
}

void tst_ReportCells::translatedKey()
{
    QTemporaryDir dir;
    const QString ts = dir.filePath(QStringLiteral("report.ts"));
    QFile file(ts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The key is the report id, then row and column counted from one, so "7_1 x 3" belongs to cell
    // (0, 2) of report 7. The context has to be ReportManage, or the lookup finds nothing.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS><TS version=\"2.1\" language=\"en\">"
               "<context><name>ReportManage</name><message><source>7_1 x 3</source>"
               "<translation>Batch</translation></message></context></TS>");
    file.close();
    const QString qm = dir.filePath(QStringLiteral("report.qm"));
    // The test needs lrelease on the search path. If it cannot be started, execute returns a
    // negative code and the test fails here.
    QCOMPARE(QProcess::execute(QStringLiteral("lrelease"), { QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm }), 0);
    QTranslator translator;
    QVERIFY(translator.load(qm));
    QCoreApplication::installTranslator(&translator);
    ReportManage manager;
    manager.init(7, gridTemplate(2, 4));
    // The texts are looked up during init and kept by the cells, so the checks below hold without
    // the translator.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(manager.cellText(0, 2), QStringLiteral("Batch"));
    QCOMPARE(manager.cellText(0, 1), QString()); // no translation: nothing
}

void tst_ReportCells::threadComputesQueuedCellOnce()
{
    ReportManage manager;
    // Declared before the thread and so destroyed after it: the queue holds a plain pointer that
    // must stay valid while the thread can use it.
    CountingCell cell(&manager);
    ReportDataUpdateThread thread;
    // Queued before the thread starts, so no pass can come between the three calls and the count
    // of 1 does not depend on timing.
    thread.queueCell(&cell);
    thread.queueCell(&cell);
    thread.queueCell(&cell);
    QCOMPARE(thread.queuedCellCount(), 1);
    thread.startThread(QThread::LowPriority);
    QTRY_COMPARE(cell.computed.load(), 1);
    // Two pause lengths give an unwanted second computation the time to show up.
    QTest::qWait(2 * ReportDataUpdateThread::kPauseMs);
    QCOMPARE(cell.computed.load(), 1);
    QVERIFY(thread.stopThread());
}

void tst_ReportCells::threadTakesTwoPassesForMoreThanBudget()
{
    ReportManage manager;
    std::vector<std::unique_ptr<CountingCell>> cells;
    QList<ReportCellItemBasic *> queued;
    // A pass takes 30 cells, so 45 need two: 30, then the remaining 15.
    for (int i = 0; i < 45; ++i) {
        cells.emplace_back(new CountingCell(&manager));
        queued.append(cells.back().get());
    }
    ReportDataUpdateThread thread;
    thread.queueCells(queued);
    thread.startThread(QThread::LowPriority);
    // One wake-up was given; the first pass leaves 15 and wakes itself.
    QTRY_COMPARE(thread.queuedCellCount(), 0);
    // An empty queue does not yet prove that the second pass has been counted, so the count is
    // awaited as well.
    QTRY_VERIFY(thread.passCount() >= 2);
    for (const auto &cell : cells)
        QCOMPARE(cell->computed.load(), 1);
    QVERIFY(thread.stopThread());
    // Read again after the thread has ended, when the count can no longer move: a third pass would
    // mean that the thread woke itself with nothing left to do.
    QCOMPARE(thread.passCount(), 2);
}

void tst_ReportCells::reloadAndDestroyLeaveNoQueuedCell()
{
    ReportManage::createUpdateThread(nullptr);
    ReportDataUpdateThread *thread = ReportManage::updateThread();
    QVERIFY(thread);
    const ReportTemplate t = gridTemplate(20, 10); // 200 cells: more than one pass
    // Held by a plain pointer because it has to be deleted before the check below, not at the end
    // of the test.
    auto *manager = new ReportManage;
    // Each init replaces the cells of the one before while the running thread may still have them
    // queued. Replaced cells must leave the queue first, or the thread would compute deleted
    // objects.
    for (int i = 0; i < 5; ++i)
        manager->init(1, t);
    delete manager;
    QCOMPARE(thread->queuedCellCount(), 0);
    // A stopped thread that ends in time is deleted, none is left behind.
    ReportManage::deleteUpdateThread();
    QVERIFY(!ReportManage::updateThread());
}

// Times are compared as texts. A bare date means the whole day, so it becomes 00:00:00 as a start
// and 23:59:59 as an end; missing seconds become 00.
void tst_ReportCells::queryTimes_data()
{
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QVariant>("end");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("endText");
    QTest::newRow("dates alone cover whole days") << QVariant("2024-05-01") << QVariant("2024-05-02")
        << int(ReportQueryTimes::Valid) << "2024-05-01 00:00:00" << "2024-05-02 23:59:59";
    QTest::newRow("moments") << QVariant("2024-05-01 08:30") << QVariant("2024-05-01 09:00:05")
        << int(ReportQueryTimes::Valid) << "2024-05-01 08:30:00" << "2024-05-01 09:00:05";
    QTest::newRow("one day") << QVariant("2024-05-01") << QVariant("2024-05-01")
        << int(ReportQueryTimes::Valid) << "2024-05-01 00:00:00" << "2024-05-01 23:59:59";
    // Both values can be read, yet neither is handed out: any outcome but Valid leaves the result
    // empty.
    QTest::newRow("start after end") << QVariant("2024-05-02 00:00:00") << QVariant("2024-05-01 23:00:00")
        << int(ReportQueryTimes::StartAfterEnd) << "" << "";
    QTest::newRow("no time: never queried") << QVariant("") << QVariant("2024-05-01")
        << int(ReportQueryTimes::Unreadable) << "" << "";
    // The text begins with a readable date, but what follows makes the whole value unreadable; it
    // is not cut off at the date.
    QTest::newRow("quote in the text") << QVariant("2024-05-01' or '1'='1") << QVariant("2024-05-01")
        << int(ReportQueryTimes::Unreadable) << "" << "";
}

void tst_ReportCells::queryTimes()
{
    QFETCH(QVariant, start);
    QFETCH(QVariant, end);
    QFETCH(int, outcome);
    QFETCH(QString, startText);
    QFETCH(QString, endText);
    ReportQueryTimes times;
    // The outcome travels through the data table as an int, hence the conversion before comparing.
    QCOMPARE(int(ReportQueryTimes::fromValues(start, end, &times)), outcome);
    QCOMPARE(times.start, startText);
    QCOMPARE(times.end, endText);
}

// The kind of database field decides how much of a moment counts. On a date field the time of day
// is dropped and the day is covered in full, so 08:30:15 becomes 00:00:00 and 10:00:00 becomes
// 23:59:59.
void tst_ReportCells::queryTimesByField_data()
{
    QTest::addColumn<int>("startField");
    QTest::addColumn<int>("endField");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("endText");
    // Both tags hold moments: 2024-05-01 08:30:15 and 2024-05-03 10:00:00.
    QTest::newRow("date fields: whole days") << int(ReportQueryTimes::DateField) << int(ReportQueryTimes::DateField)
                                             << "2024-05-01 00:00:00" << "2024-05-03 23:59:59";
    QTest::newRow("date-time fields: moments") << int(ReportQueryTimes::MomentField)
                                               << int(ReportQueryTimes::MomentField) << "2024-05-01 08:30:15"
                                               << "2024-05-03 10:00:00";
    // Start and end are judged separately: without a field kind the start keeps its own time while
    // the end is widened to its day.
    QTest::newRow("only the end on a date field") << int(ReportQueryTimes::NoField) << int(ReportQueryTimes::DateField)
                                                  << "2024-05-01 08:30:15" << "2024-05-03 23:59:59";
}

void tst_ReportCells::queryTimesByField()
{
    QFETCH(int, startField);
    QFETCH(int, endField);
    QFETCH(QString, startText);
    QFETCH(QString, endText);
    ReportQueryTimes times;
    QCOMPARE(ReportQueryTimes::fromValues(QVariant("2024-05-01 08:30:15"), QVariant("2024-05-03 10:00:00"), &times,
                                          ReportQueryTimes::Field(startField), ReportQueryTimes::Field(endField)),
             ReportQueryTimes::Valid);
    QCOMPARE(times.start, startText);
    QCOMPARE(times.end, endText);
}

// The test class is declared in a .cpp file, so the generated .moc has to be included after it, or
// its meta-object would be missing at link time.
QTEST_MAIN(tst_ReportCells)
#include "tst_ReportCells.moc"

/*
 * Drives ReportView in a graphics scene that no window shows. Report templates are stored once in
 * an in-memory database under the ids 1 to 7, and a test loads one by id through view(). Touches
 * are sent as scene mouse events and tag changes by calling the view's slots; the results are read
 * from the view, its cells and page keys, and the list of tag writes that the fake tags record.
 * Scene, tags and history log are shared by all tests, so init() empties the scene and the
 * recorded writes before each one.
 */
#include "GroupLogFixture.h"
#include "HistoryCellItem.h"
#include "LineEditItem.h"
#include "ModalAcceptor.h"
#include "ReportEditValidators.h"
#include "ReportManage.h"
#include "ReportTestSupport.h"
#include "ReportView.h"
#include "RuntimePictures.h"
#include "moveKeypad.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

// The report view offscreen: loading, geometry and scale, touch and the
// current-cell tags, the page tags, hidden rows, the cell editor.
class tst_ReportView : public QObject
{
    Q_OBJECT

private:
    FakeReportTags m_tags;
    // Owns the views added to it. init() clears it, so a pointer to a view is valid only within
    // its own test.
    QGraphicsScene m_scene;
    QTemporaryDir m_logDir;
    void store(int id, const ReportTemplate &t);
    // The default geometry is twice the 200 x 80 pixels of the 4 x 4 grid, so an item position is
    // the report position times two.
    ReportView *view(int reportId, const QRectF &geometry = QRectF(0, 0, 400, 160));
    void press(ReportView *view, const QPointF &at);
    void click(QGraphicsItem *key);
    static ReportTemplate pagedTemplate(int orientation);

private slots:
    void initTestCase();
    void init();
    void noReportDrawsNothing_data();
    void noReportDrawsNothing();
    void originMovesTheItem();
    void touchScaledToTheGrid();
    void currentCellTags_data();
    void currentCellTags();
    void touchWritesOneBasedPosition();
    void heldPageTagPagesOnce();
    void cellChangesRepaintOnlyWhenDisplayed();
    void hiddenRowsRefusedWithAreas();
    void dateTimeEditor_data();
    void dateTimeEditor();
    void integerEditor_data();
    void integerEditor();
    void pageStatesWrittenOnChange();
    void editorWritesTheCellsTag();
    void noRightNoEditor();
    void pageKeysPlaced_data();
    void pageKeysPlaced();
    void pageKeysNeedTheCornerCells();
    void pageKeysPageAndPause();
    void pageKeysFollowTheFocus();
};

void tst_ReportView::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table ReportList (Id INTEGER PRIMARY KEY, StreamData BLOB)")));
    // The views read this property to learn whether the screen is shown. Without it tag changes
    // such as paging would be ignored.
    m_scene.setProperty("isVisible", true);
    m_scene.setSceneRect(0, 0, 1024, 600);
    ReportTemplate grid = gridTemplate(4, 4); // 200 x 80 report pixels
    // Index 2 is row 0, column 2: the only cell of report 1 that accepts input. Its value goes to
    // tag 144.
    grid.cells[2].inputEnabled = 1;
    grid.cells[2].writeEnabled = 1;
    grid.cells[2].tagId = 144;
    store(1, grid);
    ReportTemplate withArea = gridTemplate(4, 4);
    // The history area is what sets report 2 apart from report 1: with one, hidden rows are
    // refused.
    withArea.history.append(HistoryCellDefinition());
    store(2, withArea);
    store(3, ReportTemplate());
    // Report 4 has a row but an empty stream, unlike id 99, for which there is no row at all.
    QSqlQuery(db).exec(QStringLiteral("insert into ReportList (Id, StreamData) values (4, x'')"));
    store(5, pagedTemplate(0));
    store(6, pagedTemplate(1));
    ReportTemplate cornerMerged = pagedTemplate(0);
    // Rows 9 and 10, columns 1 and 2. The area ends at row 10, column 2, and that cell disappears
    // into the span.
    cornerMerged.spans.append({ 9, 1, 2, 2 }); // swallows the area's bottom-right cell
    store(7, cornerMerged);
    initRuntimePictures();
    QVERIFY(m_logDir.isValid());
    // Tags 9 and 5 are the ones that the area's value and count columns refer to.
    m_tags.set(9, 0.0, 8);
    m_tags.set(5, 0, 4);
    // 25 records for an area of 10 rows: more than one page, so paging has somewhere to go.
    m_tags.logFile = historyfixture::writeLog(m_logDir.path(), historyfixture::counting(25));
    QVERIFY(!m_tags.logFile.isEmpty());
    // Focus needs an active scene.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&m_scene, &activate);
}

// A 12 x 3 grid (150 x 240 report pixels) whose rows 1 ... 10 show group 3
// with page keys: date-time, value, count.
ReportTemplate tst_ReportView::pagedTemplate(int orientation)
{
    ReportTemplate t = gridTemplate(12, 3);
    HistoryCellDefinition area;
    area.groupNumber = 3;
    // Counted from zero, so row 0 above the area and row 11 below it stay ordinary cells.
    area.firstRow = 1;
    area.blockRows = 10;
    area.blockColumns = 3;
    area.ascending = 1;
    area.refreshInterval = 1;
    // 0 pages up and down, 1 left and right; the places and pictures of the page keys follow from
    // it.
    area.orientation = quint8(orientation);
    area.pagingButtons = 1;
    HistoryColumn time;
    // No tag: this column shows the record's date-time.
    time.tagId = -1;
    HistoryColumn value;
    value.tagId = 9;
    value.position = 1;
    HistoryColumn count;
    count.tagId = 5;
    count.position = 2;
    area.columns = { time, value, count };
    t.history.append(area);
    return t;
}

// Runs before each test and each data row. Clearing the scene deletes the views of the test
// before. The page state last written is shared between views, so it has to be forgotten here, or
// the first report of a new view could pass for unchanged.
void tst_ReportView::init()
{
    m_tags.writes.clear();
    m_scene.clear();
    ReportView::forcePageStateWrite();
}

// Storing under an id already in use replaces that report, as Id is the primary key.
void tst_ReportView::store(int id, const ReportTemplate &t)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("insert or replace into ReportList (Id, StreamData) values (?, ?)"));
    q.addBindValue(id);
    q.addBindValue(storedTemplate(t));
    QVERIFY(q.exec());
}

// The report id is set last, because that loads the report: by then the view is in the scene, has
// its tags and knows its size. The scene owns the view, so a test must not delete it.
ReportView *tst_ReportView::view(int reportId, const QRectF &geometry)
{
    auto *v = new ReportView;
    m_scene.addItem(v);
    v->reportManage()->setTagAccess(&m_tags);
    v->setGeometry(geometry);
    v->setReportId(reportId);
    return v;
}

// Takes item coordinates, not report pixels. The event goes straight to the view without a search
// for the topmost item, so an editor or key lying over the point does not catch it. No release
// follows: the press alone chooses the cell.
void tst_ReportView::press(ReportView *v, const QPointF &at)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setPos(at);
    event.setScenePos(v->mapToScene(at));
    event.setButton(Qt::LeftButton);
    m_scene.sendEvent(v, &event);
}

void tst_ReportView::noReportDrawsNothing_data()
{
    QTest::addColumn<int>("reportId");
    QTest::newRow("-1") << -1;
    QTest::newRow("no row") << 99;
    QTest::newRow("empty stream") << 4;
}

// Painting onto a transparent image must leave it as it was, so it is compared with a second image
// that was never painted on.
void tst_ReportView::noReportDrawsNothing()
{
    QFETCH(int, reportId);
    ReportView *v = view(reportId);
    QVERIFY(!v->hasGrid());
    QVERIFY(v->reportManage()->cells().isEmpty());
    QCOMPARE(v->childItems().size(), 1); // the hidden editor, no page buttons
    QImage image(400, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 400, 160);
    v->paint(&painter, &option, nullptr);
    // The painter has to be finished before the image is read.
    painter.end();
    QImage blank(400, 160, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    QCOMPARE(image, blank);
}

void tst_ReportView::originMovesTheItem()
{
    auto *v = new ReportView;
    m_scene.addItem(v);
    v->setPos(100, 50);
    v->setGeometry(QRectF(10.7, 20.2, 400, 160));
    v->setReportId(1);
    QCOMPARE(v->geometry(), QRectF(0, 0, 400, 160));
    // The origin is added to the position and cut to whole pixels: 100 + 10.7 gives 110, where
    // rounding would give 111. The geometry itself then starts at 0, 0.
    QCOMPARE(v->pos(), QPointF(110, 70));
}

void tst_ReportView::touchScaledToTheGrid()
{
    ReportView *v = view(1);
    QVERIFY(v->hasGrid());
    // The limits leave room for a grid one pixel smaller: 400 / 199 is about 2.01 and 160 / 79
    // about 2.03.
    QVERIFY(qAbs(v->horizontalScale() - 2.0) < 0.02);
    QVERIFY(qAbs(v->verticalScale() - 2.0) < 0.05);
    // Item x 150 is report x 75: the second column; item y 90 is report y 45: the third row.
    press(v, QPointF(150, 90));
    QCOMPARE(v->currentColumn(), 1);
    QCOMPARE(v->currentRow(), 2);
}

// The tag counts rows from one, the view from zero. Numbers outside 1 to 4 go to the nearest row,
// so 17 gives row 3, while a text leaves the row where it was.
void tst_ReportView::currentCellTags_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("row");
    QTest::newRow("0 gives the first row") << QVariant(0) << 0;
    QTest::newRow("past the end gives the last") << QVariant(17) << 3;
    QTest::newRow("not a number changes nothing") << QVariant(QStringLiteral("x")) << 2;
}

void tst_ReportView::currentCellTags()
{
    QFETCH(QVariant, value);
    QFETCH(int, row);
    ReportView *v = view(1);
    // Moves to row 2 first. A new view's own row could otherwise be mistaken for the result, above
    // all in the row that expects no change.
    v->slot_currentCellRowTagIdChanged(3, 0, 141);
    QCOMPARE(v->currentRow(), 2);
    v->slot_currentCellRowTagIdChanged(value, 0, 141);
    QCOMPARE(v->currentRow(), row);
    QVERIFY(m_tags.writes.isEmpty()); // a tag's own value is not written back
}

void tst_ReportView::touchWritesOneBasedPosition()
{
    ReportView *v = view(1);
    v->setCurrentCellRowTagId(141);
    v->setCurrentCellColTagId(142);
    // Starts from row 2, so the touch in row 0 changes the row as well as the column and both tags
    // have to be written.
    v->slot_currentCellRowTagIdChanged(3, 0, 141);
    // Item x 220 is report x 110, and 110 / 50 is column 2; item y 10 is report y 5, which is row
    // 0.
    press(v, QPointF(2 * 110, 2 * 5)); // row 0, column 2: the editable cell
    QCOMPARE(v->currentRow(), 0);
    QCOMPARE(v->currentColumn(), 2);
    QCOMPARE(m_tags.writes.size(), 2);
    // The row is written before the column, and both count from one: row 0 becomes 1, column 2
    // becomes 3.
    QCOMPARE(m_tags.writes.at(0), qMakePair(141, QVariant(1)));
    QCOMPARE(m_tags.writes.at(1), qMakePair(142, QVariant(3)));
    QVERIFY(v->cellEditor()->isVisible());
}

void tst_ReportView::heldPageTagPagesOnce()
{
    ReportView *v = view(1);
    QSignalSpy next(v, &ReportView::reportPageNext);
    // Only a change from false to true pages: the first true and the one after the false. The
    // repeated true values in between add nothing, so the count is 2.
    for (bool level : { true, true, true, false, true })
        v->slot_nextPageTagIdChanged(level, 0, 143);
    QCOMPARE(next.count(), 2);
    // While the screen is not shown, the tag is not looked at.
    m_scene.setProperty("isVisible", false);
    v->slot_nextPageTagIdChanged(false, 0, 143);
    v->slot_nextPageTagIdChanged(true, 0, 143);
    // Restored before the check, because the scene is shared and a failed check leaves the
    // function at once.
    m_scene.setProperty("isVisible", true);
    // Had the two calls been looked at, false followed by true would have made this 3.
    QCOMPARE(next.count(), 2);
}

void tst_ReportView::cellChangesRepaintOnlyWhenDisplayed()
{
    ReportView *v = view(1);
    QSignalSpy changed(&m_scene, &QGraphicsScene::changed);
    // The scene reports changes from the event loop, not at once. Adding the view causes a report
    // of its own, which is let through and dropped before counting starts.
    QCoreApplication::processEvents();
    changed.clear();
    v->slot_cellTextChanged();
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    v->setDisplay(true);
    v->slot_cellTextChanged();
    QCoreApplication::processEvents();
    // The repaints asked for since the last run of the event loop arrive as one signal, so
    // setDisplay and the slot together count once.
    QCOMPARE(changed.count(), 1);
}

void tst_ReportView::hiddenRowsRefusedWithAreas()
{
    ReportView *plain = view(1);
    plain->slot_hiddenRowsTagIdChanged(2, 0, 145);
    QCOMPARE(plain->reportManage()->hiddenRows(), 2);
    // An unreadable value keeps the last count; it does not fall back to 0.
    plain->slot_hiddenRowsTagIdChanged(QStringLiteral("x"), 0, 145);
    QCOMPARE(plain->reportManage()->hiddenRows(), 2);
    // A hidden row is not edited.
    press(plain, QPointF(2 * 110, 2 * 70));
    // Item y 140 is report y 70, and 70 / 20 is row 3. The touch still moves the current cell
    // there, though no editor opens.
    QCOMPARE(plain->currentRow(), 3);
    QVERIFY(!plain->cellEditor()->isVisible());
    ReportView *withArea = view(2);
    withArea->slot_hiddenRowsTagIdChanged(2, 0, 145);
    QCOMPARE(withArea->reportManage()->hiddenRows(), 0);
}

// The format has to refuse impossible days, not just wrong shapes: 2000 is a leap year because 400
// divides it, 1900 is not.
void tst_ReportView::dateTimeEditor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("leap day") << "2024-2-29 12:00:00" << true;
    QTest::newRow("dots, end of March") << "2024.03.31 23:59:59" << true;
    QTest::newRow("mixed separators") << "2024-03/31 1:2:3" << true;
    QTest::newRow("century leap day") << "2000-02-29 00:00:00" << true;
    QTest::newRow("no leap year") << "2023-2-29 12:00:00" << false;
    // Slashes pass for an ordinary day, as in the mixed row above, but not for 29 February.
    QTest::newRow("leap day with slashes") << "2024/2/29 12:00:00" << false;
    QTest::newRow("century not leap") << "1900-02-29 00:00:00" << false;
    QTest::newRow("April 31") << "2024-04-31 00:00:00" << false;
    QTest::newRow("hour 24") << "2024-04-30 24:00:00" << false;
    QTest::newRow("year 1599") << "1599-01-01 00:00:00" << false;
    QTest::newRow("trailing text") << "2024-01-01 00:00:00x" << false;
}

void tst_ReportView::dateTimeEditor()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    std::unique_ptr<QValidator> validator(reportEditValidator(11, nullptr));
    int position = 0;
    // A validator also has an answer for text that may yet become valid. Only Acceptable counts as
    // accepted, so an unfinished text is refused just like a wrong one.
    QCOMPARE(validator->validate(text, position) == QValidator::Acceptable, accepted);
}

void tst_ReportView::integerEditor_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("int8 -128") << 1 << "-128" << true;
    QTest::newRow("int8 128") << 1 << "128" << false;
    QTest::newRow("uint8 -1") << 2 << "-1" << false;
    // 4294967295 is 2^32 - 1, beyond the range of a signed 32-bit int, so a validator that works
    // with int could not hold this limit. The next row is one more and is refused.
    QTest::newRow("uint32 top") << 6 << "4294967295" << true;
    QTest::newRow("uint32 over") << 6 << "4294967296" << false;
    QTest::newRow("bit 2") << 9 << "2" << false;
    QTest::newRow("bcd top") << 12 << "9990000" << true;
    QTest::newRow("48-bit bottom") << 15 << "-154325790816159" << true;
    QTest::newRow("48-bit over") << 16 << "154325790816160" << false;
    QTest::newRow("letters") << 5 << "12a" << false;
}

void tst_ReportView::integerEditor()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    std::unique_ptr<QValidator> validator(reportEditValidator(type, nullptr));
    // Checked before use, so a type without a validator fails its row instead of crashing the
    // test.
    QVERIFY(validator);
    int position = 0;
    QCOMPARE(validator->validate(text, position) == QValidator::Acceptable, accepted);
}

void tst_ReportView::pageStatesWrittenOnChange()
{
    ReportView *v = view(1);
    v->setSignalFirstTagId(146);
    v->setSignalLastTagId(147);
    // Two writes although both states are false: init() made the view forget what was last
    // written, so there is nothing to compare with yet.
    v->slot_historyCellItemPageSignal(false, false); // the first report writes both
    QCOMPARE(m_tags.writes.size(), 2);
    v->slot_historyCellItemPageSignal(false, false);
    v->slot_historyCellItemPageSignal(false, false);
    QCOMPARE(m_tags.writes.size(), 2);
    // Only the first state changes, so only tag 146 is written; the last-page tag is left alone.
    v->slot_historyCellItemPageSignal(true, false);
    QCOMPARE(m_tags.writes.size(), 3);
    QCOMPARE(m_tags.writes.last(), qMakePair(146, QVariant(true)));
}

void tst_ReportView::editorWritesTheCellsTag()
{
    ReportView *v = view(1);
    press(v, QPointF(2 * 110, 2 * 5));
    QVERIFY(v->cellEditor()->isVisible());
    v->cellEditor()->setText(QStringLiteral("55"));
    // Called directly in place of the Return key. It closes the editor and sends the text to the
    // tag of the cell that was touched.
    v->slot_editReturnPressed();
    QVERIFY(!v->cellEditor()->isVisible());
    // One write only: this view has no tags for the current row and column, so the touch itself
    // writes nothing.
    QCOMPARE(m_tags.writes.size(), 1);
    QCOMPARE(m_tags.writes.at(0), qMakePair(144, QVariant(QStringLiteral("55"))));
    // A cell that is not editable opens no editor.
    press(v, QPointF(2 * 10, 2 * 5));
    QVERIFY(!v->cellEditor()->isVisible());
}

void tst_ReportView::noRightNoEditor()
{
    ReportView *v = view(1);
    v->setAuthorizationId(3);
    {
        // Nobody logged on: the log-on question is turned down.
        ModalAcceptor refuse(ModalAcceptor::Reject);
        press(v, QPointF(2 * 110, 2 * 5));
        QVERIFY(!refuse.seen().isEmpty()); // the right was asked for
    }
    QCOMPARE(v->currentColumn(), 2); // the cell is still chosen
    QVERIFY(!v->cellEditor()->isVisible());
    QVERIFY(m_tags.writes.isEmpty());
}

// Sends press and release, since a key acts on the complete click. The point 5, 5 is in the key's
// own coordinates.
void tst_ReportView::click(QGraphicsItem *key)
{
    for (QEvent::Type type : { QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease }) {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(QPointF(5, 5));
        event.setScenePos(key->mapToScene(QPointF(5, 5)));
        event.setButton(Qt::LeftButton);
        m_scene.sendEvent(key, &event);
    }
}

// In view pixels the area ends at x 300 and reaches from y 40 (row 1 * 20 * 2) to y 440 (row 11 *
// 20 * 2). Keys stand half their size inside a corner: 300 - 15 = 285, 40 + 15 = 55, 440 - 15 =
// 425. The pause key is one key size further on: 55 + 30 = 85 downwards, or 15 + 30 = 45 to the
// right.
void tst_ReportView::pageKeysPlaced_data()
{
    QTest::addColumn<int>("reportId");
    QTest::addColumn<QList<QPoint>>("positions");
    QTest::addColumn<QStringList>("icons");
    // The view is twice the grid; keys 30 x 30, half 15. Up and down paging:
    // back key on the area's top-right corner, forward key on its
    // bottom-right corner, pause key under the back key.
    QTest::newRow("up and down") << 5 << QList<QPoint>{ { 285, 55 }, { 285, 425 }, { 285, 85 } }
                                 << QStringList{ ":/images/item_up.png", ":/images/item_down.png", "" };
    // Left and right paging: both on the area's last row, pause right of back.
    QTest::newRow("left and right") << 6 << QList<QPoint>{ { 15, 425 }, { 285, 425 }, { 45, 425 } }
                                    << QStringList{ ":/images/item_left.png", ":/images/item_right.png", "" };
}

void tst_ReportView::pageKeysPlaced()
{
    QFETCH(int, reportId);
    QFETCH(QList<QPoint>, positions);
    QFETCH(QStringList, icons);
    ReportView *v = view(reportId, QRectF(0, 0, 300, 480));
    QCOMPARE(v->pageButtons().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const moveKeypad *key = v->pageButtons().at(i);
        // Up to 4 pixels off in x and y together are allowed, as cell edges may not fall exactly
        // on the scaled positions.
        QVERIFY2((key->pos().toPoint() - positions.at(i)).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("key %1 at %2,%3").arg(i).arg(key->pos().x()).arg(key->pos().y())));
        QCOMPARE(key->parentItem(), v);
        QVERIFY(!key->isVisible()); // until the view has the focus
        // The pause key has an empty entry because its picture depends on whether the area is
        // live; pageKeysPageAndPause checks it. Equal cache keys mean that the very same picture
        // is used.
        if (!icons.at(i).isEmpty())
            QCOMPARE(key->icon().cacheKey(), runtimeIcon(icons.at(i)).cacheKey());
    }
    // The third key is the area's pause key.
    QCOMPARE(v->reportManage()->historyCells().value(0)->pauseButton(), v->pageButtons().at(2));
    // Loading again replaces the keys.
    v->setReportId(reportId);
    // Keys of the first load that were left behind would show up here, or as extra children in the
    // next check.
    QCOMPARE(v->pageButtons().size(), 3);
    QCOMPARE(v->childItems().size(), 4); // editor and three keys
}

void tst_ReportView::pageKeysNeedTheCornerCells()
{
    // In report 7 the cell for the forward key lies inside a merged cell. With one corner missing
    // the area gets no keys at all, not just one key fewer.
    ReportView *v = view(7, QRectF(0, 0, 300, 480));
    QVERIFY(v->pageButtons().isEmpty());
    HistoryCellItem *area = v->reportManage()->historyCells().value(0);
    QVERIFY(area);
    // Refreshed by hand so the test does not wait for the area's own interval. The second refresh
    // would bring out any paging caused by the signal.
    area->refresh();
    emit v->reportPageNext(); // the area is left out of the view's paging
    area->refresh();
    QCOMPARE(area->pageOffset(), 0);
    QVERIFY(area->isRunning());
}

void tst_ReportView::pageKeysPageAndPause()
{
    ReportView *v = view(5, QRectF(0, 0, 300, 480));
    HistoryCellItem *area = v->reportManage()->historyCells().value(0);
    QVERIFY(area);
    // Loads the live page first, so paging starts from offset 0.
    area->refresh();
    QCoreApplication::processEvents(); // the pause key takes the live state
    moveKeypad *back = v->pageButtons().at(0);
    moveKeypad *forward = v->pageButtons().at(1);
    moveKeypad *pause = v->pageButtons().at(2);
    const qint64 pausePicture = runtimeIcon(QStringLiteral(":/images/item_pause.png")).cacheKey();
    const qint64 playPicture = runtimeIcon(QStringLiteral(":/images/item_right.png")).cacheKey();
    QCOMPARE(pause->icon().cacheKey(), pausePicture);
    // Without the focus the keys are hidden, and the clicks below would do nothing.
    v->setFocus(); // the keys show, and take touches, only then

    // The forward key holds the live page and moves one record.
    click(forward);
    area->refresh();
    QCOMPARE(area->pageOffset(), 1);
    QVERIFY(!area->isRunning());
    // The picture follows the area's state with a delay here, so it is polled.
    QTRY_COMPARE(pause->icon().cacheKey(), playPicture);
    click(back);
    area->refresh();
    // Offset 0 is the newest page again, but the area stays on hold: going back does not resume
    // live update, the pause key does.
    QCOMPARE(area->pageOffset(), 0);

    // The pause key resumes live update, and holds it again.
    click(pause);
    QVERIFY(area->isRunning());
    QCOMPARE(pause->icon().cacheKey(), pausePicture);
    click(pause);
    QVERIFY(!area->isRunning());
    QCOMPARE(pause->icon().cacheKey(), playPicture);
}

void tst_ReportView::pageKeysFollowTheFocus()
{
    ReportView *v = view(5, QRectF(0, 0, 300, 480));
    auto *other = new QGraphicsRectItem(0, 0, 10, 10);
    // A plain rectangle does not take the focus unless this flag is set, and the last step needs
    // something outside the view that can.
    other->setFlag(QGraphicsItem::ItemIsFocusable);
    other->setPos(600, 0);
    m_scene.addItem(other);
    // Counts the visible keys afresh at each call, so it can be polled.
    const auto shown = [v] {
        int count = 0;
        for (const moveKeypad *key : v->pageButtons())
            count += key->isVisible() ? 1 : 0;
        return count;
    };
    QCOMPARE(shown(), 0);
    v->setFocus();
    QCOMPARE(shown(), 3);
    v->pageButtons().at(1)->setFocus(Qt::MouseFocusReason); // a touched key keeps them
    // Keys are hidden from the event loop, as the polling below allows for. Running it here gives
    // a wrong hiding the chance to happen before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(shown(), 3);
    // The focus now leaves both the view and its keys, which is the case that hides them.
    other->setFocus();
    QTRY_COMPARE(shown(), 0);
}

QTEST_MAIN(tst_ReportView)
#include "tst_ReportView.moc"
